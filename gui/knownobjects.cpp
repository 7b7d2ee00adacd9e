#include "gui/knownobjects.h"

#include "protocol/protocol.h"
#include "state/legend.h"
#include "state/playfield.h"

void KnownObjects::take(const Engine *engine, QPointF origin)
{
    m_kept = engine && engine->describeObjects(m_objects);
    if (!m_kept)
        return;
    for (int i = 0; i < m_objects.count; ++i) {
        QPointF &position = m_objects.objects[i].position;
        position = Playfield::folded(position, origin);
    }
}

const EngineObject *KnownObjects::at(EngineObject::Kind kind, EngineObject::Size size,
                                     QPointF position) const
{
    const EngineObject *nearest = nullptr;
    double nearestDistance = 0;
    for (int i = 0; i < m_objects.count; ++i) {
        const EngineObject &object = m_objects.objects[i];
        if (object.kind != kind
            || (size != EngineObject::AnySize && object.size != EngineObject::AnySize
                && object.size != size))
            continue;
        // Both are folded around the ship: one may lie across the playfield's edge
        // from the other.
        const QPointF offset = object.position - position;
        const double dx = qAbs(Playfield::wrappedX(offset.x()));
        const double dy = qAbs(Playfield::wrappedY(offset.y()));
        if (dx > matchReach || dy > matchReach)
            continue;
        if (!nearest || dx + dy < nearestDistance) {
            nearest = &object;
            nearestDistance = dx + dy;
        }
    }
    return nearest;
}

EngineObject::Size KnownObjects::asteroidSize(int scale)
{
    switch (scale) {
    case DisplayList::smallAsteroidScale:
        return EngineObject::Small;
    case DisplayList::mediumAsteroidScale:
        return EngineObject::Medium;
    case DisplayList::largeAsteroidScale:
        return EngineObject::Large;
    default:
        return EngineObject::AnySize;
    }
}

EngineObject::Size KnownObjects::saucerSize(int scale)
{
    switch (scale) {
    case DisplayList::smallSaucerScale:
        return EngineObject::Small;
    case DisplayList::largeSaucerScale:
        return EngineObject::Large;
    default:
        return EngineObject::AnySize;
    }
}

// The order of the default engine's: red over blue over yellow and grey.
Glyph::Look KnownObjects::look(const EngineObject *object)
{
    Glyph::Look look;
    look.colour = Legend::plain;
    if (!object)
        return look;
    look.threat = object->threat;
    if (object->target)
        look.colour = Legend::chosen;
    else if (object->shotWillMiss)
        look.colour = Legend::shotWillMiss;
    else if (object->shotOnItsWay)
        look.colour = Legend::shotOnItsWay;
    look.motion = object->velocity;
    return look;
}

QColor KnownObjects::shotColour(const EngineObject *object)
{
    if (!object)
        return Legend::plain;
    switch (object->owner) {
    case EngineObject::FromShip:
        return Legend::shipShot;
    case EngineObject::FromSaucer:
        return Legend::saucerShot;
    case EngineObject::NobodyKnown:
        break;
    }
    return Legend::plain;
}
