#ifndef GAMEVECTOR_H
#define GAMEVECTOR_H

#include <algorithm>

// An x and a y of the game, in the width the machine keeps them: positions as
// GameVector<std::uint16_t>, velocities as GameVector<std::int8_t>. Arithmetic on
// them gives GameVector<int>, as the machine's sums with carry do; the game stores
// a result back by wrapping it onto the field or by narrowing it to a byte.
template <typename T>
struct GameVector
{
    T x = 0;
    T y = 0;

    template <typename U>
    constexpr GameVector<U> to() const
    {
        return { U(x), U(y) };
    }
    constexpr bool operator==(const GameVector &other) const
    {
        return x == other.x && y == other.y;
    }
    constexpr bool operator!=(const GameVector &other) const { return !(*this == other); }
};

using IntVector = GameVector<int>;

template <typename A, typename B>
constexpr IntVector operator+(const GameVector<A> &a, const GameVector<B> &b)
{
    return { int(a.x) + int(b.x), int(a.y) + int(b.y) };
}

template <typename A, typename B>
constexpr IntVector operator-(const GameVector<A> &a, const GameVector<B> &b)
{
    return { int(a.x) - int(b.x), int(a.y) - int(b.y) };
}

// An arithmetic shift of both, as the machine's shifts of a signed byte pair.
template <typename T>
constexpr IntVector operator>>(const GameVector<T> &v, int bits)
{
    return { int(v.x) >> bits, int(v.y) >> bits };
}

// Each component kept within -limit to limit.
constexpr IntVector clamped(const IntVector &v, int limit)
{
    return { std::clamp(v.x, -limit, limit), std::clamp(v.y, -limit, limit) };
}

#endif // GAMEVECTOR_H
