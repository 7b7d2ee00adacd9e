#include "ai/aicpu.h"

#include "app/aicore.h"
#include "state/framestate.h"

#include <QLineF>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// How an asteroid's course is judged, by its size: it is marked when it passes the
// ship closer than markBelow, unmarked when farther than unmarkAbove, and between
// the two it keeps last frame's mark. A marked asteroid closer than escapeRadius to
// the nose sends the ship into hyperspace.
struct DangerRadii
{
    double markBelow;
    double unmarkAbove;
    double escapeRadius;
};

DangerRadii dangerRadii(int scale)
{
    static constexpr DangerRadii large { 50.0, 60.0, 60.0 };
    static constexpr DangerRadii medium { 30.0, 40.0, 40.0 };
    static constexpr DangerRadii small { 20.0, 30.0, 30.0 };
    static constexpr DangerRadii unknown { 0.0, 0.0, 0.0 };

    switch (scale) {
    case AsteroidObject::largeScale:
        return large;
    case AsteroidObject::mediumScale:
        return medium;
    case AsteroidObject::smallScale:
        return small;
    default:
        return unknown;
    }
}

// How an object's straight course passes the ship.
struct Course
{
    bool towardsShip; // the cosine between its motion and the way to the ship is >= 0
    double passingDistance;
};

// None for an object right at the ship, whose way to the ship has no direction.
std::optional<Course> courseOf(const GameObject &object, QPointF ship)
{
    const QPointF toShip = ship - object.position;
    const double distance = QLineF(QPointF(), toShip).length();
    if (distance == 0.0)
        return std::nullopt;
    const QPointF way = toShip / distance;
    const QPointF motion = object.direction;
    // Rounding may carry the cosine of a head-on course just past 1.
    const double cosine = std::clamp(motion.x() * way.x() + motion.y() * way.y(), -1.0, 1.0);
    return Course { cosine >= 0.0, std::sin(std::acos(cosine)) * distance };
}

} // namespace

void AICpu::assessThreats()
{
    // A saucer shot passing the ship closer than this will hit it.
    static constexpr double shotDangerRadius = 5.0;

    FrameState *frame = aiCore->currentFrame();
    frame->dangerousAsteroids.clear();
    frame->shotDanger = false;
    if (!frame->ship.present)
        return;
    const QPointF ship = frame->ship.position;

    for (AsteroidObject *asteroid : std::as_const(frame->asteroids)) {
        if (!asteroid->tracked)
            continue;
        asteroid->onCollisionCourse = asteroid->last && asteroid->last->onCollisionCourse;
        if (const std::optional<Course> course = courseOf(*asteroid, ship)) {
            const DangerRadii radii = dangerRadii(asteroid->scale);
            if (course->towardsShip && course->passingDistance < radii.markBelow)
                asteroid->onCollisionCourse = true;
            else if (!course->towardsShip || course->passingDistance > radii.unmarkAbove)
                asteroid->onCollisionCourse = false;
        }
        if (asteroid->onCollisionCourse)
            frame->dangerousAsteroids.append(asteroid);
    }

    if (!frame->saucer.present)
        return;
    for (const ShotObject *shot : std::as_const(frame->shots)) {
        if (!shot->tracked || shot->owner != ShotObject::OwnerSaucer)
            continue;
        const std::optional<Course> course = courseOf(*shot, ship);
        if (course && course->towardsShip && course->passingDistance < shotDangerRadius)
            frame->shotDanger = true;
    }
}

// The last step of the frame: when a threat is too close, whatever the other steps
// pressed gives way to hyperspace, at most every other frame.
void AICpu::escapeIfThreatened()
{
    FrameState *frame = aiCore->currentFrame();
    bool threat = frame->shotDanger;
    for (const AsteroidObject *asteroid : std::as_const(frame->dangerousAsteroids)) {
        if (dangerRadii(asteroid->scale).escapeRadius > asteroid->distance)
            threat = true;
    }
    if (!threat || aiCore->cycle().hyperspaceHeld)
        return;

    // The turn pressed this frame will not happen.
    const quint8 keys = aiCore->keyByte();
    if (keys & AICore::KeyLeft)
        --headingIndex;
    else if (keys & AICore::KeyRight)
        ++headingIndex;
    aiCore->resetKeys();
    aiCore->setHyperspace(true);
}
