#ifndef CYCLESTATE_H
#define CYCLESTATE_H

// State of the per-frame cycle, one instance for the process, never reset.
extern int framesProcessed; // cycles completed
extern int turnFrames; // key packets sent with a turn button held
extern bool fireHeld; // the packet sent last had fire held
extern bool hyperspaceHeld; // the packet sent last had hyperspace held
extern int turnHeld; // the turn the packet sent last holds: +1 left, -1 right, 0 none
extern bool dumpObjects; // print the object dump every cycle (key I)
// The frame number of the newest frame the cycle ran on; -1 before the first.
extern int newestFrame;
// The frames the game moved on from the frame before this cycle's: 1 on a clean
// link, more after frames the link lost.
extern int frameGap;

#endif // CYCLESTATE_H
