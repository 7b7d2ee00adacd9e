#include "ai/planner/pilot.h"

#include "ai/planner/machine.h"

#include <algorithm>

namespace {

// The pilot's knobs.
// Each pair's reach is widened by this much (half units) when a course is judged
// clear: estimates of place and velocity are a little off.
constexpr int safetyMarginHalfUnits = 10;
// A threat a shot can destroy is left to the gunnery while the hit is more than
// this many frames after the keys act.
constexpr int shootFirstFrames = 40;
// Hyperspace when no manoeuvre clears the hit and it comes within this many frames
// of the first frame the keys act in: the last decision that can still jump.
constexpr int hyperspaceLeadFrames = 1;
// The lengths of the manoeuvres tried: turns in steps of turnStepFrames up to a
// half turn, thrust of these many frames.
constexpr int turnStepFrames = 3;
constexpr int turnStepsEachWay = 14;
constexpr std::array<int, 9> thrustLengths = { 2, 4, 6, 8, 12, 16, 20, 28, 36 };

int cost(const Manoeuvre &m)
{
    return m.turnFrames + m.thrustFrames;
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
    } else {
        // Thrust goes along the heading: hold it still.
        decision.turn = 0;
        decision.thrust = m.thrustFrames > 0;
    }
}

} // namespace

Pilot::Pilot()
{
    int n = 0;
    for (int turns = 0; turns <= turnStepsEachWay; ++turns) {
        for (int turn : { 1, -1 }) {
            if (turns == 0 && turn < 0)
                continue;
            for (int thrust : thrustLengths)
                m_manoeuvres[n++]
                    = Manoeuvre { turns == 0 ? 0 : turn, turns * turnStepFrames, thrust };
        }
    }
    std::stable_sort(m_manoeuvres.begin(), m_manoeuvres.begin() + n,
                     [](const Manoeuvre &a, const Manoeuvre &b) { return cost(a) < cost(b); });
}

void Pilot::reset() {}

PilotDecision Pilot::decide(const World &world)
{
    PilotDecision decision;
    // Absent (hyperspace, waiting) or exploding: no key acts.
    if (!world.ship.present)
        return decision;

    m_foresight.prepare(world);
    m_foresight.plot(world, Manoeuvre(), m_course);
    if (m_course.jumps)
        return decision;
    const ForeseenHit hit = m_foresight.firstHit(m_course, safetyMarginHalfUnits);
    if (!hit)
        return decision;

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

    // The cheapest manoeuvre clear with the margin, else without it, else the one
    // that puts the hit latest.
    const ForeseenHit coastHit = m_foresight.firstHit(m_course, 0);
    const Manoeuvre *clear = nullptr;
    const Manoeuvre *latest = nullptr;
    int latestFrames = coastHit ? coastHit.frames : m_course.frames + 1;
    for (int margin : { safetyMarginHalfUnits, 0 }) {
        for (const Manoeuvre &m : m_manoeuvres) {
            m_foresight.plot(world, m, m_course);
            const ForeseenHit h = m_foresight.firstHit(m_course, margin);
            if (!h) {
                clear = &m;
                break;
            }
            if (margin == 0 && h.frames > latestFrames) {
                latestFrames = h.frames;
                latest = &m;
            }
        }
        if (clear)
            break;
    }
    if (clear) {
        takeFirstStep(*clear, decision);
        return decision;
    }
    if (latestFrames <= firstActing + hyperspaceLeadFrames) {
        decision.hyperspace = true;
        return decision;
    }
    if (latest)
        takeFirstStep(*latest, decision);
    return decision;
}
