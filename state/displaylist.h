#ifndef DISPLAYLIST_H
#define DISPLAYLIST_H

#include <QtGlobal>

// The game's vector display list: 512 little-endian 16-bit words, the top four bits
// of each word its opcode.
namespace DisplayList {

inline constexpr int wordCount = 512;

// Two-word instructions: OpVector (0x0 to 0x9, the opcode being the vector's scale)
// with dy, then dx and brightness; OpPosition with beam y, then beam x and scale.
// One word: OpCall and OpJump with an address, OpHalt, OpReturn, OpShortVector.
enum Opcode {
    OpVector = 0x0,
    OpPosition = 0xA,
    OpHalt = 0xB,
    OpCall = 0xC,
    OpReturn = 0xD,
    OpJump = 0xE,
    OpShortVector = 0xF,
};

inline constexpr int lastVectorScale = 0x9;

inline constexpr Opcode opcodeOf(quint16 word)
{
    const int code = word >> 12;
    return code <= lastVectorScale ? OpVector : Opcode(code);
}

inline constexpr int lengthOf(Opcode opcode)
{
    return opcode == OpVector || opcode == OpPosition ? 2 : 1;
}

// Fields of the words: beam coordinates and vector magnitudes in the low ten bits,
// the sign of a vector component (sign and magnitude, not two's complement) next,
// addresses in the low twelve.
inline constexpr quint16 coordinateMask = 0x03FF;
inline constexpr quint16 signBit = 0x0400;
inline constexpr quint16 addressMask = 0x0FFF;

inline constexpr int topNibble(quint16 word)
{
    return word >> 12; // opcode; scale and brightness in second words
}

// Word 0 of a frame jumps to one of the two buffers the game draws into; its high
// byte is one of these.
inline constexpr quint8 bufferJumpLow = 0xE0;
inline constexpr quint8 bufferJumpHigh = 0xE2;

// Subroutines that draw the objects the player cares about.
inline constexpr int asteroidShape1 = 0x8F3;
inline constexpr int asteroidShape2 = 0x8FF;
inline constexpr int asteroidShape3 = 0x90D;
inline constexpr int asteroidShape4 = 0x91A;
inline constexpr int saucerRoutine = 0x929;

// A dot: a long vector without length at full brightness.
inline constexpr int shotBrightness = 15;
// The ship's outline: long vectors of this scale and brightness, both components
// non-zero, taken in pairs.
inline constexpr int shipVectorScale = 6;
inline constexpr int shipBrightness = 12;

} // namespace DisplayList

#endif // DISPLAYLIST_H
