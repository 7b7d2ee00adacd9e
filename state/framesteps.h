#ifndef FRAMESTEPS_H
#define FRAMESTEPS_H

#include <QByteArray>

class FrameState;

// The game-state steps of the per-frame cycle, in the order it runs them.

// Decodes a frame datagram's display list into frame, cleared first. A list that
// does not start with one of the two buffer jumps is reported ("frame error") and
// leaves the frame empty.
void decodeFrame(const QByteArray &datagram, FrameState &frame);

// Makes every position of frame relative to its ship, across the playfield's wrap.
void toShipRelative(FrameState &frame);

// Links the records of current to those of previous that they continue, the
// objects having had frames frames to move.
void trackObjects(FrameState &current, FrameState &previous, int frames);

#endif // FRAMESTEPS_H
