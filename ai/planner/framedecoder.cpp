#include "ai/planner/framedecoder.h"

#include "ai/planner/machine.h"
#include "protocol/protocol.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace DisplayList;

namespace {

// Where the score and the reserve ships of player 1 are drawn, beam units.
constexpr int scoreBeamX = 100;
constexpr int scoreBeamY = 876;
constexpr int scoreGlyphs = 5; // four digits and the fixed last zero
constexpr int reserveBeamX = 160;
constexpr int reserveBeamY = 852;
constexpr int explosionScale = 0; // the ship's pieces follow a position of this scale
constexpr int outlines = Machine::outlineCount;

template <typename Array>
int indexIn(const Array &routines, int address)
{
    const auto *found = std::find(std::begin(routines), std::end(routines), address);
    return found == std::end(routines) ? -1 : int(found - std::begin(routines));
}

int asteroidSizeOfScale(int scale)
{
    switch (scale) {
    case mediumAsteroidScale:
        return Machine::mediumAsteroid;
    case smallAsteroidScale:
        return Machine::smallAsteroid;
    default:
        return Machine::largeAsteroid; // scale 0; an odd scale counts as the largest
    }
}

} // namespace

int outlineOfDirection(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return -1;
    const double steps = std::atan2(double(dy), double(dx)) * outlines / (2 * M_PI);
    return Machine::wrapped(int(std::lround(steps)), outlines);
}

void decodePlannerFrame(const QByteArray &datagram, DecodedFrame &frame)
{
    frame = DecodedFrame();
    const int count = int(std::min<qsizetype>(wordCount, datagram.size() / 2));
    const auto *bytes = reinterpret_cast<const uchar *>(datagram.constData());
    const auto at
        = [bytes](int place) { return quint16(bytes[2 * place] | bytes[2 * place + 1] << 8); };
    if (count < 1)
        return;
    const quint8 jumpHigh = quint8(at(0) >> 8);
    if (jumpHigh != firstHalfJump >> 8 && jumpHigh != secondHalfJump >> 8)
        return;
    frame.valid = true;
    frame.score = -1;

    int beamX = 0;
    int beamY = 0;
    int scale = 0;
    bool called = false; // a routine was called since the last position
    bool shipSeen = false;
    int scoreGlyphsRead = 0;
    enum Text {
        NoText,
        ScoreText,
        ReserveText
    } text = NoText;

    const auto addBody = [&frame, &shipSeen](int x, int y, int s, int size, bool debris) {
        if (frame.bodyCount == DecodedFrame::maxAsteroids) {
            ++frame.overflow;
            return;
        }
        DecodedFrame::Body &body = frame.bodies[frame.bodyCount++];
        body.beamX = x;
        body.beamY = y;
        body.scale = s;
        body.size = size;
        body.debris = debris;
        body.afterShip = shipSeen;
    };

    for (int place = 1; place < count;) {
        const quint16 word = at(place);
        const Opcode opcode = opcodeOf(word);
        const int length = lengthOf(opcode);
        if (place + length > count)
            return; // cut off by the end of the display memory: as if halted
        const quint16 second = length == 2 ? at(place + 1) : 0;
        place += length;

        switch (opcode) {
        case OpPosition:
            beamY = word & coordinateMask;
            beamX = second & coordinateMask;
            scale = topNibble(second);
            called = false;
            text = beamX == scoreBeamX && beamY == scoreBeamY    ? ScoreText
                : beamX == reserveBeamX && beamY == reserveBeamY ? ReserveText
                                                                 : NoText;
            break;
        case OpCall: {
            const int address = word & addressMask;
            called = true;
            if (address == saucerRoutine) {
                if (!frame.saucer) {
                    frame.saucer = true;
                    frame.saucerBody.beamX = beamX;
                    frame.saucerBody.beamY = beamY;
                    frame.saucerBody.scale = scale;
                    frame.saucerBody.size
                        = scale == smallSaucerScale ? Machine::smallSaucer : Machine::largeSaucer;
                } else {
                    ++frame.overflow;
                }
            } else if (indexIn(asteroidRoutines, address) >= 0) {
                addBody(beamX, beamY, scale, asteroidSizeOfScale(scale), false);
            } else if (indexIn(debrisRoutines, address) >= 0) {
                addBody(beamX, beamY, scale, 0, true);
            } else if (address == reserveShipRoutine) {
                if (text == ReserveText)
                    ++frame.lives;
            } else if (text == ScoreText && scoreGlyphsRead < scoreGlyphs) {
                const int digit = indexIn(digitRoutines, address);
                if (digit >= 0 || address == spaceRoutine) {
                    frame.score = std::max(frame.score, 0) * 10 + std::max(digit, 0);
                    ++scoreGlyphsRead;
                }
            }
            break;
        }
        case OpVector: {
            const int dy = signMagnitude(word);
            const int dx = signMagnitude(second);
            const int brightness = topNibble(second);
            if (dx == 0 && dy == 0) {
                if (brightness == shotBrightness) {
                    if (frame.dotCount < DecodedFrame::maxDots)
                        frame.dots[frame.dotCount++] = { beamX, beamY, scale };
                    else
                        ++frame.overflow;
                }
            } else if (brightness == shipBrightness && topNibble(word) == shipSideScale && !called
                       && !frame.ship) {
                if (frame.shipSideCount == 0) {
                    frame.side1X = dx;
                    frame.side1Y = dy;
                    frame.shipSideCount = 1;
                    frame.shipBeamX = beamX;
                    frame.shipBeamY = beamY;
                } else if (frame.shipBeamX == beamX && frame.shipBeamY == beamY) {
                    frame.side2X = dx;
                    frame.side2Y = dy;
                    frame.shipSideCount = 2;
                    frame.ship = true;
                    shipSeen = true;
                    frame.shipOutline = outlineOfDirection(frame.side1X - dx, frame.side1Y - dy);
                }
            }
            break;
        }
        case OpShortVector:
            if (scale == explosionScale && !called && !frame.ship && !frame.shipExploding
                && ((word >> shortBrightnessShift) & 0xF) != 0) {
                frame.shipExploding = true;
                frame.explosionBeamX = beamX;
                frame.explosionBeamY = beamY;
                shipSeen = true;
            }
            break;
        case OpHalt:
        case OpReturn:
        case OpJump:
            return;
        }
    }
}
