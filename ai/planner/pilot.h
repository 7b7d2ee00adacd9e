#ifndef PILOT_H
#define PILOT_H

#include "ai/planner/foresight.h"
#include "ai/planner/machine.h"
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
// hyperspace only when nothing clears it and the hit is a frame or two away,
// pressing again until the ship is gone; when a jump would often fail (few
// asteroids) it waits a frame longer, and does not jump for a hit that only the
// ends of the estimates' spans allow. With nothing near it thrusts along its
// heading up to a cruising speed, and between waves it leaves the lines the next
// wave comes in on and comes to rest.
class Pilot
{
public:
    // The lengths of the manoeuvres tried (knobs): turns in steps of turnStepFrames
    // up to a half turn each way, with thrust held through the turn or not, then
    // thrust of each of these many frames; and no turn, thrust of each length.
    static constexpr int turnStepFrames = 3;
    static constexpr int turnStepsEachWay = 14;
    static constexpr std::array<int, 9> thrustLengths = { 2, 4, 6, 8, 12, 16, 20, 28, 36 };
    static constexpr std::array<int, 2> turnDirections = { 1, -1 };
    static constexpr std::array<bool, 2> thrustDuringTurn = { false, true };
    static constexpr int manoeuvreCount
        = (1 + turnStepsEachWay * int(turnDirections.size() * thrustDuringTurn.size()))
        * int(thrustLengths.size());
    static_assert(turnStepFrames * turnStepsEachWay * Machine::turnStepsPerFrame
                      <= Machine::headingSteps / 2,
                  "a turn the other way is shorter than one past a half turn");

    Pilot();

    void reset();
    PilotDecision decide(const World &world);

    const Foresight &foresight() const { return m_foresight; }

private:
    // With nothing near: thrust up to a cruising speed, or wait for the wave.
    void cruise(const World &world, PilotDecision &decision);
    // With no asteroid left: away from the lines the wave comes in on, and rest.
    void waitForWave(const World &world, bool saucer, PilotDecision &decision);
    // Thrust as given if the course stays clear; holdsTurn keeps the heading still.
    void thrustIfClear(const World &world, const Manoeuvre &thrust, bool holdsTurn,
                       PilotDecision &decision);
    // Heading steps from heading to the direction (dx, dy), -128 to 127.
    static int stepsOff(int heading, double dx, double dy);
    // How many of the margins, from none up to the safety margin, course is clear by.
    int clearance(const ShipCourse &course) const;
    void remember(const World &world, const PilotDecision &decision);

    Foresight m_foresight;
    ShipCourse m_course;
    std::array<Manoeuvre, manoeuvreCount> m_manoeuvres;
    // The escape chosen in the frame before, to go on with.
    bool m_escaping = false;
    // Hyperspace pressed in the frame before.
    bool m_jumping = false;
    Manoeuvre m_escape;
    qint64 m_escapeFrame = 0;
};

#endif // PILOT_H
