/*
 * Draws the ship's glyph: the outline path is built once with the nose along +x, and paint turns
 * it to the record's heading and flips it upright, then adds one motion or velocity line.
 */
#include "gui/ship.h"

#include "gui/glyphpainting.h"
#include "state/shipobject.h"

#include <QPainter>

Ship::Ship()
{
    // Nose along +x.
    Glyph::addPolyline(m_outline,
                       { { -8, -10 }, { 21, 0 }, { -8, 10 }, { -3, 5 }, { -3, -5 }, { -8, -10 } });
    setVisible(false);
}

Ship::~Ship() = default;

QRectF Ship::boundingRect() const
{
    return Glyph::bounds;
}

void Ship::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_record)
        return;

    painter->save();
    painter->rotate(m_record->heading);
    painter->scale(1, -1);
    Glyph::setOutlinePen(painter, Qt::white);
    painter->drawPath(m_outline);
    painter->restore();

    // This is outside the turn, so the line follows the motion rather than the heading.
    if (m_look) {
        if (m_look->motion)
            Glyph::drawMotionLine(painter, *m_look->motion);
    } else if (m_record->tracked) {
        Glyph::drawVelocityLine(painter, *m_record);
    }
}
