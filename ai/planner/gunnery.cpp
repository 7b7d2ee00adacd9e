#include "ai/planner/gunnery.h"

#include "ai/planner/machine.h"
#include "protocol/protocol.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using ShotModel::Meeting;
using ShotModel::Track;

// A shot's speed at rest, units per frame: T / 2 is 63 along the axes, 63.6 at 45
// degrees.
constexpr double shotSpeed = Machine::directionScale / 2.0;
// The shot's start offset and first move put it 2.5 shot moves ahead of the ship
// in its launch frame, with the ship's velocity added 1.5 times less.
constexpr double shotLead = 2.5;
constexpr double shipLead = 1.5;

int floorOf(double v)
{
    return int(std::floor(v));
}

// Heading steps a key byte turns the ship by in a frame.
int turnStepsOf(quint8 keys)
{
    return turnOfKeys(keys) * Machine::turnStepsPerFrame;
}

// The heading difference b - a the short way round, -128 .. 127.
int headingAcross(int a, int b)
{
    return Machine::across(a, b, Machine::headingSteps);
}

int headingOf(double x, double y)
{
    const double steps = std::atan2(y, x) * Machine::headingSteps / (2 * M_PI);
    return Machine::heading(int(std::lround(steps)));
}

} // namespace

void Gunnery::reset()
{
    m_launches = {};
    m_firedLast = false;
    m_lastTargetId = 0;
    m_framesWithoutShot = 0;
    m_wandering = false;
    m_targetCount = 0;
}

Gunnery::ShotAtTarget Gunnery::shotAtTarget(int id) const
{
    for (int i = 0; i < m_targetCount; ++i) {
        const Target &t = m_targets[i];
        if (t.id != id)
            continue;
        if (t.claimed)
            return ShotAtTarget::OnItsWay;
        // A launch claims its target until the frames show its shot; from then on
        // the shot claims what its track meets first.
        for (const Launch &l : m_launches) {
            if (l.active && l.targetId == id)
                return ShotAtTarget::WillMiss;
        }
        return ShotAtTarget::None;
    }
    return ShotAtTarget::None;
}

void Gunnery::buildTargets(const World &world)
{
    m_targetCount = 0;
    for (int i = 0; i < world.objectCount; ++i) {
        const WorldObject &o = world.objects[i];
        if (o.exploding || (o.kind != WorldObject::Asteroid && o.kind != WorldObject::Saucer))
            continue;
        Target &t = m_targets[m_targetCount++];
        t = Target();
        t.id = o.id;
        t.framesSeen = o.framesSeen;
        t.track = { o.x, o.y, o.xSpan, o.ySpan, o.vx, o.vy };
        // Shots are spent on an object once its velocity is pinned down well
        // enough; what is left open widens where it may be.
        t.velocitySpread
            = std::max({ o.vx - o.vxMin, o.vxMax - o.vx, o.vy - o.vyMin, o.vyMax - o.vy, 0 });
        t.firable = o.velocityKnown || (o.framesSeen >= 2 && t.velocitySpread <= maxVelocitySpread);
        t.lastFrame = std::numeric_limits<qint64>::max() / 2;
        if (o.kind == WorldObject::Saucer) {
            t.saucer = true;
            // It is gone in the frame its x would wrap in; the earliest its span
            // allows.
            if (o.vx > 0)
                t.lastFrame = m_frame + (Machine::widthUnits - 1 - (o.x + o.xSpan)) / o.vx;
            else if (o.vx < 0)
                t.lastFrame = m_frame + o.x / -o.vx;
            t.small = o.size == Machine::smallSaucer;
            t.reach
                = Machine::reach(Machine::Mover::Shot,
                                 t.small ? Machine::Body::SmallSaucer : Machine::Body::LargeSaucer);
        } else {
            t.breaks = o.size != Machine::smallAsteroid;
            t.reach = Machine::reach(Machine::Mover::Shot, Machine::asteroidBody(o.size));
            if (t.breaks)
                t.pieceReach
                    = Machine::reach(Machine::Mover::Shot, Machine::asteroidBody(o.size / 2));
        }
    }
}

void Gunnery::claim(int index, qint64 frame)
{
    Target &t = m_targets[index];
    if (t.claimed && std::abs(frame - t.claimFrame) > sameShotFrames)
        ++t.followUps;
    if (!t.claimed || frame < t.claimFrame)
        t.claimFrame = frame;
    t.claimed = true;
}

Track Gunnery::shotAt(qint64 fireFrame, int heading) const
{
    // The ship before fireFrame's move, moving on from where it is before m_actFrame's.
    const int frames = int(fireFrame - m_actFrame);
    return ShotModel::launched(m_shipX + frames * m_shipVx, m_shipY + frames * m_shipVy,
                               m_shipXSpan, m_shipYSpan, m_shipVx, m_shipVy, heading);
}

Track Gunnery::bodyAt(const Target &target, qint64 frame) const
{
    const int lead = int(frame - m_frame);
    Track body = ShotModel::advanced(target.track, lead);
    const int widen = target.velocitySpread * std::abs(lead);
    body.x -= widen;
    body.y -= widen;
    body.xSpan += 2 * widen;
    body.ySpan += 2 * widen;
    return body;
}

int Gunnery::growthOf(const Target &target) const
{
    return target.velocitySpread + m_shipVelocitySpread;
}

int Gunnery::framesThere(const Target &target, qint64 frame, int frames)
{
    return int(std::clamp<qint64>(target.lastFrame - frame + 1, 0, frames));
}

Gunnery::Aim Gunnery::firstMet(qint64 fireFrame, int heading) const
{
    const Track shot = shotAt(fireFrame, heading);
    Aim aim;
    for (int i = 0; i < m_targetCount; ++i) {
        const Target &t = m_targets[i];
        const Track body = bodyAt(t, fireFrame);
        const Meeting m = ShotModel::meet(
            shot, body, t.reach, framesThere(t, fireFrame, Machine::shotTestedFrames), growthOf(t));
        Aim a;
        a.target = i;
        if (t.claimed && !(m.hits() && fireFrame + m.frame <= t.claimFrame)) {
            // Gone before this shot gets there: it flies on through the place where
            // the pieces start, near enough to meet one if it comes soon after.
            if (!t.breaks || t.followUps >= maxFollowUps)
                continue;
            const int start = std::max(0, int(t.claimFrame + 1 - fireFrame));
            if (start >= Machine::shotTestedFrames)
                continue;
            const Meeting f = ShotModel::meet(
                ShotModel::advanced(shot, start), ShotModel::advanced(body, start), t.pieceReach,
                framesThere(t, fireFrame + start, Machine::shotTestedFrames - start));
            if (!f.hits() || f.frame > followUpFrames)
                continue;
            a.frame = start + f.frame;
            a.followUp = true;
        } else {
            if (!m.hits())
                continue;
            a.frame = m.frame;
            a.sure = m.sure();
            // Arriving first at a claimed one: the shot claiming it flies on.
            a.followUp = t.claimed;
        }
        if (aim.target < 0 || a.frame < aim.frame)
            aim = a;
    }
    return aim;
}

Gunnery::Estimate Gunnery::estimate(const Target &target, qint64 fireFrame) const
{
    // Where the shot fired in fireFrame meets the target's centre, in closed form:
    // relative to the ship's place before the launch, the shot covers shotSpeed a
    // frame from shotLead moves ahead, the target moves at its velocity less the
    // ship's.
    const double before = double(fireFrame - 1 - (m_actFrame - 1));
    const double px = m_shipX + m_shipXSpan / 2.0 + before * m_shipVx;
    const double py = m_shipY + m_shipYSpan / 2.0 + before * m_shipVy;
    const double lead = double(fireFrame - m_frame) - shotLead;
    const double tx = target.track.x + target.track.xSpan / 2.0 + lead * target.track.vx;
    const double ty = target.track.y + target.track.ySpan / 2.0 + lead * target.track.vy;
    const double rx = Machine::acrossX(0, int(std::lround(tx - px + shipLead * m_shipVx)));
    const double ry = Machine::acrossY(0, int(std::lround(ty - py + shipLead * m_shipVy)));
    const double wx = target.track.vx - m_shipVx;
    const double wy = target.track.vy - m_shipVy;
    const double a = wx * wx + wy * wy - shotSpeed * shotSpeed;
    const double b = 2 * (rx * wx + ry * wy);
    const double c = rx * rx + ry * ry;
    Estimate e;
    if (a >= 0)
        return e; // a target that outruns the shot
    const double disc = b * b - 4 * a * c;
    const double tau = (-b - std::sqrt(std::max(0.0, disc))) / (2 * a);
    if (tau < 0)
        return e;
    e.flightFrames = tau - shotLead;
    if (e.flightFrames >= Machine::shotTestedFrames
        || fireFrame + e.flightFrames > target.lastFrame)
        return e;
    e.valid = true;
    e.heading = headingOf(rx + tau * wx, ry + tau * wy);
    return e;
}

int Gunnery::aimFrames(const Target &target, int earliest, Estimate &e) const
{
    int j = earliest;
    for (int pass = 0; pass < 3; ++pass) {
        e = estimate(target, m_actFrame + j);
        if (!e.valid)
            return -1;
        // A near or large target is hit over a few steps round its centre's heading.
        const double distance = (e.flightFrames + shotLead) * shotSpeed;
        const int window = int(std::atan2(windowShare * target.reach, distance)
                               * Machine::headingSteps / (2 * M_PI));
        const int turn = std::max(0, std::abs(headingAcross(m_heading, e.heading)) - window);
        const int frames = std::max(
            earliest, (turn + Machine::turnStepsPerFrame - 2) / Machine::turnStepsPerFrame);
        if (frames == j)
            break;
        j = frames;
    }
    return j;
}

GunneryDecision Gunnery::decide(const World &world, const PilotDecision &pilot)
{
    GunneryDecision decision;
    m_frame = world.frame;
    const int delay = std::clamp(world.keyDelay, 0, World::maxPendingKeys - 1);
    // On a link whose delay wanders between two, the keys may act a frame late.
    m_wandering = world.keyDelayLongest > world.keyDelayShortest;
    // The longer delay likely in force now: the press acts a frame later, with the
    // same heading (the keys before it have all acted either way).
    m_late = m_wandering && useLongerDelay && world.longerDelayShare > lateShare;
    const int lead = delay + (m_late ? 1 : 0); // frames the ship moves till the keys act
    m_actFrame = world.frame + 1 + lead;

    // A press acts a frame late at most on a wandering link.
    const int lateFrames = m_wandering ? 1 : 0;
    for (Launch &l : m_launches) {
        if (l.active
            && (m_frame > l.hitFrame + 1 || m_frame > l.frame + Machine::shotLifeMaxFrames))
            l.active = false;
        // A press the frames show no shot for made none: its key byte was lost, or
        // passed over or held once more as the link's delay moved. Its target is
        // free again.
        if (l.active && dropUnseenLaunches && m_wandering && m_frame > l.frame + lateFrames) {
            bool seen = false;
            for (int i = 0; i < world.objectCount && !seen; ++i) {
                const WorldObject &o = world.objects[i];
                seen = o.kind == WorldObject::ShipShot
                    && ((o.launchFrame >= l.frame && o.launchFrame <= l.frame + lateFrames)
                        || (o.launchFrame < 0 && o.framesSeen <= m_frame - l.frame + 1));
            }
            if (!seen)
                l.active = false;
        }
    }

    if (!world.ship.present) {
        m_firedLast = false;
        m_targetCount = 0;
        return decision;
    }

    // The ship as the keys answered now find it.
    m_heading = headingWhenKeysAct(world);
    // A shot leaves from the ship's place in the frame before its press acts, with
    // the ship's velocity then: the keys sent before and not yet acted turn, thrust
    // and move it first.
    m_shipVx = floorOf(world.ship.vx);
    m_shipVy = floorOf(world.ship.vy);
    m_shipX = world.ship.x;
    m_shipY = world.ship.y;
    if (lead > 0) {
        ShipStep ship(world);
        for (int k = 1; k <= lead; ++k) {
            const quint8 keys = pendingKeysIn(world, k);
            ship.step(turnOfKeys(keys), keys & Protocol::KeyThrust,
                      world.thrustFrame == (k % 2 == 0));
        }
        m_shipVx = Machine::wholeOf(ship.vx256);
        m_shipVy = Machine::wholeOf(ship.vy256);
        m_shipX = ship.x;
        m_shipY = ship.y;
    }
    m_shipXSpan = world.ship.xSpan;
    // The ship's whole velocity, which its shots take, may be one off when its
    // estimate straddles a whole unit.
    const ShipState &ship = world.ship;
    const bool straddles = floorOf(ship.vx - ship.vxSpread) != floorOf(ship.vx + ship.vxSpread)
        || floorOf(ship.vy - ship.vySpread) != floorOf(ship.vy + ship.vySpread);
    m_shipVelocitySpread = countShipVelocitySpread && straddles ? 1 : 0;
    m_shipYSpan = world.ship.ySpan;

    buildTargets(world);

    // Claims: what each shot in flight, and each launched that the frames do not
    // show yet, hits first.
    int busySlots = 0;
    qint64 firstFreed = 0; // the first frame a taken slot is free in again
    const auto taken = [&](qint64 freed) {
        ++busySlots;
        if (busySlots == 1 || freed < firstFreed)
            firstFreed = freed;
    };
    for (int i = 0; i < world.objectCount; ++i) {
        const WorldObject &o = world.objects[i];
        if (o.kind != WorldObject::ShipShot)
            continue;
        // Its slot is still taken when the keys answered now act (in frame
        // m_frame + 1 + lead); it is free from the frame after its hit, or from the
        // frame after its last drawn one: the shot vanishes where its life reaches 0,
        // and the next frame's fire step finds the slot free.
        bool busy = o.lifeLeftMax > lead;
        qint64 freed = m_frame + o.lifeLeftMax + 1;
        if (o.velocityKnown) {
            const Track shot { o.x, o.y, o.xSpan, o.ySpan, o.vx, o.vy };
            int best = -1;
            Meeting bestMeeting;
            for (int t = 0; t < m_targetCount; ++t) {
                const Meeting m
                    = ShotModel::meet(shot, m_targets[t].track, m_targets[t].reach,
                                      framesThere(m_targets[t], m_frame, o.lifeLeftMin));
                if (m.hits() && (best < 0 || m.frame < bestMeeting.frame)) {
                    best = t;
                    bestMeeting = m;
                }
            }
            if (best >= 0) {
                claim(best, m_frame + bestMeeting.frame);
                freed = m_frame + bestMeeting.frame + 1;
                if (m_frame + bestMeeting.frame < m_actFrame)
                    busy = false;
            }
        }
        if (busy)
            taken(freed);
    }
    for (const Launch &l : m_launches) {
        if (!l.active)
            continue;
        if (l.frame > m_frame && l.frame < m_actFrame)
            taken(l.hitFrame + 1);
        // Once the frames show it with its velocity, the shot claims for itself.
        bool shown = false;
        for (int i = 0; i < world.objectCount && !shown; ++i) {
            const WorldObject &o = world.objects[i];
            shown = o.kind == WorldObject::ShipShot && o.launchFrame >= l.frame
                && o.launchFrame <= l.frame + lateFrames && o.velocityKnown;
        }
        if (shown)
            continue;
        for (int t = 0; t < m_targetCount; ++t) {
            if (m_targets[t].id == l.targetId)
                claim(t, l.hitFrame);
        }
    }

    // Fire whenever the heading then hits something no shot in flight gets first,
    // or the pieces of what one does.
    const bool canFire = !m_firedLast && busySlots < Machine::shipShotSlots;
    decision.busySlots = busySlots;
    decision.canFire = canFire;
    if (canFire) {
        const Aim aim = firstMet(m_actFrame, m_heading);
        if (aim.target >= 0) {
            const Target &t = m_targets[aim.target];
            // Long without a shot (the frames keep an object's velocity open): the
            // best guess of its velocity will do.
            const bool desperate = m_framesWithoutShot >= desperateFrames;
            bool fire = aim.followUp
                ? t.followUps < maxFollowUps
                : (t.firable && (aim.sure || !fireOnlySure)) || (desperate && t.framesSeen >= 2);
            // On a link whose delay wanders the press may act a frame late, while
            // keys before it stay in force a frame longer and turn the ship once more;
            // with the longer delay in force, it may act a frame early while keys
            // before it never act, their turn left out. Any byte from the one in
            // force now to the last before the press may be the one: the shot must
            // hit with each turn among them too (or a frame off, when none turns).
            if (fire && m_wandering) {
                const qint64 otherFrame = m_late ? m_actFrame - 1 : m_actFrame + 1;
                const int sign = m_late ? -1 : 1;
                const auto hitsToo = [&](int turn) {
                    const Aim other
                        = firstMet(otherFrame, Machine::heading(m_heading + sign * turn));
                    return other.target == aim.target
                        && (other.sure || other.followUp || desperate);
                };
                bool left = false;
                bool right = false;
                const int before = std::min(delay, world.pendingKeyCount);
                for (int i = -1; i < before; ++i) {
                    const int turn = turnStepsOf(i < 0 ? world.keysInForce : world.pendingKeys[i]);
                    left = left || turn > 0;
                    right = right || turn < 0;
                }
                if (left || right) {
                    fire = (!left || hitsToo(Machine::turnStepsPerFrame))
                        && (!right || hitsToo(-Machine::turnStepsPerFrame));
                } else {
                    fire = hitsToo(0);
                }
                decision.turnHeld = !fire && holdTurnForShot && (left || right);
            }
            if (fire) {
                decision.fire = true;
                decision.followUp = aim.followUp;
                decision.shotFrames = aim.frame;
                decision.shotTargetId = t.id;
                const qint64 hitFrame = m_actFrame + aim.frame;
                claim(aim.target, hitFrame);
                taken(hitFrame + 1);
                Launch *slot = &m_launches[0];
                for (Launch &l : m_launches) {
                    if (!l.active) {
                        slot = &l;
                        break;
                    }
                    if (l.frame < slot->frame)
                        slot = &l;
                }
                *slot = { true, m_actFrame, shotAt(m_actFrame, m_heading), t.id, hitFrame };
            }
        }
    }
    m_firedLast = decision.fire;
    m_framesWithoutShot = decision.fire || m_targetCount == 0 ? 0 : m_framesWithoutShot + 1;

    // The turn: towards the target that can be hit soonest, a saucer first. The
    // closed form ranks them all; the cheapest few are planned exactly.
    int earliestFire = decision.fire || !canFire ? 1 : 0;
    if (busySlots >= Machine::shipShotSlots)
        earliestFire = std::max(earliestFire, int(firstFreed - m_actFrame));
    int candidateCount = 0;
    for (int i = 0; i < m_targetCount; ++i) {
        const Target &t = m_targets[i];
        Candidate c;
        c.target = i;
        c.earliest = earliestFire;
        c.pieces = t.claimed;
        bool sooner = false; // a shot that would get there well before the one claiming it
        if (t.claimed) {
            Estimate now;
            const int aim = aimFrames(t, c.earliest, now);
            sooner = t.followUps < maxFollowUps && aim >= 0
                && m_actFrame + aim + now.flightFrames + soonerFrames < t.claimFrame;
            if (!sooner) {
                // Aim where its pieces will be: they start at its place.
                if (!t.breaks)
                    continue;
                c.earliest = std::max(c.earliest,
                                      int(t.claimFrame + 1 + fragmentSettleFrames - m_actFrame));
                c.bonus -= fragmentPenalty;
            } else {
                c.pieces = false;
            }
        }
        c.aim = aimFrames(t, c.earliest, c.estimate);
        if (c.aim < 0 || c.aim > maxAimFrames)
            continue;
        if (t.saucer)
            c.bonus += t.small ? smallSaucerBonus : largeSaucerBonus;
        if (pilot.priorityTarget != 0 && t.id == pilot.priorityTarget)
            c.bonus += priorityBonus;
        // Keeping to the target turned towards: switching back and forth as the
        // costs shift turns the ship round and round.
        if (t.id == m_lastTargetId)
            c.bonus += keepTargetBonus;
        c.cost = c.aim + flightWeight * c.estimate.flightFrames - c.bonus;
        m_candidates[candidateCount++] = c;
    }
    if (candidateCount == 0)
        return decision;
    const int planned = std::min(candidateCount, plannedCandidates);
    std::partial_sort(m_candidates.begin(), m_candidates.begin() + planned,
                      m_candidates.begin() + candidateCount,
                      [](const Candidate &a, const Candidate &b) { return a.cost < b.cost; });

    const Candidate *best = nullptr;
    for (int c = 0; c < planned; ++c) {
        Candidate &candidate = m_candidates[c];
        plan(candidate, !candidate.pieces && m_targets[candidate.target].firable);
        if (!best || candidate.cost < best->cost)
            best = &candidate;
    }

    const Target &target = m_targets[best->target];
    decision.targetId = target.id;
    m_lastTargetId = target.id;
    decision.meetingX = best->meetingX;
    decision.meetingY = best->meetingY;
    decision.meetingFrame = int(best->meetingFrame - m_frame);
    // Turning overshoots a difference of one step; two is nearer after the turn.
    if (decision.turnHeld)
        decision.turn = 0;
    else if (best->turn >= 2)
        decision.turn = 1;
    else if (best->turn <= -2)
        decision.turn = -1;
    return decision;
}

void Gunnery::plan(Candidate &c, bool exactly) const
{
    // The exact meeting near the estimate: the fewest frames to a sure hit. The
    // turn is then the one that plan starts with; without a plan, the estimate's.
    const Target &target = m_targets[c.target];
    c.turn = headingAcross(m_heading, c.estimate.heading);
    {
        const qint64 at = m_actFrame + c.aim + std::lround(c.estimate.flightFrames);
        const Track t = ShotModel::advanced(target.track, int(at - m_frame));
        c.meetingX = t.x + t.xSpan / 2.0;
        c.meetingY = t.y + t.ySpan / 2.0;
        c.meetingFrame = at;
    }
    if (!exactly)
        return;
    for (int j = std::max(c.earliest, c.aim - 2); j <= c.aim + planSlackFrames; ++j) {
        const Estimate e = estimate(target, m_actFrame + j);
        if (!e.valid)
            continue;
        const int m0 = int(
            std::lround(headingAcross(m_heading, e.heading) / double(Machine::turnStepsPerFrame)));
        for (const int dm : { 0, -1, 1 }) {
            const int m = m0 + dm;
            if (std::abs(m) > j)
                continue;
            const int h = Machine::heading(m_heading + m * Machine::turnStepsPerFrame);
            const Track shot = shotAt(m_actFrame + j, h);
            const Track body = bodyAt(target, m_actFrame + j);
            const Meeting meeting = ShotModel::meet(
                shot, body, target.reach,
                framesThere(target, m_actFrame + j, Machine::shotTestedFrames), growthOf(target));
            if (!meeting.sure())
                continue;
            c.turn = m * Machine::turnStepsPerFrame;
            const Track at = ShotModel::advanced(body, meeting.sureFrame);
            c.meetingX = at.x + at.xSpan / 2.0;
            c.meetingY = at.y + at.ySpan / 2.0;
            c.meetingFrame = m_actFrame + j + meeting.sureFrame;
            c.cost = j + flightWeight * meeting.sureFrame - c.bonus;
            return;
        }
    }
    // No sure hit near the estimate: waiting on it may be long.
    c.cost += unplannedPenalty;
}
