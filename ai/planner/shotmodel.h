#ifndef SHOTMODEL_H
#define SHOTMODEL_H

#include "ai/planner/machine.h"

// Where a shot meets a moving body, frame by frame as the machine moves and tests
// them: both move in straight lines in whole units per frame and wrap, the test
// is the octagon on the wrapped positions, never across the edge.
namespace ShotModel {

// A body moving in a straight line: where it lies after frame 0 of its track.
struct Track
{
    int x = 0; // the lowest position the frames allow, units
    int y = 0;
    int xSpan = 0; // it lies within x .. x + xSpan
    int ySpan = 0;
    int vx = 0; // units per frame
    int vy = 0;
};

// The same body frames later (or earlier, frames < 0).
Track advanced(const Track &track, int frames);

// A ship shot fired in a frame, from the ship's place before that frame's move and
// the whole part of its velocity, at heading: its track has frame 0 = the launch
// frame, after the shot's first move.
Track launched(int shipX, int shipY, int shipXSpan, int shipYSpan, int shipVxWhole, int shipVyWhole,
               int heading);

struct Meeting
{
    // The first frame of the track at which the body's centre is hit, -1 if none.
    int frame = -1;
    // The first frame at which the hit holds wherever in their spans both lie, -1 if
    // none.
    int sureFrame = -1;
    bool hits() const { return frame >= 0; }
    bool sure() const { return sureFrame >= 0; }
};

// Where shot (frame 0 of both tracks is the same game frame) first meets body in
// frames 0 .. frames - 1, with R = reach (Machine::reach). growth widens the span of
// their difference by that many units a frame each way, for velocities known only
// to within growth units a frame: a sure hit holds for all of them.
Meeting meet(const Track &shot, const Track &body, int reach, int frames, int growth = 0);

} // namespace ShotModel

#endif // SHOTMODEL_H
