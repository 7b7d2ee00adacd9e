/*
 * Scores how well a shot continues an earlier one, links the two, and prints a shot's state for
 * debugging.
 */
#include "state/shotobject.h"

#include "state/debugline.h"

#include <cmath>

void ShotObject::dump() const
{
    DebugLine() << "Tracked: " << tracked << "Speed: " << speed;
    if (last)
        DebugLine() << "last: " << static_cast<const void *>(last)
                    << "Position: " << last->position;
    DebugLine() << "this: " << static_cast<const void *>(this) << "Position: " << position;
    DebugLine() << "Eval: " << eval;
}

namespace {

double distance(QPointF from, QPointF to)
{
    const QPointF d = to - from;
    return std::hypot(d.x(), d.y());
}

} // namespace

double ShotObject::matchCost(ShotObject *previous, int frames)
{
    // A tracked predecessor is projected along its estimated velocity, and the cost is half the
    // miss per frame.
    if (previous->tracked) {
        const QPointF predicted
            = previous->position + previous->speed * frames * previous->direction;
        eval = predictionWeight * distance(position, predicted) / frames;
    } else {
        // For an untracked shot, the cost is how far its step strays from 8 a frame, in units of 5
        // a frame; moving 18 over 2 frames costs |18 - 16| / 10 = 0.2.
        eval = qAbs((distance(previous->position, position) - shotStep * frames)
                    / (shotTolerance * frames));
    }
    return eval;
}

bool ShotObject::trackFrom(ShotObject *previous)
{
    last = previous;
    // The owner is inherited, so a shot keeps whatever owner was set on its first record.
    owner = previous->owner;
    takeHistory(previous);
    return true;
}
