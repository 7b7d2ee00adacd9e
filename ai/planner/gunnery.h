#ifndef GUNNERY_H
#define GUNNERY_H

#include "ai/planner/pilot.h"
#include "ai/planner/world.h"

// What the gunnery wants of the keys after a frame.
struct GunneryDecision
{
    int turn = 0; // +1 left, -1 right, 0 none
    bool fire = false;

    // The target aimed at (its World id, 0 for none) and where the shot is to meet
    // it, units, for the monitor.
    int targetId = 0;
    double meetingX = 0;
    double meetingY = 0;
    int meetingFrame = 0; // frames from the world's frame
};

class Gunnery
{
public:
    void reset();
    GunneryDecision decide(const World &world, const PilotDecision &pilot);
};

#endif // GUNNERY_H
