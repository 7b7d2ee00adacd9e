#include "state/asteroidobject.h"

namespace {

int shotsFor(int scale)
{
    switch (scale) {
    case AsteroidObject::largeScale:
        return 4;
    case AsteroidObject::mediumScale:
        return 3;
    default:
        return 1;
    }
}

} // namespace

AsteroidObject::AsteroidObject(QPointF at, int shape, int scale) : shape(shape), color(Qt::white)
{
    type = ObjAsteroid;
    position = at;
    this->scale = scale;
    shotsLeft = shotsFor(scale);
}
