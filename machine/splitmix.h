#ifndef SPLITMIX_H
#define SPLITMIX_H

#include <cstdint>

// A 64-bit generator (splitmix64) for what is not the game's: the faults on the
// link, and spreading a seed over the game's small state. Ranges are computed here
// rather than by the standard library's distributions, whose results differ between
// library implementations; the same seed gives the same sequence everywhere.
class SplitMix
{
public:
    explicit SplitMix(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next() { return mixed(m_state += increment); }

    // In [0, 1), from the top 53 bits.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    bool chance(double probability) { return unit() < probability; }

    // The generator's output function: every bit of the result depends on every
    // bit of value.
    static std::uint64_t mixed(std::uint64_t value)
    {
        value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
        value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
        return value ^ (value >> 31);
    }

private:
    static constexpr std::uint64_t increment = 0x9E3779B97F4A7C15ull;
    std::uint64_t m_state;
};

#endif // SPLITMIX_H
