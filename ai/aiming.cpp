#include "ai/aicpu.h"

void AICpu::aimAndFire() {}
