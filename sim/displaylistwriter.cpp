#include "sim/displaylistwriter.h"

#include "app/headingtable.h"
#include "sim/game.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr double degreesToRadians = 3.14159265358979323846 / 180.0;

// Long enough that rounding to whole units moves the direction by far less than
// the half degree of margin on either side.
constexpr double outlineLength = 320.0;
constexpr double outlineSideRatio = 1.0 / 3;
constexpr double drawnAngleMargin = 0.5;

// Words each instruction takes.
constexpr int positionWords = 2;
constexpr int vectorWords = 2;
constexpr int callWords = 1;
constexpr int opcodeShift = 12;

constexpr int scoreX = 100;
constexpr int scoreY = 860;
constexpr int livesX = 100;
constexpr int livesY = 830;
constexpr int scoreSeparatorVectors = 2;
constexpr int flameLength = 40;
constexpr double flameSpread = 15.0; // degrees either side of straight back
constexpr int debrisMinLength = 8;
constexpr int debrisGrowthPerFrame = 2;
constexpr int shipDebrisSpokes = 6;
constexpr int otherDebrisSpokes = 4;
constexpr double debrisFirstSpoke = 20.0; // degrees

int beam(double coordinate)
{
    return int(std::floor(coordinate)) & DisplayListWriter::magnitudeMask;
}

} // namespace

DisplayListWriter::ShipOutline DisplayListWriter::shipOutline(std::uint8_t headingIndex)
{
    const double angle
        = (HeadingTable::entry(headingIndex).drawnAngle + drawnAngleMargin) * degreesToRadians;
    const Vector nose { int(std::lround(std::cos(angle) * outlineLength)),
                        int(std::lround(std::sin(angle) * outlineLength)) };
    // The second vector runs along one side of the hull; neither vector may have a
    // zero component, or the player would not take it for part of the ship.
    Vector side { int(std::lround(-std::sin(angle) * outlineLength * outlineSideRatio)),
                  int(std::lround(std::cos(angle) * outlineLength * outlineSideRatio)) };
    while (side.dx == 0 || side.dx + nose.dx == 0)
        ++side.dx;
    while (side.dy == 0 || side.dy + nose.dy == 0)
        ++side.dy;
    return { { nose.dx + side.dx, nose.dy + side.dy }, side };
}

bool DisplayListWriter::write(const Game &game, int frameNumber, std::uint8_t *out)
{
    m_used = 0;
    put(frameNumber % 2 ? firstHalfJump : secondHalfJump);
    bool complete = true;

    // The objects the player must see come first; they fit by a wide margin as long
    // as the game keeps to its limits.
    writeShip(game);
    for (const auto *shots : { &game.shipShots(), &game.saucerShots() }) {
        for (const Game::Shot &shot : *shots) {
            if (!fits(positionWords + vectorWords)) {
                complete = false;
                continue;
            }
            position(shot.position.x, shot.position.y, objectScale);
            vector(shotVectorScale, 0, 0, shotBrightness);
        }
    }
    if (const auto &saucer = game.saucer()) {
        if (fits(positionWords + callWords)) {
            position(saucer->position.x, saucer->position.y,
                     saucer->small ? smallSaucerScale : largeSaucerScale);
            put(opCall | saucerRoutine);
        } else {
            complete = false;
        }
    }
    for (const Game::Asteroid &asteroid : game.asteroids()) {
        if (!fits(positionWords + callWords)) {
            complete = false;
            continue;
        }
        const int scale = asteroid.size == Game::Large ? largeAsteroidScale
            : asteroid.size == Game::Medium            ? mediumAsteroidScale
                                                       : smallAsteroidScale;
        position(asteroid.position.x, asteroid.position.y, scale);
        put(opCall
            | asteroidRoutines[std::clamp(asteroid.shape, 1, int(asteroidRoutines.size())) - 1]);
    }

    // Then what the player skips, in order of importance.
    complete = writeScore(game) && complete;
    complete = writeLives(game) && complete;
    complete = writeFlame(game, frameNumber) && complete;
    complete = writeDebris(game) && complete;

    put(opHalt);
    std::fill(m_words.begin() + m_used, m_words.end(), 0);
    for (int i = 0; i < listWords; ++i) {
        out[2 * i] = std::uint8_t(m_words[i] & 0xFF);
        out[2 * i + 1] = std::uint8_t(m_words[i] >> 8);
    }
    return complete;
}

bool DisplayListWriter::fits(int words) const
{
    return m_used + words + 1 <= listWords; // one word stays free for the halt
}

void DisplayListWriter::put(std::uint16_t word)
{
    m_words[m_used++] = word;
}

void DisplayListWriter::position(double x, double y, int scale)
{
    put(std::uint16_t(opPosition | beam(y)));
    put(std::uint16_t((scale << opcodeShift) | beam(x)));
}

void DisplayListWriter::vector(int scale, int dx, int dy, int brightness)
{
    const int limit = magnitudeMask;
    dx = std::clamp(dx, -limit, limit);
    dy = std::clamp(dy, -limit, limit);
    put(std::uint16_t((scale << opcodeShift) | (dy < 0 ? signBit : 0) | std::abs(dy)));
    put(std::uint16_t((brightness << opcodeShift) | (dx < 0 ? signBit : 0) | std::abs(dx)));
}

void DisplayListWriter::writeShip(const Game &game)
{
    const Game::Ship &ship = game.ship();
    if (ship.state != Game::Playing)
        return;
    const ShipOutline outline = shipOutline(ship.headingIndex);
    position(ship.position.x, ship.position.y, objectScale);
    vector(shipVectorScale, outline.first.dx, outline.first.dy, shipBrightness);
    vector(shipVectorScale, outline.second.dx, outline.second.dy, shipBrightness);
}

bool DisplayListWriter::writeScore(const Game &game)
{
    const std::string digits = std::to_string(game.score());
    if (!fits(positionWords + callWords * int(digits.size()) + scoreSeparatorVectors))
        return false;
    position(scoreX, scoreY, objectScale);
    for (char digit : digits)
        put(std::uint16_t(opCall | (digitRoutines + digitRoutineStride * (digit - '0'))));
    for (int i = 0; i < scoreSeparatorVectors; ++i)
        put(std::uint16_t(opShortVector | (i + 1)));
    return true;
}

bool DisplayListWriter::writeLives(const Game &game)
{
    if (game.lives() <= 0)
        return true;
    if (!fits(positionWords + callWords * game.lives()))
        return false;
    position(livesX, livesY, objectScale);
    for (int i = 0; i < game.lives(); ++i)
        put(opCall | lifeRoutine);
    return true;
}

bool DisplayListWriter::writeFlame(const Game &game, int frameNumber)
{
    const Game::Ship &ship = game.ship();
    // The flame flickers: it is drawn every other frame.
    if (ship.state != Game::Playing || !ship.thrusting || frameNumber % 2 == 0)
        return true;
    if (!fits(positionWords + 2 * vectorWords))
        return false;
    const double back = HeadingTable::entry(ship.headingIndex).exactAngle + 180.0;
    position(ship.position.x, ship.position.y, objectScale);
    for (double side : { -flameSpread, flameSpread }) {
        const double angle = (back + side) * degreesToRadians;
        vector(flameVectorScale, int(std::lround(std::cos(angle) * flameLength)),
               int(std::lround(std::sin(angle) * flameLength)), flameBrightness);
    }
    return true;
}

bool DisplayListWriter::writeDebris(const Game &game)
{
    bool complete = true;
    for (const Game::Explosion &explosion : game.explosions()) {
        const int spokes
            = explosion.kind == Game::ExplodedShip ? shipDebrisSpokes : otherDebrisSpokes;
        if (!fits(positionWords + vectorWords * spokes)) {
            complete = false;
            continue;
        }
        const int length = debrisMinLength
            + debrisGrowthPerFrame * (Game::explosionFrames - explosion.framesLeft);
        position(explosion.position.x, explosion.position.y, objectScale);
        for (int spoke = 0; spoke < spokes; ++spoke) {
            const double angle = (360.0 * spoke / spokes + debrisFirstSpoke) * degreesToRadians;
            vector(debrisVectorScale, int(std::lround(std::cos(angle) * length)),
                   int(std::lround(std::sin(angle) * length)), debrisBrightness);
        }
    }
    return complete;
}
