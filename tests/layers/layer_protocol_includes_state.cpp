// Wrong way: the protocol is the bottom layer.
#include "protocol/protocol.h"
#include "state/framestate.h"
