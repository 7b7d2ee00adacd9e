#include "ai/planner/plannerengine.h"

PlannerEngine::PlannerEngine() = default;

void PlannerEngine::reset()
{
    m_plan = EnginePlan();
}

void PlannerEngine::decide(const QByteArray &, int, bool)
{
    m_plan = EnginePlan();
}
