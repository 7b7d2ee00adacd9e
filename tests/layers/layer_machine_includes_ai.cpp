// Wrong way: the engines predict with the machine's model, not the other way.
#include "machine/game.h"
#include "ai/engine.h"
