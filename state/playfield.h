#ifndef PLAYFIELD_H
#define PLAYFIELD_H

#include "protocol/protocol.h"

#include <QPointF>

// The playfield in beam units. It wraps at its width and height; ship-relative
// positions lie in the rectangle below, which leaves the ship off centre.
namespace Playfield {

inline constexpr int width = Screen::width;
inline constexpr int height = Screen::height;

inline constexpr int left = -524;
inline constexpr int right = 499;
inline constexpr int bottom = -396;
inline constexpr int top = 371;

// An offset from the ship folded into the ranges above, one wrap at most per axis,
// so an offset beyond the playfield's size is only partly folded.
inline constexpr double wrappedX(double dx)
{
    return dx > right ? dx - width : dx < left ? dx + width : dx;
}
inline constexpr double wrappedY(double dy)
{
    return dy > top ? dy - height : dy < bottom ? dy + height : dy;
}
// A position measured from origin, folded as above.
inline QPointF folded(QPointF position, QPointF origin)
{
    const QPointF offset = position - origin;
    return { wrappedX(offset.x()), wrappedY(offset.y()) };
}

} // namespace Playfield

#endif // PLAYFIELD_H
