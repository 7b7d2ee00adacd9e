#include "ai/aicpu.h"

#include "app/aicore.h"
#include "state/framestate.h"

namespace {

// A displacement this large or larger is a jump across the wrap or a poor link,
// not motion.
constexpr double sampleWindow = 12;

const GameObject *lastOf(const GameObject *record)
{
    switch (record->type) {
    case ObjAsteroid:
        return static_cast<const AsteroidObject *>(record)->last;
    case ObjSaucer:
        return static_cast<const SaucerObject *>(record)->last;
    case ObjShip:
        return static_cast<const ShipObject *>(record)->last;
    case ObjShot:
        return static_cast<const ShotObject *>(record)->last;
    default:
        return nullptr;
    }
}

} // namespace

void AICpu::updateVelocities()
{
    for (GameObject *record : std::as_const(aiCore->currentFrame()->objects)) {
        const GameObject *previous = lastOf(record);
        if (!previous)
            continue;
        const QPointF d = record->position - previous->position;
        if (qAbs(d.x()) < sampleWindow && qAbs(d.y()) < sampleWindow)
            record->addSample(d);
        else
            record->tracked = previous->tracked;
    }
}
