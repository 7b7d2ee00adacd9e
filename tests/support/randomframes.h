#ifndef RANDOMFRAMES_H
#define RANDOMFRAMES_H

// Frame datagrams drawn at random from a seed, for the per-frame cycle to survive
// whatever they hold: four in turn, a rejected list, a structured list of every
// kind of instruction, the same list with its objects moved a little (or random
// words behind a valid jump), and a rejected list again. Like the display-list
// builder, it writes the instruction words as numbers of its own.

#include <QByteArray>
#include <QRandomGenerator>

#include <vector>

class RandomFrames
{
public:
    enum Kind {
        Rejected, // word 0 jumps into neither buffer
        Structured,
        Moved,
        RandomWords
    };

    explicit RandomFrames(quint32 seed) : m_random(seed) {}

    // The next datagram. Three in four carry the frame number inOrder, so that
    // records link across frames; the rest a random one.
    const QByteArray &next(quint8 inOrder)
    {
        for (char &byte : m_datagram)
            byte = char(m_random.bounded(256));
        const int turn = m_count++ % 4;
        m_kind = turn == 0 || turn == 3 ? Rejected
            : turn == 1                 ? Structured
            : m_random.bounded(2)       ? Moved
                                        : RandomWords;
        switch (m_kind) {
        case Rejected:
            if (quint8(m_datagram[1]) == 0xE0 || quint8(m_datagram[1]) == 0xE2)
                m_datagram[1] = char(0xE1);
            break;
        case RandomWords:
            m_datagram[1] = char(m_random.bounded(2) ? 0xE0 : 0xE2);
            break;
        case Structured:
            makeList();
            break;
        case Moved:
            moveObjects();
            break;
        }
        if (m_kind == Structured || m_kind == Moved) {
            for (size_t i = 0; i < m_list.size() && i < listWords; ++i) {
                m_datagram[int(2 * i)] = char(m_list[i] & 0xFF);
                m_datagram[int(2 * i + 1)] = char(m_list[i] >> 8);
            }
        }
        if (m_random.bounded(4) != 0)
            m_datagram[frameNumberOffset] = char(inOrder);
        return m_datagram;
    }

    // What the datagram returned last is.
    Kind kind() const { return m_kind; }

private:
    static constexpr size_t listWords = 512;
    static constexpr int frameNumberOffset = 1024;

    // The instructions of structured lists: every kind, with object calls, dots
    // and ship vectors common enough to fill the frame, endings rare.
    std::vector<quint16> instruction(bool end)
    {
        static constexpr quint16 calls[] = { 0xC8F3, 0xC8FF, 0xC90D, 0xC91A, 0xC929 };
        static constexpr quint16 endings[] = { 0xB000, 0xD000, 0xE000 };
        const auto any = [this] { return quint16(m_random.bounded(0x10000)); };
        const auto coordinate = [this] { return quint16(m_random.bounded(0x1000)); };
        if (end)
            return { quint16(endings[m_random.bounded(3)] | m_random.bounded(0x1000)) };
        switch (m_random.bounded(8)) {
        case 0:
        case 1:
            return { quint16(0xA000 | coordinate()), any() };
        case 2:
            return { calls[m_random.bounded(5)] };
        case 3:
            return { quint16(0x6000 | coordinate()), quint16(0xC000 | coordinate()) };
        case 4:
            return { quint16(m_random.bounded(10) << 12 | (m_random.bounded(4) ? 0 : coordinate())),
                     quint16(0xF000 | (m_random.bounded(4) ? 0 : coordinate())) };
        case 5:
            return { quint16(0xC000 | coordinate()) };
        case 6:
            return { quint16(0xF000 | coordinate()) };
        default:
            return { quint16(m_random.bounded(10) << 12 | coordinate()), any() };
        }
    }

    void makeList()
    {
        // A few of them without an ending instruction.
        const bool endless = m_random.bounded(8) == 0;
        m_list.assign(1, m_random.bounded(2) ? 0xE001 : 0xE201);
        m_positions.clear();
        while (m_list.size() < listWords) {
            const bool end = !endless && m_random.bounded(60) == 0;
            const std::vector<quint16> next = instruction(end);
            if (next.size() == 2 && next[0] >> 12 == 0xA)
                m_positions.push_back(m_list.size());
            m_list.insert(m_list.end(), next.cbegin(), next.cend());
            if (end)
                break;
        }
    }

    // Small enough moves for tracking to find links.
    void moveObjects()
    {
        const auto moved = [this](quint16 word) {
            return quint16((word & ~0x3FF) | ((word + m_random.bounded(-4, 5)) & 0x3FF));
        };
        for (size_t place : m_positions) {
            if (place + 1 >= m_list.size())
                continue;
            m_list[place] = moved(m_list[place]);
            m_list[place + 1] = moved(m_list[place + 1]);
        }
    }

    QRandomGenerator m_random;
    QByteArray m_datagram { 1026, '\0' };
    std::vector<quint16> m_list; // the structured list, moved on by Moved
    std::vector<size_t> m_positions; // where its positioning instructions stand
    int m_count = 0;
    Kind m_kind = Rejected;
};

#endif // RANDOMFRAMES_H
