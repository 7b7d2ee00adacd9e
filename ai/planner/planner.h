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
    // Thrust the gunnery asks for to near its targets, checked as the pilot checks
    // its own: the course with it clear by a margin that grows with the frames.
    static constexpr bool approachEnabled = false;
    static constexpr int approachThrustFrames = 2;
    static constexpr int approachMarginHalfUnits = 10;
    static constexpr int approachMarginGrowthSixteenths = 9;

    bool approachIsClear(const World &world, const PilotDecision &pilot);

    Pilot m_pilot;
    ShipCourse m_course;
    Gunnery m_gunnery;
    EnginePlan m_plan;
};

#endif // PLANNER_H
