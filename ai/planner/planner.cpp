/*
 * Turns the World after each frame into key bits and a plan for the monitor. The pilot decides
 * first, and the gunnery decides with the pilot's decision in hand; then hyperspace and thrust
 * come from the pilot, the turn from whichever of the two owns it, and fire from the gunnery.
 * decide also keeps the target and threat ids, which describe uses to mark objects, so describe
 * reflects the last decide. reset clears both parts and these ids.
 */
#include "ai/planner/planner.h"

#include "ai/planner/machine.h"
#include "protocol/protocol.h"

namespace {

// From units to the beam coordinates the monitor draws in.
QPointF beamPoint(double x, double y)
{
    return QPointF(Machine::beamXOfUnits(x), Machine::beamYOfUnits(y));
}

// A search through the objects; nullptr when no object has the id (as with 0), which leaves the
// plan's target points unset.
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
    // Positive is left and negative is right, as in PilotDecision; zero presses neither.
    return turn > 0 ? Protocol::KeyLeft : turn < 0 ? Protocol::KeyRight : 0;
}

} // namespace

void Planner::reset()
{
    m_pilot.reset();
    m_gunnery.reset();
    m_plan = EnginePlan();
    m_targetId = 0;
    m_threatId = 0;
}

quint8 Planner::decide(const World &world)
{
    const PilotDecision pilot = m_pilot.decide(world);
    // The gunnery reads the pilot's decision: its priority target and whether the escape takes the
    // turn.
    const GunneryDecision gunnery = m_gunnery.decide(world, pilot);

    quint8 keys = 0;
    if (pilot.hyperspace)
        keys |= Protocol::KeyHyperspace;
    if (pilot.thrust)
        keys |= Protocol::KeyThrust;
    // While an escape needs the turn, the gunnery's aim is not used, but its fire is still
    // pressed.
    keys |= turnKey(pilot.overridesTurn ? pilot.turn : gunnery.turn);
    if (gunnery.fire)
        keys |= Protocol::KeyFire;

    // Built afresh each frame, so a target or threat that is gone leaves no stale point.
    m_plan = EnginePlan();
    m_targetId = gunnery.targetId;
    m_threatId = pilot.threatened ? pilot.threatId : 0;
    if (const WorldObject *target = objectWithId(world, gunnery.targetId)) {
        // Objects are kept by a corner and spans; half a span on each axis gives the centre.
        m_plan.target = beamPoint(target->x + target->xSpan / 2.0, target->y + target->ySpan / 2.0);
        m_plan.meetingPoint = beamPoint(gunnery.meetingX, gunnery.meetingY);
    }
    if (pilot.threatened) {
        m_plan.threat = beamPoint(pilot.threatX, pilot.threatY);
        m_plan.threatFrames = pilot.threatFrames;
    }
    return keys;
}

void Planner::describe(const World &world, EngineObjects &objects) const
{
    // objects.add gives null once there is no room, and the objects after that are left out.
    objects.count = 0;
    const ShipState &ship = world.ship;
    if (ship.present) {
        if (EngineObject *o = objects.add()) {
            o->kind = EngineObject::Ship;
            o->position = beamPoint(ship.x + ship.xSpan / 2.0, ship.y + ship.ySpan / 2.0);
            o->velocity = QPointF(ship.vx, ship.vy) / Machine::unitsPerBeam;
        }
    }
    for (int i = 0; i < world.objectCount; ++i) {
        const WorldObject &followed = world.objects[i];
        // Debris is no object of the frame's.
        if (followed.exploding)
            continue;
        EngineObject *o = objects.add();
        if (!o)
            return;
        o->position
            = beamPoint(followed.x + followed.xSpan / 2.0, followed.y + followed.ySpan / 2.0);
        if (followed.velocityKnown)
            o->velocity = QPointF(followed.vx, followed.vy) / Machine::unitsPerBeam;
        // The ids are those of the last decide, so the marks fit only the World it was given.
        o->target = followed.id == m_targetId;
        o->threat = followed.id == m_threatId;
        switch (followed.kind) {
        case WorldObject::Asteroid:
            o->kind = EngineObject::Asteroid;
            // A size that is none of the three gives AnySize.
            o->size = followed.size == Machine::smallAsteroid ? EngineObject::Small
                : followed.size == Machine::mediumAsteroid    ? EngineObject::Medium
                : followed.size == Machine::largeAsteroid     ? EngineObject::Large
                                                              : EngineObject::AnySize;
            break;
        case WorldObject::Saucer:
            o->kind = EngineObject::Saucer;
            o->size
                = followed.size == Machine::smallSaucer ? EngineObject::Small : EngineObject::Large;
            break;
        case WorldObject::ShipShot:
        case WorldObject::SaucerShot:
            o->kind = EngineObject::Shot;
            // A shot first seen in flight has a shooter guessed, not known.
            if (followed.launchFrame >= 0)
                o->owner = followed.kind == WorldObject::ShipShot ? EngineObject::FromShip
                                                                  : EngineObject::FromSaucer;
            break;
        }
        // Only asteroids and saucers are targets, so only they carry the gunnery's shot state.
        if (o->kind == EngineObject::Asteroid || o->kind == EngineObject::Saucer) {
            const Gunnery::ShotAtTarget shot = m_gunnery.shotAtTarget(followed.id);
            o->shotOnItsWay = shot == Gunnery::ShotAtTarget::OnItsWay;
            o->shotWillMiss = shot == Gunnery::ShotAtTarget::WillMiss;
        }
    }
}
