#include "gui/shiplossmark.h"

#include "protocol/protocol.h"
#include "state/playfield.h"
#include "state/shipexplosion.h"

#include <QPainter>

#include <algorithm>

ShipLossMark::ShipLossMark()
    // Two pixels wide whatever the scale: it is to be seen at a glance.
    : m_pen(colour, 2)
{
    m_pen.setCosmetic(true);
    m_pen.setStyle(Qt::DashLine);
}

void ShipLossMark::take(QByteArrayView datagram, QPointF origin, int frame, bool shipShown)
{
    if (frame < m_frame)
        forget();
    m_frame = frame;
    m_origin = origin;
    const int shipFrameBefore = m_shipFrame;
    if (shipShown)
        m_shipFrame = frame;
    const std::optional<QPointF> pieces = shipExplosion(
        datagram.first(std::min<qsizetype>(datagram.size(), Protocol::displayListBytes)));
    if (!pieces)
        return;
    if (m_piecesFrame < 0 || frame - m_piecesFrame > sameLossFrames) {
        m_lossFrame = shipFrameBefore == frame - 1 ? frame - 1 : frame;
        m_lossAt = *pieces;
    }
    m_piecesFrame = frame;
}

void ShipLossMark::forget()
{
    m_frame = m_lossFrame = m_piecesFrame = m_shipFrame = -1;
}

int ShipLossMark::lossFrame() const
{
    return m_lossFrame >= 0 && m_frame - m_lossFrame < shownFrames ? m_lossFrame : -1;
}

QPointF ShipLossMark::place() const
{
    return Playfield::folded(m_lossAt, m_origin);
}

void ShipLossMark::paint(QPainter *painter)
{
    // From the view's lower left corner to the text's top left, in pixels.
    static constexpr int margin = 6;

    if (lossFrame() < 0)
        return;
    // Laid out when first drawn, not in the frame's cycle, and kept while it lasts.
    if (m_textFrame != m_lossFrame) {
        m_text.setText(QStringLiteral("Ship lost at frame %1").arg(m_lossFrame));
        m_textFrame = m_lossFrame;
    }
    painter->save();
    painter->setBrush(Qt::NoBrush);
    painter->setPen(m_pen);
    painter->drawEllipse(place(), ringRadius, ringRadius);
    // The view's lower left corner, where the scene's playfield ends.
    const QPointF corner
        = painter->worldTransform().map(QPointF(Playfield::left, Playfield::bottom));
    painter->resetTransform();
    painter->setPen(colour);
    painter->drawStaticText(corner + QPointF(margin, -margin - m_text.size().height()), m_text);
    painter->restore();
}
