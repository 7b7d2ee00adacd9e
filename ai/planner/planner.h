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
    // The objects of the World the last decision was made on, as the monitor draws
    // them: the gunnery's target, the pilot's threat, the shots the gunnery counts
    // on, and the velocities and shooters the perception has pinned down.
    void describe(const World &world, EngineObjects &objects) const;

private:
    Pilot m_pilot;
    Gunnery m_gunnery;
    EnginePlan m_plan;
    int m_targetId = 0; // World ids, 0 for none
    int m_threatId = 0;
};

#endif // PLANNER_H
