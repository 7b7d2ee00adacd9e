#include "state/framesteps.h"

#include "protocol/protocol.h"
#include "state/debugline.h"
#include "state/framestate.h"

#include <QPoint>

#include <algorithm>
#include <iterator>
#include <optional>

using namespace DisplayList;

namespace {

// The list's words as far as the display memory goes: never past word 511, nor
// past the end of a shorter buffer.
class ListWords
{
public:
    explicit ListWords(const QByteArray &datagram)
        : m_bytes(reinterpret_cast<const uchar *>(datagram.constData())),
          m_count(int(std::min<qsizetype>(wordCount, datagram.size() / 2)))
    {
    }

    bool holds(int place, int length) const { return place + length <= m_count; }
    quint16 at(int place) const
    {
        return quint16(m_bytes[2 * place] | m_bytes[2 * place + 1] << 8);
    }

    bool startsWithBufferJump() const
    {
        if (!holds(0, 1))
            return false;
        const quint8 high = quint8(at(0) >> 8);
        return high == firstHalfJump >> 8 || high == secondHalfJump >> 8;
    }

private:
    const uchar *m_bytes;
    int m_count;
};

// The shape 1 to 4 an asteroid routine draws; 0 for another address.
int asteroidShape(int address)
{
    const auto *routine
        = std::find(std::begin(asteroidRoutines), std::end(asteroidRoutines), address);
    return routine == std::end(asteroidRoutines) ? 0
                                                 : int(routine - std::begin(asteroidRoutines)) + 1;
}

} // namespace

void decodeFrame(const QByteArray &datagram, FrameState &frame)
{
    const ListWords list(datagram);
    const bool accepted = list.startsWithBufferJump();
    if (!accepted)
        DebugLine() << "frame error";

    // A rejected list still leaves an empty frame: the records this buffer held two
    // frames ago link to records reused since, and must not be tracked again.
    frame.clear();
    if (!accepted)
        return;

    // Word 0 is not followed: decoding always goes on at word 1.
    int beamX = 0;
    int beamY = 0;
    int scale = 0;
    std::optional<QPoint> pendingShipVector;

    for (int place = 1; list.holds(place, 1);) {
        const quint16 word = list.at(place);
        const Opcode opcode = opcodeOf(word);
        const int length = lengthOf(opcode);
        if (!list.holds(place, length))
            return; // cut off by the end of the display memory: as if halted
        const quint16 second = length == 2 ? list.at(place + 1) : 0;

        switch (opcode) {
        case OpPosition:
            beamY = word & coordinateMask;
            beamX = second & coordinateMask;
            scale = topNibble(second);
            break;
        case OpCall: {
            const int address = word & addressMask;
            if (address == saucerRoutine)
                frame.addSaucer(beamX, beamY, scale);
            else if (const int shape = asteroidShape(address))
                frame.addAsteroid(beamX, beamY, shape, scale);
            break;
        }
        case OpVector: {
            const int dy = signMagnitude(word);
            const int dx = signMagnitude(second);
            const int brightness = topNibble(second);
            if (dx == 0 && dy == 0 && brightness == shotBrightness) {
                frame.addShot(beamX, beamY);
            } else if (dx != 0 && dy != 0 && brightness == shipBrightness
                       && topNibble(word) == shipSideScale) {
                if (!pendingShipVector) {
                    pendingShipVector = QPoint(dx, dy);
                } else {
                    frame.addShip(beamX, beamY, pendingShipVector->x() - dx,
                                  pendingShipVector->y() - dy);
                    pendingShipVector.reset();
                }
            }
            break;
        }
        case OpShortVector:
            break;
        case OpHalt:
        case OpReturn:
        case OpJump:
            return;
        }
        place += length;
    }
}
