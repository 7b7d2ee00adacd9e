#ifndef PERCEPTION_H
#define PERCEPTION_H

#include "ai/planner/world.h"

#include <QByteArray>

// Reads frames into the planner's World: decodes the display list itself, follows
// every object in the program's units, and keeps the keys sent to tell the ship's
// heading and the link's delay.
class Perception
{
public:
    void reset();
    // The frame datagram, frameGap frames after the one before; tracked false when
    // nothing of the frame before continues in it.
    void observe(const QByteArray &datagram, int frameGap, bool tracked);
    // The key byte answered to the frame observed last.
    void keysSent(quint8 keyByte);

    const World &world() const { return m_world; }

private:
    World m_world;
};

#endif // PERCEPTION_H
