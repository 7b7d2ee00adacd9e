#include "ai/planner/planner.h"

#include "ai/planner/machine.h"
#include "protocol/protocol.h"

#include <algorithm>
#include <cstdio>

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

bool Planner::approachIsClear(const World &world, const PilotDecision &pilot)
{
    // Only when the pilot has nothing to escape and no course of its own, and the
    // thrust leaves the ship's course clear as the pilot's foresight sees it.
    if (!approachEnabled || pilot.threatened || pilot.hyperspace || pilot.overridesTurn)
        return false;
    m_pilot.foresight().plot(world, Manoeuvre { 0, 0, approachThrustFrames }, m_course);
    return !m_pilot.foresight().firstHit(m_course, approachMarginHalfUnits,
                                         approachMarginGrowthSixteenths);
}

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
    if (pilot.thrust || (gunnery.approach && approachIsClear(world, pilot)))
        keys |= Protocol::KeyThrust;
    keys |= turnKey(pilot.overridesTurn ? pilot.turn : gunnery.turn);
    if (gunnery.fire)
        keys |= Protocol::KeyFire;

    static const bool trace = qEnvironmentVariableIsSet("PLANNER_TRACE");
    if (trace) {
        int ast = 0, firable = 0, shots = 0, maxSpan = 0;
        for (int i = 0; i < world.objectCount; ++i) {
            const WorldObject &o = world.objects[i];
            if (o.kind == WorldObject::Asteroid && !o.exploding) {
                ++ast;
                firable += o.velocityKnown;
                maxSpan = std::max({ maxSpan, o.xSpan, o.ySpan });
            }
            shots += o.kind == WorldObject::ShipShot;
        }
        fprintf(stderr,
                "T %lld d%d h%d s%d sh%d/%d p%d v%.1f,%.1f ast%d fir%d span%d shots%d F%d t%d tg%d "
                "mf%d ov%d th%d b%d c%d fu%d af%d\n",
                world.frame, world.keyDelay, world.ship.heading, world.ship.headingSpread,
                world.ship.xSpan, world.ship.ySpan, world.ship.present, world.ship.vx,
                world.ship.vy, ast, firable, maxSpan, shots, gunnery.fire, gunnery.turn,
                gunnery.targetId, gunnery.meetingFrame, pilot.overridesTurn, pilot.thrust,
                gunnery.busySlots, gunnery.canFire, gunnery.followUp, gunnery.shotFrames);
    }

    static const bool traceObjects = qEnvironmentVariableIsSet("PLANNER_TRACE_OBJECTS");
    if (traceObjects) {
        for (int i = 0; i < world.objectCount; ++i) {
            const WorldObject &o = world.objects[i];
            if (o.kind == WorldObject::Asteroid && !o.exploding)
                fprintf(stderr, "O %lld id%d sz%d seen%d vk%d span%d,%d v%d,%d\n", world.frame,
                        o.id, o.size, o.framesSeen, o.velocityKnown, o.xSpan, o.ySpan, o.vx, o.vy);
        }
    }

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
