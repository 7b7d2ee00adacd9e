/*
 * Draws the saucer's glyph: the constructor builds the outline path once and hides the item, and
 * paint draws that path for the attached record, halved at the small scale and flipped upright,
 * then adds a motion or velocity line.
 */
#include "gui/saucer.h"

#include "gui/glyphpainting.h"
#include "state/saucerobject.h"

#include <QPainter>

Saucer::Saucer()
{
    // clang-format off
    Glyph::addPolyline(m_outline, { { -6, -14 }, { 6, -14 }, { 11, -4 }, { 24, 5 }, { 11, 14 },
                                    { -11, 14 }, { -24, 5 }, { -11, -4 }, { -6, -14 } });
    // clang-format on
    Glyph::addPolyline(m_outline, { { -11, -4 }, { 11, -4 } });
    Glyph::addPolyline(m_outline, { { -24, 5 }, { 24, 5 } });
    setVisible(false);
}

Saucer::~Saucer() = default;

QRectF Saucer::boundingRect() const
{
    return Glyph::bounds;
}

void Saucer::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!m_record)
        return;

    painter->save();
    if (m_record->scale == smallScale)
        painter->scale(0.5, 0.5);
    painter->scale(1, -1);
    Glyph::setOutlinePen(painter, Qt::white);
    painter->drawPath(m_outline);
    painter->restore();

    // This runs after restore, so the line is neither halved nor flipped, and a look without
    // motion draws no line.
    if (m_look) {
        if (m_look->motion)
            Glyph::drawMotionLine(painter, *m_look->motion);
    } else if (m_record->tracked) {
        Glyph::drawVelocityLine(painter, *m_record);
    }
}
