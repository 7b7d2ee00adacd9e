#ifndef FRAMESTATE_H
#define FRAMESTATE_H

#include "state/asteroidobject.h"
#include "state/saucerobject.h"
#include "state/shipobject.h"
#include "state/shotobject.h"

#include <QList>

// Everything decoded from one frame. Owns the records in shots and asteroids; the
// other lists only point at records of this frame state.
class FrameState
{
public:
    FrameState() = default;
    ~FrameState();
    FrameState(const FrameState &) = delete;
    FrameState &operator=(const FrameState &) = delete;

    void clear();

    void addShip(int x, int y, int dx, int dy);
    void addSaucer(int x, int y, int scale);
    void addShot(int x, int y);
    void addAsteroid(int x, int y, int shape, int scale);
    void appendAsteroid(AsteroidObject *asteroid);

    ShipObject ship;
    SaucerObject saucer;
    QList<ShotObject *> shots;
    QList<AsteroidObject *> dangerousAsteroids;
    QList<AsteroidObject *> asteroids;
    QList<TargetObject *> targets;
    QList<GameObject *> objects;
    bool shotDanger = false;
};

#endif // FRAMESTATE_H
