/*
 * Links the ship to the previous frame's when it is present and within linkWindow on both axes,
 * taking over its history.
 */
#include "state/shipobject.h"

bool ShipObject::trackFrom(ShipObject *previous)
{
    const QPointF d = position - previous->position;
    if (previous->present && qAbs(d.x()) < linkWindow && qAbs(d.y()) < linkWindow) {
        last = previous;
        takeHistory(previous);
        return true;
    }
    last = nullptr;
    return false;
}
