/*
 * Scans a display list for the ship's explosion, reading words the way the frame decoder does. It
 * reads no further than the list size and wordCount, starts after the leading buffer jump, and
 * stops at the first halt, return or jump.
 */
#include "state/shipexplosion.h"

#include "protocol/protocol.h"

#include <QtGlobal>

#include <algorithm>

using namespace DisplayList;

std::optional<QPointF> shipExplosion(QByteArrayView list)
{
    // Words, not bytes: an odd trailing byte is dropped, so a 3-byte list gives one word.
    const int count = int(std::min<qsizetype>(wordCount, list.size() / 2));
    const auto *bytes = reinterpret_cast<const uchar *>(list.data());
    auto word
        = [bytes](int place) { return quint16(bytes[2 * place] | bytes[2 * place + 1] << 8); };

    if (count < 1)
        return std::nullopt;
    const int jumpHigh = word(0) >> 8;
    if (jumpHigh != firstHalfJump >> 8 && jumpHigh != secondHalfJump >> 8)
        return std::nullopt;

    // From word 1, as the decoder reads it; to the first halt, return or jump.
    std::optional<QPointF> at;
    bool atExplosionScale = false;
    for (int place = 1; place < count;) {
        const quint16 first = word(place);
        const Opcode opcode = opcodeOf(first);
        const int length = lengthOf(opcode);
        // An instruction running past the last word ends the scan with none, just as the decoder
        // stops there.
        if (place + length > count)
            break;
        switch (opcode) {
        case OpPosition: {
            const quint16 second = word(place + 1);
            // The first word holds y and the second holds x, the same order the decoder uses.
            at = QPointF(second & coordinateMask, first & coordinateMask);
            // A later positioning at another scale clears the flag, so its short vectors do not
            // count.
            atExplosionScale = topNibble(second) == shipExplosionScale;
            break;
        }
        case OpShortVector:
            if (at && atExplosionScale && shortBrightness(first) != 0)
                return at;
            break;
        case OpHalt:
        case OpReturn:
        case OpJump:
            return std::nullopt;
        default:
            break;
        }
        place += length;
    }
    return std::nullopt;
}
