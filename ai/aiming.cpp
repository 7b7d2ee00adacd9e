#include "ai/aicpu.h"

#include "app/aicore.h"
#include "state/angle.h"
#include "state/framestate.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
    // lines up gets a shot that serves it at once.
    if (choice->urgent) {
        const QList<TargetObject *> targets = aiCore->currentFrame()->targets;
        for (TargetObject *target : targets) {
            if (isHeadingBest(target->fireAngle))
                fireAt(target, true);
        }
    }

    if (steerTowards(choice->object->fireAngle, true))
        fireAt(choice->object, false);
}

void AICpu::followLostFrames(int frames)
{
    const int turnHeld = aiCore->cycle().turnHeld;
    if (frames <= 0 || turnHeld == 0)
        return;
    previousHeadingIndex = quint8(headingIndex + (frames - 1) * turnHeld);
    headingIndex = quint8(headingIndex + frames * turnHeld);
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

    // Lined up when the drawn ship shows the heading believed, or the one before
    // the last turn: that turn may not be drawn yet.
    const int drawn = drawnDegrees(aiCore->currentFrame()->ship);
    if (drawn == aiCore->headingEntry(headingIndex).drawnAngle
        || drawn == aiCore->headingEntry(previousHeadingIndex).drawnAngle)
        return true;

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
    target->registerShot(lockNow ? 1 : shotLimit - shots);
}
