/*
 * Holds drawing helpers shared by the glyphs: building polylines, setting a one-pixel outline pen,
 * and drawing a motion line from the origin.
 */
#include "gui/glyphpainting.h"

#include "state/gameobject.h"
#include "state/legend.h"

#include <QPainter>
#include <QPen>

namespace Glyph {

void addPolyline(QPainterPath &path, std::initializer_list<QPointF> points)
{
    auto point = points.begin();
    // An empty list leaves the path unchanged.
    if (point == points.end())
        return;
    path.moveTo(*point);
    for (++point; point != points.end(); ++point)
        path.lineTo(*point);
}

void setOutlinePen(QPainter *painter, const QColor &color)
{
    // A zero width is what makes a pen cosmetic.
    painter->setPen(QPen(color, 0));
}

namespace {

// The number of frames of motion a line shows.
constexpr double lineFrames = 25.0;

void drawLineTo(QPainter *painter, QPointF end)
{
    static constexpr double width = 4.0;

    // It starts from the painter's current pen and changes only width and colour; the painter
    // keeps this pen after the call.
    QPen pen = painter->pen();
    pen.setWidthF(width);
    pen.setColor(Legend::motion);
    painter->setPen(pen);
    painter->drawLine(QPointF(0, 0), end);
}

} // namespace

void drawVelocityLine(QPainter *painter, const GameObject &object)
{
    // For a speed of 2, the line reaches 50 units along direction.
    drawLineTo(painter, object.direction * (lineFrames * object.speed));
}

void drawMotionLine(QPainter *painter, QPointF velocity)
{
    // A velocity of (3, -1) gives a line to (75, -25).
    drawLineTo(painter, velocity * lineFrames);
}

} // namespace Glyph
