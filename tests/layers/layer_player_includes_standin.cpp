// Wrong way: an engine predicts with the machine's model, never with the stand-in.
#include "machine/game.h"
#include "sim/match.h"
