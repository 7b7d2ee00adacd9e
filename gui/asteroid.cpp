#include "gui/asteroid.h"

#include "gui/asteroidoutlines.h"
#include "gui/glyphpainting.h"
#include "state/asteroidobject.h"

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

    if (!m_record)
        return;

    Glyph::setOutlinePen(painter, m_record->onCollisionCourse ? QColor(Qt::red) : m_record->color);
    painter->save();
    painter->scale(1, -1);
    if (m_record->scale == AsteroidObject::smallScale)
        painter->scale(0.25, 0.25);
    else if (m_record->scale == AsteroidObject::mediumScale)
        painter->scale(0.5, 0.5);
    painter->drawPath(asteroidOutline(m_record->shape));
    painter->drawEllipse(hitCircle);
    painter->restore();

    if (m_record->tracked)
        Glyph::drawVelocityLine(painter, *m_record);
}

void Asteroid::mousePressEvent(QGraphicsSceneMouseEvent *)
{
    if (m_record)
        m_record->color = Qt::green;
}
