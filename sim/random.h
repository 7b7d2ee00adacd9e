#ifndef RANDOM_H
#define RANDOM_H

#include <cstdint>

// The game's own random numbers: splitmix64, with ranges computed here rather than
// by the standard library's distributions, whose results differ between library
// implementations. The same seed gives the same sequence everywhere.
class Random
{
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // In [0, 1), from the top 53 bits.
    double unit() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double low, double high) { return low + (high - low) * unit(); }
    // In [0, count); count > 0.
    int below(int count) { return int(unit() * count); }
    bool chance(double probability) { return unit() < probability; }

private:
    std::uint64_t m_state;
};

#endif // RANDOM_H
