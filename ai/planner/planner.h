#ifndef PLANNER_H
#define PLANNER_H

#include "ai/engine.h"
#include "ai/planner/world.h"

// The planner's decisions: from the World after a frame, the keys to answer it with.
class Planner
{
public:
    void reset();
    // The key byte's key bits (Protocol::Key, without KeyBase) for this frame.
    quint8 decide(const World &world);
    // What the last decision plans, for the monitor.
    const EnginePlan &plan() const { return m_plan; }

private:
    EnginePlan m_plan;
};

#endif // PLANNER_H
