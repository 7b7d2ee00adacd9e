/*
 * Builds World values for the planner tests. object places a WorldObject at an offset from the
 * fixed ship, wrapped into the world, with its velocity known exactly; world copies the given
 * objects in order into a World at frame 1000 around that ship.
 */
#ifndef WORLDFIXTURE_H
#define WORLDFIXTURE_H

#include "ai/planner/machine.h"
#include "ai/planner/world.h"

#include <QList>
#include <QMetaType>

// Small worlds for the planner's tests: the ship pinned down (no spans) in the
// middle of the screen, at rest, pointing right, and the objects given.
namespace WorldFixture {

inline constexpr int shipX = 4096;
inline constexpr int shipY = 3072;

inline WorldObject object(WorldObject::Kind kind, int size, int dx, int dy, int vx, int vy)
{
    WorldObject o;
    o.kind = kind;
    o.size = size;
    o.x = Machine::wrappedX(shipX + dx);
    o.y = Machine::wrappedY(shipY + dy);
    o.xSpan = 0;
    o.ySpan = 0;
    o.vx = vx;
    o.vy = vy;
    // Bounds equal to the velocity make it exact, so no object starts with an open velocity unless
    // a test widens the bounds itself.
    o.vxMin = o.vxMax = vx;
    o.vyMin = o.vyMax = vy;
    o.velocityKnown = true;
    o.framesSeen = 10;
    if (kind == WorldObject::ShipShot || kind == WorldObject::SaucerShot) {
        o.lifeLeftMin = 60;
        o.lifeLeftMax = 60;
    }
    return o;
}

inline WorldObject asteroid(int size, int dx, int dy, int vx, int vy)
{
    return object(WorldObject::Asteroid, size, dx, dy, vx, vy);
}

inline WorldObject withLife(WorldObject o, int lifeLeft)
{
    o.lifeLeftMin = lifeLeft;
    o.lifeLeftMax = lifeLeft;
    return o;
}

inline WorldObject exploding(WorldObject o)
{
    o.exploding = true;
    return o;
}

inline World world(const QList<WorldObject> &objects, int keyDelay = 0)
{
    World w;
    w.frame = 1000;
    w.ship.present = true;
    w.ship.x = shipX;
    w.ship.y = shipY;
    w.ship.xSpan = 0;
    w.ship.ySpan = 0;
    w.keyDelay = keyDelay;
    w.keyDelayKnown = true;
    w.pendingKeyCount = keyDelay;
    for (const WorldObject &o : objects) {
        WorldObject &slot = w.objects[w.objectCount];
        slot = o;
        // Ids are numbered from 1 in the order given, and only asteroids raise asteroidCount.
        slot.id = ++w.objectCount;
        if (o.kind == WorldObject::Asteroid)
            ++w.asteroidCount;
    }
    return w;
}

} // namespace WorldFixture

Q_DECLARE_METATYPE(WorldObject)

#endif // WORLDFIXTURE_H
