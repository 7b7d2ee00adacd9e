/*
 * Paints an asteroid glyph from the record it points at, which it does not own, or, when a look is
 * set, takes threat, colour and motion from that look. Outlines come from the shared paths, so
 * buildAsteroidOutlines must have run before the first paint.
 */
#include "gui/asteroid.h"

#include "gui/asteroidoutlines.h"
#include "gui/glyphpainting.h"
#include "state/asteroidobject.h"
#include "state/legend.h"

#include <QPainter>

Asteroid::Asteroid() = default;

Asteroid::~Asteroid() = default;

QRectF Asteroid::boundingRect() const
{
    return Glyph::bounds;
}

void Asteroid::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    static constexpr QRectF hitCircle(-44, -44, 88, 88);

    // With no record there is nothing to draw or mark.
    if (!m_record)
        return;

    const bool threat = m_look ? m_look->threat : m_record->onCollisionCourse;
    const QColor &colour = m_look ? m_look->colour : m_record->color;
    Glyph::setOutlinePen(painter, threat ? Legend::threat : colour);
    painter->save();
    // The flip is inside save and restore, so only the outline and circle are flipped; the motion
    // line afterwards is drawn in scene orientation.
    painter->scale(1, -1);
    // Any other scale draws at full size, so the 44-unit hit circle becomes 11 units when small
    // and 22 when medium.
    if (m_record->scale == AsteroidObject::smallScale)
        painter->scale(0.25, 0.25);
    else if (m_record->scale == AsteroidObject::mediumScale)
        painter->scale(0.5, 0.5);
    painter->drawPath(asteroidOutline(m_record->shape));
    painter->drawEllipse(hitCircle);
    painter->restore();

    if (m_look) {
        if (m_look->motion)
            Glyph::drawMotionLine(painter, *m_look->motion);
    } else if (m_record->tracked) {
        Glyph::drawVelocityLine(painter, *m_record);
    }
}

void Asteroid::mousePressEvent(QGraphicsSceneMouseEvent *)
{
    if (!m_record)
        return;
    m_record->color = Legend::clicked;
    // paint takes its colour from the look when one is set, so the look's colour must change too
    // for the click to show.
    if (m_look)
        m_look->colour = Legend::clicked;
}
