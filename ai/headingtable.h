#ifndef HEADINGTABLE_H
#define HEADINGTABLE_H

#include <array>
#include <cstdint>

// One row of the ship heading table. The ship turns one step per frame in which a
// turn button is held, 256 steps making three full turns, but its outline is drawn
// in only 64 directions: drawnAngle is the outline's direction in whole degrees,
// exactAngle the true heading the shots leave along.
struct HeadingEntry
{
    int drawnAngle;
    double exactAngle;
};

// The ship turns by these steps; the engine and the application hub both read them.
namespace HeadingTable {

inline constexpr int size = 256;

extern const std::array<HeadingEntry, size> entries;

inline const HeadingEntry &entry(std::uint8_t index)
{
    return entries[index];
}

} // namespace HeadingTable

#endif // HEADINGTABLE_H
