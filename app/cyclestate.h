#ifndef CYCLESTATE_H
#define CYCLESTATE_H

#include <QtGlobal>

// What the per-frame cycle keeps from one frame to the next for the whole process,
// apart from the two frame buffers: one instance, owned by the application hub.
struct CycleState
{
    int framesProcessed = 0; // cycles completed
    int turnFrames = 0; // key packets sent with a turn button held
    int fireFrames = 0; // key packets sent with fire held
    bool fireHeld = false; // the packet sent last had fire held
    bool hyperspaceHeld = false; // the packet sent last had hyperspace held
    int turnHeld = 0; // the turn the packet sent last holds: +1 left, -1 right, 0 none
    bool dumpObjects = false; // print the object dump every cycle (key I)
    // The frame number of the newest frame the cycle ran on; -1 before the first.
    int newestFrame = -1;
    // The frames the game moved on from the frame before this cycle's: 1 on a clean
    // link, more after frames the link lost.
    int frameGap = 1;
    // The frame number expected next, less one, for the "Frames Lost: " line.
    quint8 frameNumber = 0;
    bool startedShown = false; // "started" has been printed

    // As before the first frame.
    void reset() { *this = CycleState(); }
};

#endif // CYCLESTATE_H
