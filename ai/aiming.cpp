#include "ai/aicpu.h"

#include "app/aicore.h"
#include "state/angle.h"
#include "state/framestate.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

// The distances from angle to the headings at index, one step left and one right.
struct HeadingDistances
{
    double present;
    double left;
    double right;
};

// Beyond this many steps the drawn ship is taken for another heading rather than
// for drift of the belief.
constexpr int resyncReach = 40;

// Whole degrees of the drawn ship; a heading outside a turn matches no index.
int drawnDegrees(const ShipObject &ship)
{
    return ship.heading >= 0.0 && ship.heading < Angle::fullTurn ? int(ship.heading) : -1;
}

HeadingDistances headingDistances(double angle, quint8 index)
{
    return { Angle::between(angle, aiCore->headingEntry(index).exactAngle),
             Angle::between(angle, aiCore->headingEntry(quint8(index + 1)).exactAngle),
             Angle::between(angle, aiCore->headingEntry(quint8(index - 1)).exactAngle) };
}

} // namespace

void AICpu::aimAndFire()
{
    const std::optional<TargetChoice> choice = aiCore->takeTarget();
    if (!choice || !choice->object)
        return;

    // With the saucer or a threat as the choice, every target the present heading
    // lines up gets a shot that serves it at once, once the drawn ship shows it.
    if (choice->urgent
        && (headingUnconfirmed
            || drawnDegrees(aiCore->currentFrame()->ship)
                == aiCore->headingEntry(headingIndex).drawnAngle)) {
        const QList<TargetObject *> targets = aiCore->currentFrame()->targets;
        for (TargetObject *target : targets) {
            if (isHeadingBest(target->fireAngle))
                fireAt(target, true);
        }
    }

    if (steerTowards(choice->object->fireAngle, true))
        fireAt(choice->object, false);
}

void AICpu::followHeading(int lostFrames)
{
    const int turnHeld = aiCore->cycle().turnHeld;
    if (lostFrames > 0) {
        headingUnconfirmed = false;
        if (turnHeld != 0) {
            previousHeadingIndex = quint8(headingIndex + (lostFrames - 1) * turnHeld);
            headingIndex = quint8(headingIndex + lostFrames * turnHeld);
        }
    }

    const ShipObject &ship = aiCore->currentFrame()->ship;
    const int drawn = drawnDegrees(ship);
    if (!ship.present) {
        headingUnconfirmed = true;
        possibleHeadings.set();
        return;
    }
    if (headingUnconfirmed) {
        narrowPossibleHeadings(drawn);
        // The belief is proven once it is the only heading left. None left: a clean
        // link explains every ship drawn, so the link lost a key packet.
        const bool proven = possibleHeadings.count() == 1 && possibleHeadings.test(headingIndex);
        if (!proven && possibleHeadings.any())
            return;
        headingUnconfirmed = false;
    }
    if (drawn == aiCore->headingEntry(headingIndex).drawnAngle
        || (turnHeld != 0 && drawn == aiCore->headingEntry(previousHeadingIndex).drawnAngle))
        return;
    // The nearest index drawn that way, counted across the wrap; of two as near,
    // the one a left turn away.
    for (int steps = 1; steps < resyncReach; ++steps) {
        for (const quint8 index : { quint8(headingIndex + steps), quint8(headingIndex - steps) }) {
            if (aiCore->headingEntry(index).drawnAngle == drawn) {
                headingIndex = index;
                return;
            }
        }
    }
}

// With the ship drawn in the frame before as well, the emulator turned it by the
// turn of the packet sent last, and then drew it so.
void AICpu::narrowPossibleHeadings(int drawn)
{
    static constexpr int headings = HeadingTable::size;
    const int turnHeld = aiCore->cycle().turnHeld;
    if (turnHeld > 0)
        possibleHeadings = possibleHeadings << 1 | possibleHeadings >> (headings - 1);
    else if (turnHeld < 0)
        possibleHeadings = possibleHeadings >> 1 | possibleHeadings << (headings - 1);
    for (int index = 0; index < headings; ++index) {
        if (aiCore->headingEntry(quint8(index)).drawnAngle != drawn)
            possibleHeadings.reset(index);
    }
}

bool AICpu::isHeadingBest(double angle) const
{
    const HeadingDistances d = headingDistances(angle, headingIndex);
    return d.present <= std::min(d.left, d.right);
}

bool AICpu::steerTowards(double angle, bool verify)
{
    static constexpr int noGap = 256;

    // A target without a firing direction gives nothing to turn to or fire at.
    if (!std::isfinite(angle))
        return false;

    const HeadingDistances d = headingDistances(angle, headingIndex);
    if (d.left <= d.present && d.left <= d.right) {
        aiCore->setLeft(true);
        previousHeadingIndex = headingIndex++;
        return false;
    }
    if (d.right <= d.present) {
        aiCore->setRight(true);
        previousHeadingIndex = headingIndex--;
        return false;
    }
    if (!verify)
        return true;

    const int drawn = drawnDegrees(aiCore->currentFrame()->ship);
    // Fire only once the drawn ship shows the heading believed. The turn pressed in
    // the packet sent last may not be drawn yet: wait a frame for it. One pressed
    // before it is drawn by now, or the emulator never made it (its key packet was
    // lost on the way).
    if (drawn == aiCore->headingEntry(headingIndex).drawnAngle)
        return true;
    const bool previousDrawn = drawn == aiCore->headingEntry(previousHeadingIndex).drawnAngle;
    // A belief not yet proven takes the heading before the last turn for lined up.
    if (headingUnconfirmed && previousDrawn)
        return true;
    if (aiCore->cycle().turnHeld != 0 && previousDrawn)
        return false;

    // The belief has drifted from what is drawn: move to the nearest index drawn
    // that way, counted without the wrap; of equally near ones the first listed.
    int candidate = 0;
    int gap = noGap;
    for (const quint8 index : aiCore->headingsForDrawnAngle(drawn)) {
        const int indexGap = std::abs(int(index) - int(headingIndex));
        if (indexGap < gap) {
            candidate = index;
            gap = indexGap;
        }
    }
    if (std::abs(candidate - int(headingIndex)) < resyncReach)
        headingIndex = quint8(candidate);
    return false;
}

void AICpu::fireAt(TargetObject *target, bool lockNow)
{
    static constexpr double radiansPerDegree = 0.017453292519944444;
    // A shot at a small asteroid that misses it by more than this is not fired.
    static constexpr double missLimit = 10.0;
    static constexpr int shotLimit = 4;

    aiCore->resetKeys();

    const double error
        = Angle::between(target->fireAngle, aiCore->headingEntry(headingIndex).exactAngle);
    const double miss = std::abs(std::atan(error * radiansPerDegree) * target->distance);
    if (miss > missLimit && target->type == ObjAsteroid
        && target->scale == AsteroidObject::smallScale) {
        target->missFlag = true;
        return;
    }
    if (aiCore->cycle().fireHeld)
        return;
    const int shots = int(aiCore->currentFrame()->shots.size());
    if (shots >= shotLimit)
        return;

    aiCore->setFire(true);
    if (m_countedShotCount < countedShotsKept)
        m_countedShots[m_countedShotCount++]
            = { target, target->shotsLeft, target->hitCountdown, target->missFlag };
    target->registerShot(lockNow ? 1 : shotLimit - shots);
}

void AICpu::followFire()
{
    const int counted = std::exchange(m_countedShotCount, 0);
    const bool repeated = std::exchange(m_fireRepeated, false);
    FrameState *frame = aiCore->currentFrame();
    CycleState &cycle = aiCore->cycle();
    if (!cycle.fireHeld || repeated || cycle.frameGap != 1 || !frame->ship.present)
        return;
    // A shot leaves the nose about 20 units from the ship's centre, one fired two
    // frames before is some 16 units farther; tracking may link a new shot to an
    // older one along the same line, so nearness is what tells.
    static constexpr double freshShotReach = 28.0;
    for (const ShotObject *shot : std::as_const(frame->shots)) {
        if (QLineF(QPointF(), shot->position).length() < freshShotReach)
            return;
    }

    cycle.fireHeld = false;
    m_fireRepeated = true;
    const auto takeBack = [&](TargetObject *target, const TargetObject *previous) {
        for (int i = 0; i < counted; ++i) {
            const CountedShot &shot = m_countedShots[i];
            if (shot.record == previous) {
                target->shotsLeft = shot.shotsLeft;
                target->hitCountdown = std::max(shot.hitCountdown - cycle.frameGap, 0);
                target->missFlag = shot.missFlag;
            }
        }
    };
    for (AsteroidObject *asteroid : std::as_const(frame->asteroids)) {
        if (asteroid->last)
            takeBack(asteroid, asteroid->last);
    }
    if (frame->saucer.last)
        takeBack(&frame->saucer, frame->saucer.last);
}
