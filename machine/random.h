#ifndef RANDOM_H
#define RANDOM_H

#include <cstdint>

// The machine's random numbers: one 16-bit shift register. Each call shifts it left
// by one, feeds bit 15 XOR bit 1 of the result back into bit 0, turns a register
// of 0 into 1, and returns the low byte; so each result is the one before shifted
// left with one new bit. From 0, the state after a reset, the first result is 1.
class Random
{
public:
    explicit Random(std::uint16_t state = 0) : m_state(state) {}

    std::uint8_t next()
    {
        m_state = std::uint16_t(m_state << 1);
        m_state |= ((m_state >> 15) ^ (m_state >> 1)) & 1;
        if (m_state == 0)
            m_state = 1;
        return std::uint8_t(m_state & 0xFF);
    }

    std::uint16_t state() const { return m_state; }

private:
    std::uint16_t m_state;
};

#endif // RANDOM_H
