// Wrong way: state/ is below the engine.
#include "state/framestate.h"
#include "ai/aicpu.h"
