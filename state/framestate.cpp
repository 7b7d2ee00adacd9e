#include "state/framestate.h"

#include "state/angle.h"

#include <cmath>

FrameState::~FrameState()
{
    clear();
}

void FrameState::clear()
{
    ship.present = false;
    ship.last = nullptr;

    saucer.present = false;
    saucer.last = nullptr;
    saucer.tracked = false;
    saucer.shotsLeft = 1;
    saucer.missFlag = false;

    dangerousAsteroids.clear();
    targets.clear();
    objects.clear();

    qDeleteAll(shots);
    shots.clear();
    qDeleteAll(asteroids);
    asteroids.clear();

    shotDanger = false;
}

void FrameState::addShip(int x, int y, int dx, int dy)
{
    ship.position = QPointF(x, y);
    ship.present = true;

    // Two equal outline vectors give no direction: the ship keeps the heading it
    // was last drawn with rather than one that is not a number.
    const int squaredLength = dx * dx + dy * dy;
    if (squaredLength != 0) {
        const double length = std::sqrt(double(squaredLength));
        ship.headingVector = QPointF(dx / length, dy / length);
        ship.heading = Angle::of(ship.headingVector, 1.0, Angle::drawnDegreesPerRadian);
    }

    objects.append(&ship);
}

void FrameState::addSaucer(int x, int y, int scale)
{
    saucer.position = QPointF(x, y);
    saucer.scale = scale;
    saucer.present = true;
    targets.append(&saucer);
    objects.append(&saucer);
}

void FrameState::addShot(int x, int y)
{
    auto *shot = new ShotObject(QPointF(x, y));
    shots.append(shot);
    objects.append(shot);
}

void FrameState::addAsteroid(int x, int y, int shape, int scale)
{
    appendAsteroid(new AsteroidObject(QPointF(x, y), shape, scale));
}

void FrameState::appendAsteroid(AsteroidObject *asteroid)
{
    asteroids.append(asteroid);
    targets.append(asteroid);
    objects.append(asteroid);
}
