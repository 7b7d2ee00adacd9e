// Wrong way: state/ is below the link.
#include "app/socket.h"
#include "state/framestate.h"
