#include "state/framesteps.h"

#include "state/framestate.h"
#include "state/playfield.h"

void toShipRelative(FrameState &frame)
{
    // Read once: the ship's own record is converted on the way.
    const QPointF ship = frame.ship.position;
    for (GameObject *object : std::as_const(frame.objects)) {
        const QPointF offset = object->position - ship;
        object->position
            = QPointF(Playfield::wrappedX(offset.x()), Playfield::wrappedY(offset.y()));
    }
}
