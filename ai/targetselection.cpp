#include "ai/aicpu.h"

void AICpu::selectTarget() {}
