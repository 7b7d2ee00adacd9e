#ifndef DISPLAYLISTWRITER_H
#define DISPLAYLISTWRITER_H

#include <array>
#include <cstdint>

class Game;

// Draws a game frame as the vector display list a frame datagram carries: 512
// little-endian 16-bit words, starting with a jump that alternates between the two
// halves of a double buffer, then for every object a position instruction followed
// by a subroutine call or by vectors, ending with a halt. Besides the objects a
// screen shows the score, the lives left, the ship's flame and explosion debris;
// when a frame would not fit, the least important of those are left out.
class DisplayListWriter
{
public:
    static constexpr int listWords = 512;
    static constexpr int listBytes = 2 * listWords;

    // Instructions (top four bits of a word).
    static constexpr std::uint16_t opPosition = 0xA000;
    static constexpr std::uint16_t opHalt = 0xB000;
    static constexpr std::uint16_t opCall = 0xC000;
    static constexpr std::uint16_t opJump = 0xE000;
    static constexpr std::uint16_t opShortVector = 0xF000;
    static constexpr std::uint16_t firstHalfJump = 0xE001;
    static constexpr std::uint16_t secondHalfJump = 0xE201;
    static constexpr std::uint16_t signBit = 0x400;
    static constexpr int magnitudeMask = 0x3FF;

    // Subroutines that draw the objects, and their scales.
    static constexpr std::array<std::uint16_t, 4> asteroidRoutines { 0x8F3, 0x8FF, 0x90D, 0x91A };
    static constexpr std::uint16_t saucerRoutine = 0x929;
    static constexpr int largeAsteroidScale = 0;
    static constexpr int mediumAsteroidScale = 15;
    static constexpr int smallAsteroidScale = 14;
    static constexpr int largeSaucerScale = 15;
    static constexpr int smallSaucerScale = 14;
    static constexpr int objectScale = 1; // ship, shots and the rest

    // Subroutines of the rest of the screen; the player skips them.
    static constexpr std::uint16_t digitRoutines = 0xA00; // digit d at 0xA00 + 8 d
    static constexpr int digitRoutineStride = 8;
    static constexpr std::uint16_t lifeRoutine = 0xA60;

    // The ship is two long vectors whose difference points the way it is drawn.
    static constexpr int shipVectorScale = 6;
    static constexpr int shipBrightness = 12;
    static constexpr int shotVectorScale = 7;
    static constexpr int shotBrightness = 15;
    static constexpr int flameVectorScale = 6;
    static constexpr int flameBrightness = 10;
    static constexpr int debrisVectorScale = 5;
    static constexpr int debrisBrightness = 7;

    struct Vector
    {
        int dx = 0;
        int dy = 0;
    };
    struct ShipOutline
    {
        Vector first;
        Vector second;
    };

    // The outline for a heading index: first minus second points along the index's
    // drawn angle plus half a degree, so it reads back as exactly that whole degree.
    static ShipOutline shipOutline(std::uint8_t headingIndex);

    // Writes frameNumber's list for the game into listBytes bytes at out. Returns
    // false when something had to be left out to stay within listWords.
    bool write(const Game &game, int frameNumber, std::uint8_t *out);

    // Words the last list used, the halt included.
    int wordsUsed() const { return m_used; }

private:
    bool fits(int words) const;
    void put(std::uint16_t word);
    void position(double x, double y, int scale);
    void vector(int scale, int dx, int dy, int brightness);

    void writeShip(const Game &game);
    bool writeScore(const Game &game);
    bool writeLives(const Game &game);
    bool writeFlame(const Game &game, int frameNumber);
    bool writeDebris(const Game &game);

    std::array<std::uint16_t, listWords> m_words {};
    int m_used = 0;
};

#endif // DISPLAYLISTWRITER_H
