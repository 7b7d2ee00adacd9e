// Wrong way: state/ is below the engine.
#include "ai/aicpu.h"
#include "state/framestate.h"
