#ifndef MACHINE_H
#define MACHINE_H

#include "machine/game.h"
#include "protocol/protocol.h"

#include <cstdint>

// The original arcade machine's figures the planner relies on, in the program's
// own units: positions in units (8 to a beam unit), velocities in units per
// frame, durations in frames, headings in 256ths of a turn. Those the machine's
// model names come from it; the rest are the planner's reading of the rules.
namespace Machine {

// Positions: x 0 to 8191, y 0 to 6143; both wrap. Beam x = X / 8, beam y = Y / 8 + 128.
inline constexpr int unitsPerBeam = Game::unitsPerBeam;
inline constexpr int widthUnits = Game::fieldWidth;
inline constexpr int heightUnits = Game::fieldHeight;
inline constexpr int beamBottom = Screen::bottom;

// The lowest position a beam coordinate stands for; the highest is 7 units more.
constexpr int unitsOfBeamX(int beamX)
{
    return beamX * unitsPerBeam;
}
constexpr int unitsOfBeamY(int beamY)
{
    return (beamY - beamBottom) * unitsPerBeam;
}
constexpr double beamXOfUnits(double x)
{
    return x / unitsPerBeam;
}
constexpr double beamYOfUnits(double y)
{
    return y / unitsPerBeam + beamBottom;
}

constexpr int wrapped(int position, int size)
{
    const int r = position % size;
    return r < 0 ? r + size : r;
}
constexpr int wrappedX(int x)
{
    return wrapped(x, widthUnits);
}
constexpr int wrappedY(int y)
{
    return wrapped(y, heightUnits);
}
// b - a the short way round the wrap, from -size/2 to size/2 - 1.
constexpr int across(int a, int b, int size)
{
    return wrapped(b - a + size / 2, size) - size / 2;
}
constexpr int acrossX(int a, int b)
{
    return across(a, b, widthUnits);
}
constexpr int acrossY(int a, int b)
{
    return across(a, b, heightUnits);
}

// Headings: 0 = +x, 64 = +y, counter-clockwise positive; 256 steps a turn.
inline constexpr int headingSteps = 256;
inline constexpr int turnStepsPerFrame = Game::turnStep; // left +3, right -3; left wins if both

constexpr int heading(int steps)
{
    return wrapped(steps, headingSteps);
}

// The ship's outline is drawn for 64 headings, 4 steps apart.
inline constexpr int outlineCount = 64;
inline constexpr int stepsPerOutline = headingSteps / outlineCount;

// The direction table: T(a) = round(127 sin(2 pi a / 256)). x of heading a is
// T(a + 64), y is T(a).
inline constexpr int directionScale = 127;
inline int directionY(int a)
{
    return Game::direction(std::uint8_t(heading(a)));
}
inline int directionX(int a)
{
    return Game::direction(std::uint8_t(heading(a + headingSteps / 4)));
}

// Ship shots. Fired in frame N (a press after a frame without one), a shot takes
// the heading before frame N's turn and starts from the ship's position before
// frame N's move, offset by d + d/2 per axis (d = T/2, arithmetic shift); it moves
// once in frame N and is drawn there. Its velocity per axis is T/2 plus the whole
// part of the ship's velocity, clamped.
inline constexpr int shipShotSlots = Game::shipShotSlots;
inline constexpr int saucerShotSlots = Game::saucerShotSlots;
inline constexpr int shotSpeedLimit = Game::shotSpeedLimit; // units per frame, either sign
inline constexpr int shotLifeMinFrames = 69; // frames drawn, by the phase of the
inline constexpr int shotLifeMaxFrames = 72; // 4-frame tick at the launch
// The life counts down from 18 where the frame counter is a multiple of 4: the
// last count-down comes 68 frames after the first.
inline constexpr int shotLifeTicks = Game::shotLifeTicks;
inline constexpr int shotTickFrames = Game::tickFrames;
inline constexpr int shotLastTickFrames = (shotLifeTicks - 1) * shotTickFrames;
inline constexpr int fireIntervalFrames = 2; // a press needs a frame without one
// Frames in which a shot is tested for hits, the launch frame first: it is not
// tested in its last drawn frame, and is drawn for at least 69.
inline constexpr int shotTestedFrames = shotLifeMinFrames - 1;

constexpr int halfDirection(int t)
{
    return t >> 1; // arithmetic shift: +63 to -64
}
constexpr int shotStartOffset(int t)
{
    const int d = halfDirection(t);
    return d + (d >> 1);
}
constexpr int shotVelocity(int t, int shipVelocityWhole)
{
    const int v = halfDirection(t) + shipVelocityWhole;
    return v > shotSpeedLimit ? shotSpeedLimit : v < -shotSpeedLimit ? -shotSpeedLimit : v;
}

// The collision test: an octagon on the differences in units, never across the
// wrap. dx and dy are |delta| / 2, taken the program's way (a negative delta comes
// out one smaller before the halving); a hit iff dx <= R, dy <= R and
// dx + dy < R + R / 2, and never when a delta reaches 512.
inline constexpr int collisionReach = Game::hitReach;
constexpr int halvedDistance(int delta)
{
    return (delta >= 0 ? delta : -delta - 1) >> 1;
}
constexpr bool collides(int deltaX, int deltaY, int reach)
{
    if (deltaX >= collisionReach || deltaX <= -collisionReach || deltaY >= collisionReach
        || deltaY <= -collisionReach)
        return false;
    const int dx = halvedDistance(deltaX);
    const int dy = halvedDistance(deltaY);
    return dx <= reach && dy <= reach && dx + dy < reach + reach / 2;
}

// Which of the pair is subtracted from the other the rules leave open, and a delta
// halves one smaller negative: a hit that must count holds both ways.
constexpr bool collidesBothWays(int deltaX, int deltaY, int reach)
{
    return collides(deltaX, deltaY, reach) && collides(-deltaX, -deltaY, reach);
}

// R = the value of the object hit plus the addition of the object that hits.
enum class Body {
    SmallAsteroid,
    MediumAsteroid,
    LargeAsteroid,
    Ship,
    SmallSaucer,
    LargeSaucer
};
enum class Mover {
    Shot,
    Ship,
    SmallSaucer,
    LargeSaucer
};
constexpr int bodyValue(Body body)
{
    switch (body) {
    case Body::SmallAsteroid:
    case Body::Ship:
    case Body::SmallSaucer:
        return Game::smallHitSize;
    case Body::MediumAsteroid:
    case Body::LargeSaucer:
        return Game::mediumHitSize;
    case Body::LargeAsteroid:
        return Game::largeHitSize;
    }
    return 0;
}
constexpr int moverAddition(Mover mover)
{
    switch (mover) {
    case Mover::Shot:
        return 0;
    case Mover::Ship:
        return Game::shipHitAddition;
    case Mover::SmallSaucer:
        return Game::smallSaucerHitAddition;
    case Mover::LargeSaucer:
        return Game::largeSaucerHitAddition;
    }
    return 0;
}
constexpr int reach(Mover mover, Body body)
{
    return bodyValue(body) + moverAddition(mover);
}

// Asteroids: sizes as the status byte has them, speeds whole units per frame.
inline constexpr int smallAsteroid = Game::SmallAsteroid;
inline constexpr int mediumAsteroid = Game::MediumAsteroid;
inline constexpr int largeAsteroid = Game::LargeAsteroid;
inline constexpr int asteroidSlots = Game::asteroidSlots;
inline constexpr int asteroidSpeedMin = Game::asteroidMinSpeed; // per axis, either sign
inline constexpr int asteroidSpeedMax = Game::asteroidMaxSpeed;
inline constexpr int explosionFrames = 38; // 37 of them drawn
constexpr Body asteroidBody(int size)
{
    return size == smallAsteroid ? Body::SmallAsteroid
        : size == mediumAsteroid ? Body::MediumAsteroid
                                 : Body::LargeAsteroid;
}
constexpr int asteroidPoints(int size)
{
    return size == smallAsteroid ? Game::smallAsteroidPoints
        : size == mediumAsteroid ? Game::mediumAsteroidPoints
                                 : Game::largeAsteroidPoints;
}

// The saucer: across the screen at 16 units a frame, vertically 0 or 16.
// Sizes as the saucer's status byte has them.
inline constexpr int smallSaucer = Game::smallSaucer;
inline constexpr int largeSaucer = Game::largeSaucer;
inline constexpr int saucerSpeed = Game::saucerSpeed;
inline constexpr int saucerFireIntervalFrames = Game::saucerFireTicks * Game::tickFrames;
inline constexpr int smallSaucerPoints = Game::smallSaucerPoints;
inline constexpr int largeSaucerPoints = Game::largeSaucerPoints;

// The ship.
inline constexpr int shipStartX = Game::shipStart.x;
inline constexpr int shipStartY = Game::shipStart.y;
// Velocity in 256ths of a unit per frame (the program's 8.8 fixed point); the
// ship moves by its whole part, the floor.
inline constexpr int velocityFraction = 256;
inline constexpr int shipSpeedWholeMax = 63; // per axis; a box, not a circle
inline constexpr int shipSpeedWholeMin = -64;
// Thrust on even frames only: per axis velocity += 2 T / 256.
constexpr int thrusted(int velocity256, int t)
{
    const int v = velocity256 + 2 * t;
    // A whole part that would reach +64 becomes 63 + 255/256; one that would drop
    // below -64 becomes -64 + 1/256 (exactly -64 stays).
    constexpr int top = (shipSpeedWholeMax + 1) * velocityFraction - 1;
    constexpr int bottom = shipSpeedWholeMin * velocityFraction;
    return v > top ? top : v < bottom ? bottom + 1 : v;
}
// Friction on even frames without thrust, each axis on its own.
constexpr int slowed(int velocity256)
{
    if (velocity256 == 0)
        return 0;
    const int whole = velocity256 >= 0
        ? velocity256 / velocityFraction
        : -((-velocity256 + velocityFraction - 1) / velocityFraction);
    return velocity256 >= 0 ? velocity256 - (2 * whole + 1) : velocity256 + 2 * -whole;
}
constexpr int wholeOf(int velocity256)
{
    return velocity256 >= 0 ? velocity256 / velocityFraction
                            : -((-velocity256 + velocityFraction - 1) / velocityFraction);
}

// Hyperspace: away for 47 frames; with few asteroids a jump can fail, and never
// with this many or more (exploding ones count).
inline constexpr int hyperspaceAwayFrames = Game::hyperspaceTimer - 1;
inline constexpr int hyperspaceSafeAsteroidCount = 19;
// The share of jumps that fail with count asteroids.
constexpr double hyperspaceFailure(int count)
{
    int bad = 8 - (count - 4 + 1) / 2;
    if (count <= 4)
        bad = 8;
    bad = bad < 0 ? 0 : bad > 8 ? 8 : bad;
    return bad / 32.0;
}

} // namespace Machine

#endif // MACHINE_H
