#ifndef WORLD_H
#define WORLD_H

#include <QtGlobal>

#include <array>

// What the planner knows of the game after a frame: its own estimate, from the
// frames it has seen and the keys it has sent. Positions in the program's units
// (Machine), velocities in units per frame.

// An object followed from frame to frame.
struct WorldObject
{
    enum Kind : quint8 {
        Asteroid,
        Saucer,
        ShipShot,
        SaucerShot
    };

    Kind kind = Asteroid;
    // Asteroids: Machine::smallAsteroid, mediumAsteroid, largeAsteroid. The saucer:
    // 1 small, 2 large. Shots: 0.
    int size = 0;
    // The same while the object is followed; not given to another object again.
    int id = 0;
    // The lowest position the frames allow (wrapped); the object lies within
    // x .. x + xSpan and y .. y + ySpan, spans 0 once its place is pinned down.
    int x = 0;
    int y = 0;
    int xSpan = 7;
    int ySpan = 7;
    // Whole units per frame; velocityKnown once the frames allow only this one.
    int vx = 0;
    int vy = 0;
    bool velocityKnown = false;
    int framesSeen = 0; // frames it has been drawn in, this one included
    // Shots: the frames it may still be drawn after this one, fewest and most.
    int lifeLeftMin = 0;
    int lifeLeftMax = 0;
    // An asteroid or saucer drawn as debris: hit, no longer a target or a danger,
    // but still counted by the machine until its explosion ends.
    bool exploding = false;
};

struct ShipState
{
    bool present = false; // drawn whole this frame
    bool exploding = false; // drawn as pieces
    int x = 0; // as WorldObject's
    int y = 0;
    int xSpan = 7;
    int ySpan = 7;
    // The velocity's estimate, units per frame (the machine keeps 256ths), and how
    // far either way the true one may lie.
    double vx = 0;
    double vy = 0;
    double vxSpread = 0;
    double vySpread = 0;
    // The heading in this frame, 0 to 255, as the frames and the keys that acted
    // show it; headingSpread steps either way is how far it may be off.
    int heading = 0;
    int headingSpread = 0;
};

struct World
{
    static constexpr int maxObjects = 64;
    static constexpr int maxPendingKeys = 64;

    // The game frame this world shows: frames since the planner's first, those the
    // link lost included.
    qint64 frame = 0;
    int frameGap = 1; // frames since the one before
    ShipState ship;
    std::array<WorldObject, maxObjects> objects;
    int objectCount = 0;
    // Asteroids as the machine counts them: exploding ones included.
    int asteroidCount = 0;
    int score = 0; // as drawn
    int lives = 0; // reserve ships drawn

    // The link: the key byte answered to frame n acts from frame n + 1 + keyDelay.
    int keyDelay = 0;
    bool keyDelayKnown = false;
    // Key bytes sent that have not acted yet, oldest first: the first acts in
    // frame + 1. Those answered to frames frame - keyDelay .. frame - 1.
    std::array<quint8, maxPendingKeys> pendingKeys {};
    int pendingKeyCount = 0;
};

#endif // WORLD_H
