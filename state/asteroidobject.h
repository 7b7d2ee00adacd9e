#ifndef ASTEROIDOBJECT_H
#define ASTEROIDOBJECT_H

#include "state/targetobject.h"

#include <QColor>

struct AsteroidObject : TargetObject
{
    static constexpr int largeScale = 0;
    static constexpr int mediumScale = 15;
    static constexpr int smallScale = 14;

    AsteroidObject(QPointF position, int shape, int scale);

    int shape = 0; // 1 to 4
    AsteroidObject *last = nullptr;
    bool onCollisionCourse = false;
    QColor color;

    // previous is the record of a frame that many frames earlier.
    bool trackFrom(AsteroidObject *previous, int frames = 1);
};

#endif // ASTEROIDOBJECT_H
