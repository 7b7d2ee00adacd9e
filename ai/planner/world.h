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
    // Asteroids: Machine::smallAsteroid, mediumAsteroid, largeAsteroid (0 for a
    // cloud first seen exploding, its size unseen). The saucer: Machine::smallSaucer
    // or largeSaucer. Shots: 0.
    int size = 0;
    // The same while the object is followed; not given to another object again.
    // A new id is an object first seen in this frame (framesSeen 1).
    int id = 0;
    // The lowest position the frames allow (wrapped); the object lies within
    // x .. x + xSpan and y .. y + ySpan (which may pass the wrap), spans 0 once its
    // place is pinned down. A beam unit is 8 units, so a span starts at 7; it
    // narrows as the object crosses beam units.
    int x = 0;
    int y = 0;
    int xSpan = 7;
    int ySpan = 7;
    // Whole units per frame: the middle of the velocities the frames allow, all of
    // them within vxMin .. vxMax and vyMin .. vyMax; velocityKnown once the frames
    // allow only one per axis (two frames often, a few more at most). Asteroids
    // move 6 to 31 either way per axis, the saucer 16 across and 0 or 16 up or
    // down, shots up to 111.
    int vx = 0;
    int vy = 0;
    int vxMin = 0;
    int vxMax = 0;
    int vyMin = 0;
    int vyMax = 0;
    bool velocityKnown = false;
    int framesSeen = 0; // frames it has been drawn in, this one included
    // Shots: the frames it may still be drawn after this one, fewest and most; the
    // same once the frames showed the phase of its 4-frame count-down.
    int lifeLeftMin = 0;
    int lifeLeftMax = 0;
    // Shots: the world frame it was fired in, or -1 when first seen in flight
    // (then its owner is a guess too).
    qint64 launchFrame = -1;
    // An asteroid or saucer drawn as debris: hit, no longer a target or a danger,
    // but still counted by the machine until its explosion ends. It stays where it
    // was hit, velocity 0.
    bool exploding = false;
};

struct ShipState
{
    bool present = false; // drawn whole this frame: alive, can turn, fire and be hit
    bool exploding = false; // drawn as pieces; neither present nor exploding: away
                            // (hyperspace, waiting to respawn, not in play)
    // As WorldObject's: within x .. x + xSpan, y .. y + ySpan. The ship's motion is
    // followed as the machine makes it, so a span often narrows to a unit or two.
    // While exploding: where the pieces are, spans 7.
    int x = 0;
    int y = 0;
    int xSpan = 7;
    int ySpan = 7;
    // The velocity's estimate, units per frame (the machine keeps 256ths and moves
    // the ship by the whole part, the floor), after this frame's thrust or
    // friction; the true one lies within vx +- vxSpread, vy +- vySpread. 0 while
    // not present.
    double vx = 0;
    double vy = 0;
    double vxSpread = 0;
    double vySpread = 0;
    // The heading in this frame, after its turn, 0 to 255: the middle of the
    // headings the drawn outlines, the turns the keys made and the own shots'
    // paths leave; headingSpread steps either way is how far it may be off (0:
    // exact, 128: unknown, as before the ship was first drawn). Kept while the
    // ship is away: the machine keeps it.
    int heading = 0;
    int headingSpread = 128;
};

struct World
{
    static constexpr int maxObjects = 64;
    static constexpr int maxPendingKeys = 64;

    // The game frame this world shows: frames since the planner's first, those the
    // link lost included.
    qint64 frame = 0;
    int frameGap = 1; // frames since the one before
    // Whether the ship's thrust or friction acts in this frame (every other frame,
    // at a phase of the machine's frame counter the frames show only by the ship's
    // motion); thrustPhaseKnown once they have, else a guess.
    bool thrustFrame = true;
    bool thrustPhaseKnown = false;
    ShipState ship;
    std::array<WorldObject, maxObjects> objects;
    int objectCount = 0;
    // Asteroids as the machine counts them: exploding ones included.
    int asteroidCount = 0;
    int score = 0; // as drawn (it wraps past 99,990 on the machine); kept when unread
    int lives = 0; // ships drawn at the reserve's place: those left, the one in play
                   // included

    // The link: the key byte answered to frame n acts from frame n + 1 + keyDelay;
    // keyDelayKnown once the frames have ruled out every other delay (a turn shows in
    // the outline, a press as a shot). Until then keyDelay is the likeliest, 0 at
    // first; on a link whose delay changes, the shorter of the two (below), and
    // not known.
    int keyDelay = 0;
    bool keyDelayKnown = false;
    // A link whose delay changes between two neighbouring values (jitter): the
    // frames show both contradicted about as often, and keyDelay is the shorter;
    // then a byte may act a frame later than keyDelay says, or never
    // (when the delay shortens, the next byte arrives with it and replaces it).
    // On a steady link both are keyDelay.
    int keyDelayShortest = 0;
    int keyDelayLongest = 0;
    // A link slower than the perception considers (Perception::maxKeyDelay): the
    // frames contradict every delay about as often. keyDelay is then that longest,
    // not known.
    bool keyDelayBeyond = false;
    // On such a link, how likely the longer delay is in force now, 0 to 1 (the
    // frames tell it by when a press's shot comes and when a turn shows); 0 on a
    // steady link. The heading and the pending keys are the shorter delay's still:
    // under the longer, the byte that acts next has acted already under the
    // shorter, and the keys after it act a frame later.
    double longerDelayShare = 0;
    // The key byte that acted in this frame (0 before any): whether fire was held in
    // it tells whether a press in the next byte to act makes a shot.
    quint8 keysInForce = 0;
    // Key bytes sent that have not acted yet: pendingKeys[i] acts in frame + 1 + i,
    // i < pendingKeyCount = keyDelay. The byte answered to this frame acts after
    // them, from frame + 1 + keyDelay. Frames the link lost were not answered: the
    // byte before stays in force through them, and so here.
    std::array<quint8, maxPendingKeys> pendingKeys {};
    int pendingKeyCount = 0;
};

#endif // WORLD_H
