#include "machine/displaylistwriter.h"

#include "machine/game.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

using Writer = DisplayListWriter;
namespace List = DisplayList;

// Words each instruction takes.
constexpr int jumpWords = 1;
constexpr int positionWords = 2;
constexpr int vectorWords = 2;
constexpr int shortVectorWords = 1;
constexpr int callWords = 1;
constexpr int haltWords = 1;

// The most a spot-kill takes: four copies after an explosion's scale 11.
constexpr int longestSpotKillWords = 4 * vectorWords;

constexpr char playerText[] = "PLAYER 1";
constexpr char gameOverText[] = "GAME OVER";
constexpr int textWords(int characters)
{
    return positionWords + vectorWords + characters * callWords;
}
constexpr int scoreWords = textWords(Writer::scoreDigits);

constexpr int outlineInstructions = 6;
constexpr int flameInstructions = 2;
constexpr int shotWords = positionWords + 2 * vectorWords;
constexpr int debrisWords = positionWords + longestSpotKillWords + callWords;
constexpr int saucerWords = std::max(positionWords + vectorWords + callWords, debrisWords);
constexpr int asteroidWords = saucerWords;
constexpr int shipWords = std::max(
    positionWords + vectorWords + (outlineInstructions + flameInstructions) * vectorWords,
    positionWords + vectorWords + Writer::shipPieces * (2 * vectorWords + 2 * shortVectorWords));
// After the reserve ships: the high score, the second player's area, the end.
constexpr int endWords = positionWords + haltWords;
constexpr int tailWords = scoreWords + positionWords + vectorWords + endWords;

// The longest list the game's slots can give, every asteroid exploding at its
// largest spot-kill, both texts shown, but without the reserve ships' icons: 438
// words.
constexpr int longestListWithoutReserveShips = jumpWords + textWords(sizeof playerText - 1)
    + textWords(sizeof gameOverText - 1) + (Game::shipShotSlots + Game::saucerShotSlots) * shotWords
    + saucerWords + shipWords + Game::asteroidSlots * asteroidWords + callWords + scoreWords
    + positionWords + tailWords;
// Room that is always left for reserve ship icons.
constexpr int reserveShipsAlwaysShown = List::wordCount - longestListWithoutReserveShips;
static_assert(reserveShipsAlwaysShown >= 74);

// An object that would leave no room for the end is taken back; only a state
// outside the game's rules can get there.
constexpr int largestObjectWords = shipWords;
static_assert(largestObjectWords <= Writer::overflowWords);

// The ship's outline at heading 0 in beam units, the position point at the origin:
// nose 14 ahead, rear corners 10 behind and 8 to each side, the rear bar 6 behind
// and 4 to each side, the flame's tip 14 behind.
struct Point
{
    double x;
    double y;
};
constexpr Point barRight { -6, -4 };
constexpr Point barLeft { -6, 4 };
constexpr Point leftCorner { -10, 8 };
constexpr Point nose { 14, 0 };
constexpr Point rightCorner { -10, -8 };
constexpr Point flameTip { -14, 0 };

// The directions of the 17 stored outlines, for headings 0, 4, ... 64 (nominally
// 0 to 90 degrees in steps of 5.625). The player reads a drawn heading in whole
// degrees, as its heading table lists them: the nominal angle rounded down, but 27
// at 28.125 and 62 at 61.875. Each outline points half a degree into its whole
// degree, away from both edges. 0, 45 and 90 degrees are exact: the player's
// arithmetic comes out a hair low on an exact direction, so it reads 45, 90 and
// the mirror images 135 and 180 as 44, 89, 134 and 179, as its table lists them.
// Rotating the outline above by these directions and rounding every instruction to
// its units gives the values; with long sides of 25 beam units the rounding moves
// a direction by less than 0.05 degrees.
constexpr int storedOutlines = 17;
constexpr int headingsPerOutline = 4;
constexpr std::array<double, storedOutlines> outlineDegrees {
    0.0,  5.5,  11.5, 16.5, 22.5, 27.5, 33.5, 39.5, 45.0,
    50.5, 56.5, 62.5, 67.5, 73.5, 78.5, 84.5, 90.0,
};
// Outlines 0 and 16 (0 and 90 degrees) fall on the coarse grid of short vectors,
// and outline 4 (22.5 degrees) does for its first move.
constexpr int shortOutlineA = 0;
constexpr int shortOutlineB = 16;
constexpr int shortStartOutline = 4;
constexpr int startShortScale = 2; // 2 beam units a step at the ship's scale
constexpr int edgeShortScale = 3; // 4 beam units a step

// Units of the outline's arithmetic: a VCTR magnitude of opcode 4 at the ship's
// scale 14, 1/128 beam unit.
constexpr int fineUnitsPerBeam = 128;
constexpr int vectorUnit(int opcode)
{
    return 1 << (opcode - Writer::shipMoveOpcode);
}
// A short vector of scale k: 256 times the unit of a VCTR of opcode 2 + k.
constexpr int shortVectorUnit(int shortScale)
{
    return (256 << (2 + shortScale)) >> Writer::shipMoveOpcode;
}

constexpr double degreesToRadians = 3.14159265358979323846 / 180.0;

// One instruction as stored: one or two words, the mirror images made by flipping
// the sign bits.
struct Instruction
{
    std::array<std::uint16_t, 2> words {};
    int length = 0;

    Instruction mirrored(bool inX, bool inY) const
    {
        Instruction m = *this;
        if (length == shortVectorWords) {
            m.words[0] ^= (inX ? List::shortXSignBit : 0) | (inY ? List::shortYSignBit : 0);
        } else {
            m.words[0] ^= inY ? List::signBit : 0;
            m.words[1] ^= inX ? List::signBit : 0;
        }
        return m;
    }
};

std::uint16_t signMagnitude(int value)
{
    return std::uint16_t((value < 0 ? List::signBit : 0)
                         | (std::abs(value) & List::coordinateMask));
}

Instruction longVector(int opcode, int dx, int dy, int brightness)
{
    Instruction i;
    i.words[0] = std::uint16_t(opcode << List::opcodeShift | signMagnitude(dy));
    i.words[1] = std::uint16_t(brightness << List::opcodeShift | signMagnitude(dx));
    i.length = vectorWords;
    return i;
}

Instruction shortVector(int dx, int dy, int shortScale, int brightness)
{
    Instruction i;
    i.words[0] = std::uint16_t(
        List::opcodeWord(List::OpShortVector) | (shortScale & 1 ? List::shortScaleLowBit : 0)
        | (dy < 0 ? List::shortYSignBit : 0) | std::abs(dy) << List::shortYShift
        | brightness << List::shortBrightnessShift | (shortScale & 2 ? List::shortScaleHighBit : 0)
        | (dx < 0 ? List::shortXSignBit : 0) | std::abs(dx));
    i.length = shortVectorWords;
    return i;
}

struct Outline
{
    std::array<Instruction, outlineInstructions> body;
    std::array<Instruction, flameInstructions> flame;
};

// Draws the outline as a pen that moves by whole instruction units: each part
// goes as near its point as its units allow, so that rounding does not add up.
class OutlinePen
{
public:
    explicit OutlinePen(double degrees)
        : m_cos(std::cos(degrees * degreesToRadians)), m_sin(std::sin(degrees * degreesToRadians))
    {
    }

    struct Move
    {
        int dx, dy; // in instruction units
    };

    Move toward(Point p, int unit)
    {
        const double x = (p.x * m_cos - p.y * m_sin) * fineUnitsPerBeam;
        const double y = (p.x * m_sin + p.y * m_cos) * fineUnitsPerBeam;
        return by(int(std::lround((x - m_x) / unit)), int(std::lround((y - m_y) / unit)), unit);
    }
    Move backTo(int x, int y, int unit) { return by((x - m_x) / unit, (y - m_y) / unit, unit); }
    // A long side: the rotated side itself, so that both sides keep their symmetry.
    Move side(Point from, Point to, int unit)
    {
        const double dx = to.x - from.x;
        const double dy = to.y - from.y;
        return by(int(std::lround((dx * m_cos - dy * m_sin) * fineUnitsPerBeam / unit)),
                  int(std::lround((dx * m_sin + dy * m_cos) * fineUnitsPerBeam / unit)), unit);
    }

    int x() const { return m_x; }
    int y() const { return m_y; }

private:
    Move by(int dx, int dy, int unit)
    {
        m_x += dx * unit;
        m_y += dy * unit;
        return { dx, dy };
    }

    double m_cos;
    double m_sin;
    int m_x = 0;
    int m_y = 0;
};

// How a part of the outline is written: a short vector of a scale, or a VCTR of
// an opcode.
struct PartForm
{
    bool isShort;
    int scale; // of a short vector, or the VCTR's opcode

    int unit() const { return isShort ? shortVectorUnit(scale) : vectorUnit(scale); }
    Instruction written(OutlinePen::Move m, int brightness) const
    {
        return isShort ? shortVector(m.dx, m.dy, scale, brightness)
                       : longVector(scale, m.dx, m.dy, brightness);
    }
};

Outline makeOutline(int index)
{
    const bool shortEdges = index == shortOutlineA || index == shortOutlineB;
    const bool shortStart = shortEdges || index == shortStartOutline;
    const PartForm start { shortStart, shortStart ? startShortScale : Writer::shipMoveOpcode };
    const PartForm edge { shortEdges, shortEdges ? edgeShortScale : Writer::shipMoveOpcode };
    const PartForm longEdge { shortEdges,
                              shortEdges ? edgeShortScale : Writer::shipLongMoveOpcode };
    const PartForm side { false, List::shipSideScale };
    const int edgeBrightness = index == 0 ? Writer::shipDimBrightness : List::shipBrightness;
    constexpr int bright = List::shipBrightness;

    OutlinePen pen(outlineDegrees[index]);
    Outline o;
    o.body[0] = start.written(pen.toward(barRight, start.unit()), 0);
    const int startX = pen.x();
    const int startY = pen.y();
    o.body[1] = longEdge.written(pen.toward(barLeft, longEdge.unit()), bright);
    const int barLeftX = pen.x();
    const int barLeftY = pen.y();
    o.body[2] = edge.written(pen.toward(leftCorner, edge.unit()), edgeBrightness);
    o.body[3] = side.written(pen.side(leftCorner, nose, side.unit()), bright);
    o.body[4] = side.written(pen.side(nose, rightCorner, side.unit()), bright);
    o.body[5] = edge.written(pen.backTo(startX, startY, edge.unit()), edgeBrightness);

    // The flame: a point behind the rear bar, from one end of the bar to the other.
    o.flame[0] = longEdge.written(pen.toward(flameTip, longEdge.unit()), bright);
    o.flame[1] = longEdge.written(pen.backTo(barLeftX, barLeftY, longEdge.unit()), bright);
    return o;
}

const std::array<Outline, storedOutlines> &outlines()
{
    static const std::array<Outline, storedOutlines> stored = [] {
        std::array<Outline, storedOutlines> made;
        for (int i = 0; i < storedOutlines; ++i)
            made[i] = makeOutline(i);
        return made;
    }();
    return stored;
}

// Which stored outline draws a heading, and how it is mirrored.
struct FoldedHeading
{
    int outline;
    bool mirrorX;
    bool mirrorY;
};

FoldedHeading fold(std::uint8_t heading)
{
    constexpr int halfTurn = 128;
    constexpr int quarterTurn = 64;
    if (heading == halfTurn)
        return { 0, true, false };
    FoldedHeading f { 0, false, heading > halfTurn };
    int a = f.mirrorY ? 2 * halfTurn - heading : heading;
    if (a >= quarterTurn) {
        f.mirrorX = true;
        a = halfTurn - a;
    }
    f.outline = a / headingsPerOutline;
    return f;
}

// The ship's pieces as they fly apart: each moves out by its step (VCTR opcode 6
// magnitudes at scale 0, 1/8 beam unit) for every count of the explosion counter,
// from a start a few counts out, and is drawn as a short vector of scale 0 (2 beam
// units a step).
struct Piece
{
    int outX, outY;
    int dx, dy;
};
constexpr std::array<Piece, Writer::shipPieces> pieceFlights { {
    { 4, 1, -1, 2 },
    { 1, 4, 2, 0 },
    { -3, 3, 1, 1 },
    { -4, -1, 0, -2 },
    { -1, -4, -2, 1 },
    { 3, -3, 1, -2 },
} };
constexpr int pieceStartCounts = 8;
constexpr int pieceShortScale = 0;

int beamX(const Game::Object &o)
{
    return Game::beamX(o.position.x) & List::coordinateMask;
}

int beamY(const Game::Object &o)
{
    return Game::beamY(o.position.y) & List::coordinateMask;
}

std::uint16_t characterRoutine(char c)
{
    if (c >= '0' && c <= '9')
        return List::digitRoutines[c - '0'];
    if (c >= 'A' && c <= 'Z')
        return std::uint16_t(List::firstLetterRoutine + List::letterRoutineStride * (c - 'A'));
    return List::spaceRoutine;
}

bool isExploding(const Game::Object &o)
{
    return o.status >= Game::asteroidExploding; // the top bit, for every kind of object
}

} // namespace

bool DisplayListWriter::write(const Game &game, std::uint8_t *out)
{
    m_used = 0;
    m_complete = true;
    // The list of a frame whose counter is even goes into the first half of vector
    // memory, and word 0 is the jump that shows it, as the next frame sets it.
    put(game.frameCounter() % 2 ? List::secondHalfJump : List::firstHalfJump);

    if (game.playerTextShown())
        writeText(playerText, playerTextX, playerTextY);
    if (game.gameOverTextShown())
        writeText(gameOverText, gameOverTextX, gameOverTextY);
    for (int slot = Game::slotCount - 1; slot >= Game::firstSaucerShotSlot; --slot)
        writeShot(game, slot);
    writeSaucer(game);
    writeShip(game);
    for (int slot = Game::asteroidSlots - 1; slot >= Game::firstAsteroidSlot; --slot)
        writeAsteroid(game, slot);

    int start = m_used;
    call(List::copyrightRoutine);
    keepIfRoom(start);
    start = m_used;
    position(scoreX, scoreY, textScale);
    vector(textGapOpcode, 0, 0, 0);
    writeDigits(game.displayedScore());
    keepIfRoom(start);

    const int icons = std::min(game.lives(), List::wordCount - m_used - positionWords - tailWords);
    if (icons < game.lives())
        m_complete = false;
    if (icons > 0) {
        position(reserveShipsX, reserveShipsY, reserveShipsScale);
        for (int i = 0; i < icons; ++i)
            call(List::reserveShipRoutine);
    }

    start = m_used;
    position(highScoreX, highScoreY, highScoreScale);
    vector(highScoreGapOpcode, 0, 0, 0);
    writeDigits(game.highScore());
    position(secondPlayerX, secondPlayerY, textScale);
    vector(highScoreGapOpcode, 0, 0, 0);
    keepIfRoom(start);
    position(endX, endY, endScale);
    put(List::haltWord);

    std::fill(m_words.begin() + m_used, m_words.end(), 0);
    for (int i = 0; i < List::wordCount; ++i) {
        out[2 * i] = std::uint8_t(m_words[i] & 0xFF);
        out[2 * i + 1] = std::uint8_t(m_words[i] >> 8);
    }
    return m_complete;
}

void DisplayListWriter::keepIfRoom(int start)
{
    if (m_used + endWords <= List::wordCount)
        return;
    m_used = start;
    m_complete = false;
}

void DisplayListWriter::position(int x, int y, int scale)
{
    put(std::uint16_t(List::opcodeWord(List::OpPosition) | (y & List::coordinateMask)));
    put(std::uint16_t(scale << List::opcodeShift | (x & List::coordinateMask)));
}

void DisplayListWriter::vector(int opcode, int dx, int dy, int brightness)
{
    const Instruction i = longVector(opcode, dx, dy, brightness);
    put(i.words[0]);
    put(i.words[1]);
}

void DisplayListWriter::spotKill(int scale)
{
    constexpr int scaleSteps = 16;
    const int opcode = (spotKillTotal - scale + scaleSteps) % scaleSteps;
    if (opcode <= List::lastVectorScale) {
        vector(opcode, 0, 0, 0);
        return;
    }
    // Scales 8 to 13: copies of the longest opcode, 7 for scale 8 down to 2.
    for (int copies = scaleSteps - 1 - scale; copies > 0; --copies)
        vector(List::lastVectorScale, 0, 0, 0);
}

void DisplayListWriter::writeText(const char *text, int x, int y)
{
    const int start = m_used;
    position(x, y, textScale);
    vector(textGapOpcode, 0, 0, 0);
    for (const char *c = text; *c; ++c)
        call(characterRoutine(*c));
    keepIfRoom(start);
}

void DisplayListWriter::writeShot(const Game &game, int slot)
{
    // A shot is drawn in the frame its life runs out as well, its life 0 then.
    if (!game.isDrawn(slot))
        return;
    const Game::Object &shot = game.drawnObject(slot);
    const int scale = shot.status & 1 ? oddLifeShotScale
        : shot.status & 2             ? lifeBit1ShotScale
                                      : evenLifeShotScale;
    const int start = m_used;
    position(beamX(shot), beamY(shot), scale);
    spotKill(scale);
    vector(shotDotOpcode, 0, 0, List::shotBrightness);
    keepIfRoom(start);
}

void DisplayListWriter::writeSaucer(const Game &game)
{
    if (!game.isDrawn(Game::saucerSlot))
        return;
    const Game::Object &saucer = game.drawnObject(Game::saucerSlot);
    if (isExploding(saucer)) {
        writeDebris(beamX(saucer), beamY(saucer), saucer.status);
        return;
    }
    const int scale
        = saucer.status == Game::smallSaucer ? List::smallSaucerScale : List::largeSaucerScale;
    const int start = m_used;
    position(beamX(saucer), beamY(saucer), scale);
    spotKill(scale);
    call(List::saucerRoutine);
    keepIfRoom(start);
}

void DisplayListWriter::writeShip(const Game &game)
{
    if (!game.isDrawn(Game::shipSlot))
        return;
    const Game::Object &ship = game.drawnObject(Game::shipSlot);
    if (isExploding(ship)) {
        writeShipExplosion(beamX(ship), beamY(ship), ship.status);
        return;
    }
    const FoldedHeading f = fold(game.shipHeading());
    const Outline &outline = outlines()[f.outline];
    const int start = m_used;
    position(beamX(ship), beamY(ship), shipScale);
    spotKill(shipScale);
    auto draw = [&](const Instruction &stored) {
        const Instruction i = stored.mirrored(f.mirrorX, f.mirrorY);
        for (int w = 0; w < i.length; ++w)
            put(i.words[w]);
    };
    for (const Instruction &i : outline.body)
        draw(i);
    if (game.flameShown()) {
        for (const Instruction &i : outline.flame)
            draw(i);
    }
    keepIfRoom(start);
}

void DisplayListWriter::writeShipExplosion(int x, int y, int counter)
{
    const int counts = std::max(0, counter - shipExplosionStart);
    const int pieces = std::clamp(shipPieces - counts / counterStepsPerPiece, 1, shipPieces);
    const int out = counts + pieceStartCounts;
    const int start = m_used;
    position(x, y, shipExplosionScale);
    spotKill(shipExplosionScale);
    for (int i = 0; i < pieces; ++i) {
        const Piece &p = pieceFlights[i];
        vector(debrisMoveOpcode, p.outX * out, p.outY * out, 0);
        put(shortVector(p.dx, p.dy, pieceShortScale, debrisBrightness).words[0]);
        put(shortVector(-p.dx, -p.dy, pieceShortScale, 0).words[0]);
        vector(debrisMoveOpcode, -p.outX * out, -p.outY * out, 0);
    }
    keepIfRoom(start);
}

void DisplayListWriter::writeAsteroid(const Game &game, int slot)
{
    if (!game.isDrawn(slot))
        return;
    const Game::Object &asteroid = game.drawnObject(slot);
    if (isExploding(asteroid)) {
        writeDebris(beamX(asteroid), beamY(asteroid), asteroid.status);
        return;
    }
    const int size = Game::asteroidSize(asteroid);
    const int scale = size == Game::LargeAsteroid ? List::largeAsteroidScale
        : size == Game::MediumAsteroid            ? List::mediumAsteroidScale
                                                  : List::smallAsteroidScale;
    const int start = m_used;
    position(beamX(asteroid), beamY(asteroid), scale);
    spotKill(scale);
    call(List::asteroidRoutines[Game::asteroidShape(asteroid)]);
    keepIfRoom(start);
}

void DisplayListWriter::writeDebris(int x, int y, int counter)
{
    // The cloud grows with the counter: scale 11 at 0xA0, up to 15 and then 0.
    constexpr int scaleStep = 0x10;
    const int scale = ((((counter & 0xF0) + scaleStep) & 0xFF) >> 4);
    const int start = m_used;
    position(x, y, scale);
    spotKill(scale);
    call(List::debrisRoutines[(counter >> debrisPatternShift)
                              % int(std::size(List::debrisRoutines))]);
    keepIfRoom(start);
}

void DisplayListWriter::writeDigits(int tens)
{
    // Four digits of tens and the fixed zero; leading zeros are spaces.
    constexpr int tensDigits = scoreDigits - 1;
    constexpr int decimalBase = 10;
    constexpr int shownTens = 10000;
    int digits[tensDigits];
    int value = (tens % shownTens + shownTens) % shownTens;
    for (int i = tensDigits - 1; i >= 0; --i) {
        digits[i] = value % decimalBase;
        value /= decimalBase;
    }
    bool leading = true;
    for (int i = 0; i < tensDigits; ++i) {
        leading = leading && digits[i] == 0 && i < scoreDigits - shownScoreDigits;
        call(leading ? List::spaceRoutine : List::digitRoutines[digits[i]]);
    }
    call(List::digitRoutines[0]);
}
