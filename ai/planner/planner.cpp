#include "ai/planner/planner.h"

void Planner::reset()
{
    m_plan = EnginePlan();
}

quint8 Planner::decide(const World &)
{
    m_plan = EnginePlan();
    return 0;
}
