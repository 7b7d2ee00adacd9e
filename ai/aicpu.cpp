#include "ai/aicpu.h"

// The steps live in files of their own: shotclassification.cpp, velocities.cpp,
// firingsolutions.cpp, threats.cpp, targetselection.cpp, aiming.cpp.

AICpu::AICpu(QObject *parent) : QObject(parent) {}

void AICpu::reset()
{
    headingIndex = 0;
    previousHeadingIndex = 0;
}
