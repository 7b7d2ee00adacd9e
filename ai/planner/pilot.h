#ifndef PILOT_H
#define PILOT_H

#include "ai/planner/foresight.h"
#include "ai/planner/world.h"

#include <array>

// What the pilot wants of the keys after a frame: it foresees what would hit the
// ship, and escapes it or asks the gunnery to shoot it first.
struct PilotDecision
{
    bool hyperspace = false;
    bool thrust = false;
    // The turn the escape needs (+1 left, -1 right); overridesTurn false leaves the
    // turn, and the fire button, to the gunnery.
    int turn = 0;
    bool overridesTurn = false;
    // An object the gunnery should shoot before any other (its World id), or 0.
    int priorityTarget = 0;

    // The threat foreseen: the object that would hit the ship first, for the monitor.
    bool threatened = false;
    int threatId = 0;
    int threatFrames = 0; // frames from the world's frame until the hit
    double threatX = 0; // where it is now, units
    double threatY = 0;

    // The manoeuvre the escape follows from the first frame these keys act in
    // (empty when it only coasts): for the monitor and the tests.
    Manoeuvre escape;
    bool escaping = false;
};

// Foresees the first hit on the ship with nothing pressed (Foresight). If there is
// one, it asks the gunnery to shoot it when a shot has the time; else it takes the
// course clear by the widest margin, coasting or the cheapest manoeuvre (a turn,
// with thrust held through it or not, then thrust), goes on with the escape under
// way while nothing is clearer, delays a hit it cannot clear, and jumps into
// hyperspace only when nothing clears it and the hit comes next. With nothing near
// it thrusts a little towards the nearest asteroid, and between waves it leaves
// the lines the next wave comes in on.
class Pilot
{
public:
    Pilot();

    void reset();
    PilotDecision decide(const World &world);

    const Foresight &foresight() const { return m_foresight; }

private:
    // With nothing near: a little thrust towards the targets.
    void cruise(const World &world, PilotDecision &decision);
    // How many of the margins, from none up to the safety margin, course is clear by.
    int clearance(const ShipCourse &course) const;
    void remember(const World &world, const PilotDecision &decision);

    // Thrust of 9 lengths after turns of 0 to 14 steps of 3 frames each way, with
    // thrust held through the turn or not.
    static constexpr int manoeuvreCount = (1 + 14 * 2 * 2) * 9; // as the knobs give them

    Foresight m_foresight;
    ShipCourse m_course;
    std::array<Manoeuvre, manoeuvreCount> m_manoeuvres;
    // The escape chosen in the frame before, to go on with.
    bool m_escaping = false;
    Manoeuvre m_escape;
    qint64 m_escapeFrame = 0;
};

#endif // PILOT_H
