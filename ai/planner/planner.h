#ifndef PLANNER_H
#define PLANNER_H

#include "ai/engine.h"
#include "ai/planner/gunnery.h"
#include "ai/planner/pilot.h"
#include "ai/planner/world.h"

// The planner's decisions: from the World after a frame, the keys to answer it
// with. The pilot looks for what would hit the ship first; the gunnery aims and
// fires, unless the pilot's escape needs the turn.
class Planner
{
public:
    void reset();
    // The key byte's key bits (Protocol::Key, without KeyBase) for this frame.
    quint8 decide(const World &world);
    // What the last decision plans, for the monitor.
    const EnginePlan &plan() const { return m_plan; }

private:
    Pilot m_pilot;
    Gunnery m_gunnery;
    EnginePlan m_plan;
};

#endif // PLANNER_H
