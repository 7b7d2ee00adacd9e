#ifndef GAME_H
#define GAME_H

#include "sim/random.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The stand-in emulator's game: a ship, waves of asteroids, a saucer, shots, lives
// and score on a wrapping playfield, advanced one frame per step() under the keys
// held in that frame. Plain C++; the same seed and the same keys give the same game.
class Game
{
public:
    // The bits of the key byte, as the player sends them.
    enum Key : std::uint8_t {
        KeyHyperspace = 0x01,
        KeyFire = 0x02,
        KeyThrust = 0x04,
        KeyRight = 0x08,
        KeyLeft = 0x10
    };

    // Playfield in beam units; both axes wrap.
    static constexpr double fieldWidth = 1024.0;
    static constexpr double fieldHeight = 768.0;
    static constexpr double fieldLeft = 0.0;
    static constexpr double fieldBottom = 128.0;
    static constexpr double centreX = fieldLeft + fieldWidth / 2;
    static constexpr double centreY = fieldBottom + fieldHeight / 2;

    // Ship. Thrust reaches the speed limit in about a second; friction halves a
    // coasting ship's speed in about 1.4 seconds.
    static constexpr double shipRadius = 12.0;
    static constexpr double shipNoseOffset = 12.0; // shots leave at the edge of the hull
    static constexpr double thrustPerFrame = 0.1;
    static constexpr double maxShipSpeed = 6.0; // below the shot speed: shots outrun the ship
    static constexpr double frictionPerFrame = 0.992;
    static constexpr int startLives = 3;
    static constexpr int extraLifeEvery = 10000;
    static constexpr int respawnDelayFrames = 120;
    static constexpr double respawnClearance = 100.0; // free space around the centre
    static constexpr int hyperspaceFrames = 40;
    static constexpr double hyperspaceLossChance = 1.0 / 16;

    // Shots, the ship's and the saucer's alike: 8 units per frame for 60 frames
    // gives a reach of 480 units, a little under half the playfield's width.
    static constexpr double shotSpeed = 8.0;
    static constexpr int shotLifeFrames = 60;
    static constexpr int maxShipShots = 4;
    static constexpr int maxSaucerShots = 2;

    // Asteroids. Speeds are per frame; every component stays below 4.
    static constexpr int firstWaveAsteroids = 4;
    static constexpr int moreAsteroidsPerWave = 2;
    static constexpr int maxWaveAsteroids = 11;
    static constexpr int maxAsteroids = 26;
    static constexpr int waveDelayFrames = 120;
    static constexpr double waveClearance = 250.0; // a new wave starts this far from the ship
    static constexpr int asteroidShapes = 4;
    static constexpr double largeAsteroidRadius = 44.0;
    static constexpr double mediumAsteroidRadius = 22.0;
    static constexpr double smallAsteroidRadius = 11.0;
    // Speed ranges by size, smaller ones faster.
    static constexpr double largeAsteroidSpeed[2] = { 0.5, 1.5 };
    static constexpr double mediumAsteroidSpeed[2] = { 1.0, 2.5 };
    static constexpr double smallAsteroidSpeed[2] = { 1.5, 3.5 };

    // Saucer.
    static constexpr int saucerIntervalMinFrames = 600;
    static constexpr int saucerIntervalMaxFrames = 1200;
    static constexpr double largeSaucerRadius = 20.0;
    static constexpr double smallSaucerRadius = 10.0;
    static constexpr double largeSaucerSpeed = 2.0; // crosses the screen in about 8.5 s
    static constexpr double smallSaucerSpeed = 3.0;
    static constexpr double saucerClimbSpeed = 1.5;
    static constexpr double saucerFromLeftChance = 0.5;
    static constexpr int saucerCourseFrames = 90;
    static constexpr int largeSaucerFireFrames = 50;
    static constexpr int smallSaucerFireFrames = 40;
    static constexpr double smallSaucerAimError = 5.0; // degrees either way
    static constexpr double smallSaucerBaseChance = 0.2;
    static constexpr double smallSaucerChancePerPoint = 1.0 / 50000;
    static constexpr double smallSaucerMaxChance = 0.8;

    // Scores.
    static constexpr int largeAsteroidScore = 20;
    static constexpr int mediumAsteroidScore = 50;
    static constexpr int smallAsteroidScore = 100;
    static constexpr int largeSaucerScore = 200;
    static constexpr int smallSaucerScore = 1000;

    static constexpr int explosionFrames = 30;

    struct Vec
    {
        double x = 0.0;
        double y = 0.0;
    };

    enum Size {
        Large = 0,
        Medium = 1,
        Small = 2
    };
    static constexpr int sizeCount = 3;

    struct Asteroid
    {
        Vec position;
        Vec velocity;
        Size size = Large;
        int shape = 1; // 1 to 4
    };

    struct Shot
    {
        Vec position;
        Vec velocity;
        int framesLeft = shotLifeFrames;
    };

    struct Saucer
    {
        Vec position;
        Vec velocity;
        bool small = false;
        int courseFrames = saucerCourseFrames;
        int fireFrames = largeSaucerFireFrames;
    };

    enum ShipState {
        Playing,
        InHyperspace,
        Respawning
    };

    struct Ship
    {
        Vec position { centreX, centreY };
        Vec velocity;
        std::uint8_t headingIndex = 0;
        ShipState state = Playing;
        int framesToReturn = 0; // in hyperspace or waiting to respawn
        bool thrusting = false;
    };

    enum ExplosionKind {
        ExplodedAsteroid,
        ExplodedSaucer,
        ExplodedShip
    };

    struct Explosion
    {
        Vec position;
        ExplosionKind kind = ExplodedAsteroid;
        int framesLeft = explosionFrames;
    };

    enum LossCause {
        LostToAsteroid,
        LostToSaucer,
        LostToSaucerShot,
        LostInHyperspace
    };
    static constexpr int lossCauseCount = 4;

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
        int hyperspaceJumps = 0;
        int extraLives = 0;
    };

    explicit Game(std::uint64_t seed);

    // One frame under the given key byte (bits as in Key; others are ignored).
    void step(std::uint8_t keys);

    bool isOver() const { return m_over; }
    int score() const { return m_score; }
    int lives() const { return m_lives; }
    int wave() const { return m_wave; }
    const Stats &stats() const { return m_stats; }

    const Ship &ship() const { return m_ship; }
    const std::vector<Asteroid> &asteroids() const { return m_asteroids; }
    const std::vector<Shot> &shipShots() const { return m_shipShots; }
    const std::vector<Shot> &saucerShots() const { return m_saucerShots; }
    const std::optional<Saucer> &saucer() const { return m_saucer; }
    const std::vector<Explosion> &explosions() const { return m_explosions; }

    // Whether fire held now, after a frame without it, would spawn a shot.
    bool canFire() const;

    // Setting up situations, for tests and tools.
    Ship &ship() { return m_ship; }
    std::vector<Asteroid> &asteroids() { return m_asteroids; }
    std::optional<Saucer> &saucer() { return m_saucer; }
    void setScore(int score);

    static double radiusOf(Size size);
    static double radiusOf(const Saucer &saucer);
    static int scoreOf(Size size);
    // The offset from one point to another, the short way across the wrap.
    static Vec wrappedOffset(Vec from, Vec to);
    static Vec wrapped(Vec position);
    static Vec headingVector(std::uint8_t headingIndex);

private:
    void controlShip(std::uint8_t keys, bool fireNow, bool hyperspaceNow);
    void moveObjects();
    void moveShots(std::vector<Shot> &shots);
    void collide();
    void updateShip();
    void updateSaucer();
    void updateWave();
    void updateExplosions();

    void spawnWave();
    void spawnSaucer();
    void fireSaucerShot();
    void splitAsteroid(std::size_t index);
    void destroySaucer();
    void loseShip(LossCause cause);
    void addScore(int points);
    void explode(Vec position, ExplosionKind kind);
    bool centreIsClear() const;
    Vec randomVelocity(Size size);
    Vec randomPosition();
    double randomClimb();
    void restartSaucerCountdown();

    static bool touches(Vec a, Vec b, double distance);

    Random m_random;
    Ship m_ship;
    std::vector<Asteroid> m_asteroids;
    std::vector<Shot> m_shipShots;
    std::vector<Shot> m_saucerShots;
    std::optional<Saucer> m_saucer;
    std::vector<Explosion> m_explosions;
    std::vector<bool> m_asteroidGone; // per asteroid, during collide()
    Stats m_stats;
    int m_score = 0;
    int m_nextExtraLife = extraLifeEvery;
    int m_lives = startLives;
    int m_wave = 0;
    int m_waveCountdown = -1; // frames to the next wave, -1 while asteroids remain
    int m_saucerCountdown = 0;
    std::uint8_t m_previousKeys = 0;
    bool m_over = false;
};

#endif // GAME_H
