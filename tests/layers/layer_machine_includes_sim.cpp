// Wrong way: the machine's model is below the stand-in that plays it.
#include "machine/game.h"
#include "sim/match.h"
