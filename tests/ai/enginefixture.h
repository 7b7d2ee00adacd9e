#ifndef ENGINEFIXTURE_H
#define ENGINEFIXTURE_H

// Hand-built frames for driving the decision steps without the link: positions are
// ship-relative and velocities are set directly, as tracking would leave them.

#include "app/aicore.h"
#include "state/framestate.h"

#include <QLineF>
#include <QtTest>

#include <cmath>

namespace EngineFixture {

// The ship drawn at the heading of index, as the decoder records it: the outline's
// whole-degree direction plus a fraction that rounding down drops.
inline void drawShipAt(FrameState *frame, quint8 index)
{
    const double drawn = aiCore->headingEntry(index).drawnAngle;
    frame->ship.heading = drawn + 0.25;
    frame->ship.headingVector
        = QPointF(std::cos(qDegreesToRadians(drawn)), std::sin(qDegreesToRadians(drawn)));
}

inline void setMotion(GameObject *object, QPointF velocity)
{
    object->speed = QLineF(QPointF(), velocity).length();
    object->direction = object->speed > 0.0 ? velocity / object->speed : QPointF();
    object->tracked = true;
}

// The current frame emptied, with a present ship at the origin drawn at heading
// index 0, no saucer, all keys released, nothing pending, and the cycle's state
// as before the first frame (no key history, no frames lost).
inline FrameState *freshFrame()
{
    FrameState *frame = aiCore->currentFrame();
    frame->clear();
    frame->ship = ShipObject();
    frame->ship.present = true;
    frame->ship.tracked = true;
    frame->objects.append(&frame->ship);
    drawShipAt(frame, 0);
    frame->saucer = SaucerObject();
    aiCore->resetKeys();
    aiCore->takeTarget();
    aiCore->cycle().reset();
    return frame;
}

inline AsteroidObject *addAsteroid(FrameState *frame, QPointF position, QPointF velocity = {},
                                   int scale = AsteroidObject::largeScale)
{
    AsteroidObject *asteroid = frame->addAsteroid(0, 0, 1, scale);
    asteroid->position = position;
    setMotion(asteroid, velocity);
    return asteroid;
}

inline SaucerObject *addSaucer(FrameState *frame, QPointF position, QPointF velocity = {})
{
    SaucerObject *saucer = &frame->saucer;
    saucer->position = position;
    saucer->present = true;
    setMotion(saucer, velocity);
    frame->targets.append(saucer);
    frame->objects.append(saucer);
    return saucer;
}

inline ShotObject *addShot(FrameState *frame, QPointF position, QPointF velocity = {},
                           int owner = ShotObject::OwnerUnknown)
{
    ShotObject *shot = frame->addShot(0, 0);
    shot->position = position;
    if (!velocity.isNull())
        setMotion(shot, velocity);
    shot->owner = owner;
    return shot;
}

inline quint8 pressedKeys()
{
    return aiCore->keyByte() & ~quint8(AICore::KeyBase);
}

// As the cycle does after the steps: remember what the packet about to go holds.
inline void endCycle()
{
    aiCore->cycle().fireHeld = aiCore->keyByte() & AICore::KeyFire;
    aiCore->cycle().hyperspaceHeld = aiCore->keyByte() & AICore::KeyHyperspace;
}

} // namespace EngineFixture

#endif // ENGINEFIXTURE_H
