#include "ai/aicpu.h"

#include "app/aicore.h"
#include "state/angle.h"
#include "state/framestate.h"
#include "state/playfield.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

double dot(QPointF a, QPointF b)
{
    return a.x() * b.x() + a.y() * b.y();
}

double length(QPointF a)
{
    return std::sqrt(dot(a, a));
}

// The smaller root of a*t^2 + b*t + c = 0 that is not in the past, or infinity when
// there is none: no real root, no quadratic at all, or a target that outruns the
// shot and moves away from it (both roots then lie in the past).
double meetingTime(double a, double b, double c)
{
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0 || a == 0.0 || (a > 0.0 && b > 0.0))
        return std::numeric_limits<double>::infinity();
    return std::abs((-b - std::sqrt(discriminant)) / (2.0 * a));
}

} // namespace

// A shot starts at the nose point H and moves with the ship's own motion along its
// drawn heading plus shotSpeed units per frame in the firing direction; the target
// keeps its estimated velocity. The shot meets the target after t frames when the
// distance between the target and the drifting start point equals shotSpeed * t.
void AICpu::computeFiringSolutions()
{
    static constexpr double shotSpeed = 8.0;
    // Longest path of the shot's own motion that counts as within reach, and the
    // number of targets above which farther targets are left alone.
    static constexpr double reach = 477.0;
    static constexpr int crowd = 5;
    // The meeting point is carried across the top and bottom edges only.
    static constexpr double topEdge = Playfield::top;
    static constexpr double bottomEdge = Playfield::bottom;
    static constexpr double playfieldHeight = Playfield::height;
    static constexpr double noAngle = std::numeric_limits<double>::quiet_NaN();

    FrameState *frame = aiCore->currentFrame();
    const QPointF heading = frame->ship.headingVector;
    const QPointF drift = frame->ship.speed * heading;
    const double believedAngle = aiCore->headingEntry(headingIndex).exactAngle;
    const bool crowded = frame->targets.size() > crowd;

    for (TargetObject *target : std::as_const(frame->targets)) {
        if (!target->tracked) {
            target->reachable = false;
            continue;
        }
        const QPointF position = target->position;
        const QPointF velocity = target->speed * target->direction;
        target->distance = length(heading - position);

        const QPointF relative = velocity - drift;
        const QPointF offset = position - heading;
        const double t = meetingTime(dot(relative, relative) - shotSpeed * shotSpeed,
                                     2.0 * dot(offset, relative), dot(offset, offset));
        // A target the shot never catches has no firing solution: it is not reachable,
        // has no angle to aim at, and its endless time passes no time limit and
        // locks it through no countdown.
        if (!std::isfinite(t)) {
            target->interceptTime = std::numeric_limits<double>::infinity();
            target->fireAngle = noAngle;
            target->aimCost = noAngle;
            target->reachable = false;
            continue;
        }

        QPointF meeting = position + velocity * t;
        if (meeting.y() > topEdge)
            meeting.ry() -= playfieldHeight;
        else if (meeting.y() < bottomEdge)
            meeting.ry() += playfieldHeight;

        const QPointF aim = meeting - (heading + drift * t);
        const double aimLength = length(aim);
        // A target right at the nose leaves no direction to fire in: its angle is not
        // a number, which no search prefers and aiming never turns to.
        const double angle = aimLength > 0.0 ? Angle::of(aim, aimLength) : noAngle;

        target->fireAngle = angle;
        target->interceptTime = t;
        target->reachable = !(aimLength > reach && crowded);

        target->aimCost = Angle::between(angle, believedAngle) / Angle::halfTurn;
    }
}
