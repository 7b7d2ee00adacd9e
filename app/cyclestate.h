#ifndef CYCLESTATE_H
#define CYCLESTATE_H

// State of the per-frame cycle, one instance for the process, never reset.
extern int framesProcessed; // cycles completed
extern int turnFrames; // key packets sent with a turn button held
extern bool fireHeld; // the packet sent last had fire held
extern bool hyperspaceHeld; // the packet sent last had hyperspace held
extern bool dumpObjects; // print the object dump every cycle (key I)

#endif // CYCLESTATE_H
