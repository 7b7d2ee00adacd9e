#ifndef GLYPHPAINTING_H
#define GLYPHPAINTING_H

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <initializer_list>
#include <optional>

class QPainter;
struct GameObject;

// What the ship, saucer and asteroid glyphs have in common.
namespace Glyph {

// Every glyph draws within this rectangle around its origin.
inline constexpr QRectF bounds(-50, -50, 100, 100);

// Appends a polyline: a move to the first point, then lines through the others.
void addPolyline(QPainterPath &path, std::initializer_list<QPointF> points);

// An outline pen: one pixel wide whatever the transform.
void setOutlinePen(QPainter *painter, const QColor &color);

// A red line from the origin to where the object's estimated motion takes it in
// 25 frames, drawn in scene orientation.
void drawVelocityLine(QPainter *painter, const GameObject &object);
// The same for a velocity in beam units a frame.
void drawMotionLine(QPainter *painter, QPointF velocity);

// How a glyph is drawn from what an engine that follows objects of its own knows,
// in place of its record's fields.
struct Look
{
    QColor colour { 255, 255, 255 }; // asteroids: outline and hit circle
    bool threat = false; // asteroids: red whatever the colour
    std::optional<QPointF> motion; // beam units a frame; none draws no line
};

} // namespace Glyph

#endif // GLYPHPAINTING_H
