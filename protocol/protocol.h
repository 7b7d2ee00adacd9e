#ifndef PROTOCOL_H
#define PROTOCOL_H

#include <cstdint>

// What the emulator and the player say to each other over UDP, and the format of
// the display list a frame carries. Plain C++: the player's decoder and the
// stand-in's writer are its two users.
namespace Protocol {

inline constexpr std::uint16_t emulatorPort = 1979;

// Player to emulator: 8 bytes, the word, the key byte and a sequence byte. The
// start packet is a key packet without keys and with the sequence character '0'.
inline constexpr int packetSize = 8;
inline constexpr char packetWord[] = "zorbax";
inline constexpr int packetWordSize = 6;
inline constexpr int keyByteOffset = 6;
inline constexpr int sequenceByteOffset = 7;
inline constexpr char startPacket[] = "zorbax@0";

// Bits of the key byte; KeyBase is always set.
enum Key : std::uint8_t {
    KeyHyperspace = 0x01,
    KeyFire = 0x02,
    KeyThrust = 0x04,
    KeyRight = 0x08,
    KeyLeft = 0x10,
    KeyBase = 0x40
};

// Emulator to player: one datagram per displayed frame, the display list's 1024
// bytes, the frame number (8 bits, wrapping) and a byte the player ignores.
inline constexpr int displayListBytes = 1024;
inline constexpr int frameNumberOffset = displayListBytes;
inline constexpr int datagramSize = displayListBytes + 2;

} // namespace Protocol

// The game's vector display list: 512 little-endian 16-bit words, the top four bits
// of each word its opcode.
//
//   LABS(x, y, s)        0xA000 | y, then s << 12 | x          (beam position, scale)
//   VCTR(op, dx, dy, b)  op << 12 | sign(dy) | |dy|, then b << 12 | sign(dx) | |dx|
//                        (op 0 to 9, the vector's scale; sign and magnitude)
//   SVEC(dx, dy, k, b)   one word: 0xF000 | k0 << 11 | sign(dy) << 10 | |dy| << 8
//                        | b << 4 | k1 << 3 | sign(dx) << 2 | |dx|
//                        (|dx|, |dy| 0 to 3; k = k1 k0, the short vector's scale)
//   JSRL(a)              0xC000 | a                          (call at word address a)
//   RTSL                 0xD000
//   JMPL(a)              0xE000 | a
//   HALT                 0xB000 and any low bits
namespace DisplayList {

inline constexpr int wordCount = Protocol::displayListBytes / 2;

enum Opcode {
    OpVector = 0x0, // 0x0 to 0x9
    OpPosition = 0xA,
    OpHalt = 0xB,
    OpCall = 0xC,
    OpReturn = 0xD,
    OpJump = 0xE,
    OpShortVector = 0xF,
};

inline constexpr int opcodeShift = 12; // also of scale and brightness in second words
inline constexpr int lastVectorScale = 0x9;

inline constexpr int topNibble(std::uint16_t word)
{
    return word >> opcodeShift;
}

inline constexpr Opcode opcodeOf(std::uint16_t word)
{
    const int code = topNibble(word);
    return code <= lastVectorScale ? OpVector : Opcode(code);
}

inline constexpr std::uint16_t opcodeWord(int opcode)
{
    return std::uint16_t(opcode << opcodeShift);
}

inline constexpr int lengthOf(Opcode opcode)
{
    return opcode == OpVector || opcode == OpPosition ? 2 : 1;
}

// Beam coordinates and vector magnitudes in the low ten bits, the sign of a vector
// component next, addresses in the low twelve.
inline constexpr std::uint16_t coordinateMask = 0x03FF;
inline constexpr std::uint16_t signBit = 0x0400;
inline constexpr std::uint16_t addressMask = 0x0FFF;

// A long vector's component: ten bits of magnitude and the sign bit.
inline constexpr int signMagnitude(std::uint16_t word)
{
    const int magnitude = word & coordinateMask;
    return word & signBit ? -magnitude : magnitude;
}

// The short vector's fields.
inline constexpr std::uint16_t shortYSignBit = 0x0400;
inline constexpr int shortYShift = 8;
inline constexpr int shortBrightnessShift = 4;
inline constexpr std::uint16_t shortXSignBit = 0x0004;
inline constexpr std::uint16_t shortScaleLowBit = 0x0800;
inline constexpr std::uint16_t shortScaleHighBit = 0x0008;
inline constexpr int shortBrightness(std::uint16_t word)
{
    return (word >> shortBrightnessShift) & 0xF;
}

inline constexpr std::uint16_t haltWord = 0xB0B0;

// Word 0 of a frame jumps to word 1 of one of the two 1 KB halves of vector memory
// that the game draws into in turn.
inline constexpr std::uint16_t firstHalfJump = 0xE001;
inline constexpr std::uint16_t secondHalfJump = 0xE201;

// Routines in vector memory (word addresses).
inline constexpr std::uint16_t asteroidRoutines[] = { 0x8F3, 0x8FF, 0x90D, 0x91A }; // shapes 1-4
inline constexpr std::uint16_t saucerRoutine = 0x929; // both sizes
inline constexpr std::uint16_t debrisRoutines[] = { 0x880, 0x896, 0x8B5, 0x8D0 };
inline constexpr std::uint16_t copyrightRoutine = 0x852; // positions itself
inline constexpr std::uint16_t reserveShipRoutine = 0xA6D; // ends moving right
inline constexpr std::uint16_t spaceRoutine = 0xB2C;
inline constexpr std::uint16_t digitRoutines[]
    = { 0xADD, 0xB2E, 0xB32, 0xB3A, 0xB41, 0xB48, 0xB4F, 0xB56, 0xB5B, 0xB63 };
// Letter c at firstLetterRoutine + letterRoutineStride * (c - 'A'): addresses of
// this format's own, clear of every routine above.
inline constexpr std::uint16_t firstLetterRoutine = 0xB70;
inline constexpr int letterRoutineStride = 5;
inline constexpr int letterCount = 26;

// Scales of an object's positioning instruction.
inline constexpr int largeAsteroidScale = 0;
inline constexpr int mediumAsteroidScale = 15; // half size
inline constexpr int smallAsteroidScale = 14; // quarter size
inline constexpr int largeSaucerScale = 15;
inline constexpr int smallSaucerScale = 14;

// A shot is a dot: a long vector without length at full brightness.
inline constexpr int shotBrightness = 15;
// The ship's two long sides, and nothing else, are long vectors of this scale and
// brightness, both components non-zero.
inline constexpr int shipSideScale = 6;
inline constexpr int shipBrightness = 12;
// The ship's pieces as it explodes are lit short vectors after a positioning of
// this scale at the ship's place; its outline's short vectors follow one of scale
// 14, and nothing else is drawn with short vectors.
inline constexpr int shipExplosionScale = 0;

} // namespace DisplayList

// The screen in beam units: x from 0, y from bottom, wrapping at width and height.
namespace Screen {

inline constexpr int width = 1024;
inline constexpr int height = 768;
inline constexpr int bottom = 128;

} // namespace Screen

#endif // PROTOCOL_H
