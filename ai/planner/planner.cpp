#include "ai/planner/planner.h"

#include "ai/planner/machine.h"
#include "protocol/protocol.h"

namespace {

QPointF beamPoint(double x, double y)
{
    return QPointF(Machine::beamXOfUnits(x), Machine::beamYOfUnits(y));
}

const WorldObject *objectWithId(const World &world, int id)
{
    for (int i = 0; i < world.objectCount; ++i) {
        if (world.objects[i].id == id)
            return &world.objects[i];
    }
    return nullptr;
}

quint8 turnKey(int turn)
{
    return turn > 0 ? Protocol::KeyLeft : turn < 0 ? Protocol::KeyRight : 0;
}

} // namespace

void Planner::reset()
{
    m_pilot.reset();
    m_gunnery.reset();
    m_plan = EnginePlan();
}

quint8 Planner::decide(const World &world)
{
    const PilotDecision pilot = m_pilot.decide(world);
    const GunneryDecision gunnery = m_gunnery.decide(world, pilot);

    quint8 keys = 0;
    if (pilot.hyperspace)
        keys |= Protocol::KeyHyperspace;
    if (pilot.thrust)
        keys |= Protocol::KeyThrust;
    keys |= turnKey(pilot.overridesTurn ? pilot.turn : gunnery.turn);
    if (gunnery.fire)
        keys |= Protocol::KeyFire;

    m_plan = EnginePlan();
    if (const WorldObject *target = objectWithId(world, gunnery.targetId)) {
        m_plan.target = beamPoint(target->x + target->xSpan / 2.0, target->y + target->ySpan / 2.0);
        m_plan.meetingPoint = beamPoint(gunnery.meetingX, gunnery.meetingY);
    }
    if (pilot.threatened) {
        m_plan.threat = beamPoint(pilot.threatX, pilot.threatY);
        m_plan.threatFrames = pilot.threatFrames;
    }
    return keys;
}
