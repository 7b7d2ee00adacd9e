// Wrong way: the stand-in shares only the protocol with the player.
#include "sim/game.h"
#include "state/framestate.h"
