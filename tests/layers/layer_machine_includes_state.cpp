// Wrong way: the machine's model knows nothing of the player's frame state.
#include "machine/game.h"
#include "state/framestate.h"
