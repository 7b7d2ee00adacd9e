#include "ai/planner/foresight.h"

#include "ai/planner/machine.h"
#include "protocol/protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A shot in flight counts as destroying what it passes this much inside the
// pair's reach (half units), from where both are most likely: a claim that is
// wrong leaves a threat unseen.
constexpr int claimInsideHalfUnits = 8;
// The difference nearest to zero in lo .. hi, as the negative the test halves to
// the smaller distance: the rules leave open which object's place it subtracts.
int nearestDelta(int lo, int hi)
{
    return lo > 0 ? -lo : hi < 0 ? hi : 0;
}

int bodyReach(const WorldObject &o)
{
    switch (o.kind) {
    case WorldObject::Asteroid:
        return Machine::reach(Machine::Mover::Ship, Machine::asteroidBody(o.size));
    case WorldObject::Saucer:
        return Machine::reach(o.size == Machine::smallSaucer ? Machine::Mover::SmallSaucer
                                                             : Machine::Mover::LargeSaucer,
                              Machine::Body::Ship);
    case WorldObject::ShipShot:
    case WorldObject::SaucerShot:
        break;
    }
    return Machine::reach(Machine::Mover::Shot, Machine::Body::Ship);
}

// What a shot hits (half units), against an asteroid or the saucer.
int shotReach(const WorldObject &o)
{
    if (o.kind == WorldObject::Saucer)
        return Machine::reach(Machine::Mover::Shot,
                              o.size == Machine::smallSaucer ? Machine::Body::SmallSaucer
                                                             : Machine::Body::LargeSaucer);
    return Machine::reach(Machine::Mover::Shot, Machine::asteroidBody(o.size));
}

} // namespace

int turnOfKeys(quint8 keys)
{
    return (keys & Protocol::KeyLeft) ? 1 : (keys & Protocol::KeyRight) ? -1 : 0;
}

quint8 pendingKeysIn(const World &world, int k)
{
    const int pending = std::clamp(world.keyDelay, 0, World::maxPendingKeys);
    const int i = std::min(k, pending) - 1;
    return i < 0 ? world.keysInForce : i < world.pendingKeyCount ? world.pendingKeys[i] : 0;
}

int headingWhenKeysAct(const World &world)
{
    int heading = world.ship.heading;
    for (int k = 1; k <= std::min(world.keyDelay, World::maxPendingKeys); ++k)
        heading += turnOfKeys(pendingKeysIn(world, k)) * Machine::turnStepsPerFrame;
    return Machine::heading(heading);
}

ShipStep::ShipStep(const World &world)
    : x(world.ship.x), y(world.ship.y),
      vx256(int(std::lround(world.ship.vx * Machine::velocityFraction))),
      vy256(int(std::lround(world.ship.vy * Machine::velocityFraction))),
      heading(world.ship.heading)
{
}

void Foresight::prepare(const World &world)
{
    m_courseCount = 0;
    m_lastHitCourse = 0;
    m_lastFrame.fill(0);
    m_claimedIn.fill(0);
    m_shipXSpan = world.ship.xSpan;
    m_shipYSpan = world.ship.ySpan;
    const int count = std::min(world.objectCount, World::maxObjects);
    for (int i = 0; i < count; ++i) {
        const WorldObject &o = world.objects[i];
        if (o.exploding)
            continue;
        int last = horizonFrames;
        switch (o.kind) {
        case WorldObject::Asteroid:
            break;
        case WorldObject::Saucer:
            // It leaves instead of wrapping in x.
            if (o.vx > 0)
                last = (Machine::widthUnits - 1 - o.x) / o.vx;
            else if (o.vx < 0)
                last = o.x / -o.vx;
            break;
        case WorldObject::ShipShot:
        case WorldObject::SaucerShot: {
            // Not tested in its last drawn frame. The world bounds every shot's
            // life, so a bound of 0 is a shot drawn for the last time: no danger.
            last = o.lifeLeftMax - 1;
            break;
        }
        }
        last = std::min(last, horizonFrames);
        if (last <= 0)
            continue;
        m_lastFrame[i] = last;
        Course &c = m_courses[m_courseCount++];
        c.index = i;
        c.x = o.x;
        c.y = o.y;
        c.vx = o.vx;
        c.vy = o.vy;
        c.xSpan = o.xSpan;
        c.ySpan = o.ySpan;
        c.reach = bodyReach(o);
        c.lastFrame = last;
    }
    claimByShots(world);
}

void Foresight::claimByShots(const World &world)
{
    for (int s = 0; s < m_courseCount; ++s) {
        Course &shot = m_courses[s];
        const WorldObject &so = world.objects[shot.index];
        if (so.kind != WorldObject::ShipShot && so.kind != WorldObject::SaucerShot)
            continue;
        int hitFrame = 0;
        int hitCourse = -1;
        for (int t = 0; t < m_courseCount; ++t) {
            const Course &target = m_courses[t];
            const WorldObject &to = world.objects[target.index];
            // Shots never hit shots; saucer shots never hit the saucer.
            if (to.kind == WorldObject::ShipShot || to.kind == WorldObject::SaucerShot
                || (to.kind == WorldObject::Saucer && so.kind == WorldObject::SaucerShot))
                continue;
            const int reach = shotReach(to) - claimInsideHalfUnits;
            const int relative = std::abs(target.vx - shot.vx) + std::abs(target.vy - shot.vy) + 1;
            const int last = std::min(
                { shot.lastFrame, target.lastFrame, hitFrame > 0 ? hitFrame - 1 : horizonFrames });
            for (int k = 1; k <= last;) {
                const int sx = Machine::wrappedX(shot.x + k * shot.vx);
                const int sy = Machine::wrappedY(shot.y + k * shot.vy);
                const int tx = Machine::wrappedX(target.x + target.xSpan / 2 + k * target.vx);
                const int ty = Machine::wrappedY(target.y + target.ySpan / 2 + k * target.vy);
                const int far = std::max(std::abs(Machine::acrossX(sx, tx)),
                                         std::abs(Machine::acrossY(sy, ty)))
                    - Machine::collisionReach;
                if (far > 0) {
                    k += far / relative + 1;
                    continue;
                }
                if (Machine::collides(std::abs(tx - sx), std::abs(ty - sy), reach)) {
                    hitFrame = k;
                    hitCourse = t;
                    break;
                }
                ++k;
            }
        }
        if (hitCourse < 0)
            continue;
        // The shot goes in that frame; it can still meet the ship there, which the
        // machine tests first.
        shot.lastFrame = hitFrame;
        m_lastFrame[shot.index] = hitFrame;
        Course &target = m_courses[hitCourse];
        const WorldObject &to = world.objects[target.index];
        int &claimed = m_claimedIn[target.index];
        claimed = claimed > 0 ? std::min(claimed, hitFrame) : hitFrame;
        // A small asteroid or the saucer is gone; a larger asteroid's pieces start
        // where it was, so it stays a danger as if it flew on.
        if (to.kind == WorldObject::Saucer || to.size == Machine::smallAsteroid) {
            target.lastFrame = std::min(target.lastFrame, hitFrame - 1);
            m_lastFrame[target.index] = target.lastFrame;
        }
    }
}

void Foresight::plot(const World &world, const Manoeuvre &manoeuvre, ShipCourse &course,
                     int lateFrames) const
{
    ShipStep ship(world);
    const int pending = std::clamp(world.keyDelay, 0, World::maxPendingKeys);
    course.jumps = false;
    course.fastestWhole = 0;
    course.frames = std::min(horizonFrames, ShipCourse::maxFrames);
    for (int k = 1; k <= course.frames; ++k) {
        int turn = 0;
        bool thrust = false;
        if (k <= pending + lateFrames) {
            const quint8 keys = pendingKeysIn(world, k);
            if (k <= pending && (keys & Protocol::KeyHyperspace))
                course.jumps = true;
            turn = turnOfKeys(keys);
            thrust = keys & Protocol::KeyThrust;
        } else {
            const int j = k - pending - lateFrames - 1;
            if (j < manoeuvre.turnFrames) {
                turn = manoeuvre.turn;
                thrust = manoeuvre.thrustWhileTurning;
            } else {
                thrust = j < manoeuvre.turnFrames + manoeuvre.thrustFrames;
            }
        }
        ship.step(turn, thrust, world.thrustFrame == (k % 2 == 0));
        course.fastestWhole
            = std::max({ course.fastestWhole, std::abs(Machine::wholeOf(ship.vx256)),
                         std::abs(Machine::wholeOf(ship.vy256)) });
        course.x[k] = ship.x;
        course.y[k] = ship.y;
    }
    course.vx256 = ship.vx256;
    course.vy256 = ship.vy256;
}

ForeseenHit Foresight::firstHit(const ShipCourse &course, int marginHalfUnits, int growthSixteenths,
                                int fromFrame, Spans spans) const
{
    return scan(course, marginHalfUnits, growthSixteenths, fromFrame, 0, spans, 0);
}

ForeseenHit Foresight::firstHitAfter(const ShipCourse &course, int afterFrame, int marginHalfUnits,
                                     int growthSixteenths, int fromFrame) const
{
    // The object that hit last is the likeliest to hit again: tried first, it
    // makes the early exit early.
    return scan(course, marginHalfUnits, growthSixteenths, fromFrame, afterFrame, SpanNearest,
                m_lastHitCourse);
}

ForeseenHit Foresight::scan(const ShipCourse &course, int marginHalfUnits, int growthSixteenths,
                            int fromFrame, int afterFrame, Spans spans, int firstCourse) const
{
    ForeseenHit hit;
    if (course.jumps)
        return hit;
    int before = course.frames + 1; // hits from this frame on are not the first
    for (int n = 0, c = firstCourse; n < m_courseCount;
         ++n, c = c + 1 < m_courseCount ? c + 1 : 0) {
        const Course &o = m_courses[c];
        const int reach = o.reach + marginHalfUnits;
        // The most the distance on either axis shrinks in a frame.
        const int relative = std::max(std::abs(o.vx), std::abs(o.vy)) + course.fastestWhole + 1;
        const int last = std::min({ o.lastFrame, course.frames, before - 1 });
        for (int k = std::max(fromFrame, 1); k <= last;) {
            const int ox = Machine::wrappedX(o.x + k * o.vx);
            const int oy = Machine::wrappedY(o.y + k * o.vy);
            const int sx = course.x[k];
            const int sy = course.y[k];
            // No hit before the distance has shrunk to the test's limit, so the
            // frames skipped hold none: the first hit found is the first there is.
            const int far = std::max(std::abs(Machine::acrossX(sx, ox)) - o.xSpan - m_shipXSpan,
                                     std::abs(Machine::acrossY(sy, oy)) - o.ySpan - m_shipYSpan)
                - Machine::collisionReach;
            if (far > 0) {
                k += far / relative + 1;
                continue;
            }
            // The nearest the spans allow, or their middles; without the wrap.
            const int dx = spans == SpanNearest
                ? nearestDelta(ox - sx - m_shipXSpan, ox + o.xSpan - sx)
                : ox + o.xSpan / 2 - sx - m_shipXSpan / 2;
            const int dy = spans == SpanNearest
                ? nearestDelta(oy - sy - m_shipYSpan, oy + o.ySpan - sy)
                : oy + o.ySpan / 2 - sy - m_shipYSpan / 2;
            if (Machine::collides(dx, dy, reach + k * growthSixteenths / 16)) {
                before = k;
                hit.frames = k;
                hit.index = o.index;
                if (k <= afterFrame) {
                    m_lastHitCourse = c;
                    return hit;
                }
                break;
            }
            ++k;
        }
    }
    return hit;
}

int Foresight::lastFrame(int index) const
{
    return index >= 0 && index < World::maxObjects ? m_lastFrame[index] : 0;
}

int Foresight::claimedIn(int index) const
{
    return index >= 0 && index < World::maxObjects ? m_claimedIn[index] : 0;
}
