#ifndef PILOT_H
#define PILOT_H

#include "ai/planner/world.h"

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
};

class Pilot
{
public:
    void reset();
    PilotDecision decide(const World &world);
};

#endif // PILOT_H
