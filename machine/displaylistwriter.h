#ifndef DISPLAYLISTWRITER_H
#define DISPLAYLISTWRITER_H

#include "protocol/protocol.h"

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
// The instructions are those of protocol/protocol.h (LABS, VCTR, SVEC, JSRL, HALT).
// A vector is drawn at the sum of its opcode and the LABS scale, modulo 16: total 9
// draws a VCTR magnitude in beam units, each step less halves it. A short vector of
// scale k draws like a VCTR of opcode 2 + k whose magnitudes are 256 times its own.
class DisplayListWriter
{
public:
    // The debris routine of an explosion: its counter's bits 2 and 3.
    static constexpr int debrisPatternShift = 2;

    // Scales of the positioning instructions the format leaves to the game.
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

    // Writes the game's frame into the list's bytes at out: the slots as the game
    // drew them, moved and before the frame's collisions. Returns false if
    // something had to be left out to stay within the list's words: reserve ships beyond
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
    void call(std::uint16_t address)
    {
        put(std::uint16_t(DisplayList::opcodeWord(DisplayList::OpCall)
                          | (address & DisplayList::addressMask)));
    }

    void writeText(const char *text, int x, int y);
    void writeShot(const Game &game, int slot);
    void writeSaucer(const Game &game);
    void writeShip(const Game &game);
    void writeShipExplosion(int x, int y, int counter);
    void writeAsteroid(const Game &game, int slot);
    void writeDebris(int x, int y, int counter);
    void writeDigits(int tens);

    std::array<std::uint16_t, DisplayList::wordCount + overflowWords> m_words {};
    int m_used = 0;
    bool m_complete = true;
};

#endif // DISPLAYLISTWRITER_H
