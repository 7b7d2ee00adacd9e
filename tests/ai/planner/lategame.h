#ifndef LATEGAME_H
#define LATEGAME_H

#include "protocol/protocol.h"
#include "machine/displaylistwriter.h"
#include "machine/game.h"

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <random>

// A game whose key bytes act delay frames late, as on a slow link: the byte answered
// to frame n acts from frame n + 1 + delay. With jitter, the link's delay moves
// between delay and one frame more at random frames, as arcade-sim --jitter does;
// a later byte that arrives no later replaces an earlier one. A key byte lost
// leaves the one before in force; a frame lost is not seen, so not answered.
class LateGame
{
public:
    struct Faults
    {
        double jitter;
        double keysLost;
        double framesLost;
    };

    LateGame(std::uint64_t seed, int delay, Faults faults = { 0, 0, 0 })
        : m_game(seed), m_delay(delay), m_faults(faults), m_random(std::uint32_t(seed))
    {
        m_datagram = QByteArray(Protocol::datagramSize, '\0');
    }

    // The frames until the next one the link delivers, and that one's datagram.
    const QByteArray &step(int &frameGap)
    {
        frameGap = 1;
        while (std::bernoulli_distribution(m_faults.framesLost)(m_random)) {
            stepOne();
            ++frameGap;
        }
        return stepOne();
    }
    const QByteArray &step()
    {
        int gap = 1;
        return step(gap);
    }

    // The key byte answered to the frame just delivered.
    void answer(std::uint8_t keys)
    {
        if (std::bernoulli_distribution(m_faults.keysLost)(m_random))
            return;
        m_inFlight.push_back({ m_frame + m_delay + m_late, keys });
    }

    // The delay the link has now.
    int delay() const { return m_delay + m_late; }

    Game &game() { return m_game; }

private:
    const QByteArray &stepOne()
    {
        if (std::bernoulli_distribution(m_faults.jitter)(m_random))
            m_late = 1 - m_late;
        for (auto i = m_inFlight.begin(); i != m_inFlight.end();) {
            if (i->actsFrom <= m_frame) {
                m_inForce = i->keys;
                i = m_inFlight.erase(i);
            } else {
                ++i;
            }
        }
        m_game.step(m_inForce);
        m_writer.write(m_game, reinterpret_cast<std::uint8_t *>(m_datagram.data()));
        m_datagram[Protocol::frameNumberOffset] = char(m_frame);
        ++m_frame;
        return m_datagram;
    }

    struct Packet
    {
        long long actsFrom;
        std::uint8_t keys;
    };

    Game m_game;
    DisplayListWriter m_writer;
    QByteArray m_datagram;
    int m_delay;
    int m_late = 0; // frames more than m_delay the link takes now
    Faults m_faults;
    std::mt19937 m_random;
    std::deque<Packet> m_inFlight;
    std::uint8_t m_inForce = Protocol::KeyBase;
    long long m_frame = 0;
};

#endif // LATEGAME_H
