#ifndef ASTEROIDOBJECT_H
#define ASTEROIDOBJECT_H

#include "protocol/protocol.h"
#include "state/targetobject.h"

#include <QColor>

struct AsteroidObject : TargetObject
{
    static constexpr int largeScale = DisplayList::largeAsteroidScale;
    static constexpr int mediumScale = DisplayList::mediumAsteroidScale;
    static constexpr int smallScale = DisplayList::smallAsteroidScale;

    AsteroidObject(QPointF position, int shape, int scale);

    int shape = 0; // 1 to 4
    AsteroidObject *last = nullptr;
    bool onCollisionCourse = false;
    QColor color;

    // previous is the record of a frame that many frames earlier.
    bool trackFrom(AsteroidObject *previous, int frames = 1);
};

#endif // ASTEROIDOBJECT_H
