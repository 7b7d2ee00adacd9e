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

bool DisplayListWriter::write(const Game &, int frameNumber, std::uint8_t *out)
{
    // Until the list is drawn from the game's slots: the jump and the halt only.
    m_used = 0;
    put(frameNumber % 2 ? firstHalfJump : secondHalfJump);
    put(opHalt);
    std::fill(m_words.begin() + m_used, m_words.end(), 0);
    for (int i = 0; i < listWords; ++i) {
        out[2 * i] = std::uint8_t(m_words[i] & 0xFF);
        out[2 * i + 1] = std::uint8_t(m_words[i] >> 8);
    }
    return true;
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
