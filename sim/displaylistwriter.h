#ifndef DISPLAYLISTWRITER_H
#define DISPLAYLISTWRITER_H

#include <array>
#include <cstdint>

class Game;

// Writes a game frame as the machine's vector display list, the 512 little-endian
// 16-bit words a frame datagram carries: word 0 the jump of the double buffer, then
// the frame's text, the objects from slot 34 down to slot 0 (shots, saucer, ship,
// asteroids, an exploding one as its debris), the copyright line, the score, the
// reserve ships, the high score, the second player's area, a last positioning and
// the halt. Every object starts with a positioning instruction followed by a
// spot-kill. Shapes kept in vector memory are calls of the machine's routines at
// their addresses; the ship is drawn inline, its two long sides pointing the way
// the player reads its heading.
//
// Instructions, the opcode in the top four bits:
//   LABS(x, y, s)        0xA000 | y, then s << 12 | x          (beam position, scale)
//   VCTR(op, dx, dy, b)  op << 12 | sign(dy) | |dy|, then b << 12 | sign(dx) | |dx|
//                        (op 0 to 9; signs in bit 10, sign and magnitude)
//   SVEC(dx, dy, k, b)   one word: 0xF000 | k0 << 11 | sign(dy) << 10 | |dy| << 8
//                        | b << 4 | k1 << 3 | sign(dx) << 2 | |dx|
//                        (|dx|, |dy| 0 to 3; k = k1 k0, the short vector's scale)
//   JSRL(a)              0xC000 | a                          (call at word address a)
//   HALT                 0xB0B0
// A vector is drawn at the sum of its opcode and the LABS scale, modulo 16: total 9
// draws a VCTR magnitude in beam units, each step less halves it. A short vector of
// scale k draws like a VCTR of opcode 2 + k whose magnitudes are 256 times its own.
class DisplayListWriter
{
public:
    static constexpr int listWords = 512;
    static constexpr int listBytes = 2 * listWords;

    // Opcodes and fields.
    static constexpr std::uint16_t opPosition = 0xA000;
    static constexpr std::uint16_t opCall = 0xC000;
    static constexpr std::uint16_t opShortVector = 0xF000;
    static constexpr std::uint16_t haltWord = 0xB0B0;
    static constexpr int opcodeShift = 12; // also scale and brightness in second words
    static constexpr int lastVectorOpcode = 9;
    static constexpr std::uint16_t signBit = 0x400;
    static constexpr int magnitudeMask = 0x3FF;
    static constexpr std::uint16_t addressMask = 0xFFF;
    static constexpr std::uint16_t shortYSignBit = 0x400;
    static constexpr int shortYShift = 8;
    static constexpr int shortBrightnessShift = 4;
    static constexpr std::uint16_t shortXSignBit = 0x004;
    static constexpr std::uint16_t shortScaleLowBit = 0x800;
    static constexpr std::uint16_t shortScaleHighBit = 0x008;

    // Word 0 jumps to the list at word 1 of the first or of the second 1 KB half
    // of vector memory. The list of a frame whose counter is even goes into the
    // first half, and word 0 is the jump that shows it, as the next frame sets it.
    static constexpr std::uint16_t firstHalfJump = 0xE001;
    static constexpr std::uint16_t secondHalfJump = 0xE201;

    // Routines in vector memory (word addresses).
    static constexpr std::array<std::uint16_t, 4> asteroidRoutines { 0x8F3, 0x8FF, 0x90D, 0x91A };
    static constexpr std::uint16_t saucerRoutine = 0x929; // both sizes
    static constexpr std::array<std::uint16_t, 4> debrisRoutines { 0x880, 0x896, 0x8B5, 0x8D0 };
    static constexpr int debrisPatternShift = 2; // explosion counter bits 2 and 3
    static constexpr std::uint16_t copyrightRoutine = 0x852; // positions itself
    static constexpr std::uint16_t reserveShipRoutine = 0xA6D; // ends moving right
    static constexpr std::uint16_t spaceRoutine = 0xB2C;
    static constexpr std::array<std::uint16_t, 10> digitRoutines { 0xADD, 0xB2E, 0xB32, 0xB3A,
                                                                   0xB41, 0xB48, 0xB4F, 0xB56,
                                                                   0xB5B, 0xB63 };
    // Letter c at firstLetterRoutine + letterRoutineStride * (c - 'A'): this
    // machine's own addresses, clear of every routine above.
    static constexpr std::uint16_t firstLetterRoutine = 0xB70;
    static constexpr int letterRoutineStride = 5;

    // Scales of the positioning instructions.
    static constexpr int largeAsteroidScale = 0;
    static constexpr int mediumAsteroidScale = 15; // half size
    static constexpr int smallAsteroidScale = 14; // quarter size
    static constexpr int largeSaucerScale = 15;
    static constexpr int smallSaucerScale = 14;
    static constexpr int shipScale = 14;
    static constexpr int shipExplosionScale = 0;
    // A shot's scale by the life it has left: odd, bit 1 set, otherwise.
    static constexpr int oddLifeShotScale = 14;
    static constexpr int lifeBit1ShotScale = 15;
    static constexpr int evenLifeShotScale = 0;
    static constexpr int textScale = 1;
    static constexpr int highScoreScale = 0;
    static constexpr int reserveShipsScale = 14;
    // The spot-kill after an object's LABS is a blank VCTR of no length whose
    // opcode makes this total with the scale; where that opcode would pass 9 (an
    // explosion's scales 11 to 13), copies of opcode 9 stand in, one more for each
    // scale step below 14.
    static constexpr int spotKillTotal = 7;

    // Where the screen's parts stand (beam units).
    static constexpr int playerTextX = 400;
    static constexpr int playerTextY = 728;
    static constexpr int gameOverTextX = 400;
    static constexpr int gameOverTextY = 628;
    static constexpr int scoreX = 100;
    static constexpr int scoreY = 876;
    static constexpr int reserveShipsX = 160;
    static constexpr int reserveShipsY = 852;
    static constexpr int highScoreX = 480;
    static constexpr int highScoreY = 876;
    static constexpr int secondPlayerX = 768;
    static constexpr int secondPlayerY = 876;
    static constexpr int endX = 508;
    static constexpr int endY = 508;
    static constexpr int endScale = 1;
    // The blank VCTR of no length after the text's and scores' LABS.
    static constexpr int textGapOpcode = 7;
    static constexpr int highScoreGapOpcode = 5;
    static constexpr int scoreDigits = 5; // tens in four digits and a fixed 0
    static constexpr int shownScoreDigits = 2; // the last two, zeros too; spaces before

    // The drawn parts.
    static constexpr int shotDotOpcode = 7;
    static constexpr int shotBrightness = 15;
    static constexpr int shipSideOpcode = 6; // the two long sides, and nothing else
    static constexpr int shipBrightness = 12;
    static constexpr int shipDimBrightness = 11; // the rear edges of outline 0
    static constexpr int shipMoveOpcode = 4; // outline parts up to 8 beam units
    static constexpr int shipLongMoveOpcode = 5; // the rear bar and the flame
    static constexpr int debrisBrightness = 12;
    static constexpr int debrisMoveOpcode = 6;

    // The ship's explosion: pieces flying out, one fewer each time the counter
    // passes a multiple of 16 after its start.
    static constexpr int shipPieces = 6;
    static constexpr int shipExplosionStart = 0xA0;
    static constexpr int counterStepsPerPiece = 16;

    // Writes the game's frame into listBytes bytes at out: the slots as the game
    // drew them, moved and before the frame's collisions. Returns false if
    // something had to be left out to stay within listWords: reserve ships beyond
    // the room left (at least 74 always fit), or objects of slots that break the
    // game's rules; the last positioning and the halt always stay.
    bool write(const Game &game, std::uint8_t *out);

    // Words the last list used, the halt included.
    int wordsUsed() const { return m_used; }

    // Room past the list for an object that is written and then taken back.
    static constexpr int overflowWords = 64;

private:
    void put(std::uint16_t word) { m_words[m_used++] = word; }
    void keepIfRoom(int start);
    void position(int x, int y, int scale);
    void vector(int opcode, int dx, int dy, int brightness);
    void spotKill(int scale);
    void call(std::uint16_t address) { put(std::uint16_t(opCall | (address & addressMask))); }

    void writeText(const char *text, int x, int y);
    void writeShot(const Game &game, int slot);
    void writeSaucer(const Game &game);
    void writeShip(const Game &game);
    void writeShipExplosion(int x, int y, int counter);
    void writeAsteroid(const Game &game, int slot);
    void writeDebris(int x, int y, int counter);
    void writeDigits(int tens);

    std::array<std::uint16_t, listWords + overflowWords> m_words {};
    int m_used = 0;
    bool m_complete = true;
};

#endif // DISPLAYLISTWRITER_H
