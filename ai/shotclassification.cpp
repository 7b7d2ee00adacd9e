#include "ai/aicpu.h"

void AICpu::classifyShots() {}
