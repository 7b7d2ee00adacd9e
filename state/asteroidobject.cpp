/*
 * Builds asteroid records, gives each a shot budget from its scale, and links each to its own
 * record from an earlier frame. trackFrom() accepts a predecessor only when shape, scale and
 * nearness match, then carries over history, shots left and the pending-shot countdown that
 * chooses the legend color.
 */
#include "state/asteroidobject.h"

#include "state/legend.h"

#include <algorithm>

namespace {

int shotsFor(int scale)
{
    // Large asteroids take 4 shots, medium 3, and any other scale 1.
    switch (scale) {
    case AsteroidObject::largeScale:
        return 4;
    case AsteroidObject::mediumScale:
        return 3;
    default:
        return 1;
    }
}

} // namespace

AsteroidObject::AsteroidObject(QPointF at, int shape, int scale) : shape(shape), color(Qt::white)
{
    type = ObjAsteroid;
    position = at;
    this->scale = scale;
    shotsLeft = shotsFor(scale);
}

bool AsteroidObject::trackFrom(AsteroidObject *previous, int frames)
{
    // Grey while a shot is on its way, yellow when that shot was judged to miss.

    if (shape != previous->shape || scale != previous->scale
        || !isNearOrAcrossWrap(*previous, frames)) {
        // The link is cleared on a mismatch so a stale predecessor is never kept.
        last = nullptr;
        return false;
    }

    last = previous;
    takeHistory(previous);
    shotsLeft = previous->shotsLeft;
    if (previous->hitCountdown != 0) {
        // Counts down by the frames elapsed, floored at zero: 5 with frames 3 gives 2, and with
        // frames 7 gives 0; the shot colour stays for that frame and turns plain on the next.
        hitCountdown = std::max(previous->hitCountdown - frames, 0);
        missFlag = previous->missFlag;
        color = missFlag ? Legend::shotWillMiss : Legend::shotOnItsWay;
    } else {
        hitCountdown = 0;
        color = Legend::plain;
    }
    return true;
}
