/*
 * Links the saucer to an earlier frame's, carrying its history and shot counters.
 */
#include "state/saucerobject.h"

#include <algorithm>

bool SaucerObject::trackFrom(SaucerObject *previous, int frames)
{
    if (previous->present && isNearOrAcrossWrap(*previous, frames)) {
        last = previous;
        takeHistory(previous);
        shotsLeft = previous->shotsLeft;
        // A countdown of 3 over 5 frames ends at 0, not -2.
        hitCountdown = std::max(previous->hitCountdown - frames, 0);
        return true;
    }
    last = nullptr;
    return false;
}
