#include "ai/planner/gunnery.h"

void Gunnery::reset() {}

GunneryDecision Gunnery::decide(const World &, const PilotDecision &)
{
    return {};
}
