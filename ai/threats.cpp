#include "ai/aicpu.h"

void AICpu::assessThreats() {}

void AICpu::escapeIfThreatened() {}
