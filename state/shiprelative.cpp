#include "state/framesteps.h"

#include "state/framestate.h"
#include "state/playfield.h"

namespace {

// One wrap at most, so an offset beyond the playfield's size is only partly folded.
double wrapped(double offset, int low, int high, int span)
{
    if (offset > high)
        return offset - span;
    if (offset < low)
        return offset + span;
    return offset;
}

} // namespace

void toShipRelative(FrameState &frame)
{
    // Read once: the ship's own record is converted on the way.
    const QPointF ship = frame.ship.position;
    for (GameObject *object : std::as_const(frame.objects)) {
        const QPointF offset = object->position - ship;
        object->position
            = QPointF(wrapped(offset.x(), Playfield::left, Playfield::right, Playfield::width),
                      wrapped(offset.y(), Playfield::bottom, Playfield::top, Playfield::height));
    }
}
