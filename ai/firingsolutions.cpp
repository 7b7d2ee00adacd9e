#include "ai/aicpu.h"

void AICpu::computeFiringSolutions() {}
