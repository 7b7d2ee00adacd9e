#ifndef GLYPHPAINTING_H
#define GLYPHPAINTING_H

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <initializer_list>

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

} // namespace Glyph

#endif // GLYPHPAINTING_H
