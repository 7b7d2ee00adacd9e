// Wrong way: state/ is below the link.
#include "state/framestate.h"
#include "app/socket.h"
