#include "gui/planpainter.h"

#include "state/playfield.h"

#include <QPainter>

namespace {

std::optional<QPointF> folded(const std::optional<QPointF> &position, QPointF origin)
{
    if (!position)
        return std::nullopt;
    return Playfield::folded(*position, origin);
}

} // namespace

PlanPainter::PlanPainter()
    // A zero width is what makes a pen cosmetic: one pixel whatever the scale.
    : m_targetPen(targetColour, 0), m_threatPen(threatColour, 0)
{
    // Fainter than the marks it joins: the line only says which way the gun looks.
    static constexpr int lineAlpha = 140;
    QColor line = targetColour;
    line.setAlpha(lineAlpha);
    m_linePen = QPen(line, 0);
}

void PlanPainter::take(const EnginePlan *plan, QPointF origin)
{
    if (!plan) {
        forget();
        return;
    }
    m_plan.target = folded(plan->target, origin);
    m_plan.meetingPoint = folded(plan->meetingPoint, origin);
    m_plan.threat = folded(plan->threat, origin);
    m_plan.threatFrames = plan->threatFrames;
}

void PlanPainter::paint(QPainter *painter, bool fromShip)
{
    painter->save();
    painter->setBrush(Qt::NoBrush);
    if (m_plan.meetingPoint) {
        const QPointF at = *m_plan.meetingPoint;
        if (fromShip) {
            painter->setPen(m_linePen);
            painter->drawLine(QPointF(0, 0), at);
        }
        painter->setPen(m_targetPen);
        painter->drawLine(at - QPointF(crossArm, crossArm), at + QPointF(crossArm, crossArm));
        painter->drawLine(at - QPointF(crossArm, -crossArm), at + QPointF(crossArm, -crossArm));
    }
    if (m_plan.target) {
        painter->setPen(m_targetPen);
        painter->drawEllipse(*m_plan.target, targetRingRadius, targetRingRadius);
    }
    if (m_plan.threat) {
        painter->setPen(m_threatPen);
        painter->drawEllipse(*m_plan.threat, threatRingRadius, threatRingRadius);
        paintThreatFrames(painter, *m_plan.threat);
    }
    painter->restore();
}

// Upright and at the view's own font size, whatever the scene's scale and flip:
// beside the ring, up and to the right of it.
void PlanPainter::paintThreatFrames(QPainter *painter, QPointF threat)
{
    static constexpr double ringDiagonal = 0.7071; // the ring's point at 45 degrees
    static constexpr QPointF gap(3, -3); // pixels from the ring to the text's baseline

    const int frames = m_plan.threatFrames;
    const bool kept = frames >= 0 && frames < keptFrameTexts;
    QStaticText &text = kept ? m_frameTexts[frames] : m_otherFrameText;
    if (!kept || text.text().isEmpty())
        text.setText(QString::number(frames));
    const QPointF corner = threat + QPointF(threatRingRadius, threatRingRadius) * ringDiagonal;
    const QPointF baseline = painter->worldTransform().map(corner) + gap;
    painter->resetTransform();
    // A static text is placed by its top left corner.
    painter->drawStaticText(baseline - QPointF(0, painter->fontMetrics().ascent()), text);
}
