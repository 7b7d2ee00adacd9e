#include "ai/aicpu.h"

void AICpu::updateVelocities() {}
