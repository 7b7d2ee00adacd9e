#ifndef FRAMESTATE_H
#define FRAMESTATE_H

#include "protocol/protocol.h"
#include "state/asteroidobject.h"
#include "state/saucerobject.h"
#include "state/shipobject.h"
#include "state/shotobject.h"

#include <QList>

#include <vector>

// Everything decoded from one frame. Owns the records in shots and asteroids; the
// other lists only point at records of this frame state.
//
// The records live in pools that the frame state reserves once and reuses frame
// after frame, and the lists are reserved as long as the fullest list can make
// them, so that decoding a frame allocates nothing.
class FrameState
{
public:
    // The most records of a kind one display list can make: every word after the
    // first an asteroid call, or every two words a dot. A list never holds more,
    // so the decoder never finds a pool full; an adder called beyond the bound
    // adds nothing and returns null.
    static constexpr int maxAsteroids = DisplayList::wordCount - 1;
    static constexpr int maxShots = (DisplayList::wordCount - 1) / 2;
    // Entries of targets and objects: each stands for a call or more words of the
    // list (a dot takes two, the ship four), the saucer once for each of its calls.
    static constexpr int maxObjects = DisplayList::wordCount - 1;

    FrameState();
    FrameState(const FrameState &) = delete;
    FrameState &operator=(const FrameState &) = delete;

    void clear();

    void addShip(int x, int y, int dx, int dy);
    void addSaucer(int x, int y, int scale);
    ShotObject *addShot(int x, int y);
    AsteroidObject *addAsteroid(int x, int y, int shape, int scale);

    ShipObject ship;
    SaucerObject saucer;
    QList<ShotObject *> shots;
    QList<AsteroidObject *> dangerousAsteroids;
    QList<AsteroidObject *> asteroids;
    QList<TargetObject *> targets;
    QList<GameObject *> objects;
    bool shotDanger = false;

private:
    void appendAsteroid(AsteroidObject *asteroid);

    // Reserved once: a record's address stays valid until clear().
    std::vector<ShotObject> m_shotPool;
    std::vector<AsteroidObject> m_asteroidPool;
};

#endif // FRAMESTATE_H
