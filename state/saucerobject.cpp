#include "state/saucerobject.h"

bool SaucerObject::trackFrom(SaucerObject *previous)
{
    if (previous->present && isNearOrAcrossWrap(*previous)) {
        last = previous;
        takeHistory(previous);
        shotsLeft = previous->shotsLeft;
        hitCountdown = previous->hitCountdown != 0 ? previous->hitCountdown - 1 : 0;
        return true;
    }
    last = nullptr;
    return false;
}
