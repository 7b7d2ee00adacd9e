#include "ai/planner/perception.h"

#include "ai/planner/machine.h"
#include "protocol/protocol.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

using Headings = Perception::Headings;

constexpr long long historyMask = Perception::keyHistory - 1;

// Contradictions fade with these factors every frame: the lasting count picks the
// delay in use and tells whether it is known (about 350 frames to halve); the
// recent count (about 14 frames) follows a link whose delay changes between two
// values now and then, for the heading.
constexpr double lastingFade = 0.998;
constexpr double recentFade = 0.95;
// A delay replaces the one in use only when contradicted this much less.
constexpr double delaySwitchMargin = 0.5;
// Known once every other delay is contradicted this much more than the one in use.
constexpr double delayKnownMargin = 1.0;
// The neighbouring delay contradicted less than this many times as often as the
// one in use (and a little) is the link's at times too: it changes between the two.
// The one in use must be contradicted this much too: a steady link contradicts its
// own delay only when a key byte or a frame is lost.
constexpr double delayVariesRatio = 4;
constexpr double delayVariesMargin = 2;
constexpr double delayVariesLeast = 4;
// A link slower than any delay considered: the one in use is contradicted at
// least this much, and the delays next to it and its neighbour less than this
// many times as much as they are (a link whose delay changes between two leaves
// the delays around them far behind).
constexpr double delayBeyondLeast = 20;
constexpr double delayBeyondRatio = 1.3;
// And every delay contradicted lately: a link whose delay changes sits at each for
// a while, contradicting it seldom.
constexpr double delayBeyondRecent = 1;

// A link whose delay wanders: the share of frames it is taken to move in (going
// up, a key byte acts twice; going down, one never acts), how much weight a delay
// keeps when a press's shot comes or fails to come against it, and the share of
// the likeliest heading's weight a heading needs to count in the World's belief.
constexpr double wanderMoveShare = 0.05;
constexpr double wanderWrongPressShare = 0.05;
constexpr double wanderHeadingShare = 0.25;
constexpr double wanderTieShare = 0.999; // as likely as the likeliest
// Weights below this are none: the belief's headings stay a set.
constexpr double wanderNegligible = 1e-6;

// How far a frame's beam unit may miss the interval a track foresees before the
// object is taken for another, units per axis. Whole-unit motion makes the foresight
// exact; the slack keeps a track through an odd frame.
constexpr int trackSlack = 8;
// An explosion cloud stays where its object was last drawn.
constexpr int debrisSlack = 8;
// A new shot near the ship: the launch point foreseen for a heading misses the beam
// unit by at most the ship's and the shot's beam units and the ship's velocity's
// doubt, per axis.
constexpr int launchSlack = 24;
// The distance from the launcher to a shot in its first frame, 2.5 times half the
// direction table's length, and how far a drawn one may differ, units.
constexpr double launchDistance = 2.5 * Machine::directionScale / 2.0;
constexpr double launchDistanceSlack = 32;
// Headings fewer than this are tried one by one for a launch.
constexpr int launchHeadingsTried = 24;
// A shot's position scale while its remaining life is odd.
constexpr int oddLifeScale = 14;

constexpr AxisTrack::Speeds asteroidSpeeds { Machine::asteroidSpeedMin, Machine::asteroidSpeedMax,
                                             1 };
constexpr AxisTrack::Speeds shotSpeeds { 0, Machine::shotSpeedLimit, 1 };
constexpr AxisTrack::Speeds saucerXSpeeds { Machine::saucerSpeed, Machine::saucerSpeed,
                                            Machine::saucerSpeed };
constexpr AxisTrack::Speeds saucerYSpeeds { 0, Machine::saucerSpeed, Machine::saucerSpeed };
constexpr AxisTrack::Speeds still { 0, 0, 1 };

Headings rotated(const Headings &h, int steps)
{
    const int s = Machine::heading(steps);
    if (s == 0)
        return h;
    return (h << s) | (h >> (Machine::headingSteps - s));
}

int unitsOfX(int beamX)
{
    return Machine::wrappedX(Machine::unitsOfBeamX(beamX));
}
int unitsOfY(int beamY)
{
    return Machine::wrappedY(Machine::unitsOfBeamY(beamY));
}

// The heading at the middle of the smallest arc holding every heading in h, and
// how far the arc reaches either way.
void arcOf(const Headings &h, int &middle, int &spread)
{
    if (h.none() || h.all()) {
        middle = 0;
        spread = Machine::headingSteps / 2;
        return;
    }
    // The longest run of headings not in h; the arc is the rest.
    int bestStart = 0;
    int bestLength = 0;
    int start = -1;
    for (int i = 0; i < 2 * Machine::headingSteps; ++i) {
        const bool in = h[i % Machine::headingSteps];
        if (!in && start < 0)
            start = i;
        if ((in || i == 2 * Machine::headingSteps - 1) && start >= 0) {
            const int length = i - start;
            if (length > bestLength) {
                bestLength = length;
                bestStart = start;
            }
            start = -1;
        }
    }
    bestLength = std::min(bestLength, Machine::headingSteps - 1);
    const int arcStart = bestStart + bestLength;
    const int arcLength = Machine::headingSteps - bestLength; // headings in the arc
    middle = Machine::heading(arcStart + (arcLength - 1) / 2);
    spread = arcLength / 2;
}

// The direction table's lowest and highest components over the headings h; the
// whole range when h is empty.
void directionBounds(const Headings &h, int &xLow, int &xHigh, int &yLow, int &yHigh)
{
    xLow = yLow = Machine::directionScale;
    xHigh = yHigh = -Machine::directionScale;
    for (int a = 0; a < Machine::headingSteps; ++a) {
        if (!h[a])
            continue;
        xLow = std::min(xLow, Machine::directionX(a));
        xHigh = std::max(xHigh, Machine::directionX(a));
        yLow = std::min(yLow, Machine::directionY(a));
        yHigh = std::max(yHigh, Machine::directionY(a));
    }
    if (xLow > xHigh) {
        xLow = yLow = -Machine::directionScale;
        xHigh = yHigh = Machine::directionScale;
    }
}

} // namespace

const Headings &Perception::outlineHeadings(int outline)
{
    constexpr int half = Machine::headingSteps / 2;
    constexpr int quarter = Machine::headingSteps / 4;
    constexpr int per = Machine::stepsPerOutline;
    static const std::array<Headings, Machine::outlineCount> sets = [] {
        std::array<Headings, Machine::outlineCount> s {};
        // Fold a heading as the outline is chosen: mirrored in y past 128, in x in
        // the second quadrant, the index the folded heading / 4; the drawn heading
        // is the outline's, unfolded the same way.
        for (int h = 0; h < Machine::headingSteps; ++h) {
            int a = h;
            bool mirrorY = false;
            bool mirrorX = false;
            if (a > half) {
                a = Machine::headingSteps - a;
                mirrorY = true;
            }
            if (a == half) {
                a = 0;
                mirrorX = true;
            } else if (a >= quarter) {
                a = half - a;
                mirrorX = true;
            }
            int drawn = a / per * per;
            if (mirrorX)
                drawn = half - drawn;
            if (mirrorY)
                drawn = Machine::headingSteps - drawn;
            s[Machine::heading(drawn) / per].set(h);
        }
        return s;
    }();
    return sets[Machine::wrapped(outline, Machine::outlineCount)];
}

Headings Perception::headingsOfShotVelocity(int dx, int dy)
{
    Headings h;
    for (int a = 0; a < Machine::headingSteps; ++a) {
        if (Machine::halfDirection(Machine::directionX(a)) == dx
            && Machine::halfDirection(Machine::directionY(a)) == dy)
            h.set(a);
    }
    return h;
}

void Perception::reset()
{
    m_world = World();
    m_decoded = DecodedFrame();
    clearTracks();
    m_nextId = 1;
    m_keys.fill(0);
    m_keyFrames.fill(-1);
    m_shipAlive.fill(false);
    m_aliveFrames.fill(-1);
    for (DelayHypothesis &d : m_delays) {
        d = DelayHypothesis();
        d.headings.set();
    }
    m_delay = 0;
    m_headingDelay = 0;
    m_wandering = false;
    m_wanderShortest = 0;
    m_motion = ShipMotion();
    m_shipWasAlive = false;
    m_counterPhaseSeen = false;
    m_previousShipShots = 0;
    m_previousShipAlive = false;
}

void Perception::clearTracks()
{
    for (Track &t : m_tracks)
        t.active = false;
}

quint8 Perception::actingKeys(long long frame, int delay) const
{
    for (long long k = frame - 1 - delay; k > frame - 1 - delay - 64 && k >= 0; --k) {
        if (m_keyFrames[k & historyMask] == k)
            return m_keys[k & historyMask];
    }
    return 0;
}

int Perception::turnSteps(long long frame, int delay) const
{
    const quint8 keys = actingKeys(frame, delay);
    if (keys & Protocol::KeyLeft)
        return Machine::turnStepsPerFrame;
    if (keys & Protocol::KeyRight)
        return -Machine::turnStepsPerFrame;
    return 0;
}

void Perception::observe(const QByteArray &datagram, int frameGap, bool tracked)
{
    frameGap = std::max(frameGap, 1);
    m_world.frame += frameGap;
    m_world.frameGap = frameGap;
    // A gap past the key history (a restart, a frame number read wrong) starts
    // afresh: nothing drawn before it continues, the ship's motion included. The
    // frames in a gap are followed one by one, so at most the history's.
    if (frameGap > maxFollowedGap) {
        tracked = false;
        m_shipWasAlive = false;
    }
    const int followed = std::min(frameGap, maxFollowedGap);
    decodePlannerFrame(datagram, m_decoded);
    if (!tracked || !m_decoded.valid)
        clearTracks();
    for (Track &t : m_tracks)
        t.matched = false;

    recordAlive(followed);
    updateHeadings(followed);
    updateShip(followed);
    matchSaucer();
    matchBodies();
    matchDots();
    readShotHeadings();
    chooseKeyDelay();
    fillWorld();
}

void Perception::keysSent(quint8 keyByte)
{
    const long long f = m_world.frame;
    m_keys[f & historyMask] = keyByte;
    m_keyFrames[f & historyMask] = f;
}

void Perception::recordAlive(int frameGap)
{
    const long long f = m_world.frame;
    m_previousShipAlive = m_shipWasAlive;
    // Frames lost in between: alive if it was at both ends.
    for (long long m = f - frameGap + 1; m <= f; ++m) {
        m_shipAlive[m & historyMask] = m == f ? m_decoded.ship : m_shipWasAlive && m_decoded.ship;
        m_aliveFrames[m & historyMask] = m;
    }
}

void Perception::updateShip(int frameGap)
{
    const long long f = m_world.frame;
    // Thrust and friction act every other frame, in any frame counted or lost;
    // the ship's motion below tells which when it can.
    if (m_world.frameGap % 2 != 0)
        m_world.thrustFrame = !m_world.thrustFrame;
    ShipState &ship = m_world.ship;
    ship.present = m_decoded.ship;
    ship.exploding = m_decoded.shipExploding;
    if (m_decoded.ship) {
        const int ux = unitsOfX(m_decoded.shipBeamX);
        const int uy = unitsOfY(m_decoded.shipBeamY);
        const ShipMotion::Bounds beforeX = m_motion.x();
        const ShipMotion::Bounds beforeY = m_motion.y();
        if (!m_shipWasAlive) {
            m_motion.appear(ux, uy);
            m_shipWholeXLow = m_shipWholeXHigh = m_shipWholeYLow = m_shipWholeYHigh = 0;
            m_shipFromX = ux;
            m_shipFromY = uy;
        } else {
            m_shipWholeXLow = Machine::wholeOf(beforeX.velocityLow);
            m_shipWholeXHigh = Machine::wholeOf(beforeX.velocityHigh);
            m_shipWholeYLow = Machine::wholeOf(beforeY.velocityLow);
            m_shipWholeYHigh = Machine::wholeOf(beforeY.velocityHigh);
            // Thrust takes the heading after the frame's turn: the one drawn.
            // For a frame the link lost, the headings between the last frame's and
            // this one's: the turns in between are not drawn.
            const Headings &now = m_delays[m_headingDelay].headings;
            const Headings between = frameGap > 1 ? now | m_headingsBefore : now;
            for (long long m = f - frameGap + 1; m <= f; ++m) {
                int xLow = 0, xHigh = 0, yLow = 0, yHigh = 0;
                directionBounds(m == f ? now : between, xLow, xHigh, yLow, yHigh);
                // On a link whose delay changes, either delay's keys may have acted.
                const bool early = actingKeys(m, m_world.keyDelayShortest) & Protocol::KeyThrust;
                const bool late = actingKeys(m, m_world.keyDelayLongest) & Protocol::KeyThrust;
                const bool on = actingKeys(m, m_headingDelay) & Protocol::KeyThrust;
                const ShipMotion::Thrust thrust = early != late ? ShipMotion::Thrust::Maybe
                    : on                                        ? ShipMotion::Thrust::On
                                                                : ShipMotion::Thrust::Off;
                m_motion.step(thrust, xLow, xHigh, yLow, yHigh, m == f, ux, uy);
            }
            if (m_motion.phaseKnown() && !m_counterPhaseSeen) {
                m_world.thrustFrame = m_motion.thrustFrame();
                m_world.thrustPhaseKnown = true;
            }
        }
        const ShipMotion::Bounds bx = m_motion.x();
        const ShipMotion::Bounds by = m_motion.y();
        ship.x = Machine::wrappedX(bx.positionLow);
        ship.y = Machine::wrappedY(by.positionLow);
        ship.xSpan = bx.positionHigh - bx.positionLow;
        ship.ySpan = by.positionHigh - by.positionLow;
        constexpr double fraction = Machine::velocityFraction;
        ship.vx = (bx.velocityLow + bx.velocityHigh) / 2.0 / fraction;
        ship.vy = (by.velocityLow + by.velocityHigh) / 2.0 / fraction;
        ship.vxSpread = (bx.velocityHigh - bx.velocityLow) / 2.0 / fraction;
        ship.vySpread = (by.velocityHigh - by.velocityLow) / 2.0 / fraction;
        if (m_shipWasAlive) {
            // Before this frame's move: back by the whole velocity it moved with.
            m_shipFromX = (bx.positionLow + bx.positionHigh) / 2
                - Machine::wholeOf((bx.velocityLow + bx.velocityHigh) / 2);
            m_shipFromY = (by.positionLow + by.positionHigh) / 2
                - Machine::wholeOf((by.velocityLow + by.velocityHigh) / 2);
        }
    } else {
        ship.vx = ship.vy = 0;
        ship.vxSpread = ship.vySpread = 0;
        if (m_decoded.shipExploding) {
            ship.x = unitsOfX(m_decoded.explosionBeamX);
            ship.y = unitsOfY(m_decoded.explosionBeamY);
            ship.xSpan = ship.ySpan = AxisTrack::beamUnits - 1;
        }
    }
    m_shipWasAlive = m_decoded.ship;
}

Perception::Headings Perception::turned(Headings headings, int frameGap, int delay) const
{
    const long long f = m_world.frame;
    for (long long m = f - frameGap + 1; m <= f; ++m) {
        if (!m_shipAlive[m & historyMask])
            continue;
        const int steps = turnSteps(m, delay);
        if (steps == 0)
            continue;
        const bool wasAlive = m == f - frameGap + 1 ? m_previousShipAlive : true;
        if (wasAlive)
            headings = rotated(headings, steps);
        else // back from hyperspace or a respawn: it may or may not turn this frame
            headings |= rotated(headings, steps);
    }
    return headings;
}

void Perception::updateHeadings(int frameGap)
{
    // The two delays' weights, from the beliefs of the frame before when the link
    // has only now been seen to wander.
    const int shortest = m_world.keyDelayShortest;
    if (m_world.keyDelayLongest != shortest + 1) {
        m_wandering = false;
    } else {
        if (!m_wandering || m_wanderShortest != shortest) {
            m_wanderShortest = shortest;
            wanderStart(m_delays[shortest].headings, m_delays[shortest + 1].headings);
            m_wandering = true;
        }
        wanderTurn(frameGap);
        if (m_decoded.ship && m_decoded.shipOutline >= 0)
            wanderOutline(outlineHeadings(m_decoded.shipOutline));
    }
    // The belief of the delay in use before this frame: where a delay the frames
    // contradict starts again from, as if the link's delay had just changed to it.
    const Headings inUse = m_delays[m_headingDelay].headings;
    m_headingsBefore = inUse;
    for (int d = 0; d <= maxKeyDelay; ++d) {
        DelayHypothesis &hypothesis = m_delays[d];
        hypothesis.headings = turned(hypothesis.headings, frameGap, d);
        if (m_decoded.ship && m_decoded.shipOutline >= 0) {
            const Headings &drawn = outlineHeadings(m_decoded.shipOutline);
            const Headings kept = hypothesis.headings & drawn;
            if (kept.none()) {
                hypothesis.contradict();
                const Headings fromInUse = turned(inUse, frameGap, d) & drawn;
                hypothesis.headings = fromInUse.none() ? drawn : fromInUse;
            } else {
                hypothesis.headings = kept;
            }
            ++hypothesis.seen;
        }
    }
}

Perception::Track *Perception::newTrack(WorldObject::Kind kind, int size)
{
    for (Track &t : m_tracks) {
        if (!t.active) {
            t = Track();
            t.active = true;
            t.matched = true;
            t.kind = kind;
            t.size = size;
            t.id = m_nextId++;
            t.lastSeen = m_world.frame;
            return &t;
        }
    }
    return nullptr;
}

void Perception::startAxes(Track &track, int unitsX, int unitsY)
{
    const long long f = m_world.frame;
    switch (track.kind) {
    case WorldObject::Asteroid:
        track.x.start(unitsX, f, Machine::widthUnits, track.exploding ? still : asteroidSpeeds);
        track.y.start(unitsY, f, Machine::heightUnits, track.exploding ? still : asteroidSpeeds);
        break;
    case WorldObject::Saucer:
        // The saucer leaves at the x edge instead of wrapping.
        track.x.start(unitsX, f, 0, track.exploding ? still : saucerXSpeeds);
        track.y.start(unitsY, f, Machine::heightUnits, track.exploding ? still : saucerYSpeeds);
        break;
    case WorldObject::ShipShot:
    case WorldObject::SaucerShot:
        track.x.start(unitsX, f, Machine::widthUnits, shotSpeeds);
        track.y.start(unitsY, f, Machine::heightUnits, shotSpeeds);
        break;
    }
    track.lastBeamX = unitsX;
    track.lastBeamY = unitsY;
    track.framesSeen = 1;
    track.lastSeen = f;
    track.matched = true;
}

bool Perception::fits(const Track &track, int unitsX, int unitsY, int slack,
                      long long &distance) const
{
    const long long f = m_world.frame;
    int lx = 0, hx = 0, ly = 0, hy = 0;
    track.x.interval(f, lx, hx);
    track.y.interval(f, ly, hy);
    const int ux = track.x.unwrapped(unitsX, f);
    const int uy = track.y.unwrapped(unitsY, f);
    const int top = AxisTrack::beamUnits - 1;
    if (ux + top < lx - slack || ux > hx + slack || uy + top < ly - slack || uy > hy + slack)
        return false;
    distance = std::llabs(2LL * ux + top - lx - hx) + std::llabs(2LL * uy + top - ly - hy);
    return true;
}

void Perception::follow(Track &track, int unitsX, int unitsY)
{
    const long long f = m_world.frame;
    track.x.observe(unitsX, f);
    track.y.observe(unitsY, f);
    track.lastBeamX = unitsX;
    track.lastBeamY = unitsY;
    ++track.framesSeen;
    track.lastSeen = f;
    track.matched = true;
}

void Perception::matchSaucer()
{
    Track *saucer = nullptr;
    for (Track &t : m_tracks) {
        if (t.active && t.kind == WorldObject::Saucer && !t.exploding) {
            if (saucer) // one saucer at a time
                t.active = false;
            else
                saucer = &t;
        }
    }
    if (!m_decoded.saucer)
        return; // its debris, if any, is matched with the bodies
    const int ux = unitsOfX(m_decoded.saucerBody.beamX);
    const int uy = unitsOfY(m_decoded.saucerBody.beamY);
    const int size = m_decoded.saucerBody.size;
    long long distance = 0;
    if (saucer && saucer->size == size && fits(*saucer, ux, uy, trackSlack, distance)) {
        follow(*saucer, ux, uy);
        return;
    }
    if (saucer)
        saucer->active = false;
    if (Track *t = newTrack(WorldObject::Saucer, size))
        startAxes(*t, ux, uy);
}

void Perception::matchBodies()
{
    const long long f = m_world.frame;
    std::array<bool, DecodedFrame::maxAsteroids> used {};
    int forks = 0;

    // Followed asteroids, those whose velocity the frames narrowed first: their
    // foresight is the sharpest. Among each group the closest pair goes first, so
    // that two fragments born at one place are not taken for each other.
    for (int pass = 0; pass < 2; ++pass) {
        int pairs = 0;
        for (int k = 0; k < int(m_tracks.size()); ++k) {
            const Track &t = m_tracks[k];
            if (!t.active || t.matched || t.exploding || t.kind != WorldObject::Asteroid)
                continue;
            if ((t.x.candidateCount() > 0) != (pass == 0))
                continue;
            for (int i = 0; i < m_decoded.bodyCount; ++i) {
                const DecodedFrame::Body &b = m_decoded.bodies[i];
                if (used[i] || b.debris || b.size != t.size)
                    continue;
                long long distance = 0;
                if (fits(t, unitsOfX(b.beamX), unitsOfY(b.beamY), trackSlack, distance))
                    m_pairs[pairs++] = { distance, k, i };
            }
        }
        std::sort(m_pairs.begin(), m_pairs.begin() + pairs,
                  [](const Pair &a, const Pair &b) { return a.distance < b.distance; });
        for (int p = 0; p < pairs; ++p) {
            Track &t = m_tracks[m_pairs[p].track];
            if (t.matched || used[m_pairs[p].body])
                continue;
            used[m_pairs[p].body] = true;
            if (pass == 1 && forks < int(m_forks.size()))
                m_forks[forks++] = t;
            const DecodedFrame::Body &b = m_decoded.bodies[m_pairs[p].body];
            follow(t, unitsOfX(b.beamX), unitsOfY(b.beamY));
        }
    }

    // Debris: a cloud stays where its asteroid or saucer was last drawn, or where it
    // moved to in a frame the link lost.
    for (Track &t : m_tracks) {
        if (!t.active || t.matched)
            continue;
        if (t.kind != WorldObject::Asteroid && t.kind != WorldObject::Saucer)
            continue;
        const int lostFrames = int(f - t.lastSeen) - 1;
        const int reachX = debrisSlack + (t.exploding ? 0 : lostFrames * std::abs(t.x.velocity()));
        const int reachY = debrisSlack + (t.exploding ? 0 : lostFrames * std::abs(t.y.velocity()));
        int best = -1;
        for (int i = 0; i < m_decoded.bodyCount; ++i) {
            const DecodedFrame::Body &b = m_decoded.bodies[i];
            if (used[i] || !b.debris)
                continue;
            if (t.kind == WorldObject::Saucer && b.afterShip)
                continue;
            const int dx = Machine::acrossX(t.lastBeamX, unitsOfX(b.beamX));
            const int dy = Machine::acrossY(t.lastBeamY, unitsOfY(b.beamY));
            const int along = t.exploding ? 0 : 1;
            if (std::abs(dx - along * lostFrames * t.x.velocity() / 2) <= reachX
                && std::abs(dy - along * lostFrames * t.y.velocity() / 2) <= reachY) {
                best = i;
                break;
            }
        }
        if (best < 0) {
            t.active = false; // gone: shot, left the screen, or its explosion ended
            continue;
        }
        used[best] = true;
        const DecodedFrame::Body &b = m_decoded.bodies[best];
        if (!t.exploding) {
            t.exploding = true;
            const int seen = t.framesSeen;
            startAxes(t, unitsOfX(b.beamX), unitsOfY(b.beamY));
            t.framesSeen = seen + 1;
        } else {
            follow(t, unitsOfX(b.beamX), unitsOfY(b.beamY));
        }
    }

    // What is left is new: fragments, a wave, or clouds of objects not followed.
    for (int i = 0; i < m_decoded.bodyCount; ++i) {
        if (used[i])
            continue;
        const DecodedFrame::Body &b = m_decoded.bodies[i];
        // An asteroid seen in one frame only fits any body within its speed; it
        // took the nearest, and two fragments on one course a frame's move apart
        // leave the one behind nearest the front one's last place. The front one
        // is then this body: it continues the track as it was before, as a track
        // of its own, so that its velocity is known from the next frame on
        // instead of being taken from a new first frame again and again.
        const int ux = unitsOfX(b.beamX);
        const int uy = unitsOfY(b.beamY);
        Track *fork = nullptr;
        for (int k = 0; k < forks && !b.debris; ++k) {
            long long distance = 0;
            if (m_forks[k].active && m_forks[k].size == b.size
                && fits(m_forks[k], ux, uy, trackSlack, distance)) {
                fork = &m_forks[k];
                break;
            }
        }
        if (fork) {
            Track *t = newTrack(WorldObject::Asteroid, b.size);
            if (!t)
                break;
            const int id = t->id;
            *t = *fork;
            t->id = id;
            fork->active = false; // one fork each
            used[i] = true;
            follow(*t, ux, uy);
            continue;
        }
        Track *t = newTrack(WorldObject::Asteroid, b.debris ? 0 : b.size);
        if (!t)
            break;
        t->exploding = b.debris;
        startAxes(*t, unitsOfX(b.beamX), unitsOfY(b.beamY));
    }
}

bool Perception::launchedByShip(int unitsX, int unitsY, int *velocitiesX, int &countX,
                                int *velocitiesY, int &countY) const
{
    countX = 0;
    countY = 0;
    if (!m_decoded.ship || !m_previousShipAlive)
        return false;
    // Where the ship was before this frame's move, and the whole velocity a shot
    // fired in this frame takes.
    const int fromX = m_shipFromX;
    const int fromY = m_shipFromY;
    const int wholeX = m_shipWholeXLow + (m_shipWholeXHigh - m_shipWholeXLow) / 2;
    const int wholeY = m_shipWholeYLow + (m_shipWholeYHigh - m_shipWholeYLow) / 2;

    const Headings before = headingsBeforeTurn();
    const int top = AxisTrack::beamUnits - 1;
    if (int(before.count()) <= launchHeadingsTried) {
        bool found = false;
        for (int h = 0; h < Machine::headingSteps; ++h) {
            if (!before[h])
                continue;
            const int tx = Machine::directionX(h);
            const int ty = Machine::directionY(h);
            const int vx = Machine::shotVelocity(tx, wholeX);
            const int vy = Machine::shotVelocity(ty, wholeY);
            const int ex = fromX + Machine::shotStartOffset(tx) + vx;
            const int ey = fromY + Machine::shotStartOffset(ty) + vy;
            if (std::abs(Machine::acrossX(ex, unitsX)) > launchSlack
                || std::abs(Machine::acrossY(ey, unitsY)) > launchSlack)
                continue;
            found = true;
            const auto add = [](int *list, int &count, int v) {
                for (int i = 0; i < count; ++i) {
                    if (list[i] == v)
                        return;
                }
                if (count < AxisTrack::maxCandidates)
                    list[count++] = v;
            };
            for (int s = m_shipWholeXLow; s <= m_shipWholeXHigh; ++s)
                add(velocitiesX, countX, Machine::shotVelocity(tx, s));
            for (int s = m_shipWholeYLow; s <= m_shipWholeYHigh; ++s)
                add(velocitiesY, countY, Machine::shotVelocity(ty, s));
        }
        if (found)
            return true;
        countX = 0;
        countY = 0;
    }
    // The heading not known well enough: the distance alone.
    const double dx = Machine::acrossX(fromX + wholeX, unitsX) + top / 2.0;
    const double dy = Machine::acrossY(fromY + wholeY, unitsY) + top / 2.0;
    return std::abs(std::hypot(dx, dy) - launchDistance) <= launchDistanceSlack
        && int(before.count()) > launchHeadingsTried;
}

bool Perception::launchedBySaucer(int unitsX, int unitsY) const
{
    for (const Track &t : m_tracks) {
        if (!t.active || t.kind != WorldObject::Saucer || t.exploding)
            continue;
        // From the saucer's place before this frame's move, plus its velocity once.
        const int top = AxisTrack::beamUnits - 1;
        const double dx = Machine::acrossX(t.lastBeamX, unitsX);
        const double dy = Machine::acrossY(t.lastBeamY, unitsY);
        return std::abs(std::hypot(dx, dy) - launchDistance) <= launchDistanceSlack + top;
    }
    return false;
}

void Perception::matchDots()
{
    const long long f = m_world.frame;
    std::array<bool, DecodedFrame::maxDots> used {};
    std::array<WorldObject::Kind, DecodedFrame::maxDots> dotKinds {};
    for (int pass = 0; pass < 2; ++pass) {
        for (Track &t : m_tracks) {
            if (!t.active || t.matched
                || (t.kind != WorldObject::ShipShot && t.kind != WorldObject::SaucerShot))
                continue;
            if ((t.x.candidateCount() > 0) != (pass == 0))
                continue;
            int best = -1;
            long long bestDistance = 0;
            for (int i = 0; i < m_decoded.dotCount; ++i) {
                if (used[i])
                    continue;
                const DecodedFrame::Dot &d = m_decoded.dots[i];
                long long distance = 0;
                if (fits(t, unitsOfX(d.beamX), unitsOfY(d.beamY), trackSlack, distance)
                    && (best < 0 || distance < bestDistance)) {
                    best = i;
                    bestDistance = distance;
                }
            }
            if (best < 0) {
                t.active = false;
                continue;
            }
            used[best] = true;
            dotKinds[best] = t.kind;
            const DecodedFrame::Dot &d = m_decoded.dots[best];
            follow(t, unitsOfX(d.beamX), unitsOfY(d.beamY));
            if (t.lastScale >= 0 && t.lastScale != d.scale && m_world.frameGap == 1)
                t.tickFrame = f;
            t.lastScale = d.scale;
        }
    }

    bool fired = false;
    bool saucerExists = false;
    for (const Track &t : m_tracks)
        saucerExists |= t.active && t.kind == WorldObject::Saucer && !t.exploding;
    for (int i = 0; i < m_decoded.dotCount; ++i) {
        if (used[i])
            continue;
        const DecodedFrame::Dot &d = m_decoded.dots[i];
        const int ux = unitsOfX(d.beamX);
        const int uy = unitsOfY(d.beamY);
        std::array<int, AxisTrack::maxCandidates> vx {};
        std::array<int, AxisTrack::maxCandidates> vy {};
        int countX = 0;
        int countY = 0;
        const bool byShip = launchedByShip(ux, uy, vx.data(), countX, vy.data(), countY);
        const bool bySaucer = launchedBySaucer(ux, uy);
        WorldObject::Kind kind = WorldObject::ShipShot;
        bool launch = true;
        if (byShip && (countX > 0 || !bySaucer))
            kind = WorldObject::ShipShot;
        else if (bySaucer)
            kind = WorldObject::SaucerShot;
        else {
            // Seen first in flight: the saucer's only if no ship could have fired it.
            launch = false;
            kind
                = saucerExists && !m_decoded.ship ? WorldObject::SaucerShot : WorldObject::ShipShot;
        }
        // The list draws the ship's shots before the saucer's, and has slots for
        // four and two: what the shots followed say overrules the guess.
        int shipShots = 0;
        int saucerShots = 0;
        bool saucerShotBefore = false;
        bool shipShotAfter = false;
        for (int j = 0; j < m_decoded.dotCount; ++j) {
            if (!used[j])
                continue;
            const bool ship = dotKinds[j] == WorldObject::ShipShot;
            shipShots += ship;
            saucerShots += !ship;
            saucerShotBefore |= !ship && j < i;
            shipShotAfter |= ship && j > i;
        }
        if (saucerShotBefore || shipShots >= Machine::shipShotSlots)
            kind = WorldObject::SaucerShot;
        else if (shipShotAfter || saucerShots >= Machine::saucerShotSlots)
            kind = WorldObject::ShipShot;
        if (kind == WorldObject::SaucerShot && !bySaucer)
            launch = false;

        Track *t = newTrack(kind, 0);
        if (!t)
            break;
        used[i] = true;
        dotKinds[i] = kind;
        startAxes(*t, ux, uy);
        if (kind == WorldObject::ShipShot && countX > 0 && countY > 0) {
            t->x.startWith(ux, f, Machine::widthUnits, shotSpeeds, vx.data(), countX);
            t->y.startWith(uy, f, Machine::heightUnits, shotSpeeds, vy.data(), countY);
        }
        t->lastScale = d.scale;
        if (launch) {
            t->launchFrame = f;
            // A first frame drawn at the odd phase was counted down at once.
            if (d.scale == oddLifeScale)
                t->tickFrame = f;
        }
        if (kind == WorldObject::ShipShot && launch) {
            fired = true;
            t->shipWholeXLow = m_shipWholeXLow;
            t->shipWholeXHigh = m_shipWholeXHigh;
            t->shipWholeYLow = m_shipWholeYLow;
            t->shipWholeYHigh = m_shipWholeYHigh;
        }
    }
    shotFired(f, fired);

    int shipShots = 0;
    for (const Track &t : m_tracks)
        shipShots += t.active && t.kind == WorldObject::ShipShot;
    m_previousShipShots = shipShots;
}

void Perception::shotFired(long long frame, bool fired)
{
    // A press shows only when the ship was alive in both frames, a slot was free
    // whatever the frame before's collisions did, and no frame was lost.
    const bool telling = m_world.frameGap == 1 && m_previousShipAlive && m_decoded.ship
        && m_previousShipShots < Machine::shipShotSlots;
    for (int d = 0; d <= maxKeyDelay; ++d) {
        const bool edge = (actingKeys(frame, d) & Protocol::KeyFire)
            && !(actingKeys(frame - 1, d) & Protocol::KeyFire);
        const bool contradicted = (fired && !edge) || (!fired && edge && telling);
        if (contradicted)
            m_delays[d].contradict();
        if (contradicted && m_wandering && (d == m_wanderShortest || d == m_wanderShortest + 1))
            wanderPress(d - m_wanderShortest);
        if (fired || (edge && telling))
            ++m_delays[d].seen;
    }
}

void Perception::readShotHeadings()
{
    const long long f = m_world.frame;
    for (Track &t : m_tracks) {
        if (!t.active || t.kind != WorldObject::ShipShot || t.launchFrame < 0 || t.headingRead
            || !t.x.velocityKnown() || !t.y.velocityKnown())
            continue;
        t.headingRead = true;
        const int vx = t.x.velocity();
        const int vy = t.y.velocity();
        if (std::abs(vx) >= Machine::shotSpeedLimit || std::abs(vy) >= Machine::shotSpeedLimit)
            continue; // clamped: the direction is not all there
        Headings launched;
        for (int sx = t.shipWholeXLow; sx <= t.shipWholeXHigh; ++sx) {
            for (int sy = t.shipWholeYLow; sy <= t.shipWholeYHigh; ++sy)
                launched |= headingsOfShotVelocity(vx - sx, vy - sy);
        }
        if (launched.none())
            continue;
        std::array<Headings, 2> paths;
        for (int d = 0; d <= maxKeyDelay; ++d) {
            // The heading at the launch, turned as the keys say since: the launch
            // frame's own turn came after the shot.
            Headings h = launched;
            for (long long m = t.launchFrame; m <= f; ++m) {
                if (m_aliveFrames[m & historyMask] == m && m_shipAlive[m & historyMask])
                    h = rotated(h, turnSteps(m, d));
            }
            if (d == m_wanderShortest || d == m_wanderShortest + 1)
                paths[d - m_wanderShortest] = h;
            DelayHypothesis &hypothesis = m_delays[d];
            const Headings kept = hypothesis.headings & h;
            ++hypothesis.seen;
            if (kept.none()) {
                hypothesis.contradict();
                hypothesis.headings = h;
            } else {
                hypothesis.headings = kept;
            }
        }
        if (m_wandering)
            wanderPath(paths.data());
    }
}

void Perception::chooseKeyDelay()
{
    constexpr int delays = maxKeyDelay + 1;
    for (DelayHypothesis &d : m_delays) {
        for (int i = 0; i < std::min(m_world.frameGap, maxFollowedGap); ++i) {
            d.lasting *= lastingFade;
            d.recent *= recentFade;
        }
        d.lasting += d.contradictions;
        d.recent += d.contradictions;
        d.contradictions = 0;
    }
    int best = m_delay;
    for (int d = 0; d < delays; ++d) {
        if (m_delays[d].lasting + delaySwitchMargin < m_delays[best].lasting)
            best = d;
    }
    m_delay = best;
    bool known = true;
    for (int d = 0; d < delays; ++d) {
        if (d != m_delay && m_delays[d].lasting < m_delays[m_delay].lasting + delayKnownMargin)
            known = false;
    }
    // A link whose delay changes between two shows both contradicted about as
    // often, and far less than the rest (a steady link leaves its own delay almost
    // never contradicted); the heading follows the one contradicted least lately.
    int partner = -1;
    for (int d : { m_delay - 1, m_delay + 1 }) {
        if (d >= 0 && d < delays
            && (partner < 0 || m_delays[d].lasting < m_delays[partner].lasting))
            partner = d;
    }
    int shortest = m_delay;
    int longest = m_delay;
    m_headingDelay = m_delay;
    if (partner >= 0 && m_delays[m_delay].lasting >= delayVariesLeast
        && m_delays[partner].lasting
            < delayVariesRatio * m_delays[m_delay].lasting + delayVariesMargin) {
        shortest = std::min(shortest, partner);
        longest = std::max(longest, partner);
        if (m_delays[partner].recent + delaySwitchMargin < m_delays[m_delay].recent)
            m_headingDelay = partner;
    }
    // Every delay contradicted about as often: the one in use and its neighbour
    // (both the link's, were its delay changing between them) not far less than
    // the next delay out. The link is slower than any; the longest is the nearest.
    bool beyond = false;
    if (partner >= 0 && m_delays[m_delay].lasting >= delayBeyondLeast) {
        const int low = std::min(m_delay, partner);
        const int high = std::max(m_delay, partner);
        const double pair = std::max(m_delays[low].lasting, m_delays[high].lasting);
        double outer = m_delays[low > 0 ? low - 1 : high + 1].lasting;
        if (low > 0 && high < maxKeyDelay)
            outer = std::min(outer, m_delays[high + 1].lasting);
        beyond = outer < delayBeyondRatio * pair;
        for (const DelayHypothesis &d : m_delays)
            beyond = beyond && d.recent >= delayBeyondRecent;
    }
    if (beyond) {
        m_delay = maxKeyDelay;
        m_headingDelay = maxKeyDelay;
        shortest = longest = maxKeyDelay;
        known = false;
    }
    m_world.keyDelayBeyond = beyond;
    // A changing delay: the shorter one, steadily, so that the pending keys do not
    // change length back and forth (in games under jitter this did no worse than
    // the longer one, or than whichever was contradicted less).
    m_world.keyDelay = shortest;
    m_world.keyDelayKnown = known && shortest == longest;
    m_world.keyDelayShortest = shortest;
    m_world.keyDelayLongest = longest;
}

void Perception::fillWorld()
{
    const long long f = m_world.frame;
    World &w = m_world;
    w.objectCount = 0;
    w.asteroidCount = 0;
    for (const Track &t : m_tracks) {
        if (!t.active || !t.matched)
            continue;
        // Shots count down where the frame counter is a multiple of 4, and thrust
        // and friction act where it is even.
        if (t.tickFrame >= 0) {
            w.thrustFrame = (f - t.tickFrame) % 2 == 0;
            w.thrustPhaseKnown = true;
            m_counterPhaseSeen = true;
        }
        if (t.kind == WorldObject::Asteroid)
            ++w.asteroidCount;
        if (w.objectCount == World::maxObjects)
            continue;
        WorldObject &o = w.objects[w.objectCount++];
        o = WorldObject();
        o.kind = t.kind;
        o.size = t.size;
        o.id = t.id;
        int lx = 0, hx = 0, ly = 0, hy = 0;
        t.x.interval(f, lx, hx);
        t.y.interval(f, ly, hy);
        o.x = Machine::wrappedX(lx);
        o.y = Machine::wrappedY(ly);
        o.xSpan = hx - lx;
        o.ySpan = hy - ly;
        o.vx = t.x.velocity();
        o.vy = t.y.velocity();
        o.vxMin = t.x.velocityLowest();
        o.vxMax = t.x.velocityHighest();
        o.vyMin = t.y.velocityLowest();
        o.vyMax = t.y.velocityHighest();
        o.velocityKnown = t.x.velocityKnown() && t.y.velocityKnown();
        o.launchFrame = t.launchFrame;
        o.framesSeen = t.framesSeen;
        o.exploding = t.exploding;
        if (t.kind == WorldObject::ShipShot || t.kind == WorldObject::SaucerShot) {
            constexpr int lastTick = Machine::shotLastTickFrames;
            constexpr int tick = Machine::shotTickFrames;
            if (t.launchFrame >= 0) {
                if (t.tickFrame >= 0) {
                    const int phase
                        = int(Machine::wrapped(int((t.tickFrame - t.launchFrame) % tick), tick));
                    o.lifeLeftMin = o.lifeLeftMax = int(t.launchFrame + phase + lastTick - f);
                } else {
                    o.lifeLeftMin = int(t.launchFrame + lastTick - f);
                    o.lifeLeftMax = int(t.launchFrame + lastTick + tick - 1 - f);
                }
            } else {
                o.lifeLeftMin = 0;
                o.lifeLeftMax = Machine::shotLifeMaxFrames - t.framesSeen;
            }
            o.lifeLeftMin = std::max(o.lifeLeftMin, 0);
            o.lifeLeftMax = std::max(o.lifeLeftMax, o.lifeLeftMin);
        }
    }

    if (m_decoded.score >= 0)
        w.score = m_decoded.score;
    if (m_decoded.valid)
        w.lives = m_decoded.lives;

    int middle = 0;
    int spread = 0;
    if (m_wandering && w.keyDelayShortest == m_wanderShortest
        && w.keyDelayLongest == m_wanderShortest + 1) {
        // The heading as the shorter delay has it: under the longer one the key
        // byte that acts next has acted under the shorter already.
        const int turn = turnSteps(f + 1, m_wanderShortest + 1);
        w.longerDelayShare = 0;
        for (double weight : m_wander[1])
            w.longerDelayShare += weight;
        double most = 0;
        for (int h = 0; h < Machine::headingSteps; ++h) {
            m_wanderScratch[h] = m_wander[0][h] + m_wander[1][Machine::heading(h - turn)];
            most = std::max(most, m_wanderScratch[h]);
        }
        // The likeliest heading (the middle of those as likely), and how far the
        // others of some weight lie from it: the middle of two alternatives a turn
        // apart would be neither.
        Headings likeliest;
        for (int h = 0; h < Machine::headingSteps; ++h)
            likeliest[h] = most > 0 && m_wanderScratch[h] >= wanderTieShare * most;
        arcOf(likeliest, middle, spread);
        for (int h = 0; h < Machine::headingSteps; ++h) {
            if (most > 0 && m_wanderScratch[h] >= wanderHeadingShare * most)
                spread
                    = std::max(spread, std::abs(Machine::across(middle, h, Machine::headingSteps)));
        }
    } else {
        arcOf(m_delays[m_headingDelay].headings, middle, spread);
        w.longerDelayShare = 0;
    }
    w.ship.heading = middle;
    w.ship.headingSpread = spread;

    // The keys as keyDelay has them: on a wandering link the shorter delay's.
    w.keysInForce = actingKeys(f, w.keyDelay);
    w.pendingKeyCount = std::min(w.keyDelay, World::maxPendingKeys);
    for (int i = 0; i < w.pendingKeyCount; ++i)
        w.pendingKeys[i] = actingKeys(f + 1 + i, w.keyDelay);
}

Perception::Headings Perception::headingsBeforeTurn() const
{
    const long long f = m_world.frame;
    if (!m_wandering)
        return rotated(m_delays[m_headingDelay].headings, -turnSteps(f, m_headingDelay));
    Headings before;
    for (int d = 0; d < 2; ++d) {
        Headings h;
        for (int a = 0; a < Machine::headingSteps; ++a)
            h[a] = m_wander[d][a] > 0;
        before |= rotated(h, -turnSteps(f, m_wanderShortest + d));
    }
    return before;
}

void Perception::wanderStart(const Headings &shorter, const Headings &longer)
{
    for (int d = 0; d < 2; ++d) {
        const Headings &h = d == 0 ? shorter : longer;
        const double each = h.none() ? 0 : 1.0 / double(h.count());
        for (int a = 0; a < Machine::headingSteps; ++a)
            m_wander[d][a] = h[a] ? each : 0;
    }
    wanderNormalise();
}

void Perception::wanderTurn(int frameGap)
{
    const long long f = m_world.frame;
    for (long long m = f - frameGap + 1; m <= f; ++m) {
        const bool alive = m_shipAlive[m & historyMask];
        for (int d = 0; d < 2; ++d) {
            // Into delay d: staying at it, or moved from the other.
            const int steps = alive ? turnSteps(m, m_wanderShortest + d) : 0;
            const HeadingWeights &same = m_wander[d];
            const HeadingWeights &other = m_wander[1 - d];
            HeadingWeights &next = d == 0 ? m_wanderScratch : m_wanderTurned;
            for (int a = 0; a < Machine::headingSteps; ++a) {
                const int from = Machine::heading(a - steps);
                next[a] = (1 - wanderMoveShare) * same[from] + wanderMoveShare * other[from];
            }
        }
        m_wander[0] = m_wanderScratch;
        m_wander[1] = m_wanderTurned;
    }
    wanderNormalise();
}

void Perception::wanderOutline(const Headings &drawn)
{
    double total = 0;
    for (int d = 0; d < 2; ++d) {
        for (int a = 0; a < Machine::headingSteps; ++a) {
            if (!drawn[a])
                m_wander[d][a] = 0;
            total += m_wander[d][a];
        }
    }
    if (total <= 0)
        wanderStart(drawn, drawn); // no weight left where the ship is drawn
    else
        wanderNormalise();
}

void Perception::wanderPress(int delay)
{
    for (double &w : m_wander[delay])
        w *= wanderWrongPressShare;
    wanderNormalise();
}

void Perception::wanderPath(const Headings *paths)
{
    double total = 0;
    for (int d = 0; d < 2; ++d) {
        for (int a = 0; a < Machine::headingSteps; ++a) {
            if (!paths[d][a])
                m_wander[d][a] = 0;
            total += m_wander[d][a];
        }
    }
    if (total <= 0)
        wanderStart(paths[0], paths[1]);
    else
        wanderNormalise();
}

void Perception::wanderNormalise()
{
    double total = 0;
    for (const HeadingWeights &weights : m_wander) {
        for (double w : weights)
            total += w;
    }
    if (total <= 0) {
        m_wander[0].fill(0.5 / Machine::headingSteps);
        m_wander[1].fill(0.5 / Machine::headingSteps);
        return;
    }
    for (HeadingWeights &weights : m_wander) {
        for (double &w : weights) {
            w /= total;
            if (w < wanderNegligible)
                w = 0;
        }
    }
}
