#include "ai/planner/pilot.h"

#include "ai/planner/machine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// The pilot's knobs.
// Each pair's reach is widened by this much (half units) when a course is judged
// clear: estimates of place and velocity are a little off.
constexpr int safetyMarginHalfUnits = 10;
// And by this many sixteenths of a half unit more for each frame ahead: the ship's
// velocity is known to about a unit a frame.
constexpr int safetyGrowthSixteenths = 9;
// A course is judged by the widest of these margins it is clear by (half units, and
// sixteenths more a frame): the first is the safety margin, the last none.
struct Margin
{
    int halfUnits;
    int growthSixteenths;
};
constexpr std::array<Margin, 3> clearanceMargins
    = { { { safetyMarginHalfUnits, safetyGrowthSixteenths },
          { safetyMarginHalfUnits / 2, safetyGrowthSixteenths / 2 },
          { 0, 0 } } };
constexpr int clearanceLevels = int(clearanceMargins.size());
// Whether a course that leads into a hit when the keys act a frame later than the
// link's delay says (a delay that wanders) ranks a level lower.
constexpr bool lateKeysJudged = true;
// A threat a shot can destroy is left to the gunnery while the hit is more than
// this many frames after the keys act.
constexpr int shootFirstFrames = 40;
// Hyperspace when no manoeuvre clears the hit and it comes within this many frames
// of the first frame the keys act in (a jump that acts in the frame of the hit
// still escapes it): pressed a frame or two before the last, and again in each
// frame until the ship is gone, so that a key byte the link loses or delays does
// not leave the ship in the hit.
constexpr int hyperspaceLeadFrames = 2;
// When a jump would fail at least this often (few asteroids), the pilot waits for
// the last frames instead, on the course that puts the hit latest ...
constexpr double hyperspaceRiskyFailure = 0.15;
constexpr int hyperspaceRiskyLeadFrames = 1;
// ... and stays on it rather than jump when the hit foreseen needs the objects
// nearer than the middles of their spans (by this much more, half units): the
// estimates' pessimism, not a likely hit.
constexpr int hyperspaceLikelyInsideHalfUnits = 0;
constexpr bool hyperspaceWeighsFailure = true;
// With nothing near, the ship thrusts along its heading, which the gunnery keeps on
// its targets, until it moves cruiseSpeedMax units a frame: its shots take its
// velocity, so they fly faster towards what it aims at, and it passes nearer the
// asteroids it shoots. Each thrust is judged over the foresight's frames first.
constexpr bool cruiseEnabled = true;
constexpr double cruiseSpeedMax = 16.0;
constexpr int cruiseThrustFrames = 2;
// Whether to cruise while a saucer is about: its shots are aimed at the ship.
constexpr bool cruiseWithSaucer = false;
// Whether to cruise on a link whose delay wanders, and on a link slower than this
// many frames: there every escape acts that much later.
constexpr bool cruiseOnWanderingLink = false;
constexpr int cruiseDelayMaxFrames = 5;
// With no asteroid left (between waves) a ship nearer than waitingEdgeUnits to a
// line the next wave comes in on makes for the nearest place that far from both,
// and every ship comes to rest: it wants to move towards that place at up to
// waitingSpeedMax units a frame, the distance left over waitingApproachFrames, and
// thrusts while the change of velocity that wants is more than waitingSpeedSlack
// units a frame and the heading is within waitingAlignSteps of it.
constexpr int waitingEdgeUnits = 1000;
constexpr double waitingSpeedMax = 6.0;
constexpr double waitingApproachFrames = 48;
constexpr double waitingSpeedSlack = 1.0;
constexpr int waitingAlignSteps = 16;

// Frames of keys held: thrust adds speed that later costs a half turn to brake.
int cost(const Manoeuvre &m)
{
    return m.turnFrames + m.thrustFrames + (m.thrustWhileTurning ? m.turnFrames : 0);
}

bool shootable(const WorldObject &o)
{
    // Shots never hit shots.
    return o.kind == WorldObject::Asteroid || o.kind == WorldObject::Saucer;
}

void takeFirstStep(const Manoeuvre &m, PilotDecision &decision)
{
    decision.escape = m;
    decision.escaping = true;
    decision.overridesTurn = true;
    if (m.turnFrames > 0) {
        decision.turn = m.turn;
        decision.thrust = m.thrustWhileTurning;
    } else {
        // Thrust goes along the heading: hold it still.
        decision.turn = 0;
        decision.thrust = m.thrustFrames > 0;
    }
}

struct ManoeuvreTable
{
    std::array<Manoeuvre, Pilot::manoeuvreCount> manoeuvres {};
    int count = 0;
};

// Every manoeuvre the knobs give, in the order of the knobs. Evaluated at compile
// time, so a count that does not match the knobs is a build error.
constexpr ManoeuvreTable manoeuvreTable()
{
    ManoeuvreTable t;
    for (int thrust : Pilot::thrustLengths)
        t.manoeuvres[t.count++] = Manoeuvre { 0, 0, thrust, false };
    for (int turns = 1; turns <= Pilot::turnStepsEachWay; ++turns) {
        for (int turn : Pilot::turnDirections) {
            for (bool during : Pilot::thrustDuringTurn) {
                for (int thrust : Pilot::thrustLengths)
                    t.manoeuvres[t.count++]
                        = Manoeuvre { turn, turns * Pilot::turnStepFrames, thrust, during };
            }
        }
    }
    return t;
}
static_assert(manoeuvreTable().count == Pilot::manoeuvreCount,
              "the manoeuvre array holds exactly the manoeuvres the knobs give");

} // namespace

Pilot::Pilot() : m_manoeuvres(manoeuvreTable().manoeuvres)
{
    std::stable_sort(m_manoeuvres.begin(), m_manoeuvres.end(),
                     [](const Manoeuvre &a, const Manoeuvre &b) { return cost(a) < cost(b); });
}

void Pilot::reset()
{
    m_escaping = false;
    m_jumping = false;
}

void Pilot::remember(const World &world, const PilotDecision &decision)
{
    m_escaping = decision.escaping;
    m_escape = decision.escape;
    m_escapeFrame = world.frame;
}

int Pilot::clearance(const ShipCourse &course) const
{
    // From the narrowest margin up: most courses fail the first.
    for (int i = clearanceLevels - 1; i >= 0; --i) {
        const Margin m = clearanceMargins[i];
        if (m_foresight.firstHit(course, m.halfUnits, m.growthSixteenths))
            return clearanceLevels - 1 - i;
    }
    return clearanceLevels;
}

void Pilot::cruise(const World &world, PilotDecision &decision)
{
    bool asteroids = false;
    bool saucer = false;
    for (int i = 0; i < world.objectCount; ++i) {
        const WorldObject &o = world.objects[i];
        if (o.exploding)
            continue;
        asteroids = asteroids || o.kind == WorldObject::Asteroid;
        saucer = saucer || o.kind == WorldObject::Saucer;
    }
    if (!asteroids) {
        waitForWave(world, saucer, decision);
        return;
    }
    // On a link whose delay wanders a thrust byte may act a frame later or never,
    // and thrust acts only in every other frame: the ship's velocity at a press, which
    // its shot takes, would be in doubt.
    const bool wandering = world.keyDelayLongest > world.keyDelayShortest;
    if (std::hypot(world.ship.vx, world.ship.vy) >= cruiseSpeedMax || (saucer && !cruiseWithSaucer)
        || (wandering && !cruiseOnWanderingLink) || world.keyDelay > cruiseDelayMaxFrames)
        return;
    thrustIfClear(world, Manoeuvre { 0, 0, cruiseThrustFrames }, false, decision);
}

int Pilot::stepsOff(int heading, double dx, double dy)
{
    const int towards = int(std::lround(std::atan2(dy, dx) * Machine::headingSteps / (2 * M_PI)));
    return Machine::heading(towards - heading + Machine::headingSteps / 2)
        - Machine::headingSteps / 2;
}

void Pilot::thrustIfClear(const World &world, const Manoeuvre &thrust, bool holdsTurn,
                          PilotDecision &decision)
{
    m_foresight.plot(world, thrust, m_course);
    if (m_foresight.firstHit(m_course, safetyMarginHalfUnits, safetyGrowthSixteenths))
        return;
    decision.thrust = true;
    if (holdsTurn) {
        decision.overridesTurn = true;
        decision.turn = 0;
    }
}

void Pilot::waitForWave(const World &world, bool saucer, PilotDecision &decision)
{
    // The next wave comes in on the lines x = 0 and y = 0, and the machine does not
    // look for the ship there: a ship still moving from the cruise would drift onto
    // them. While a saucer is about the wave waits, and the gunnery keeps the turn.
    const ShipState &ship = world.ship;
    const int tx = std::clamp(ship.x, waitingEdgeUnits, Machine::widthUnits - waitingEdgeUnits);
    const int ty = std::clamp(ship.y, waitingEdgeUnits, Machine::heightUnits - waitingEdgeUnits);
    const double dx = Machine::acrossX(ship.x, tx);
    const double dy = Machine::acrossY(ship.y, ty);
    const double distance = std::hypot(dx, dy);
    const double wanted = std::min(waitingSpeedMax, distance / waitingApproachFrames);
    const double ex = (distance > 0 ? dx / distance * wanted : 0) - ship.vx;
    const double ey = (distance > 0 ? dy / distance * wanted : 0) - ship.vy;
    if (std::hypot(ex, ey) <= waitingSpeedSlack)
        return;
    const bool mayTurn = !saucer;
    const int off = stepsOff(headingWhenKeysAct(world), ex, ey);
    if (std::abs(off) > waitingAlignSteps) {
        if (mayTurn) {
            decision.overridesTurn = true;
            decision.turn = off > 0 ? 1 : -1;
        }
        return;
    }
    thrustIfClear(world, Manoeuvre { 0, 0, cruiseThrustFrames }, mayTurn, decision);
}

PilotDecision Pilot::decide(const World &world)
{
    PilotDecision decision;
    const bool wasEscaping = m_escaping;
    const bool wasJumping = m_jumping;
    m_escaping = false;
    m_jumping = false;
    // Absent (hyperspace, waiting) or exploding: no key acts. The jump button is
    // released here, long before the ship could return and jump again.
    if (!world.ship.present)
        return decision;

    m_foresight.prepare(world);
    m_foresight.plot(world, Manoeuvre(), m_course);
    // A jump pressed that has not shown (the ship is still drawn): press it again.
    if (wasJumping || m_course.jumps) {
        decision.hyperspace = true;
        m_jumping = true;
        return decision;
    }
    const ForeseenHit hit
        = m_foresight.firstHit(m_course, safetyMarginHalfUnits, safetyGrowthSixteenths);
    if (!hit) {
        if (cruiseEnabled)
            cruise(world, decision);
        return decision;
    }

    const WorldObject &threat = world.objects[hit.index];
    decision.threatened = true;
    decision.threatId = threat.id;
    decision.threatFrames = hit.frames;
    decision.threatX = threat.x + threat.xSpan / 2.0;
    decision.threatY = threat.y + threat.ySpan / 2.0;
    const int firstActing = std::max(world.keyDelay, 0) + 1;
    if (shootable(threat)) {
        decision.priorityTarget = threat.id;
        if (hit.frames > firstActing + shootFirstFrames)
            return decision;
    }

    // The cheapest course clear by the widest margin: coasting, or a manoeuvre;
    // when none is clear even by the test's own reach, the one that puts the hit
    // latest. Until its thrust begins a manoeuvre's course is the coasting one, and
    // so are its hits.
    const ForeseenHit coastHit = m_foresight.firstHit(m_course, 0);
    // The coasting course's first hit by each margin.
    std::array<int, clearanceLevels> coastFirst {};
    for (int i = 0; i < clearanceLevels; ++i)
        coastFirst[i] = m_foresight
                            .firstHit(m_course, clearanceMargins[i].halfUnits,
                                      clearanceMargins[i].growthSixteenths)
                            .frames;
    int bestLevel = clearance(m_course);
    Manoeuvre best; // coasting
    bool moves = false;
    Manoeuvre latest;
    bool delays = false;
    int latestFrames = coastHit ? coastHit.frames : m_course.frames + 1;
    // Level of m's course, or -1 when it is hit; the latest hit kept.
    auto judge = [&](const Manoeuvre &m) {
        // Thrust held through the turn moves the ship from the first frame on.
        const int thrustFrom = firstActing + (m.thrustWhileTurning ? 0 : m.turnFrames);
        if (coastHit && coastHit.frames < thrustFrom)
            return -1;
        m_foresight.plot(world, m, m_course);
        const ForeseenHit h = m_foresight.firstHit(m_course, 0);
        if (h) {
            if (h.frames > latestFrames) {
                latestFrames = h.frames;
                latest = m;
                delays = true;
            }
            return -1;
        }
        const int level = clearance(m_course);
        if (!lateKeysJudged || level <= bestLevel)
            return level;
        // A course that a key byte a frame late leads into a hit ranks a level
        // lower, but stays clear.
        m_foresight.plot(world, m, m_course, 1);
        return std::max(1, std::min(level, clearance(m_course) + 1));
    };
    // The escape under way goes on while no other course is clearer: turns come
    // in steps of turnStepFrames, and one a frame shorter is not among them.
    if (wasEscaping && world.frame - m_escapeFrame == world.frameGap) {
        Manoeuvre next = m_escape;
        const int gone = world.frameGap;
        const int turned = std::min(gone, next.turnFrames);
        next.turnFrames -= turned;
        next.thrustFrames = std::max(0, next.thrustFrames - (gone - turned));
        if (next.turnFrames + next.thrustFrames > 0) {
            const int level = judge(next);
            if (level >= bestLevel && level > 0) {
                bestLevel = level;
                best = next;
                moves = true;
            }
        }
    }
    // Each manoeuvre needs only what decides whether it beats the best so far: that
    // its course clears the margin of the next level (a course clear by a margin is
    // clear by every narrower one), while none is clear the latest hit, and the
    // coasting course's hits for the frames before its thrust.
    auto beats = [&](const Manoeuvre &m) {
        const int thrustFrom = firstActing + (m.thrustWhileTurning ? 0 : m.turnFrames);
        // Clear by margin i, given the course clear of it before thrustFrom.
        auto clears = [&](int i) {
            if (coastFirst[i] > 0 && coastFirst[i] < thrustFrom)
                return false;
            const Margin mg = clearanceMargins[i];
            return !m_foresight.firstHitAfter(m_course, m_course.frames, mg.halfUnits,
                                              mg.growthSixteenths, thrustFrom);
        };
        const int needed = clearanceLevels - 1 - bestLevel;
        if (coastFirst[needed] > 0 && coastFirst[needed] < thrustFrom)
            return -1;
        m_foresight.plot(world, m, m_course);
        if (bestLevel == 0) {
            const ForeseenHit h
                = m_foresight.firstHitAfter(m_course, latestFrames, 0, 0, thrustFrom);
            if (h) {
                if (h.frames > latestFrames) {
                    latestFrames = h.frames;
                    latest = m;
                    delays = true;
                }
                return -1;
            }
        } else if (!clears(needed)) {
            return -1;
        }
        int level = bestLevel + 1;
        for (int i = needed - 1; i >= 0 && clears(i); --i)
            ++level;
        if (!lateKeysJudged)
            return level;
        m_foresight.plot(world, m, m_course, 1);
        return std::max(1, std::min(level, clearance(m_course) + 1));
    };
    for (int n = 0; n < manoeuvreCount && bestLevel < clearanceLevels; ++n) {
        const Manoeuvre &m = m_manoeuvres[n];
        const int level = beats(m);
        if (level > bestLevel) {
            bestLevel = level;
            best = m;
            moves = true;
        }
    }
    if (bestLevel > 0) {
        if (moves)
            takeFirstStep(best, decision);
        remember(world, decision);
        return decision;
    }
    const bool risky = Machine::hyperspaceFailure(world.asteroidCount) >= hyperspaceRiskyFailure;
    if (latestFrames <= firstActing + (risky ? hyperspaceRiskyLeadFrames : hyperspaceLeadFrames)) {
        // A likely failure against a hit the estimates only allow: the course that
        // lives longest.
        bool likely = true;
        if (risky && hyperspaceWeighsFailure) {
            m_foresight.plot(world, delays ? latest : Manoeuvre(), m_course);
            likely = bool(m_foresight.firstHit(m_course, -hyperspaceLikelyInsideHalfUnits, 0, 1,
                                               Foresight::SpanMiddle));
        }
        if (likely) {
            decision.hyperspace = true;
            m_jumping = true;
            return decision;
        }
    }
    if (delays)
        takeFirstStep(latest, decision);
    remember(world, decision);
    return decision;
}
