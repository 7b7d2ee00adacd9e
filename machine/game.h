#ifndef GAME_H
#define GAME_H

#include "machine/gamevector.h"
#include "machine/random.h"
#include "protocol/protocol.h"

#include <array>
#include <cstdint>
#include <type_traits>

// The original arcade machine's game, by its rules, as the stand-in plays it and
// an engine or the oracle predicts it, in the machine's own units and cadence:
// positions in eighths of a beam unit, one byte of velocity per axis (the ship's
// with a fraction byte), 35 object slots, timers that count frames, odd or even
// frames or every fourth frame, and one 16-bit random generator called where the
// machine calls it. step() runs one frame in the machine's order of work; the same
// seed, revision and keys give the same game.
class Game
{
public:
    // The machine's frame rate: the game's timers count these frames.
    static constexpr int framesPerSecond = 60;

    // Positions in units of 1/8 beam unit; both axes wrap (the saucer leaves at
    // the sides instead). Beam x = x / 8, beam y = y / 8 + 128.
    static constexpr int unitsPerBeam = 8;
    static constexpr int fieldWidth = Screen::width * unitsPerBeam; // units
    static constexpr int fieldHeight = Screen::height * unitsPerBeam; // units
    static constexpr int beamX(int x) { return x / unitsPerBeam; }
    static constexpr int beamY(int y) { return y / unitsPerBeam + Screen::bottom; }
    // Turning: 256ths of a turn per frame a turn button is held.
    static constexpr int turnStep = 3;

    // The machine's figures that whoever predicts the game works with.
    // Ticks: shot lives and the saucer count in ticks of four frames.
    static constexpr int tickFrames = 4;
    // The ship starts and comes back at beam (524, 524); a jump keeps it away until
    // this timer has run out, 47 frames after the jump.
    static constexpr GameVector<std::uint16_t> shipStart { 0x1060, 0x0C60 }; // units
    static constexpr std::uint8_t hyperspaceTimer = 48; // frames
    // Shots: a life of 18 ticks, drawn 69 to 72 frames; their speed is kept within
    // the limit on either axis.
    static constexpr std::uint8_t shotLifeTicks = 18;
    static constexpr int shotSpeedLimit = 111; // units per frame
    static constexpr int asteroidMinSpeed = 6; // units per frame, either axis
    static constexpr int asteroidMaxSpeed = 31;
    static constexpr int saucerSpeed = 16; // units per frame, across, and up or down
    static constexpr std::uint8_t saucerFireTicks = 10;
    // Hit sizes (half-units): what object 2 brings, and what object 1 adds to it.
    static constexpr int smallHitSize = 42; // small asteroid, ship, small saucer
    static constexpr int mediumHitSize = 72; // medium asteroid, large saucer
    static constexpr int largeHitSize = 132; // large asteroid
    static constexpr int shipHitAddition = 28;
    static constexpr int smallSaucerHitAddition = 19;
    static constexpr int largeSaucerHitAddition = 37;
    static constexpr int hitReach = 512; // units; further apart on either axis never touches
    // Points.
    static constexpr int largeAsteroidPoints = 20;
    static constexpr int mediumAsteroidPoints = 50;
    static constexpr int smallAsteroidPoints = 100;
    static constexpr int largeSaucerPoints = 200;
    static constexpr int smallSaucerPoints = 1000;

    // The object slots, numbered as the machine numbers them.
    static constexpr int firstAsteroidSlot = 0;
    static constexpr int asteroidSlots = 27;
    static constexpr int shipSlot = 27;
    static constexpr int saucerSlot = 28;
    static constexpr int firstSaucerShotSlot = 29;
    static constexpr int saucerShotSlots = 2;
    static constexpr int firstShipShotSlot = 31;
    static constexpr int shipShotSlots = 4;
    static constexpr int slotCount = 35;

    // What a slot's status byte means, by the kind of slot; 0 is always free.
    // Asteroid: size in bits 0-2, shape in bits 3-4; exploding from 0x80 on.
    // Ship: 1 alive; from 0xA0 on exploding. Saucer: 1 small, 2 large; from 0xA0
    // on exploding. Shot: the life left, in ticks of four frames.
    enum AsteroidSize : std::uint8_t {
        SmallAsteroid = 1,
        MediumAsteroid = 2,
        LargeAsteroid = 4
    };
    static constexpr std::uint8_t asteroidSizeMask = 0x07;
    static constexpr int asteroidShapeShift = 3;
    static constexpr std::uint8_t asteroidShapeMask = 0x18;
    static constexpr std::uint8_t asteroidExploding = 0x80;
    static constexpr std::uint8_t shipAlive = 1;
    static constexpr std::uint8_t smallSaucer = 1;
    static constexpr std::uint8_t largeSaucer = 2;
    static constexpr std::uint8_t exploding = 0xA0; // ship and saucer

    using Position = GameVector<std::uint16_t>; // units, 0 to fieldWidth/fieldHeight - 1
    using Velocity = GameVector<std::int8_t>; // units per frame; for the ship the whole part

    struct Object
    {
        std::uint8_t status = 0;
        Position position;
        Velocity velocity;
    };

    static bool isAsteroidExploding(const Object &o) { return o.status >= asteroidExploding; }
    static int asteroidSize(const Object &o) { return o.status & asteroidSizeMask; }
    static int asteroidShape(const Object &o) // 0 to 3
    {
        return (o.status & asteroidShapeMask) >> asteroidShapeShift;
    }

    enum LossCause {
        LostToAsteroid,
        LostToSaucer,
        LostToSaucerShot,
        LostInHyperspace,
        LostToOwnShot
    };
    static constexpr int lossCauseCount = 5;
    static constexpr int sizeCount = 3;
    enum SizeIndex {
        Large = 0,
        Medium = 1,
        Small = 2
    }; // for Stats

    struct Stats
    {
        int frames = 0;
        int livesLost = 0;
        std::array<int, lossCauseCount> lossesBy {};
        int shotsFired = 0;
        int hits = 0; // ship shots that destroyed something
        std::array<int, sizeCount> asteroidsShot {};
        int largeSaucersShot = 0;
        int smallSaucersShot = 0;
        int saucersSeen = 0;
        int hyperspaceJumps = 0;
        int extraLives = 0;
    };

    // The machine's revisions differ in the saucer alone. Revision 4: a saucer's
    // fire timer starts at 1 tick, so its first shot comes about 4 frames after it
    // appears, and an appearance held off is looked at again every tick; the small
    // saucer aims the short way across the horizontal wrap. Revision 2: the timer
    // starts at 18 ticks (72 frames, and 72 frames between looks at a held-off
    // appearance), and the aim ignores the wrap.
    enum Revision : std::uint8_t {
        Revision2 = 2,
        Revision4 = 4
    };
    static constexpr Revision defaultRevision = Revision4;
    static constexpr std::array<Revision, 2> revisions { Revision2, Revision4 };
    static bool isRevision(int number);

    explicit Game(std::uint64_t seed, Revision revision = defaultRevision);

    // One frame under the given key byte (bits as in Protocol::Key; others are
    // ignored).
    void step(std::uint8_t keys);

    bool isOver() const;
    int score() const; // the true total, in points
    int displayedScore() const; // as the machine shows it: tens, 0 to 9999, wrapping
    int lives() const; // ships left, the one in play included
    int wave() const;
    const Stats &stats() const;

    // What the display list shows.
    const Object &object(int slot) const { return m_objects[slot]; }
    std::uint8_t frameCounter() const;
    std::uint8_t shipHeading() const; // 256 steps a turn, 0 = +x, counter-clockwise
    bool flameShown() const; // thrust held, ship alive, frame counter bit 2
    bool playerTextShown() const; // "PLAYER 1" at the start of the game
    bool gameOverTextShown() const;
    int highScore() const; // tens; the table is empty until the first game is over
    Revision revision() const { return m_revision; }

    // The slots as this frame's display list draws them: as they were moved, before
    // the collisions. An object hit in this frame is drawn whole, its explosion
    // and its pieces only from the next frame on, and a shot is drawn in the frame
    // its life runs out (status 0 then) and in the frame it hits something.
    bool isDrawn(int slot) const { return (m_drawnSlots >> slot) & 1; }
    const Object &drawnObject(int slot) const { return m_drawn[slot]; }

    // Whether fire pressed now, after a frame without it, would launch a shot.
    bool canFire() const;
    // Whether the last frame's keys held fire: fire acts only on the press.
    bool fireHeld() const { return m_fireLevels & 1; }
    // Alive, and neither waiting to come back nor in hyperspace.
    bool shipInPlay() const;

    // The machine's own counters, for tests and tools.
    int asteroidCount() const; // asteroids in their slots, exploding ones included
    int respawnTimer() const { return m_respawnTimer; } // 0 while the ship is in play
    bool inHyperspace() const { return m_inHyperspace; }
    int saucerTimer() const { return m_saucerTimer; } // ticks of four frames
    int saucerReload() const { return m_saucerReload; } // ticks
    int saucerFireTimer() const { return m_saucerFireTimer; } // ticks
    int asteroidHitHoldOff() const { return m_asteroidHitHoldOff; } // ticks
    int saucerThreshold() const { return m_saucerThreshold; } // asteroids
    int waveDelay() const { return m_waveDelay; } // frames
    std::uint16_t randomState() const { return m_random.state(); }
    // The ship's velocity in 1/256 units per frame, whole and fraction together.
    int shipVelocityX() const;
    int shipVelocityY() const;

    // Setting up situations, for tests and tools.
    Object &object(int slot) { return m_objects[slot]; }
    void setShipHeading(std::uint8_t heading);
    void setScore(int points);
    void setShipVelocity(int x, int y); // 1/256 units per frame
    void setSaucerTimer(int ticks) { m_saucerTimer = std::uint8_t(ticks); }
    void setAsteroidHitHoldOff(int ticks) { m_asteroidHitHoldOff = std::uint8_t(ticks); }
    void setSaucerReload(int ticks) { m_saucerReload = std::uint8_t(ticks); }
    void setSaucerFireTimer(int ticks) { m_saucerFireTimer = std::uint8_t(ticks); }
    void setWaveDelay(int frames) { m_waveDelay = std::uint8_t(frames); }
    void setFrameCounter(std::uint8_t counter) { m_frameCounter = counter; }
    void setRandomState(std::uint16_t state) { m_random = Random(state); }
    void setLives(int lives) { m_lives = lives; } // ships left, the one in play included
    // For whoever does not know the revision it watches and tries each on a copy.
    void setRevision(Revision revision) { m_revision = revision; }

    // Pieces of a frame's work, as step() does them, for whoever predicts the game
    // one shot or one object at a time instead of a whole frame.
    // The shot that leaves an object along a heading, before the frame moves it.
    static Object launchedShot(const Object &from, std::uint8_t heading);
    // A position moved by one frame's velocity, wrapped onto the field.
    static Position moved(const Position &p, const Velocity &v);
    // Whether a frame with this counter (after its increment) ages shots by a tick.
    static bool isTickFrame(std::uint8_t frameCounter);
    // Whether the object in a slot takes part in the collisions.
    static bool canCollide(int slot, const Object &o);
    // The hit size the object in a slot brings as object 2, and what it adds as
    // object 1 (half-units).
    static int hitSize(int slot, const Object &o);
    static int hitAddition(int slot, const Object &o);
    // Whether an object 1 at a and an object 2 at b touch for the hit size r
    // (half-units): the octagon test, without wrap.
    static bool touches(const Object &a, const Object &b, int r);

    // The machine's direction table: T(a) = round(127 sin(2 pi a / 256)); heading a
    // points along (T(a + 64), T(a)).
    static int direction(std::uint8_t angle);
    // The octant arctangent's table: atan(i / 16) in 256ths of a turn, truncated.
    static int arctangentStep(int index);

private:
    enum Cause : std::uint8_t {
        ByShipShot,
        BySaucerShot,
        BySaucer,
        ByShip
    };

    void bookkeeping();
    void updateShip(std::uint8_t keys);
    void enterHyperspace(std::uint8_t keys);
    void steerShip(std::uint8_t keys);
    void returnShip();
    void updateSaucer();
    void updateObjects();
    void detectHits();
    void updateWave();

    bool moveObject(Object &o, bool leavesAtTheSides); // false when it left at a side
    bool stepExplosion(Object &o); // false when it has ended and freed the slot
    void hit(int first, int second);
    void breakAsteroid(int slot, Cause cause);
    void destroyShip(LossCause cause);
    void destroySaucer();
    bool launchShot(int firstSlot, int slots, const Object &from, std::uint8_t heading);
    void startWave();
    void startSaucer();
    void fireSaucerShot();
    void setAsteroidVelocity(Object &asteroid, Velocity parent);
    int freeAsteroidSlot() const;
    bool respawnIsSafe() const;
    void addScore(int points);
    IntVector shipVelocity() const; // 1/256 units per frame
    // The heading, in 256ths of a turn, that the small saucer aims along for the
    // offset (x, y), found by the octant arctangent.
    static std::uint8_t headingTowards(int x, int y);

    std::array<Object, slotCount> m_objects {};
    std::array<Object, slotCount> m_drawn {};
    std::uint64_t m_drawnSlots = 0; // bit per slot
    Random m_random;
    Stats m_stats;
    int m_score = 0; // points
    int m_displayedScore = 0; // tens
    int m_highScore = 0; // tens
    int m_lives = 0;
    int m_wave = 0;
    std::uint8_t m_frameCounter = 0;
    std::uint8_t m_heading = 0;
    GameVector<std::uint8_t> m_shipVelocityFraction; // 1/256 units per frame
    std::uint8_t m_fireLevels = 0; // the fire button, one bit per frame, newest in bit 0
    std::uint8_t m_respawnTimer = 0;
    bool m_inHyperspace = false;
    bool m_hyperspaceFails = false;
    std::uint8_t m_playerTextFrames = 0;
    bool m_playerTextShown = false;
    std::uint8_t m_waveDelay = 0;
    std::uint8_t m_saucerTimer = 0;
    std::uint8_t m_saucerReload = 0;
    std::uint8_t m_saucerFireTimer = 0;
    std::uint8_t m_asteroidHitHoldOff = 0;
    std::uint8_t m_saucerThreshold = 0;
    std::uint8_t m_waveSize = 0;
    bool m_thrustHeld = false;
    bool m_over = false;
    Revision m_revision = defaultRevision;
};

// A copy is a saved state: whoever predicts the game keeps copies by assignment.
static_assert(std::is_trivially_copyable_v<Game>);

#endif // GAME_H
