#ifndef DISPLAYLISTBUILDER_H
#define DISPLAYLISTBUILDER_H

// Display lists for the tests and the benchmark. The instruction words are written
// out here as numbers, not taken from the program's own constants, so that what is
// built stays an independent check of the format.

#include <QByteArray>
#include <QtGlobal>

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <vector>

// A frame datagram: display-list words (the rest zero) and the frame number.
inline QByteArray frameDatagram(const std::vector<quint16> &words, quint8 frameNumber)
{
    QByteArray datagram(1026, '\0');
    for (size_t i = 0; i < words.size() && i < 512; ++i) {
        datagram[int(2 * i)] = char(words[i] & 0xFF);
        datagram[int(2 * i + 1)] = char(words[i] >> 8);
    }
    datagram[1024] = char(frameNumber);
    return datagram;
}

// An empty but valid frame: a jump in word 0, a halt in word 1.
inline QByteArray emptyFrame(quint8 frameNumber)
{
    return frameDatagram({ 0xE001, 0xB000 }, frameNumber);
}

// A display list instruction by instruction, from the jump in word 0 on.
class DisplayListBuilder
{
public:
    // 0xE001 jumps into the first buffer, 0xE201 into the second.
    explicit DisplayListBuilder(quint16 jump = 0xE001) : m_words { jump } {}

    // The beam to (x, y), at a scale for what follows; beam coordinates are 10 bits.
    DisplayListBuilder &position(int x, int y, int scale = 0)
    {
        return words({ quint16(0xA000 | (y & 0x3FF)), quint16(scale << 12 | (x & 0x3FF)) });
    }
    // A routine in vector memory by its word address: 0x8F3, 0x8FF, 0x90D and
    // 0x91A draw the four asteroid shapes, 0x929 the saucer.
    DisplayListBuilder &call(quint16 address) { return words({ quint16(0xC000 | address) }); }
    // A long vector in sign and magnitude; opcodes 0 to 9 are its scale.
    DisplayListBuilder &vector(int dx, int dy, int opcode, int brightness)
    {
        return words({ quint16(opcode << 12 | (dy < 0 ? 0x400 : 0) | std::abs(dy)),
                       quint16(brightness << 12 | (dx < 0 ? 0x400 : 0) | std::abs(dx)) });
    }
    // A short vector, one word: magnitudes 0 to 3 and their signs, the short
    // vector's scale 0 to 3 (its high bit in bit 3, its low bit in bit 11).
    DisplayListBuilder &shortVector(int dx, int dy, int scale, int brightness)
    {
        return words({ quint16(0xF000 | (scale & 1 ? 0x0800 : 0) | (dy < 0 ? 0x0400 : 0)
                               | std::abs(dy) << 8 | brightness << 4 | (scale & 2 ? 0x0008 : 0)
                               | (dx < 0 ? 0x0004 : 0) | std::abs(dx)) });
    }
    // An asteroid of shape 1 at a position's scale: 0 large, 15 medium, 14 small.
    DisplayListBuilder &asteroid(int x, int y, int scale = 0)
    {
        return position(x, y, scale).call(0x8F3);
    }
    // A dot at the beam's position, a vector of length 0 at full brightness: a shot.
    DisplayListBuilder &dot() { return words({ 0x0000, 0xF000 }); }
    DisplayListBuilder &shot(int x, int y) { return position(x, y).dot(); }
    // A ship: the outline vectors (10, 20) and (-30, 5), opcode 6 at brightness 12,
    // whose difference points it along (40, 15), at 20.56 degrees.
    DisplayListBuilder &ship(int x, int y)
    {
        return position(x, y).words({ 0x6014, 0xC00A, 0x6005, 0xC41E });
    }
    // A ship drawn at outline 0 to 63, pointing along outline * 360 / 64 degrees
    // counter-clockwise from +x: its two long sides, tail corner to nose and nose
    // to the other corner (nose 14 ahead, corners 10 behind and 8 to either side,
    // four times over so that the direction keeps its precision), opcode 6 at
    // brightness 12.
    DisplayListBuilder &ship(int x, int y, int outline)
    {
        const double angle = 2 * M_PI * outline / 64;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const auto side = [&](double along, double across) {
            const int dx = int(std::lround(4 * (along * c - across * s)));
            const int dy = int(std::lround(4 * (along * s + across * c)));
            vector(dx, dy, 6, 12);
        };
        position(x, y);
        side(24, 8);
        side(-24, 8);
        return *this;
    }
    DisplayListBuilder &halt() { return words({ 0xB000 }); }
    DisplayListBuilder &words(std::initializer_list<quint16> more)
    {
        m_words.insert(m_words.end(), more);
        return *this;
    }

    const std::vector<quint16> &words() const { return m_words; }
    QByteArray datagram(quint8 frameNumber = 0) const
    {
        return frameDatagram(m_words, frameNumber);
    }

private:
    std::vector<quint16> m_words;
};

#endif // DISPLAYLISTBUILDER_H
