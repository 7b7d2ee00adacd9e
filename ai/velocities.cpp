#include "ai/aicpu.h"

#include "app/aicore.h"
#include "state/framestate.h"

namespace {

// A displacement this large or larger in a frame is a jump across the wrap or a
// poor link, not motion.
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

// A sample is one frame's motion: the displacement over a gap of lost frames is
// shared out over the frames of the gap, a sample for each, so that the history
// spans as many frames as on a clean link and an object is tracked after the same
// two frames of motion.
void AICpu::updateVelocities()
{
    const int gap = aiCore->cycle().frameGap;
    const double frames = gap;
    const double window = sampleWindow * frames;
    for (GameObject *record : std::as_const(aiCore->currentFrame()->objects)) {
        const GameObject *previous = lastOf(record);
        if (!previous)
            continue;
        const QPointF d = record->position - previous->position;
        if (qAbs(d.x()) < window && qAbs(d.y()) < window) {
            for (int frame = 0; frame < gap; ++frame)
                record->addSample(d / frames);
        } else
            record->tracked = previous->tracked;
    }
}
