/*
 * Tests DisplayListWriter by decoding the byte list it writes back into words and checking what a
 * decoder would draw. ReadList walks the words after the jump word and counts short vectors. It
 * tracks beam position and scale from position instructions and attaches them to each call and
 * long vector until a halt or an unrecognised opcode. listOf runs the writer over a buffer
 * pre-filled with a pattern, so tests can see whether every word after the halt was cleared. The
 * tests build Game states through the fixture, step them with key inputs, and compare calls,
 * vectors and shot dots against the game's objects.
 */
#include "app/headingtable.h"
#include "gamefixture.h"
#include "sim/displaylistwriter.h"
#include "sim/game.h"

#include <QtTest>

#include <array>
#include <cmath>
#include <vector>

namespace {

using Writer = DisplayListWriter;

// What a list holds, read word by word the way a decoder walks it: beam position
// and scale from position instructions, objects from calls and vectors.
struct ReadList
{
    // A subroutine call, stamped with the beam position and scale set by the last position
    // instruction before it.
    struct Call
    {
        int x, y, scale, address;
    };
    // A long vector: x, y and scale are the beam state it starts from (scale is its opcode), dx
    // and dy are signed deltas, and brightness is the top nibble of its second word.
    struct Vector
    {
        int x, y, scale, dx, dy, brightness;
    };

    std::array<std::uint16_t, Writer::listWords> words {};
    int length = 0; // up to and including the halt; 0 if there is none
    std::vector<Call> calls;
    std::vector<Vector> vectors;
    // Opcode 0xF words are only counted, never decoded; the flame check needs to see only that
    // some exist.
    int shortVectors = 0;

    explicit ReadList(const QByteArray &bytes)
    {
        // Words are little-endian, with byte 2i as the low half: bytes 0x34, 0xA1 give 0xA134, a
        // position instruction.
        for (int i = 0; i < Writer::listWords; ++i)
            words[i] = std::uint16_t(quint8(bytes[2 * i]) | quint8(bytes[2 * i + 1]) << 8);
        int x = 0, y = 0, scale = 0;
        // Starts at 1 because word 0 holds the jump, which the tests read directly.
        for (int i = 1; i < Writer::listWords;) {
            const std::uint16_t w = words[i];
            const int op = w >> 12;
            // A two-word instruction is decoded only if its second word lies inside the list;
            // otherwise the walk falls to the else branch and stops with length still 0.
            if (op == 0xA && i + 1 < Writer::listWords) {
                y = w & 0x3FF;
                x = words[i + 1] & 0x3FF;
                scale = words[i + 1] >> 12;
                i += 2;
            } else if (op == 0xC) {
                calls.push_back({ x, y, scale, w & 0xFFF });
                ++i;
            } else if (op <= 9 && i + 1 < Writer::listWords) {
                const std::uint16_t second = words[i + 1];
                // Bit 0x400 is the sign and the low 10 bits the magnitude, so 0x405 decodes to -5
                // and 0x005 to 5.
                const int dy = (w & 0x400 ? -1 : 1) * (w & 0x3FF);
                const int dx = (second & 0x400 ? -1 : 1) * (second & 0x3FF);
                vectors.push_back({ x, y, op, dx, dy, second >> 12 });
                i += 2;
            } else if (op == 0xF) {
                ++shortVectors;
                ++i;
            } else {
                // Any other opcode ends the walk, but only a halt sets length, so an opcode such
                // as 0xD leaves length 0 and fails the tests that require a halt.
                if (op == 0xB)
                    length = i + 1;
                break;
            }
        }
    }

    // Shots are picked out as zero-length vectors at brightness 15.
    std::vector<Vector> shots() const
    {
        std::vector<Vector> found;
        for (const Vector &v : vectors) {
            if (v.dx == 0 && v.dy == 0 && v.brightness == 15)
                found.push_back(v);
        }
        return found;
    }

    // Ship vectors are those with both deltas non-zero, brightness 12 and scale 6;
    // shipOutlineReadsAsItsDrawnAngle checks that every heading yields deltas passing this filter.
    std::vector<Vector> shipVectors() const
    {
        std::vector<Vector> found;
        for (const Vector &v : vectors) {
            if (v.dx != 0 && v.dy != 0 && v.brightness == 12 && v.scale == 6)
                found.push_back(v);
        }
        return found;
    }

    std::vector<Call> callsOf(int address) const
    {
        std::vector<Call> found;
        for (const Call &c : calls) {
            if (c.address == address)
                found.push_back(c);
        }
        return found;
    }
};

QByteArray listOf(const Game &game, int frameNumber, bool *complete = nullptr)
{
    // Untouched words read 0x5555, so any word left unwritten after the halt fails the zero check
    // in jumpAlternatesAndHaltEnds.
    QByteArray bytes(Writer::listBytes, '\x55'); // the writer must overwrite all of it
    Writer writer;
    // The result says whether the whole frame fit; overfullFramesStayWithinTheList expects false
    // once objects have to be dropped.
    const bool done
        = writer.write(game, frameNumber, reinterpret_cast<std::uint8_t *>(bytes.data()));
    if (complete)
        *complete = done;
    return bytes;
}

// The direction the player reads from a ship's vector pair, in whole degrees.
int drawnDegrees(int dx, int dy)
{
    const double length = std::sqrt(double(dx * dx + dy * dy));
    // 57.2957... is 180/pi. acos gives 0 to 180 degrees, so a negative dy is mirrored: dx 0, dy -1
    // gives 90, then 360 - 90 = 270.
    double degrees = std::acos(dx / length) * 57.29577951307855;
    if (dy / length < 0)
        degrees = 360.0 - degrees;
    // Floored, so 44.9 degrees reads as 44.
    return int(std::floor(degrees));
}

Game emptyGame()
{
    // Keeps the ship but removes every asteroid, so each test adds only the objects it checks.
    Game game(1);
    game.asteroids().clear();
    return game;
}

} // namespace

class tst_DisplayListWriter : public QObject
{
    Q_OBJECT

private slots:
    void jumpAlternatesAndHaltEnds_data();
    void jumpAlternatesAndHaltEnds();
    void objectsAtTheirPlaces();
    void shipOutlineReadsAsItsDrawnAngle();
    void onlyAPlayingShipIsDrawn();
    void restOfTheScreenMatchesNoObject();
    void overfullFramesStayWithinTheList_data();
    void overfullFramesStayWithinTheList();
};

void tst_DisplayListWriter::jumpAlternatesAndHaltEnds_data()
{
    QTest::addColumn<int>("frameNumber");
    QTest::addColumn<int>("jump");

    // Odd frames expect firstHalfJump and even frames secondHalfJump; 255 and 256 check that the
    // alternation holds past 255.
    QTest::newRow("first frame") << 1 << int(Writer::firstHalfJump);
    QTest::newRow("second frame") << 2 << int(Writer::secondHalfJump);
    QTest::newRow("frame 255") << 255 << int(Writer::firstHalfJump);
    QTest::newRow("frame 256") << 256 << int(Writer::secondHalfJump);
}

void tst_DisplayListWriter::jumpAlternatesAndHaltEnds()
{
    QFETCH(int, frameNumber);
    QFETCH(int, jump);

    const ReadList list(listOf(Game(3), frameNumber));
    QCOMPARE(int(list.words[0]), jump);
    // length above 1 means a halt was found after the jump word.
    QVERIFY(list.length > 1);
    QCOMPARE(int(list.words[list.length - 1]), int(Writer::opHalt));
    // Every word past the halt must be zero, not the 0x55 fill.
    for (int i = list.length; i < Writer::listWords; ++i)
        QCOMPARE(int(list.words[i]), 0);
}

void tst_DisplayListWriter::objectsAtTheirPlaces()
{
    Game game = emptyGame();
    // Positions are floored: 10.2, 130.9 expect x 10, y 130, and 1023.9, 895.5 expect 1023, 895.
    game.asteroids().push_back(asteroidAt(Game::Large, 1, 10.2, 130.9));
    game.asteroids().push_back(asteroidAt(Game::Medium, 2, 1023.9, 895.5));
    game.asteroids().push_back(asteroidAt(Game::Small, 3, 500.0, 600.0));
    game.asteroids().push_back(asteroidAt(Game::Small, 4, 77.7, 444.4));
    Game::Saucer saucer;
    saucer.small = true;
    saucer.position = { 321.5, 222.5 };
    game.saucer() = saucer;
    game.ship().position = { 600.7, 300.2 };
    game.ship().headingIndex = 100;

    const ReadList list(listOf(game, 1));
    // Each entry expects exactly one call to its routine at the floored position; scales are 0 for
    // the large asteroid, 15 for the medium, 14 for the small ones and the small saucer.
    const struct
    {
        int address, x, y, scale;
    } expected[] = {
        { 0x8F3, 10, 130, 0 },  { 0x8FF, 1023, 895, 15 }, { 0x90D, 500, 600, 14 },
        { 0x91A, 77, 444, 14 }, { 0x929, 321, 222, 14 },
    };
    for (const auto &e : expected) {
        const auto calls = list.callsOf(e.address);
        QCOMPARE(int(calls.size()), 1);
        QCOMPARE(calls[0].x, e.x);
        QCOMPARE(calls[0].y, e.y);
        QCOMPARE(calls[0].scale, e.scale);
    }
    const auto ship = list.shipVectors();
    QCOMPARE(int(ship.size()), 2);
    // The second ship vector starts at the ship's position, 600.7, 300.2 floored.
    QCOMPARE(ship[1].x, 600);
    QCOMPARE(ship[1].y, 300);

    // Both kinds of shot are dots at their places.
    game.step(Game::KeyFire);
    // A large saucer with one frame until it fires adds a saucer shot on the next step, so one
    // shot of each kind exists.
    Game::Saucer firing = saucer;
    firing.small = false;
    firing.fireFrames = 1;
    game.saucer() = firing;
    game.step(0);
    QCOMPARE(int(game.shipShots().size() + game.saucerShots().size()), 2);
    const ReadList withShots(listOf(game, 3));
    const auto dots = withShots.shots();
    QCOMPARE(int(dots.size()), 2);
    // Ship shots are expected before saucer shots.
    QCOMPARE(dots[0].x, int(std::floor(game.shipShots()[0].position.x)));
    QCOMPARE(dots[0].y, int(std::floor(game.shipShots()[0].position.y)));
    QCOMPARE(dots[1].x, int(std::floor(game.saucerShots()[0].position.x)));
    QCOMPARE(dots[1].y, int(std::floor(game.saucerShots()[0].position.y)));
    // The saucer is now large, so its call carries largeSaucerScale rather than the scale expected
    // for the small saucer above.
    QCOMPARE(int(withShots.callsOf(Writer::saucerRoutine).front().scale), Writer::largeSaucerScale);
}

void tst_DisplayListWriter::shipOutlineReadsAsItsDrawnAngle()
{
    for (int index = 0; index < HeadingTable::size; ++index) {
        const Writer::ShipOutline outline = Writer::shipOutline(std::uint8_t(index));
        for (const Writer::Vector &v : { outline.first, outline.second }) {
            // Non-zero components keep every outline vector inside the shipVectors filter, and the
            // bound keeps each delta inside magnitudeMask.
            QVERIFY(v.dx != 0 && v.dy != 0);
            QVERIFY(std::abs(v.dx) <= Writer::magnitudeMask
                    && std::abs(v.dy) <= Writer::magnitudeMask);
        }
        // The difference of the two vectors is the direction the player reads; floored to whole
        // degrees it must equal the table's drawnAngle for every index.
        QCOMPARE(drawnDegrees(outline.first.dx - outline.second.dx,
                              outline.first.dy - outline.second.dy),
                 HeadingTable::entry(std::uint8_t(index)).drawnAngle);
    }
}

void tst_DisplayListWriter::onlyAPlayingShipIsDrawn()
{
    Game game = emptyGame();
    QCOMPARE(int(ReadList(listOf(game, 1)).shipVectors().size()), 2);
    // One hyperspace step leaves the ship InHyperspace, and the list must then hold no ship
    // vectors.
    game.step(Game::KeyHyperspace);
    QCOMPARE(game.ship().state, Game::InHyperspace);
    QVERIFY(ReadList(listOf(game, 2)).shipVectors().empty());
}

void tst_DisplayListWriter::restOfTheScreenMatchesNoObject()
{
    // Thrust for the flame, a hit for debris, a score and lives.
    Game game = emptyGame();
    // A small asteroid 40 units along x from the ship is shot on the first step; the two thrust
    // steps that follow keep the flame lit.
    game.asteroids().push_back(
        asteroidAt(Game::Small, 1, game.ship().position.x + 40, game.ship().position.y));
    game.step(Game::KeyFire | Game::KeyThrust);
    game.step(Game::KeyThrust);
    game.step(Game::KeyThrust);
    QVERIFY(!game.explosions().empty());
    QVERIFY(game.score() > 0);

    const ReadList list(listOf(game, 3)); // an odd frame: the flame is drawn
    QVERIFY(list.shortVectors > 0);
    // One life routine call per remaining life.
    QCOMPARE(int(list.callsOf(Writer::lifeRoutine).size()), game.lives());
    const int digits = int(QString::number(game.score()).size());
    int digitCalls = 0;
    for (const auto &call : list.calls) {
        // The hit asteroid must no longer be drawn, and no saucer exists.
        QVERIFY(call.address != Writer::saucerRoutine);
        QVERIFY(std::find(Writer::asteroidRoutines.begin(), Writer::asteroidRoutines.end(),
                          call.address)
                == Writer::asteroidRoutines.end());
        // Digit routines lie from digitRoutines up to lifeRoutine, so one call per decimal digit
        // of the score is expected.
        if (call.address >= Writer::digitRoutines && call.address < Writer::lifeRoutine)
            ++digitCalls;
    }
    QCOMPARE(digitCalls, digits);
    // Flame and debris add vectors, yet only the ship's two look like the ship
    // and nothing looks like a shot.
    QVERIFY(list.vectors.size() > 2);
    QCOMPARE(int(list.shipVectors().size()), 2);
    QVERIFY(list.shots().empty());
}

void tst_DisplayListWriter::overfullFramesStayWithinTheList_data()
{
    QTest::addColumn<int>("asteroids");
    QTest::addColumn<bool>("complete");
    QTest::addColumn<int>("drawn");

    // Jump, ship (6 words), three words per asteroid, score (5 words for "0"),
    // lives (5 words), halt.
    QTest::newRow("everything fits") << 100 << true << 100;
    // 165 asteroids need 1 + 6 + 495 + 5 + 5 + 1 = 513 words; the row expects the lives to be
    // dropped while every asteroid stays.
    QTest::newRow("lives left out, asteroids kept") << 165 << false << 165;
    // (511 - 7) / 3 = 168: after the jump and the ship's 7 words, 504 words hold 168 asteroid
    // triples.
    QTest::newRow("asteroids beyond the list") << 200 << false << (511 - 7) / 3;
}

void tst_DisplayListWriter::overfullFramesStayWithinTheList()
{
    QFETCH(int, asteroids);
    QFETCH(bool, complete);
    QFETCH(int, drawn);

    Game game = emptyGame();
    for (int i = 0; i < asteroids; ++i)
        game.asteroids().push_back(asteroidAt(Game::Small, 1, 5 * i % 1024, 130));
    bool written = false;
    const ReadList list(listOf(game, 1, &written));
    QCOMPARE(written, complete);
    // Even an incomplete list must end in a halt inside the list.
    QVERIFY(list.length > 0 && list.length <= Writer::listWords);
    int drawnAsteroids = 0;
    for (int address : Writer::asteroidRoutines)
        drawnAsteroids += int(list.callsOf(address).size());
    QCOMPARE(drawnAsteroids, drawn);
    // The ship stays fully drawn however many asteroids overflow.
    QCOMPARE(int(list.shipVectors().size()), 2);
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(tst_DisplayListWriter)
#include "tst_displaylistwriter.moc"
