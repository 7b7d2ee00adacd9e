#ifndef GAMEFIXTURE_H
#define GAMEFIXTURE_H

#include "machine/game.h"

#include <cstdint>

namespace GameFixture {

// The ship's start in units: beam (524, 524).
inline constexpr int shipX = Game::shipStart.x;
inline constexpr int shipY = Game::shipStart.y;
// Where still asteroids are parked: far from the ship's start, from hyperspace's
// destinations and from the sides where saucers come in.
inline constexpr int parkX = 4096;
inline constexpr int parkY = 0;

// A still asteroid of the given size (Game::LargeAsteroid, ...) and shape at
// (x, y) in units, moving (vx, vy) units per frame.
inline Game::Object asteroidAt(int size, int shape, int x, int y, int vx = 0, int vy = 0)
{
    Game::Object a;
    a.status = std::uint8_t(size | (shape << Game::asteroidShapeShift));
    a.position.x = std::uint16_t(x);
    a.position.y = std::uint16_t(y);
    a.velocity.x = std::int8_t(vx);
    a.velocity.y = std::int8_t(vy);
    return a;
}

inline void clearAsteroids(Game &game)
{
    for (int slot = 0; slot < Game::asteroidSlots; ++slot)
        game.object(slot) = {};
}

// A game past its start: the ship in play at its start, heading 0, still; the first
// wave gone but for one still large asteroid parked (slot 0), so
// that no new wave begins; the saucer held off for 255 ticks; the frame counter
// at 0, so that the next frame is odd and not a tick of four frames.
inline Game quietGame(std::uint64_t seed = 1, Game::Revision revision = Game::defaultRevision)
{
    Game game(seed, revision);
    while (game.wave() == 0)
        game.step(0);
    clearAsteroids(game);
    game.object(0) = asteroidAt(Game::LargeAsteroid, 0, parkX, parkY);
    game.setSaucerTimer(255);
    game.setFrameCounter(0);
    return game;
}

// An object of any kind at (x, y) in units, still.
inline Game::Object objectAt(int status, int x, int y)
{
    Game::Object o;
    o.status = std::uint8_t(status);
    o.position.x = std::uint16_t(x);
    o.position.y = std::uint16_t(y);
    return o;
}

// A game past its "PLAYER 1" text with every slot empty, one frame before the
// given frame counter: the step that follows draws what a test has put into the
// slots, unmoved if it stands still.
inline Game emptyScene(std::uint8_t frame)
{
    Game game(1);
    for (int i = 0; i < 1000; ++i) {
        game.step(0);
        if (!game.playerTextShown())
            break;
    }
    for (int slot = 0; slot < Game::slotCount; ++slot)
        game.object(slot) = Game::Object {};
    game.setSaucerTimer(0xFF);
    game.setFrameCounter(std::uint8_t(frame - 1));
    return game;
}

inline void run(Game &game, int frames, std::uint8_t keys = 0)
{
    for (int i = 0; i < frames; ++i)
        game.step(keys);
}

} // namespace GameFixture

#endif // GAMEFIXTURE_H
