#ifndef LATEGAME_H
#define LATEGAME_H

#include "protocol/protocol.h"
#include "sim/displaylistwriter.h"
#include "sim/game.h"

#include <QByteArray>

#include <cstdint>
#include <deque>
#include <random>

// A game whose key bytes act delay frames late, as on a slow link: the byte answered
// to frame n acts from frame n + 1 + delay. With jitter, a byte may come one frame
// later still; a later byte that arrives no later replaces it.
class LateGame
{
public:
    explicit LateGame(std::uint64_t seed, int delay, double jitter = 0)
        : m_game(seed), m_delay(delay), m_jitter(jitter), m_random(std::uint32_t(seed))
    {
        m_datagram = QByteArray(Protocol::datagramSize, '\0');
    }

    // The next frame under the keys in force; its datagram.
    const QByteArray &step()
    {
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

    // The key byte answered to the frame just stepped.
    void answer(std::uint8_t keys)
    {
        std::bernoulli_distribution late(m_jitter);
        const int delay = m_delay + (late(m_random) ? 1 : 0);
        m_inFlight.push_back({ m_frame + delay, keys });
    }

    Game &game() { return m_game; }

private:
    struct Packet
    {
        long long actsFrom;
        std::uint8_t keys;
    };

    Game m_game;
    DisplayListWriter m_writer;
    QByteArray m_datagram;
    int m_delay;
    double m_jitter;
    std::mt19937 m_random;
    std::deque<Packet> m_inFlight;
    std::uint8_t m_inForce = Protocol::KeyBase;
    long long m_frame = 0;
};

#endif // LATEGAME_H
