#include "ai/planner/pilot.h"

void Pilot::reset() {}

PilotDecision Pilot::decide(const World &)
{
    return {};
}
