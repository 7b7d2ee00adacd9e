/*
 * Builds one frame's set of object records. The decoder calls the adders, which either fill the
 * fixed ship and saucer records or place shots and asteroids in pools, and then append pointers to
 * the kind lists, targets and objects. clear() resets all of it before the next frame is decoded.
 */
#include "state/framestate.h"

#include "state/angle.h"

#include <cmath>

// Reserving each pool to its bound means emplacing within it never moves a record that a list
// already points at.
FrameState::FrameState()
{
    m_shotPool.reserve(maxShots);
    m_asteroidPool.reserve(maxAsteroids);
    shots.reserve(maxShots);
    asteroids.reserve(maxAsteroids);
    dangerousAsteroids.reserve(maxAsteroids);
    targets.reserve(maxObjects);
    objects.reserve(maxObjects);
}

// The ship and saucer records are kept and only their presence and links are reset; the saucer
// also gets one shot left and no miss flag. Emptying the pools ends every shot and asteroid
// record.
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

    shots.clear();
    m_shotPool.clear();
    asteroids.clear();
    m_asteroidPool.clear();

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
        // For an outline difference of (3, 4) the length is 5, so the heading vector is (0.6,
        // 0.8).
        const double length = std::sqrt(double(squaredLength));
        ship.headingVector = QPointF(dx / length, dy / length);
        ship.heading = Angle::of(ship.headingVector, 1.0, Angle::drawnDegreesPerRadian);
    }

    // The ship joins objects but not targets.
    objects.append(&ship);
}

void FrameState::addSaucer(int x, int y, int scale)
{
    // Each saucer call overwrites the one record's position and scale, so the last call in the
    // list decides them.
    saucer.position = QPointF(x, y);
    saucer.scale = scale;
    saucer.present = true;
    targets.append(&saucer);
    objects.append(&saucer);
}

ShotObject *FrameState::addShot(int x, int y)
{
    // A full pool gives null instead of growing, since growing could move every record the lists
    // point at.
    if (m_shotPool.size() == maxShots)
        return nullptr;
    // The shot starts with its drawn position only; its motion and owner come from tracking.
    ShotObject *shot = &m_shotPool.emplace_back(QPointF(x, y));
    shots.append(shot);
    objects.append(shot);
    return shot;
}

AsteroidObject *FrameState::addAsteroid(int x, int y, int shape, int scale)
{
    if (m_asteroidPool.size() == maxAsteroids)
        return nullptr;
    AsteroidObject *asteroid = &m_asteroidPool.emplace_back(QPointF(x, y), shape, scale);
    appendAsteroid(asteroid);
    return asteroid;
}

void FrameState::appendAsteroid(AsteroidObject *asteroid)
{
    // An asteroid goes into asteroids, targets and objects, but not into dangerousAsteroids.
    asteroids.append(asteroid);
    targets.append(asteroid);
    objects.append(asteroid);
}
