#ifndef PLANPAINTER_H
#define PLANPAINTER_H

#include "ai/engine.h"

#include <QColor>
#include <QPen>
#include <QPointF>
#include <QStaticText>
#include <QString>

#include <array>

class QPainter;

// Draws what the engine plans over the frame, in the scene's ship-relative units:
// a ring on its target, a cross where its shot is to meet the target with a thin
// line from the ship, and a red ring on the threat it avoids with the frames until
// that would reach the ship. It keeps a copy of the plan it was given, so that the
// engine may change its own before the view paints.
class PlanPainter
{
public:
    // Both rings lie outside a large asteroid's hit circle (44 units) and apart, so
    // that a target that is also the threat shows both.
    static constexpr double targetRingRadius = 52.0; // playfield units
    static constexpr double threatRingRadius = 62.0;
    static constexpr double crossArm = 12.0; // from the meeting point to each arm's end
    static inline const QColor targetColour { 0, 200, 255 };
    static inline const QColor threatColour { 255, 40, 40 };

    PlanPainter();

    // Keeps plan's points relative to origin (beam units), folded into the
    // playfield around it as the frame's objects are; a null plan shows nothing.
    void take(const EnginePlan *plan, QPointF origin);
    void forget() { m_plan = EnginePlan(); }

    // The plan given last, relative to its origin.
    const EnginePlan &plan() const { return m_plan; }

    // The line to the meeting point starts at the scene's origin, the ship, and is
    // left out when fromShip is false: in a frame without a ship the origin is a
    // point of the playfield, not a gun.
    void paint(QPainter *painter, bool fromShip);

private:
    void paintThreatFrames(QPainter *painter, QPointF threat);

    EnginePlan m_plan;
    QPen m_targetPen;
    QPen m_linePen;
    QPen m_threatPen;
    // The threat's frames as drawn. Qt lays out a plain text anew, allocating, at
    // every paint; a static text keeps its layout. Each count below the bound is
    // laid out the first time it is drawn and kept, so that painting soon
    // allocates nothing for its text; a count beyond is laid out at each paint.
    static constexpr int keptFrameTexts = 256;
    std::array<QStaticText, keptFrameTexts> m_frameTexts;
    QStaticText m_otherFrameText;
};

#endif // PLANPAINTER_H
