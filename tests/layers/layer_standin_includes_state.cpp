// Wrong way: the stand-in shares only the protocol with the player.
#include "sim/match.h"
#include "state/framestate.h"
