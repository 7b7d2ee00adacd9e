/*
 * Drives the Game simulation frame by frame under Qt Test and checks its rules: the random
 * register, seeding and copying, turning, thrust and friction, shots, collisions and scoring,
 * asteroid splitting and waves, saucers, hyperspace, death, respawn and game over. Most tests take
 * quietGame() from the fixture, write objects straight into slots, and set timers, counters or the
 * random register through Game's setters. They then call step() with one key byte per frame and
 * read slots, drawn objects, stats and counters back. The helpers below build shots, saucers and
 * role-based pairs, so one table of rows can cover many pairings. Each setup has to come before
 * the step it is meant to shape.
 */
#include "gamefixture.h"
#include "machine/displaylistwriter.h"
#include "machine/game.h"
#include "machine/random.h"
#include "protocol/protocol.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

using namespace GameFixture;

namespace {

// Status a new shot carries. shotLeavesTheShip checks that a fired shot starts at it, and shotAt
// gives hand-placed shots the same value so they behave like fresh ones.
constexpr int shotLifeTicks = 18;

// The direction table by its formula.
int directionTable(int angle)
{
    // Rounds 127·sin(2π·angle/256). Angle 64 gives 127, 32 gives round(89.8) = 90, 3 gives
    // round(9.34) = 9, and 192 gives -127, so expected velocities are computed rather than written
    // out.
    return int(std::lround(127.0 * std::sin(2.0 * M_PI * angle / 256.0)));
}

// Positions are cut to 16 bits and velocities to signed 8 bits, so a value outside -128..127 wraps
// rather than failing. Velocities default to zero, a still object.
Game::Object shotAt(int x, int y, int vx = 0, int vy = 0)
{
    Game::Object shot;
    shot.status = shotLifeTicks;
    shot.position.x = std::uint16_t(x);
    shot.position.y = std::uint16_t(y);
    shot.velocity.x = std::int8_t(vx);
    shot.velocity.y = std::int8_t(vy);
    return shot;
}

// Puts any status on a shot's position and velocity. Besides the saucer sizes, objectAt passes
// Game::shipAlive here to build a ship for the ship's own slot.
Game::Object saucerAt(std::uint8_t size, int x, int y, int vx = 0, int vy = 0)
{
    Game::Object saucer = shotAt(x, y, vx, vy);
    saucer.status = size;
    return saucer;
}

// The slots' state, for comparing games.
QByteArray slotsOf(const Game &game)
{
    // Writes seven bytes a slot, positions low byte first, over all Game::slotCount slots. Two
    // games whose byte strings match have every slot's status, position and velocity equal.
    QByteArray bytes;
    for (int slot = 0; slot < Game::slotCount; ++slot) {
        const Game::Object &o = game.object(slot);
        bytes += char(o.status);
        bytes += char(o.position.x & 0xFF);
        bytes += char(o.position.x >> 8);
        bytes += char(o.position.y & 0xFF);
        bytes += char(o.position.y >> 8);
        bytes += char(o.velocity.x);
        bytes += char(o.velocity.y);
    }
    return bytes;
}

// Each byte is one frame's keys, so a QByteArray of length n plays n frames in order.
void play(Game &game, const QByteArray &keys)
{
    for (char key : keys)
        game.step(std::uint8_t(key));
}

// Lets data rows build key sequences from int flag combinations such as f | Protocol::KeyLeft, and
// from 0 for an idle frame, each narrowed to one byte.
QByteArray keysOf(std::initializer_list<int> keys)
{
    QByteArray bytes;
    for (int key : keys)
        bytes += char(key);
    return bytes;
}

// The next frame's counter is the given one.
void nextFrameIs(Game &game, int counter)
{
    // step() advances the counter before the frame uses it, so storing counter - 1 makes the next
    // step run as that frame. nextFrameIs(game, 2) stores 1, and the following step is an even
    // frame, one in which thrust and friction act.
    game.setFrameCounter(std::uint8_t(counter - 1));
}

// A frame in which the ship is hit by a small asteroid dropped onto it.
void killShip(Game &game)
{
    // The asteroid goes into the last asteroid slot at the ship's own position, so the collision
    // pass of this single step finds the two overlapping. The asteroid is left there, which is why
    // callers that play on afterwards clear that slot.
    game.object(Game::asteroidSlots - 1)
        = asteroidAt(Game::SmallAsteroid, 0, game.object(Game::shipSlot).position.x,
                     game.object(Game::shipSlot).position.y);
    game.step(0);
}

// The asteroids in their slots that are whole, not exploding.
int wholeAsteroids(const Game &game)
{
    // A slot counts when its status is non-zero and Game::isAsteroidExploding is false.
    // collisionResults compares this count before and after a hit to measure the new pieces.
    int count = 0;
    for (int slot = 0; slot < Game::asteroidSlots; ++slot) {
        const Game::Object &o = game.object(slot);
        count += o.status != 0 && !Game::isAsteroidExploding(o);
    }
    return count;
}

// The signed difference of two headings, -128 to 127.
int headingOffset(int heading, int from)
{
    // Wraps the difference to a byte and reads it as signed. Heading 2 from 250 gives 8, and 250
    // from 2 gives -8, so offsets across 0 stay small.
    return std::int8_t(std::uint8_t(heading - from));
}

// The heading, in 256ths, along which a shot's own velocity points.
double headingOf(int vx, int vy)
{
    // atan2 yields -π..π, which is scaled by 128/π to -128..128, and negative results get 256
    // added. So (0, 1) is 64, (-1, 0) is 128 and (0, -1) is 192.
    double heading = std::atan2(double(vy), double(vx)) * 128.0 / M_PI;
    return heading < 0 ? heading + 256.0 : heading;
}

// The roles the first object of a colliding pair can play; slotOf and objectAt turn each role into
// a slot and an object.
enum First {
    ShipShot,
    SaucerShot,
    SmallSaucerFirst,
    LargeSaucerFirst,
    ShipFirst
};
// The roles of the second object, the one whose destruction hitSizes and collisionResults check.
enum Second {
    SmallAsteroidSecond,
    MediumAsteroidSecond,
    LargeAsteroidSecond,
    ShipSecond,
    SmallSaucerSecond,
    LargeSaucerSecond
};
// Every asteroid role of Second uses this one slot, the highest asteroid slot, so isDestroyed can
// tell asteroids from the ship and saucers by slot alone.
constexpr int secondAsteroidSlot = Game::asteroidSlots - 1;

// Each shot role takes the last slot of its own range. ShipFirst breaks out of the switch and gets
// shipSlot from the return after it.
int slotOf(First first)
{
    switch (first) {
    case ShipShot:
        return Game::firstShipShotSlot + Game::shipShotSlots - 1;
    case SaucerShot:
        return Game::firstSaucerShotSlot + Game::saucerShotSlots - 1;
    case SmallSaucerFirst:
    case LargeSaucerFirst:
        return Game::saucerSlot;
    case ShipFirst:
        break;
    }
    return Game::shipSlot;
}

// The ship and both saucer sizes keep their usual slots, and every asteroid size shares
// secondAsteroidSlot.
int slotOf(Second second)
{
    switch (second) {
    case ShipSecond:
        return Game::shipSlot;
    case SmallSaucerSecond:
    case LargeSaucerSecond:
        return Game::saucerSlot;
    default:
        return secondAsteroidSlot;
    }
}

// The ship is built with saucerAt and status Game::shipAlive. Both shot roles get the same still
// shotAt object; they differ only in the slot that slotOf picks.
Game::Object objectAt(First first, int x, int y)
{
    switch (first) {
    case SmallSaucerFirst:
        return saucerAt(Game::smallSaucer, x, y);
    case LargeSaucerFirst:
        return saucerAt(Game::largeSaucer, x, y);
    case ShipFirst:
        return saucerAt(Game::shipAlive, x, y);
    default:
        return shotAt(x, y);
    }
}

// Asteroids of the three sizes come from the fixture's asteroidAt. LargeSaucerSecond breaks out
// and is built after the switch.
Game::Object objectAt(Second second, int x, int y)
{
    switch (second) {
    case SmallAsteroidSecond:
        return asteroidAt(Game::SmallAsteroid, 1, x, y);
    case MediumAsteroidSecond:
        return asteroidAt(Game::MediumAsteroid, 2, x, y);
    case LargeAsteroidSecond:
        return asteroidAt(Game::LargeAsteroid, 3, x, y);
    case ShipSecond:
        return saucerAt(Game::shipAlive, x, y);
    case SmallSaucerSecond:
        return saucerAt(Game::smallSaucer, x, y);
    case LargeSaucerSecond:
        break;
    }
    return saucerAt(Game::largeSaucer, x, y);
}

// Asteroids are checked with Game::isAsteroidExploding. The ship and saucers count as destroyed
// once their status reaches Game::exploding or above.
bool isDestroyed(const Game &game, Second second)
{
    const Game::Object &o = game.object(slotOf(second));
    if (slotOf(second) == secondAsteroidSlot)
        return Game::isAsteroidExploding(o);
    return o.status >= Game::exploding;
}

// The two objects of a pair placed in a quiet game, the ship moved out of the way
// when it is not one of them.
Game pairGame(First first, int x1, int y1, Second second, int x2, int y2)
{
    // Starts from the fixture's quiet game. When the ship plays no part, it is moved to (6000,
    // 5000), far from the points around (2000, 1500) and the edge points that the rows use.
    Game game = quietGame();
    if (first != ShipFirst && second != ShipSecond) {
        game.object(Game::shipSlot).position.x = 6000;
        game.object(Game::shipSlot).position.y = 5000;
    }
    // The first object is written before the second, so if both roles mapped to one slot, only the
    // second would remain. No row pairs a saucer with a saucer.
    game.object(slotOf(first)) = objectAt(first, x1, y1);
    game.object(slotOf(second)) = objectAt(second, x2, y2);
    return game;
}

} // namespace

// Each slot with a _data twin runs once per row that the twin adds, fetching the columns by name
// with QFETCH.
class tst_Game : public QObject
{
    Q_OBJECT

private slots:
    void generator_data();
    void generator();
    void generatorShiftsOnOneBitACall();
    void seedsAndSameGame();
    void aCopyIsASavedState_data();
    void aCopyIsASavedState();
    void gameStart();

    void turning_data();
    void turning();
    void thrust_data();
    void thrust();
    void friction_data();
    void friction();
    void coastingHalvesTheSpeedInAbout177Frames();
    void shipMovesByTheWholePart_data();
    void shipMovesByTheWholePart();

    void shotLeavesTheShip_data();
    void shotLeavesTheShip();
    void frameOrder_data();
    void frameOrder();
    void fireIsEdgeTriggered_data();
    void fireIsEdgeTriggered();
    void shotLife_data();
    void shotLife();
    void shotHitsUntilItsLastFrame_data();
    void shotHitsUntilItsLastFrame();

    void hitSizes_data();
    void hitSizes();
    void collisionResults_data();
    void collisionResults();
    void aShotHitsOneObjectTheHighestSlotFirst();
    void piecesCanBeHitInTheFrameTheyAppear();

    void pieceVelocities_data();
    void pieceVelocities();
    void piecesTakeTheHighestFreeSlots_data();
    void piecesTakeTheHighestFreeSlots();
    void asteroidExplosion_data();
    void asteroidExplosion();
    void wavesGrowAndStartAtTheEdges();
    void wavePause_data();
    void wavePause();

    void saucerAppearance_data();
    void saucerAppearance();
    void saucerReloadShortens();
    void saucerSize_data();
    void saucerSize();
    void saucerFlight();
    void saucerFiresEveryTenTicksWhileTheShipIsInPlay();
    void smallSaucerAim_data();
    void smallSaucerAim();
    void largeSaucerFiresAnyWay();
    void revisions_data();
    void revisions();
    void arctangentTable();

    void hyperspaceDestination();
    void hyperspaceFailure_data();
    void hyperspaceFailure();
    void hyperspaceTiming();

    void death();
    void respawnSafetyBox_data();
    void respawnSafetyBox();
    void gameOverAfterTheLastExplosion();
    void scoreAndExtraLives_data();
    void scoreAndExtraLives();
};

void tst_Game::generator_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<int>("stateAfter");

    // Each result is the register's low byte after one shift. From 0 the register fills with ones:
    // 1, 3, 7, 15, 31. 0x4001 yields 2, 4, 8 and ends at 0x0008, its 0x4000 bit gone after the
    // first shift.
    QTest::newRow("from 0, after a reset") << 0 << QList<int> { 1, 3, 7, 15, 31 } << 31;
    QTest::newRow("bit 15 cancels bit 1") << 0x4001 << QList<int> { 2, 4, 8 } << 0x0008;
    QTest::newRow("bit 15 alone") << 0x4000 << QList<int> { 1, 3, 7 } << 0x0007;
    QTest::newRow("a register of 0 becomes 1") << 0x8000 << QList<int> { 1, 3 } << 0x0003;
    // 0x00FF gains a one at the bottom on each call (0x01FF, 0x03FF, 0x07FF), so the low byte
    // stays 0xFF.
    QTest::newRow("the low byte of the shifted register")
        << 0x00FF << QList<int> { 0xFF, 0xFF, 0xFF } << 0x07FF;
}

void tst_Game::generator()
{
    QFETCH(int, state);
    QFETCH(QList<int>, results);
    QFETCH(int, stateAfter);
    // The register is seeded directly rather than through Game, so each row's trace starts from
    // exactly the state given.
    Random random { std::uint16_t(state) };
    QList<int> got;
    for (int i = 0; i < results.size(); ++i)
        got << random.next();
    QCOMPARE(got, results);
    QCOMPARE(int(random.state()), stateAfter);
}

void tst_Game::generatorShiftsOnOneBitACall()
{
    // Each result is the one before moved up a bit with one new bit, and the
    // register is never 0.
    Random random { 0x1234 };
    int previous = random.next();
    // 70,000 calls outnumber the 65,536 values a 16-bit register can hold. The loop therefore runs
    // through the register's whole cycle from 0x1234, and the non-zero check meets every state
    // that cycle reaches.
    for (int i = 0; i < 70000; ++i) {
        const int result = random.next();
        // The 0xFE mask drops the new bit 0, so only the shifted bits are compared. After a
        // previous result of 0x81, the next must have 0x02 in those bits.
        QCOMPARE(result & 0xFE, (previous << 1) & 0xFE);
        QVERIFY(random.state() != 0);
        previous = result;
    }

    // One call a frame in a frame where nothing else draws one.
    Game game = quietGame();
    // An independent Random seeded with the game's register predicts it after exactly one next().
    // A quiet frame that drew twice, or not at all, would end on another state.
    Random expected { game.randomState() };
    expected.next();
    game.step(0);
    QCOMPARE(game.randomState(), expected.state());
}

void tst_Game::seedsAndSameGame()
{
    // Seeds include 0, the 16-bit edge 65535/65536, and all ones; each must leave the register
    // non-zero.
    for (std::uint64_t seed : { 0ull, 1ull, 65535ull, 65536ull, ~0ull })
        QVERIFY(Game(seed).randomState() != 0);

    // A fixed, busy key sequence: turning, thrust, fire and hyperspace now and then.
    std::vector<std::uint8_t> keys;
    std::uint32_t x = 12345;
    for (int i = 0; i < 4000; ++i) {
        // A linear congruential sequence from 12345 gives the same 4000 keys every run. Bits 16 to
        // 20 of each value become the five key bits.
        x = x * 1103515245 + 12345;
        // Hyperspace survives only when i is a multiple of 97 (frames 0, 97, 194 and so on); every
        // other frame masks it out with ~KeyHyperspace.
        keys.push_back(std::uint8_t((x >> 16) & 0x1F) & ~(i % 97 ? Protocol::KeyHyperspace : 0));
    }
    // Records every slot and the score after each of the 4000 frames, so a difference at any
    // frame, not just at the end, separates two runs.
    auto frames = [&keys](std::uint64_t seed) {
        Game game(seed);
        QByteArray all;
        for (std::uint8_t key : keys) {
            game.step(key);
            all += slotsOf(game);
            all += QByteArray::number(game.score());
        }
        return all;
    };
    const QByteArray first = frames(42);
    // The same seed must reproduce the recording byte for byte, and the neighbouring seed must
    // differ somewhere.
    QCOMPARE(frames(42), first);
    QVERIFY(frames(43) != first);
}

void tst_Game::aCopyIsASavedState_data()
{
    QTest::addColumn<int>("revision");
    QTest::newRow("revision 4") << 4;
    QTest::newRow("revision 2") << 2;
}

void tst_Game::aCopyIsASavedState()
{
    // Whoever predicts the game keeps copies and goes back to them: a copy taken
    // mid-game and stepped with the same keys draws the same frames as the game,
    // and one whose random register is set apart does not.
    QFETCH(int, revision);
    // Keys come from a congruential sequence started at 777, with hyperspace masked out of every
    // frame so no jump draws on the register unasked.
    std::vector<std::uint8_t> keys;
    std::uint32_t x = 777;
    for (int i = 0; i < 2400; ++i) {
        x = x * 1103515245 + 12345;
        keys.push_back(std::uint8_t((x >> 16) & 0x1F) & ~Protocol::KeyHyperspace);
    }
    Game game(9, Game::Revision(revision));
    for (int i = 0; i < 600; ++i)
        game.step(keys[i]);
    QVERIFY(!game.isOver());
    const Game saved = game;
    Game other = game;
    // Flipping one bit in each register byte gives a copy identical except for its random state.
    // That copy must lead to a different picture somewhere in the next 1800 frames.
    other.setRandomState(std::uint16_t(saved.randomState() ^ 0x0101));

    // Comparing the bytes the writer produces checks what is drawn, not just the slots, for every
    // frame from 601 to 2400.
    DisplayListWriter writer;
    std::array<std::uint8_t, Protocol::displayListBytes> played {}, again {}, apart {};
    bool drawnApart = false;
    Game copy = saved;
    for (int i = 600; i < 2400; ++i) {
        game.step(keys[i]);
        copy.step(keys[i]);
        other.step(keys[i]);
        writer.write(game, played.data());
        writer.write(copy, again.data());
        writer.write(other, apart.data());
        QVERIFY2(played == again, qPrintable(QStringLiteral("frame %1").arg(i + 1)));
        drawnApart = drawnApart || played != apart;
    }
    QCOMPARE(copy.score(), game.score());
    QCOMPARE(copy.randomState(), game.randomState());
    QVERIFY(drawnApart);
    copy = saved; // back, by assignment
    QCOMPARE(copy.frameCounter(), saved.frameCounter());
    QCOMPARE(copy.score(), saved.score());
}

void tst_Game::gameStart()
{
    // A seeded game rather than the quiet fixture, so the start sequence runs from its first
    // frame.
    Game game(5);
    QCOMPARE(game.lives(), 3);
    int frame = 0;
    while (frame < 200) {
        game.step(0);
        ++frame;
        // Player text shows through frame 128, and the ship appears at 128. Asteroids appear at
        // 129, because the wave is made at the end of frame 128 and drawn in the next frame.
        QCOMPARE(game.playerTextShown(), frame <= 128);
        QCOMPARE(game.isDrawn(Game::shipSlot), frame >= 128);
        const bool asteroidsDrawn = game.isDrawn(0);
        QCOMPARE(asteroidsDrawn, frame >= 129);
        if (frame == 128) {
            // The ship at the centre, pointing right; the wave made at the frame's
            // end, at the edges, all large.
            const Game::Object &ship = game.object(Game::shipSlot);
            QCOMPARE(int(ship.position.x), 4192);
            QCOMPARE(int(ship.position.y), 3168);
            QCOMPARE(int(game.shipHeading()), 0);
            QCOMPARE(game.wave(), 1);
            QCOMPARE(game.asteroidCount(), 4);
            for (int slot = 0; slot < 4; ++slot) {
                const Game::Object &a = game.object(slot);
                QCOMPARE(Game::asteroidSize(a), int(Game::LargeAsteroid));
                QVERIFY(a.position.x == 0 || a.position.y == 0);
            }
            // A fresh wave sets the saucer timer to 127 and the threshold to 6, which is 5 + wave
            // for wave 1, the rule wavesGrowAndStartAtTheEdges checks as min(10, 5 + wave).
            QCOMPARE(game.saucerTimer(), 127);
            QCOMPARE(game.saucerThreshold(), 6);
        }
    }
}

void tst_Game::turning_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("heading");

    const char left = Protocol::KeyLeft, right = Protocol::KeyRight;
    // Left adds 3 a frame, so three frames give 9. Right takes 3, so two frames give -6, stored as
    // 250. With both held only left counts: 4 × 3 = 12. 86 frames make 258, which wraps to 2.
    QTest::newRow("left: +3 a frame") << QByteArray(3, left) << 9;
    QTest::newRow("right: -3, across 0") << QByteArray(2, right) << 250;
    QTest::newRow("both: left wins") << QByteArray(4, char(left | right)) << 12;
    QTest::newRow("a turn in 85 1/3 frames") << QByteArray(86, left) << 2;
}

void tst_Game::turning()
{
    QFETCH(QByteArray, keys);
    QFETCH(int, heading);
    // Rows assume the quiet game starts at heading 0; three lefts then read 9.
    Game game = quietGame();
    play(game, keys);
    QCOMPARE(int(game.shipHeading()), heading);
}

void tst_Game::thrust_data()
{
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("firstFrame"); // its counter
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("vx"); // 1/256 units per frame
    QTest::addColumn<int>("vy");

    // T(32) = 90, so the diagonal row expects 180 on each axis after one even frame.
    const int t32 = directionTable(32);
    // Thrust acts on even frame counters only and adds 2·T per axis in 1/256 units, so 2 × 127 =
    // 254 along heading 0. Two frames starting at counter 1 include one even frame, so they also
    // give 254.
    QTest::newRow("an odd frame: none") << 0 << 1 << 1 << 0 << 0;
    QTest::newRow("an even frame: 2 T") << 0 << 2 << 1 << 2 * 127 << 0;
    QTest::newRow("two frames, one even") << 0 << 1 << 2 << 2 * 127 << 0;
    QTest::newRow("up") << 64 << 2 << 1 << 0 << 2 * 127;
    QTest::newRow("diagonal, per axis") << 32 << 2 << 1 << 2 * t32 << 2 * t32;
    // 200 frames of thrust go far past the limit, so these rows show the clamp. +16383 is 63 whole
    // units and 255/256, and -16383 is -64 plus 1/256. Each axis is capped on its own, so the
    // diagonal reaches the limit on both.
    QTest::newRow("the limit to the right: 63 + 255/256") << 0 << 2 << 200 << 16383 << 0;
    QTest::newRow("the limit to the left: -64 + 1/256") << 128 << 2 << 200 << -16383 << 0;
    QTest::newRow("diagonal: both axes to the limit") << 32 << 2 << 200 << 16383 << 16383;
}

void tst_Game::thrust()
{
    QFETCH(int, heading);
    QFETCH(int, firstFrame);
    QFETCH(int, frames);
    QFETCH(int, vx);
    QFETCH(int, vy);
    Game game = quietGame();
    // With no asteroids, nothing ends the run early, and waveDelay 255 stops a new wave from
    // filling the empty screen during 200 frames.
    clearAsteroids(game); // nothing to fly into
    game.setWaveDelay(255);
    game.setShipHeading(std::uint8_t(heading));
    nextFrameIs(game, firstFrame);
    run(game, frames, Protocol::KeyThrust);
    QCOMPARE(game.shipVelocityX(), vx);
    QCOMPARE(game.shipVelocityY(), vy);
}

void tst_Game::friction_data()
{
    QTest::addColumn<int>("velocity"); // 1/256 units per frame
    QTest::addColumn<int>("frame"); // its counter
    QTest::addColumn<int>("after");

    // On an even frame friction takes twice the whole part (the floor of velocity/256), and one
    // more when moving forwards. So 1280 loses 2 × 5 + 1 = 11, -1280 gains 10, and -64, whose
    // whole part is -1, gains 2 to become -62.
    QTest::newRow("forwards: less 2 whole + 1") << 5 * 256 << 2 << 5 * 256 - 11;
    QTest::newRow("backwards: less 2 whole") << -5 * 256 << 2 << -5 * 256 + 10;
    QTest::newRow("a little backwards") << -64 << 2 << -62;
    QTest::newRow("at rest stays") << 0 << 2 << 0;
    QTest::newRow("odd frames keep it") << 5 * 256 << 3 << 5 * 256;
}

void tst_Game::friction()
{
    QFETCH(int, velocity);
    QFETCH(int, frame);
    QFETCH(int, after);
    Game game = quietGame();
    // Both axes get the same velocity, so each row checks X and Y together.
    game.setShipVelocity(velocity, velocity);
    nextFrameIs(game, frame);
    game.step(0);
    QCOMPARE(game.shipVelocityX(), after);
    QCOMPARE(game.shipVelocityY(), after);
}

void tst_Game::coastingHalvesTheSpeedInAbout177Frames()
{
    Game game = quietGame();
    // Friction acts on 88 or 89 of the 177 frames, each taking about 2/256 of the speed, and (1 -
    // 2/256)^88 ≈ 0.50. The checks allow 5 %, which is 204 of the 4096 expected.
    game.setShipVelocity(32 * 256, -32 * 256);
    run(game, 177);
    QVERIFY2(std::abs(game.shipVelocityX() - 16 * 256) < 16 * 256 / 20,
             qPrintable(QString::number(game.shipVelocityX())));
    QVERIFY2(std::abs(game.shipVelocityY() + 16 * 256) < 16 * 256 / 20,
             qPrintable(QString::number(game.shipVelocityY())));
}

void tst_Game::shipMovesByTheWholePart_data()
{
    QTest::addColumn<int>("velocity"); // 1/256 units per frame
    QTest::addColumn<int>("moved"); // units in 4 frames

    // Position moves by the floor of the velocity in whole units. 16 has whole part 0 and stands
    // still; -16 has -1 and creeps 4 units in 4 frames. 384 = 1.5 moves 1 a frame, and -384 = -1.5
    // moves -2.
    QTest::newRow("a little forwards stands") << 16 << 0;
    QTest::newRow("a little backwards creeps") << -16 << -4;
    QTest::newRow("1.5 moves 1") << 384 << 4;
    QTest::newRow("-1.5 moves -2") << -384 << -8;
}

void tst_Game::shipMovesByTheWholePart()
{
    QFETCH(int, velocity);
    QFETCH(int, moved);
    Game game = quietGame();
    game.setShipVelocity(velocity, 0);
    run(game, 4);
    // shipX is the fixture's start position, which the quiet game's ship holds before these
    // frames.
    QCOMPARE(int(game.object(Game::shipSlot).position.x) - shipX, moved);
}

void tst_Game::shotLeavesTheShip_data()
{
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("shipVx"); // 1/256 units per frame
    QTest::addColumn<int>("frame"); // its counter
    QTest::addColumn<int>("vx"); // the shot's, units per frame
    QTest::addColumn<int>("vy");
    QTest::addColumn<int>("dx"); // from the ship's position before the frame
    QTest::addColumn<int>("dy");

    // At rest 63 or 64 units a frame; it starts d + d/2 ahead, d = T/2, and moves
    // once in the frame it is fired in.
    QTest::newRow("right") << 0 << 0 << 1 << 63 << 0 << 94 + 63 << 0;
    // Left shows negative halves rounding down. T = -127 halves to -64, and -64/2 = -32, so the
    // shot starts 96 behind and its first move adds -64 more.
    QTest::newRow("left") << 128 << 0 << 1 << -64 << 0 << -96 - 64 << 0;
    QTest::newRow("up") << 64 << 0 << 1 << 0 << 63 << 0 << 94 + 63;
    QTest::newRow("down") << 192 << 0 << 1 << 0 << -64 << 0 << -96 - 64;
    // T(32) = 90 gives d = 45, so the diagonal shot starts 45 + 22 = 67 ahead on each axis and
    // ends the frame at 112.
    const int d = directionTable(32) / 2;
    QTest::newRow("diagonal") << 32 << 0 << 1 << d << d << d + d / 2 + d << d + d / 2 + d;
    // 5·256 has whole part 5, added to 63 for 68, and -64 has whole part -1 for 62. 16383 would
    // make 63 + 63 = 126, which is capped at 111, and -16383 adds -64 for -1.
    QTest::newRow("plus the ship's whole velocity") << 0 << 5 * 256 << 1 << 68 << 0 << 94 + 68 << 0;
    QTest::newRow("the ship's fraction below zero is -1")
        << 0 << -64 << 1 << 62 << 0 << 94 + 62 << 0;
    QTest::newRow("full speed the same way: at most 111")
        << 0 << 16383 << 1 << 111 << 0 << 94 + 111 << 0;
    QTest::newRow("full speed the other way") << 0 << -16383 << 1 << -1 << 0 << 94 - 1 << 0;
    // On frame 2 friction acts, and 1280 after friction is 1269, whose whole part 4 would give 67.
    // The expected 68 shows the shot takes the ship's velocity from before friction.
    QTest::newRow("the ship's velocity before this frame's friction")
        << 0 << 5 * 256 << 2 << 68 << 0 << 94 + 68 << 0;
}

void tst_Game::shotLeavesTheShip()
{
    QFETCH(int, heading);
    QFETCH(int, shipVx);
    QFETCH(int, frame);
    QFETCH(int, vx);
    QFETCH(int, vy);
    QFETCH(int, dx);
    QFETCH(int, dy);
    Game game = quietGame();
    game.setShipHeading(std::uint8_t(heading));
    game.setShipVelocity(shipVx, 0);
    nextFrameIs(game, frame);
    game.step(Protocol::KeyFire);

    QCOMPARE(game.stats().shotsFired, 1);
    const Game::Object &shot = game.object(34); // the highest free slot
    QCOMPARE(int(shot.status), shotLifeTicks);
    QCOMPARE(int(shot.velocity.x), vx);
    QCOMPARE(int(shot.velocity.y), vy);
    QCOMPARE(int(shot.position.x) - shipX, dx);
    QCOMPARE(int(shot.position.y) - shipY, dy);
}

void tst_Game::frameOrder_data()
{
    QTest::addColumn<int>("keys");
    QTest::addColumn<int>("frame"); // its counter
    QTest::addColumn<int>("shotVy"); // -1: no shot
    QTest::addColumn<int>("heading"); // after the frame
    QTest::addColumn<int>("shipVy"); // 1/256 units per frame

    // From heading 0: a shot along heading 3 would climb ⌊T(3)/2⌋ a frame, and thrust
    // along heading 0 would not climb at all.
    const int fire = Protocol::KeyFire, thrust = Protocol::KeyThrust;
    // Fire rows use frame 1, an odd frame. The shot leaves along heading 0 (vy 0, vx 63) even
    // though the heading ends at 3 or 253.
    QTest::newRow("fire while turning left: the heading before the turn")
        << (fire | Protocol::KeyLeft) << 1 << 0 << 3 << 0;
    QTest::newRow("fire while turning right") << (fire | Protocol::KeyRight) << 1 << 0 << 253 << 0;
    // Thrust rows need an even frame, 2, where thrust adds 2·T(3) = 18 to vy, showing the turn
    // came first. With fire in the same frame, the shot still leaves along heading 0.
    QTest::newRow("thrust while turning: the heading after the turn")
        << (thrust | Protocol::KeyLeft) << 2 << -1 << 3 << 2 * directionTable(3);
    QTest::newRow("all at once") << (fire | thrust | Protocol::KeyLeft) << 2 << 0 << 3
                                 << 2 * directionTable(3);
}

void tst_Game::frameOrder()
{
    QFETCH(int, keys);
    QFETCH(int, frame);
    QFETCH(int, shotVy);
    QFETCH(int, heading);
    QFETCH(int, shipVy);
    // T(3) = 9 halves to 4, so a shot fired after the turn would have vy 4, not the 0 the fire
    // rows expect.
    QVERIFY(directionTable(3) / 2 != 0); // the rows tell the headings apart
    Game game = quietGame();
    nextFrameIs(game, frame);
    game.step(std::uint8_t(keys));
    const Game::Object &shot = game.object(34);
    // A shotVy of -1 marks a frame without fire, where slot 34 must stay empty.
    if (shotVy < 0) {
        QCOMPARE(int(shot.status), 0);
    } else {
        QCOMPARE(int(shot.velocity.y), shotVy);
        QCOMPARE(int(shot.velocity.x), 63);
    }
    QCOMPARE(int(game.shipHeading()), heading);
    QCOMPARE(game.shipVelocityY(), shipVy);
}

void tst_Game::fireIsEdgeTriggered_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("shots");

    const char f = Protocol::KeyFire, _ = 0;
    // Thirty frames of held fire count as one press.
    QTest::newRow("held: one shot") << QByteArray(30, f) << 1;
    QTest::newRow("two frames held: one shot") << keysOf({ f, f }) << 1;
    QTest::newRow("pressed, released, pressed") << keysOf({ f, _, f }) << 2;
    QTest::newRow("with turning") << keysOf({ f, f | Protocol::KeyLeft }) << 1;
    // Five presses in ten frames fire only four shots; the fifth press finds no free slot, as the
    // row's name puts it.
    QTest::newRow("every other frame: four slots") << keysOf({ f, _, f, _, f, _, f, _, f, _ }) << 4;
    // The first frame jumps. Fire is first pressed while the ship is away and is still held when
    // it returns 47 frames on, so no press is seen and no shot leaves.
    QTest::newRow("pressed while away, held on return")
        << keysOf({ Protocol::KeyHyperspace }) + QByteArray(60, f) << 0;
    QTest::newRow("never") << QByteArray(10, _) << 0;
}

void tst_Game::fireIsEdgeTriggered()
{
    QFETCH(QByteArray, keys);
    QFETCH(int, shots);
    Game game = quietGame();
    for (int i = 0; i < 19; ++i) // a jump never fails with 19 asteroids
        game.object(1 + i) = asteroidAt(Game::SmallAsteroid, 0, parkX, parkY);
    play(game, keys);
    QCOMPARE(game.stats().shotsFired, shots);
    // The ship must end alive, so no row's own shot or jump cost it.
    QCOMPARE(int(game.object(Game::shipSlot).status), int(Game::shipAlive));
}

void tst_Game::shotLife_data()
{
    QTest::addColumn<int>("phase"); // the firing frame's counter, modulo 4
    QTest::addColumn<int>("drawnFrames");

    // The shot lasts 69 to 72 drawn frames depending on where its firing frame falls among the
    // 4-frame ticks; 72 is 4 × shotLifeTicks.
    QTest::newRow("fired on a tick") << 0 << 69;
    QTest::newRow("a frame after a tick") << 1 << 72;
    QTest::newRow("two after") << 2 << 71;
    QTest::newRow("three after") << 3 << 70;
}

void tst_Game::shotLife()
{
    QFETCH(int, phase);
    QFETCH(int, drawnFrames);
    Game game = quietGame();
    // Counter 8 + phase puts the firing frame phase frames after a multiple of 4.
    nextFrameIs(game, 8 + phase);
    game.step(Protocol::KeyFire);
    int drawn = 0;
    int hittable = 0;
    // Slot 34 is followed until it is no longer drawn. Each drawn frame whose drawn status is
    // still non-zero counts as one in which the shot could hit.
    while (game.isDrawn(34)) {
        ++drawn;
        hittable += game.drawnObject(34).status != 0;
        game.step(0);
    }
    QCOMPARE(drawn, drawnFrames);
    QCOMPARE(hittable, drawnFrames - 1); // not in its last frame
    // After the loop the slot's status must be 0 as well as undrawn.
    QCOMPARE(int(game.object(34).status), 0);
}

void tst_Game::shotHitsUntilItsLastFrame_data()
{
    QTest::addColumn<int>("frame"); // of the shot's life, 1 the one it is fired in
    QTest::addColumn<bool>("hits");

    QTest::newRow("the frame before its last") << 68 << true;
    QTest::newRow("its last drawn frame") << 69 << false;
}

void tst_Game::shotHitsUntilItsLastFrame()
{
    QFETCH(int, frame);
    QFETCH(bool, hits);
    Game game = quietGame();
    nextFrameIs(game, 8); // a life of 69 frames
    game.step(Protocol::KeyFire);
    // The fire frame is frame 1 and frame - 2 more follow, so the next step is frame number frame
    // of the shot's life.
    run(game, frame - 2);
    // A still small asteroid just where the shot comes next.
    const Game::Object &shot = game.object(34);
    QVERIFY(shot.status != 0);
    // Places a still small asteroid at the shot's next position, wrapped at 8192 by 6144, where
    // the shot will be after the coming step's move. It overlaps the shot exactly when the shot
    // can still hit.
    game.object(10) = asteroidAt(Game::SmallAsteroid, 0, (shot.position.x + shot.velocity.x) % 8192,
                                 (shot.position.y + shot.velocity.y) % 6144);
    game.step(0);
    QVERIFY(game.isDrawn(34));
    QCOMPARE(Game::isAsteroidExploding(game.object(10)), hits);
    QCOMPARE(game.stats().hits, hits ? 1 : 0);
}

void tst_Game::hitSizes_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("x1");
    QTest::addColumn<int>("y1");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("x2");
    QTest::addColumn<int>("y2");
    QTest::addColumn<bool>("hit");

    // Each pair's size R in half-units: a hit when the halved differences are both
    // at most R and add up to less than R + R/2. A negative difference halves to
    // one less.
    struct Pair
    {
        const char *name;
        First first;
        Second second;
        int r;
    };
    // Each R is the hit size for that pairing in half-units; a shot uses one value, 42, against
    // the ship, a small asteroid and a small saucer.
    const Pair pairs[] = {
        { "ship shot - small asteroid", ShipShot, SmallAsteroidSecond, 42 },
        { "ship shot - medium asteroid", ShipShot, MediumAsteroidSecond, 72 },
        { "ship shot - large asteroid", ShipShot, LargeAsteroidSecond, 132 },
        { "ship shot - ship", ShipShot, ShipSecond, 42 },
        { "ship shot - small saucer", ShipShot, SmallSaucerSecond, 42 },
        { "ship shot - large saucer", ShipShot, LargeSaucerSecond, 72 },
        { "saucer shot - small asteroid", SaucerShot, SmallAsteroidSecond, 42 },
        { "saucer shot - large asteroid", SaucerShot, LargeAsteroidSecond, 132 },
        { "saucer shot - ship", SaucerShot, ShipSecond, 42 },
        { "ship - small asteroid", ShipFirst, SmallAsteroidSecond, 70 },
        { "ship - medium asteroid", ShipFirst, MediumAsteroidSecond, 100 },
        { "ship - large asteroid", ShipFirst, LargeAsteroidSecond, 160 },
        { "small saucer - ship", SmallSaucerFirst, ShipSecond, 61 },
        { "large saucer - ship", LargeSaucerFirst, ShipSecond, 79 },
        { "small saucer - small asteroid", SmallSaucerFirst, SmallAsteroidSecond, 61 },
        { "small saucer - medium asteroid", SmallSaucerFirst, MediumAsteroidSecond, 91 },
        { "small saucer - large asteroid", SmallSaucerFirst, LargeAsteroidSecond, 151 },
        { "large saucer - small asteroid", LargeSaucerFirst, SmallAsteroidSecond, 79 },
        { "large saucer - medium asteroid", LargeSaucerFirst, MediumAsteroidSecond, 109 },
        { "large saucer - large asteroid", LargeSaucerFirst, LargeAsteroidSecond, 169 },
    };
    // The second object sits at a fixed point and the first is moved by each edge's offset, so the
    // tested difference is exact.
    const int x2 = 2000, y2 = 1500;
    for (const Pair &p : pairs) {
        const int r = p.r;
        // The corner: equal halves d, a hit while 2 d < R + R/2.
        const int corner = (r + r / 2 - 1) / 2;
        struct Edge
        {
            const char *name;
            int dx;
            int dy;
            bool hit;
        };
        // Offsets are in units, twice the half-units. +x 2R + 1 halves to R, a hit, and 2R + 2
        // halves to R + 1, a miss. A negative offset halves to one less, so -(2R + 2) still hits
        // and -(2R + 3) misses. For R = 42 the limits are 85 and -86.
        const Edge edges[] = {
            { "+x inside", 2 * r + 1, 0, true },
            { "+x outside", 2 * r + 2, 0, false },
            { "-x inside", -(2 * r + 2), 0, true },
            { "-x outside", -(2 * r + 3), 0, false },
            { "+y inside", 0, 2 * r + 1, true },
            { "+y outside", 0, 2 * r + 2, false },
            { "-y inside", 0, -(2 * r + 2), true },
            { "-y outside", 0, -(2 * r + 3), false },
            { "corner inside", 2 * corner + 1, 2 * corner + 1, true },
            { "corner outside", 2 * corner + 2, 2 * corner + 2, false },
            { "-corner inside", -(2 * corner + 2), -(2 * corner + 2), true },
            { "-corner outside", -(2 * corner + 4), -(2 * corner + 4), false },
        };
        for (const Edge &e : edges) {
            // The difference is object 2's position less object 1's.
            QTest::addRow("%s: %s", p.name, e.name)
                << int(p.first) << x2 - e.dx << y2 - e.dy << int(p.second) << x2 << y2 << e.hit;
        }
    }
    // Points 10 and 8180 are 22 units apart across the right edge but 8170 apart directly. No hit
    // means collisions do not wrap.
    QTest::newRow("no hit across the wrap")
        << int(ShipShot) << 10 << 1500 << int(LargeAsteroidSecond) << 8180 << 1500 << false;
}

void tst_Game::hitSizes()
{
    QFETCH(int, first);
    QFETCH(int, x1);
    QFETCH(int, y1);
    QFETCH(int, second);
    QFETCH(int, x2);
    QFETCH(int, y2);
    QFETCH(bool, hit);
    Game game = pairGame(First(first), x1, y1, Second(second), x2, y2);
    // One step runs the collision pass on the placed pair.
    game.step(0);
    QCOMPARE(isDestroyed(game, Second(second)), hit);
}

void tst_Game::collisionResults_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("pieces"); // whole asteroids after, the parked one aside
    QTest::addColumn<int>("lostTo"); // -1: no life lost
    QTest::addColumn<int>("hits"); // ship shots that destroyed something

    const int none = -1;
    // Each row places both objects on one point. points is the score after that single step, and
    // pieces is the number of whole asteroids it adds.
    QTest::newRow("ship shot - large asteroid: two medium")
        << int(ShipShot) << int(LargeAsteroidSecond) << 20 << 2 << none << 1;
    QTest::newRow("ship shot - medium asteroid: two small")
        << int(ShipShot) << int(MediumAsteroidSecond) << 50 << 2 << none << 1;
    QTest::newRow("ship shot - small asteroid: gone")
        << int(ShipShot) << int(SmallAsteroidSecond) << 100 << 0 << none << 1;
    // A saucer shot splits the asteroid just as a ship shot does, but scores nothing and counts no
    // hit.
    QTest::newRow("saucer shot - large asteroid: no points")
        << int(SaucerShot) << int(LargeAsteroidSecond) << 0 << 2 << none << 0;
    // Ramming scores the asteroid's 50 points even though the ship is lost.
    QTest::newRow("ship - medium asteroid: scores")
        << int(ShipFirst) << int(MediumAsteroidSecond) << 50 << 2 << int(Game::LostToAsteroid) << 0;
    QTest::newRow("own shot - ship")
        << int(ShipShot) << int(ShipSecond) << 0 << 0 << int(Game::LostToOwnShot) << 0;
    QTest::newRow("saucer shot - ship")
        << int(SaucerShot) << int(ShipSecond) << 0 << 0 << int(Game::LostToSaucerShot) << 0;
    QTest::newRow("ship shot - small saucer")
        << int(ShipShot) << int(SmallSaucerSecond) << 1000 << 0 << none << 1;
    QTest::newRow("ship shot - large saucer")
        << int(ShipShot) << int(LargeSaucerSecond) << 200 << 0 << none << 1;
    // A saucer that rams the ship still scores its 1000 to the player.
    QTest::newRow("small saucer - ship: the player scores it")
        << int(SmallSaucerFirst) << int(ShipSecond) << 1000 << 0 << int(Game::LostToSaucer) << 0;
    QTest::newRow("large saucer - ship")
        << int(LargeSaucerFirst) << int(ShipSecond) << 200 << 0 << int(Game::LostToSaucer) << 0;
    QTest::newRow("saucer - large asteroid: both, no points")
        << int(LargeSaucerFirst) << int(LargeAsteroidSecond) << 0 << 2 << none << 0;
}

void tst_Game::collisionResults()
{
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, points);
    QFETCH(int, pieces);
    QFETCH(int, lostTo);
    QFETCH(int, hits);
    const int x = 2000, y = 1500;
    // With both objects on one point, wholeBefore includes the target asteroid when the second
    // role is an asteroid.
    Game game = pairGame(First(first), x, y, Second(second), x, y);
    const int wholeBefore = wholeAsteroids(game);
    const bool asteroid = slotOf(Second(second)) == secondAsteroidSlot;
    game.step(0);

    QVERIFY(isDestroyed(game, Second(second)));
    QCOMPARE(game.score(), points);
    // Any asteroid hit holds the saucer off for 80 ticks.
    QCOMPARE(game.asteroidHitHoldOff(), asteroid ? 80 : 0);
    QCOMPARE(game.stats().hits, hits);
    // The destroyed asteroid is taken off the before count, leaving only the pieces. For a large
    // asteroid: parked + target before, parked + 2 medium after, so 2.
    QCOMPARE(wholeAsteroids(game) - (wholeBefore - (asteroid ? 1 : 0)), pieces);
    QCOMPARE(game.stats().livesLost, lostTo < 0 ? 0 : 1);
    if (lostTo >= 0) {
        QCOMPARE(game.stats().lossesBy[lostTo], 1);
        QCOMPARE(game.lives(), 2); // at once
    }
    // The first object is gone too: a shot is taken off, a saucer or ship explodes.
    const Game::Object &one = game.object(slotOf(First(first)));
    if (First(first) == ShipShot || First(first) == SaucerShot)
        QCOMPARE(int(one.status), 0);
    else
        QVERIFY(one.status >= Game::exploding);
    // Drawn whole in the frame of the hit.
    QVERIFY(game.isDrawn(slotOf(Second(second))));
    // The drawn copy still has a status below Game::asteroidExploding, so the frame of the hit
    // shows the object whole.
    QVERIFY(game.drawnObject(slotOf(Second(second))).status < Game::asteroidExploding);
}

void tst_Game::aShotHitsOneObjectTheHighestSlotFirst()
{
    // Two small asteroids share the shot's point. Only slot 9 explodes and 100 points show a
    // single hit, so the search runs from the top slot and stops at the first it finds.
    Game game = quietGame();
    game.object(5) = asteroidAt(Game::SmallAsteroid, 0, 2000, 1500);
    game.object(9) = asteroidAt(Game::SmallAsteroid, 0, 2000, 1500);
    game.object(34) = shotAt(2000, 1500);
    game.step(0);
    QVERIFY(Game::isAsteroidExploding(game.object(9)));
    QVERIFY(!Game::isAsteroidExploding(game.object(5)));
    QCOMPARE(game.score(), 100);
}

void tst_Game::piecesCanBeHitInTheFrameTheyAppear()
{
    // The shot splits the large asteroid first; then the ship, 120 units off, out
    // of the shot's reach, meets a medium piece made in the same frame.
    Game game = quietGame();
    const int x = 2000, y = 1500;
    game.object(10) = asteroidAt(Game::LargeAsteroid, 0, x, y);
    game.object(34) = shotAt(x, y);
    // The 120-unit gap halves to 60: beyond the shot-ship size 42 but within the ship-medium size
    // 100. The score is 20 for the split plus 50 for the rammed piece, and hits stays 1 because
    // ramming counts none.
    game.object(Game::shipSlot).position.x = x + 120;
    game.object(Game::shipSlot).position.y = y;
    game.step(0);
    QCOMPARE(game.stats().lossesBy[Game::LostToAsteroid], 1);
    QCOMPARE(game.score(), 20 + 50);
    QCOMPARE(game.stats().hits, 1);
}

void tst_Game::pieceVelocities_data()
{
    QTest::addColumn<int>("vx"); // the parent's, units per frame
    QTest::addColumn<int>("vy");

    QTest::newRow("a still parent") << 0 << 0;
    QTest::newRow("fast right and up") << 31 << 31;
    QTest::newRow("fast left and down") << -31 << -31;
    QTest::newRow("slow, either way") << -6 << 6;
    QTest::newRow("mixed") << 20 << -12;
}

void tst_Game::pieceVelocities()
{
    QFETCH(int, vx);
    QFETCH(int, vy);

    // A piece's speed on an axis is the parent's plus -16 to +15, then -5..-1 made
    // -6, 0..5 made +6, and kept within -31..+31.
    auto allowed = [](int parent) {
        std::set<int> speeds;
        for (int change = -16; change <= 15; ++change) {
            int v = parent + change;
            if (v >= -5 && v <= -1)
                v = -6;
            else if (v >= 0 && v <= 5)
                v = 6;
            speeds.insert(std::clamp(v, -31, 31));
        }
        return speeds;
    };
    const std::set<int> allowedX = allowed(vx), allowedY = allowed(vy);
    std::set<int> seenX;

    const int x = 2000, y = 1500;
    for (int trial = 0; trial < 64; ++trial) {
        Game game = quietGame();
        // 1 + 1021·trial stays between 1 and 64,324, so every trial starts from a different
        // non-zero register.
        game.setRandomState(std::uint16_t(1 + 1021 * trial));
        game.object(10) = asteroidAt(Game::LargeAsteroid, 0, x, y, vx, vy);
        // The shot moves onto the asteroid in this frame, which moves too.
        game.object(34) = shotAt(x + vx, y + vy);
        game.step(0);
        QVERIFY(Game::isAsteroidExploding(game.object(10)));
        const Game::Object parent = game.object(10);
        // The exploding parent's X velocity is zero after the hit.
        QCOMPARE(int(parent.velocity.x), 0);
        // The two pieces take slots 26 and 25, the highest free asteroid slots in the quiet game.
        for (int slot : { 26, 25 }) {
            const Game::Object &piece = game.object(slot);
            QCOMPARE(Game::asteroidSize(piece), int(Game::MediumAsteroid));
            QVERIFY2(allowedX.count(piece.velocity.x),
                     qPrintable(QString::number(piece.velocity.x)));
            QVERIFY2(allowedY.count(piece.velocity.y),
                     qPrintable(QString::number(piece.velocity.y)));
            QVERIFY(std::abs(piece.velocity.x) >= 6 && std::abs(piece.velocity.x) <= 31);
            QVERIFY(std::abs(piece.velocity.y) >= 6 && std::abs(piece.velocity.y) <= 31);
            seenX.insert(piece.velocity.x);
        }
        // Both start where the parent was: the first with its X low byte XORed with
        // twice its vx's low five bits, the second likewise in Y.
        const int px = x + vx, py = y + vy;
        const Game::Object &one = game.object(26), &two = game.object(25);
        QCOMPARE(int(one.position.x), px ^ (2 * (one.velocity.x & 31)));
        QCOMPARE(int(one.position.y), py);
        QCOMPARE(int(two.position.x), px);
        QCOMPARE(int(two.position.y), py ^ (2 * (two.velocity.y & 31)));
    }
    // Across 64 random states, at least four distinct X speeds must appear.
    QVERIFY(seenX.size() >= 4); // drawn, not fixed
}

void tst_Game::piecesTakeTheHighestFreeSlots_data()
{
    QTest::addColumn<QList<int>>("free");
    QTest::addColumn<QList<int>>("pieces"); // the slots they take

    // Pieces fill free slots from the top. With 3, 20 and 26 free, the two pieces take 26 and 20
    // and slot 3 stays empty. One free slot takes one piece, and with none the asteroid splits
    // into nothing.
    QTest::newRow("room") << QList<int> { 3, 20, 26 } << QList<int> { 26, 20 };
    QTest::newRow("one slot: one piece") << QList<int> { 7 } << QList<int> { 7 };
    QTest::newRow("no slot: no piece") << QList<int> {} << QList<int> {};
}

void tst_Game::piecesTakeTheHighestFreeSlots()
{
    QFETCH(QList<int>, free);
    QFETCH(QList<int>, pieces);
    Game game = quietGame();
    const int target = 12;
    // Every asteroid slot outside the free list gets a parked small asteroid, including 12 before
    // the target replaces it.
    for (int slot = 0; slot < Game::asteroidSlots; ++slot) {
        if (!free.contains(slot))
            game.object(slot) = asteroidAt(Game::SmallAsteroid, 0, parkX, parkY);
    }
    game.object(target) = asteroidAt(Game::LargeAsteroid, 0, 2000, 1500);
    game.object(34) = shotAt(2000, 1500);
    game.step(0);
    QVERIFY(Game::isAsteroidExploding(game.object(target)));
    QList<int> got;
    // Medium asteroids are listed from the top slot down, the order of the expected list.
    for (int slot = Game::asteroidSlots - 1; slot >= 0; --slot) {
        if (Game::asteroidSize(game.object(slot)) == Game::MediumAsteroid)
            got << slot;
    }
    QCOMPARE(got, pieces);
    // The count includes the exploding target: the asteroidSlots - free.size() slots filled
    // before, plus the pieces.
    QCOMPARE(game.asteroidCount(), Game::asteroidSlots - free.size() + pieces.size());
}

void tst_Game::asteroidExplosion_data()
{
    QTest::addColumn<int>("frame"); // the counter of the frame of the hit
    // One odd and one even hit frame, both expected to give the same explosion length.
    QTest::newRow("hit in an odd frame") << 1;
    QTest::newRow("hit in an even frame") << 2;
}

void tst_Game::asteroidExplosion()
{
    QFETCH(int, frame);
    Game game = quietGame();
    game.object(10) = asteroidAt(Game::SmallAsteroid, 0, 2000, 1500);
    game.object(34) = shotAt(2000, 1500);
    nextFrameIs(game, frame);
    game.step(0);
    QVERIFY(Game::isAsteroidExploding(game.object(10)));
    QCOMPARE(game.asteroidCount(), 2); // the parked one and the explosion

    // 38 frames from the hit, 37 of them drawn; the debris grows through the scales
    // 11 to 15 and 0.
    int frames = 1;
    int drawn = 0;
    QList<int> scales;
    for (;;) {
        game.step(0);
        if (game.object(10).status == 0)
            break;
        ++frames;
        if (game.isDrawn(10)) {
            ++drawn;
            // Takes the high nibble plus one, kept to four bits. A status of 0xA_ reads 11 and
            // 0xF_ wraps to 0, the order the expected scales follow.
            const int scale = ((game.drawnObject(10).status & 0xF0) + 0x10) >> 4 & 0x0F;
            if (scales.isEmpty() || scales.last() != scale)
                scales << scale;
        }
        QCOMPARE(game.asteroidCount(), 2);
    }
    QVERIFY(!game.isDrawn(10));
    // The hit frame counts as 1, and the loop adds each later frame with a non-zero status; all 37
    // of those are drawn. The frame that clears the status draws nothing.
    QCOMPARE(frames, 38);
    QCOMPARE(drawn, 37);
    QCOMPARE(scales, (QList<int> { 11, 12, 13, 14, 15, 0 }));
    QCOMPARE(game.asteroidCount(), 1);
}

void tst_Game::wavesGrowAndStartAtTheEdges()
{
    Game game = quietGame();
    QCOMPARE(game.wave(), 1);
    // Waves 2 to 6 bring 6, 8, 10, 11 and 11 large asteroids.
    const int sizes[] = { 6, 8, 10, 11, 11 };
    for (int size : sizes) {
        // The last asteroid's explosion ends; the next wave is drawn 128 frames on.
        clearAsteroids(game);
        game.object(0).status = 0xFE;
        // A saucer timer of 255 keeps a saucer out of the pause, since one would hold the wave
        // back, as wavePause shows.
        game.setSaucerTimer(255);
        game.step(0);
        QCOMPARE(game.asteroidCount(), 0);
        int frames = 0;
        while (game.asteroidCount() == 0 && frames < 1000) {
            game.step(0);
            ++frames;
        }
        QCOMPARE(frames + 1, 128); // made at the end of this frame, drawn in the next
        QCOMPARE(game.asteroidCount(), size);
        for (int slot = 0; slot < size; ++slot) {
            const Game::Object &a = game.object(slot);
            QCOMPARE(Game::asteroidSize(a), int(Game::LargeAsteroid));
            // Each asteroid of the new wave starts on an edge, with x or y at 0, and y stays
            // inside the 6144 height.
            QVERIFY(a.position.x == 0 || a.position.y == 0);
            QVERIFY(a.position.y < 6144);
            // Each axis speed is 6 to 16 units a frame, in either direction.
            QVERIFY(std::abs(a.velocity.x) >= 6 && std::abs(a.velocity.x) <= 16);
            QVERIFY(std::abs(a.velocity.y) >= 6 && std::abs(a.velocity.y) <= 16);
        }
        QCOMPARE(game.saucerTimer(), 127);
        QCOMPARE(game.saucerThreshold(), std::min(10, 5 + game.wave()));
    }
    QCOMPARE(game.wave(), 6);
}

void tst_Game::wavePause_data()
{
    QTest::addColumn<int>("saucer"); // its status, 0 for none
    QTest::addColumn<int>("placedAt"); // frames after the last explosion's end
    QTest::addColumn<int>("removedAt"); // by hand; -1: never
    QTest::addColumn<int>("waveAt"); // the frame at whose end the wave is made

    // Without a saucer, the wave is made at the end of frame 127 of the pause. A live saucer holds
    // it until the saucer is removed at 300. An exploding one placed at 120 pushes it to 158, and
    // a saucer gone by 100 does not delay it.
    QTest::newRow("no saucer") << 0 << 0 << -1 << 127;
    QTest::newRow("a saucer holds it") << int(Game::largeSaucer) << 1 << 300 << 300;
    QTest::newRow("an exploding saucer too") << 0xA1 << 120 << -1 << 158;
    QTest::newRow("a saucer gone in time") << int(Game::smallSaucer) << 1 << 100 << 127;
}

void tst_Game::wavePause()
{
    QFETCH(int, saucer);
    QFETCH(int, placedAt);
    QFETCH(int, removedAt);
    QFETCH(int, waveAt);
    Game game = quietGame();
    clearAsteroids(game);
    game.object(0).status = 0xFE;
    game.step(0);
    int frame = 0;
    while (game.asteroidCount() == 0 && frame < 1000) {
        // The saucer is written before the step of frame placedAt + 1 and cleared before frame
        // removedAt, so the wave at 300 comes in the first frame without it.
        if (frame == placedAt)
            game.object(Game::saucerSlot) = saucerAt(std::uint8_t(saucer), 2000, 1500);
        if (frame == removedAt - 1)
            game.object(Game::saucerSlot) = {};
        game.step(0);
        ++frame;
        for (int slot : { 29, 30 })
            game.object(slot) = {}; // its shots hold nothing up
    }
    QCOMPARE(frame, waveAt);
}

void tst_Game::saucerAppearance_data()
{
    QTest::addColumn<int>("timer"); // ticks
    QTest::addColumn<int>("holdOff"); // ticks
    QTest::addColumn<int>("asteroids"); // whole ones
    QTest::addColumn<int>("explosions");
    QTest::addColumn<int>("ship"); // its status
    QTest::addColumn<bool>("appears");

    // After wave 1 the threshold is 6 asteroids.
    const int alive = Game::shipAlive;
    QTest::newRow("timer out, no asteroid hit lately") << 1 << 0 << 10 << 0 << alive << true;
    QTest::newRow("timer running") << 2 << 0 << 10 << 0 << alive << false;
    // While hold-off runs, a saucer comes only when fewer than six asteroids remain, explosions
    // included, and not when none are left. So 5 appears, while 6, 4 + 2 explosions, and 0 do not.
    QTest::newRow("hit lately, many left") << 1 << 80 << 10 << 0 << alive << false;
    QTest::newRow("hit lately, 5 left") << 1 << 80 << 5 << 0 << alive << true;
    QTest::newRow("hit lately, 6 left") << 1 << 80 << 6 << 0 << alive << false;
    QTest::newRow("hit lately, 6 left counting explosions") << 1 << 80 << 4 << 2 << alive << false;
    QTest::newRow("hit lately, none left") << 1 << 80 << 0 << 0 << alive << false;
    // Hold-off 1 runs out on the coming tick and lets the saucer in; 2 does not.
    QTest::newRow("the hold-off's last tick") << 1 << 1 << 10 << 0 << alive << true;
    QTest::newRow("two ticks of hold-off left") << 1 << 2 << 10 << 0 << alive << false;
    // A ship status of 0 (away) or Game::exploding keeps the saucer back.
    QTest::newRow("ship away") << 1 << 0 << 10 << 0 << 0 << false;
    QTest::newRow("ship exploding") << 1 << 0 << 10 << 0 << int(Game::exploding) << false;
}

void tst_Game::saucerAppearance()
{
    QFETCH(int, timer);
    QFETCH(int, holdOff);
    QFETCH(int, asteroids);
    QFETCH(int, explosions);
    QFETCH(int, ship);
    QFETCH(bool, appears);
    Game game = quietGame();
    clearAsteroids(game);
    game.setWaveDelay(255); // no new wave on an empty screen
    for (int i = 0; i < asteroids; ++i)
        game.object(i) = asteroidAt(Game::SmallAsteroid, 0, parkX, parkY);
    for (int i = 0; i < explosions; ++i)
        game.object(asteroids + i).status = 0xA1;
    game.object(Game::shipSlot).status = std::uint8_t(ship);
    game.setSaucerTimer(timer);
    game.setAsteroidHitHoldOff(holdOff);
    run(game, 4); // the next tick
    QCOMPARE(game.object(Game::saucerSlot).status != 0, appears);
    QCOMPARE(game.stats().saucersSeen, appears ? 1 : 0);
}

void tst_Game::saucerReloadShortens()
{
    // Each saucer leaves at once; the next comes 4 R frames later, R having dropped
    // by 6 at each appearance from 146, to 32 at the 19th.
    Game game = quietGame();
    // Timer 1 brings the first saucer on the next tick; after that, each departure resets the
    // timer to the reload.
    game.setSaucerTimer(1);
    int expectedReload = 146;
    int leftAt = -1;
    int frame = 0;
    for (int saucer = 1; saucer <= 22; ++saucer) {
        while (game.object(Game::saucerSlot).status == 0 && frame < 100000) {
            game.step(0);
            ++frame;
        }
        const int reloadBefore = expectedReload;
        // The reload drops by 6 on each appearance and stops at 32: 146 - 6 × 19 = 32 at the
        // nineteenth, and it stays there for the 20th to 22nd.
        expectedReload = std::max(32, expectedReload - 6);
        QCOMPARE(game.saucerReload(), expectedReload);
        if (saucer == 19)
            QCOMPARE(game.saucerReload(), 32);
        if (leftAt >= 0) {
            const int gap = frame - leftAt;
            // Appearances fall on 4-frame ticks, so the gap from a departure to the next saucer
            // lies between 4R - 3 and 4R frames of the old reload R.
            QVERIFY2(gap > 4 * reloadBefore - 4 && gap <= 4 * reloadBefore,
                     qPrintable(QStringLiteral("saucer %1: %2 frames").arg(saucer).arg(gap)));
        }
        if (saucer <= 3)
            QCOMPARE(int(game.object(Game::saucerSlot).status), int(Game::largeSaucer));
        // Off it goes at the far side.
        Game::Object &s = game.object(Game::saucerSlot);
        // At x 8191 moving +16, the next step carries it past the right edge, where it leaves at
        // once.
        s.position.x = 8191;
        s.velocity.x = 16;
        game.step(0);
        ++frame;
        QCOMPARE(int(s.status), 0);
        QCOMPARE(game.saucerTimer(), game.saucerReload());
        leftAt = frame;
    }
    QCOMPARE(game.stats().saucersSeen, 22);
}

void tst_Game::saucerSize_data()
{
    QTest::addColumn<int>("reload"); // R before the appearance takes 6 off
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("large"); // of 200: -1 for most small, some large

    const int mixed = -1;
    // R 134 drops to 128, and the saucer is large every time. R 133 drops to 127, where size
    // depends on score: from 30,000 every saucer is small, and below it some are large.
    QTest::newRow("R 128 after the drop: large, whatever the score") << 134 << 50000 << 200;
    QTest::newRow("R below 128, from 30,000 points: small") << 133 << 30000 << 0;
    QTest::newRow("R below 128, below 30,000: mostly small") << 133 << 29990 << mixed;
    QTest::newRow("R at its least: mostly small") << 38 << 0 << mixed;
    // 100,000 wraps to a low value in the game's score, so the mix of sizes returns.
    QTest::newRow("the machine's score wraps past 99,990") << 133 << 100000 << mixed;
}

void tst_Game::saucerSize()
{
    QFETCH(int, reload);
    QFETCH(int, score);
    QFETCH(int, large);
    Game game = quietGame();
    game.setScore(score);
    int larges = 0;
    for (int i = 0; i < 200; ++i) {
        // Reload and timer are reset each round, so every appearance starts from the same R, and
        // the saucer is removed afterwards.
        game.setSaucerReload(reload);
        game.setSaucerTimer(1);
        run(game, 4);
        const std::uint8_t size = game.object(Game::saucerSlot).status;
        QVERIFY(size == Game::smallSaucer || size == Game::largeSaucer);
        larges += size == Game::largeSaucer;
        game.object(Game::saucerSlot) = {};
    }
    if (large >= 0) {
        QCOMPARE(larges, large);
    } else {
        // Mixed means some large saucers, but fewer than half of 200.
        QVERIFY2(larges > 0 && larges < 100, qPrintable(QString::number(larges)));
    }
}

void tst_Game::saucerFlight()
{
    for (std::uint64_t seed = 1; seed <= 6; ++seed) {
        Game game = quietGame(seed);
        clearAsteroids(game);
        game.setWaveDelay(255);
        game.setSaucerTimer(1);
        while (game.object(Game::saucerSlot).status == 0)
            game.step(0);
        // Nothing to meet on the way: the ship away, no asteroids.
        game.object(Game::shipSlot).status = 0;
        // Enters at a side moving across at 16 units a frame, level; moved once.
        const Game::Object &s = game.object(Game::saucerSlot);
        QVERIFY(s.velocity.x == 16 || s.velocity.x == -16);
        // Entering from x 0 or 8191 and moving once gives 16 or 8175.
        QCOMPARE(int(s.position.x), s.velocity.x > 0 ? 16 : 8191 - 16);
        QCOMPARE(int(s.velocity.y), 0);
        QVERIFY(s.position.y < 6144);

        // frames starts at 1 for the entry frame; 8192 / 16 = 512 frames carry it exactly across.
        int frames = 1;
        int previousVy = 0;
        while (game.object(Game::saucerSlot).status != 0 && frames < 1000) {
            // waveDelay is reset each frame so no wave appears on the empty screen during the
            // crossing.
            game.setWaveDelay(255);
            game.step(0);
            if (game.object(Game::saucerSlot).status == 0)
                break;
            ++frames;
            const int vy = s.velocity.y;
            QVERIFY(vy == -16 || vy == 0 || vy == 16);
            // A change of vertical course happens only on frames whose counter is a multiple of
            // 128.
            if (vy != previousVy)
                QCOMPARE(game.frameCounter() % 128, 0);
            previousVy = vy;
        }
        // Across in 512 frames, gone at the other side.
        QVERIFY2(frames >= 510 && frames <= 512, qPrintable(QString::number(frames)));
        QCOMPARE(game.saucerTimer(), game.saucerReload());
        // The score stays 0 because the saucer met nothing.
        QCOMPARE(game.score(), 0);
    }
}

void tst_Game::saucerFiresEveryTenTicksWhileTheShipIsInPlay()
{
    Game game = quietGame();
    for (int i = 0; i < 19; ++i) // a jump never fails with 19 asteroids
        game.object(1 + i) = asteroidAt(Game::SmallAsteroid, 0, parkX, parkY);
    game.setSaucerTimer(1);
    while (game.object(Game::saucerSlot).status == 0)
        game.step(0);
    int frame = 0;
    QList<int> shots;
    while (frame < 400) {
        // Level, well below the ship.
        game.object(Game::saucerSlot).position.y = 1500;
        game.object(Game::saucerSlot).velocity.y = 0;
        // Away from frame 150 to 196.
        game.step(frame == 149 ? Protocol::KeyHyperspace : 0);
        ++frame;
        // Shots in the saucer's slots 29 and 30 are noted and cleared each frame, so none hits
        // anything or holds a slot.
        for (int slot : { 29, 30 }) {
            if (game.object(slot).status != 0)
                shots << frame;
            game.object(slot) = {};
        }
    }
    // The first a tick after it came, then every 40 frames; the timer waits while
    // the ship is away.
    QCOMPARE(shots, (QList<int> { 4, 44, 84, 124, 212, 252, 292, 332, 372 }));
}

void tst_Game::smallSaucerAim_data()
{
    QTest::addColumn<int>("sx"); // the saucer, units
    QTest::addColumn<int>("sy");
    QTest::addColumn<int>("svx");
    QTest::addColumn<int>("shipDx"); // the ship, from the saucer
    QTest::addColumn<int>("shipDy");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("aim"); // 256ths of a turn
    QTest::addColumn<int>("lowest"); // the error's range
    QTest::addColumn<int>("highest");

    // sharp, 35,000 points, selects the narrower error of -7 to +8.
    const int sharp = 35000;
    // In steps of 64 units, less half the saucer's velocity; then the octant
    // arctangent.
    QTest::newRow("right, 20 steps") << 1000 << 3000 << 0 << 20 * 64 << 0 << sharp << 0 << -7 << 8;
    // The same aim with score 0 widens the allowed error to -16..+15.
    QTest::newRow("right, below 35,000 points")
        << 1000 << 3000 << 0 << 20 * 64 << 0 << 0 << 0 << -16 << 15;
    // (-8, 10): 64 - atan table[12] = 38 from the y axis, mirrored to the left.
    QTest::newRow("up, allowing for the saucer's drift")
        << 4000 << 1000 << 16 << 0 << 10 * 64 << sharp << 128 - (64 - 26) << -7 << 8;
    QTest::newRow("equal: 32") << 3000 << 2000 << 0 << 10 * 64 << 10 * 64 << sharp << 32 << -7 << 8;
    // 3 of 16 steps gives table index 3, and arctangentStep(3) = 7.
    QTest::newRow("shallow: table[3]")
        << 3000 << 2000 << 0 << 16 * 64 << 3 * 64 << sharp << 7 << -7 << 8;
    // (-10, -20): 64 - table[8] = 46, to the left, down.
    QTest::newRow("left and down")
        << 4000 << 3000 << 0 << -10 * 64 << -20 * 64 << sharp << 256 - (128 - 46) << -7 << 8;
    // A 7900-unit gap to the right is only 292 units to the left across the side, so the aim is
    // 128. Vertically no such wrap is taken, and the aim across the top stays up at 64.
    QTest::newRow("the short way across the side")
        << 100 << 3000 << 0 << 7900 << 0 << sharp << 128 << -7 << 8;
    QTest::newRow("no short way across the top")
        << 4000 << 100 << 0 << 0 << 5900 << sharp << 64 << -7 << 8;
}

void tst_Game::smallSaucerAim()
{
    QFETCH(int, sx);
    QFETCH(int, sy);
    QFETCH(int, svx);
    QFETCH(int, shipDx);
    QFETCH(int, shipDy);
    QFETCH(int, score);
    QFETCH(int, aim);
    QFETCH(int, lowest);
    QFETCH(int, highest);

    int least = 256, most = -256;
    for (int trial = 0; trial < 64; ++trial) {
        Game game = quietGame();
        clearAsteroids(game);
        game.setWaveDelay(255);
        game.setScore(score);
        // 7 + 977·trial stays non-zero and below 65,536 for all 64 trials.
        game.setRandomState(std::uint16_t(7 + 977 * trial));
        game.object(Game::saucerSlot) = saucerAt(Game::smallSaucer, sx, sy, svx);
        game.object(Game::shipSlot).position.x = std::uint16_t(sx + shipDx);
        game.object(Game::shipSlot).position.y = std::uint16_t(sy + shipDy);
        game.setSaucerFireTimer(1);
        nextFrameIs(game, 4); // a tick
        game.step(0);
        // The small saucer's shot is read from slot 30.
        const Game::Object &shot = game.object(30);
        QVERIFY(shot.status != 0);
        // The shot's own velocity, without the saucer's, points along the heading
        // to within the direction table's rounding.
        const double heading = headingOf(shot.velocity.x - svx, shot.velocity.y);
        const int offset = headingOffset(int(std::lround(heading)), aim);
        // One extra on each side allows for rounding the heading to a whole 256th.
        QVERIFY2(offset >= lowest - 1 && offset <= highest + 1,
                 qPrintable(QStringLiteral("heading %1, aim %2").arg(heading).arg(aim)));
        least = std::min(least, offset);
        most = std::max(most, offset);
    }
    // At 35,000 the spread must reach at least 7 across the 15-wide range; with score 0 it must
    // reach 15 across 31.
    QVERIFY(most - least >= (highest - lowest) / 2); // the error is drawn, not fixed
}

void tst_Game::largeSaucerFiresAnyWay()
{
    // Octants are heading / 32, 0 to 7; the large saucer's 64 shots must land in all eight.
    std::set<int> octants;
    for (int trial = 0; trial < 64; ++trial) {
        Game game = quietGame();
        // 3 + 1013·trial stays non-zero and within 16 bits.
        game.setRandomState(std::uint16_t(3 + 1013 * trial));
        game.object(Game::saucerSlot) = saucerAt(Game::largeSaucer, 1000, 1000);
        game.setSaucerFireTimer(1);
        nextFrameIs(game, 4);
        game.step(0);
        const Game::Object &shot = game.object(30);
        QVERIFY(shot.status != 0);
        octants.insert(int(headingOf(shot.velocity.x, shot.velocity.y)) / 32);
    }
    QCOMPARE(int(octants.size()), 8);
}

void tst_Game::revisions_data()
{
    QTest::addColumn<int>("revision");
    QTest::addColumn<int>("fireTimer"); // ticks, when a saucer appears
    QTest::addColumn<int>("firstShot"); // frames after it appears
    QTest::addColumn<int>("heldOff"); // frames from a look held off to the next
    QTest::addColumn<int>("aimAcrossTheSide"); // 256ths of a turn, the error aside

    // Revision 4 starts the fire timer at 1 and shoots a tick after the saucer comes. Revision 2
    // starts it at 18 and fires 72 frames later, 18 ticks.
    QTest::newRow("revision 4: fires at once, aims the short way") << 4 << 1 << 4 << 4 << 128;
    QTest::newRow("revision 2: fires late, aims straight") << 2 << 18 << 72 << 72 << 0;
}

void tst_Game::revisions()
{
    QFETCH(int, revision);
    QFETCH(int, fireTimer);
    QFETCH(int, firstShot);
    QFETCH(int, heldOff);
    QFETCH(int, aimAcrossTheSide);
    const auto rev = Game::Revision(revision);
    QVERIFY(Game::isRevision(revision));

    // A saucer comes on the next tick; its first shot a fire timer later.
    Game game = quietGame(1, rev);
    QCOMPARE(game.revision(), rev);
    game.setSaucerTimer(1);
    int frame = 0;
    while (game.object(Game::saucerSlot).status == 0 && frame < 8) {
        game.step(0);
        ++frame;
    }
    // Timer 1 brings the saucer in 4 frames, one tick.
    QCOMPARE(frame, 4);
    QCOMPARE(game.saucerFireTimer(), fireTimer);
    int shotAt = 0;
    for (int after = 1; after <= 100 && shotAt == 0; ++after) {
        game.object(Game::saucerSlot).position.y = 1500; // level, well below the ship
        game.object(Game::saucerSlot).velocity.y = 0;
        game.step(0);
        if (game.object(29).status != 0 || game.object(30).status != 0)
            shotAt = after;
    }
    QCOMPARE(shotAt, firstShot);

    // Too many asteroids and one hit lately: the look on the next tick holds the
    // saucer off; the hold-off has run out by the one after.
    game = quietGame(1, rev);
    for (int i = 0; i < 10; ++i)
        game.object(1 + i) = asteroidAt(Game::SmallAsteroid, 0, parkX, parkY);
    game.setSaucerTimer(1);
    game.setAsteroidHitHoldOff(2);
    frame = 0;
    while (game.object(Game::saucerSlot).status == 0 && frame < 200) {
        game.step(0);
        ++frame;
    }
    // Counted from the first look at frame 4: revision 4 looks again a tick later, and revision 2
    // looks again 72 frames later.
    QCOMPARE(frame - 4, heldOff);

    // A small saucer near the left side, the ship near the right one.
    game = quietGame(1, rev);
    clearAsteroids(game);
    game.setWaveDelay(255);
    game.setScore(35000); // the error -7 to +8
    game.object(Game::saucerSlot) = saucerAt(Game::smallSaucer, 100, 3000);
    game.object(Game::shipSlot).position.x = 8000;
    game.object(Game::shipSlot).position.y = 3000;
    game.setSaucerFireTimer(1);
    nextFrameIs(game, 4);
    game.step(0);
    const Game::Object &shot = game.object(30);
    QVERIFY(shot.status != 0);
    const int offset = headingOffset(int(std::lround(headingOf(shot.velocity.x, shot.velocity.y))),
                                     aimAcrossTheSide);
    // -8 to 9 is the -7..+8 error plus one on each side for rounding.
    QVERIFY2(offset >= -8 && offset <= 9, qPrintable(QString::number(offset)));
}

void tst_Game::arctangentTable()
{
    // atan(i / 16) in 256ths of a turn, truncated.
    QCOMPARE(Game::arctangentStep(0), 0);
    // atan(1/16) = 0.0624 rad, which times 128/π is 2.54, so 2. Likewise 2/16 gives 5.07, so 5,
    // and 3/16 gives 7.55, so 7.
    QCOMPARE(Game::arctangentStep(1), 2);
    QCOMPARE(Game::arctangentStep(2), 5);
    QCOMPARE(Game::arctangentStep(3), 7);
    // The table rises strictly through index 15, yet stays below the diagonal's 32.
    for (int i = 1; i < 16; ++i)
        QVERIFY(Game::arctangentStep(i) > Game::arctangentStep(i - 1));
    QVERIFY(Game::arctangentStep(15) < 32); // 32 is the diagonal
}

void tst_Game::hyperspaceDestination()
{
    // X high byte 3 to 28, Y high byte 3 to 20; the low bytes kept.
    int lowEnd = 0, middle = 0;
    for (int trial = 0; trial < 1024; ++trial) {
        Game game = quietGame();
        // 1 + 63·trial gives 1024 different non-zero registers.
        game.setRandomState(std::uint16_t(1 + 63 * trial));
        game.step(Protocol::KeyHyperspace);
        QVERIFY(game.inHyperspace());
        const Game::Object &ship = game.object(Game::shipSlot);
        // Status 0 marks the ship as away during the jump, as inHyperspace confirms.
        QCOMPARE(int(ship.status), 0);
        const int xHigh = ship.position.x >> 8, yHigh = ship.position.y >> 8;
        QVERIFY2(xHigh >= 3 && xHigh <= 28, qPrintable(QString::number(xHigh)));
        QVERIFY2(yHigh >= 3 && yHigh <= 20, qPrintable(QString::number(yHigh)));
        QCOMPARE(ship.position.x & 0xFF, shipX & 0xFF);
        QCOMPARE(ship.position.y & 0xFF, shipY & 0xFF);
        // beamX and beamY must map every destination into 96..927 by 224..799.
        QVERIFY(Game::beamX(ship.position.x) >= 96 && Game::beamX(ship.position.x) <= 927);
        QVERIFY(Game::beamY(ship.position.y) >= 224 && Game::beamY(ship.position.y) <= 799);
        lowEnd += xHigh == 3;
        middle += xHigh == 10;
    }
    // The ends take what lies beyond them: 4 of 32 against 1.
    QVERIFY2(lowEnd > 2 * middle, qPrintable(QStringLiteral("%1, %2").arg(lowEnd).arg(middle)));
}

void tst_Game::hyperspaceFailure_data()
{
    QTest::addColumn<int>("asteroids"); // whole ones
    QTest::addColumn<int>("explosions");
    QTest::addColumn<double>("failures"); // the share of jumps lost

    // (8 - ceil((N - 4) / 2), within 0..8) / 32
    QTest::newRow("1 asteroid") << 1 << 0 << 8 / 32.0;
    QTest::newRow("4") << 4 << 0 << 8 / 32.0;
    QTest::newRow("5") << 5 << 0 << 7 / 32.0;
    QTest::newRow("10") << 10 << 0 << 5 / 32.0;
    QTest::newRow("16") << 16 << 0 << 2 / 32.0;
    QTest::newRow("18") << 18 << 0 << 1 / 32.0;
    QTest::newRow("19: never") << 19 << 0 << 0.0;
    // Explosions count in N: 10 whole and 9 exploding make 19.
    QTest::newRow("19 with explosions: never") << 10 << 9 << 0.0;
    QTest::newRow("26") << 26 << 0 << 0.0;
}

void tst_Game::hyperspaceFailure()
{
    QFETCH(int, asteroids);
    QFETCH(int, explosions);
    QFETCH(double, failures);
    Game base = quietGame();
    clearAsteroids(base);
    for (int i = 0; i < asteroids; ++i)
        base.object(i) = asteroidAt(Game::SmallAsteroid, 0, parkX, parkY);
    for (int i = 0; i < explosions; ++i)
        base.object(asteroids + i).status = 0xA1;

    constexpr int trials = 2048;
    int lost = 0;
    for (int trial = 0; trial < trials; ++trial) {
        // Each trial starts from the same base copy, with its own register, 1 + 31·trial.
        Game game = base;
        game.setRandomState(std::uint16_t(1 + 31 * trial));
        game.step(Protocol::KeyHyperspace);
        // The jump frame plus 46 more still away; the 47th brings the ship back.
        run(game, 46);
        QVERIFY(game.inHyperspace());
        game.step(0);
        // Back in the 47th frame after the jump: whole, or exploding there.
        QVERIFY(!game.inHyperspace());
        const int lostHere = game.stats().lossesBy[Game::LostInHyperspace];
        QCOMPARE(int(game.object(Game::shipSlot).status),
                 lostHere ? int(Game::exploding) : int(Game::shipAlive));
        lost += lostHere;
    }
    const double share = double(lost) / trials;
    // 2048 trials allow a 0.02 margin around the expected share, and an expected share of 0 must
    // be met exactly.
    QVERIFY2(std::abs(share - failures) < 0.02, qPrintable(QString::number(share)));
    if (failures == 0.0)
        QCOMPARE(lost, 0);
}

void tst_Game::hyperspaceTiming()
{
    Game game = quietGame();
    for (int i = 0; i < 19; ++i) // never fails
        game.object(1 + i) = asteroidAt(Game::SmallAsteroid, 0, parkX, parkY);
    // A shot leaves in the frame of the jump: firing comes first.
    game.step(Protocol::KeyFire | Protocol::KeyHyperspace);
    QCOMPARE(game.stats().shotsFired, 1);
    QCOMPARE(game.stats().hyperspaceJumps, 1);
    QVERIFY(!game.isDrawn(Game::shipSlot));
    int away = 1;
    for (;;) {
        // Hyperspace and left stay held while the ship is away. The heading check below shows
        // turning is ignored during the absence.
        game.step(Protocol::KeyHyperspace | Protocol::KeyLeft);
        if (game.isDrawn(Game::shipSlot))
            break;
        ++away;
    }
    // Away 47 frames, drawn again in the 47th after the jump, not turned meanwhile.
    QCOMPARE(away, 47);
    QCOMPARE(int(game.shipHeading()), 0);
    // Held: it jumps again in the next frame.
    game.step(Protocol::KeyHyperspace);
    QCOMPARE(game.stats().hyperspaceJumps, 2);
    // Neither jump failed, so no life was lost.
    QCOMPARE(game.lives(), 3);
}

void tst_Game::death()
{
    Game game = quietGame();
    // Heading 77 and a moving ship, to show that death zeroes the velocity and the respawn keeps
    // the heading.
    game.setShipHeading(77);
    game.setShipVelocity(3 * 256 + 128, -2 * 256 + 64);
    killShip(game);
    const Game::Object &ship = game.object(Game::shipSlot);
    const int hitFrame = game.stats().frames;
    QCOMPARE(int(ship.status), int(Game::exploding));
    QCOMPARE(int(ship.velocity.x), 0);
    QCOMPARE(int(ship.velocity.y), 0);
    QCOMPARE(game.lives(), 2);
    QCOMPARE(game.respawnTimer(), 0x81);
    QCOMPARE(game.stats().lossesBy[Game::LostToAsteroid], 1);

    // A saucer during the explosion is cleared away before the next ship comes.
    int frames = 0;
    // Runs until the ship is drawn alive again. Shots in slots 29 and 30 are cleared so the saucer
    // placed at frame 100 hits nothing.
    while (!game.isDrawn(Game::shipSlot) || ship.status != Game::shipAlive) {
        if (frames == 100)
            game.object(Game::saucerSlot) = saucerAt(Game::largeSaucer, 1000, 5000);
        for (int slot : { 29, 30 })
            game.object(slot) = {};
        // Fire and left are held throughout. With no press edge there is no shot, and the heading
        // check below shows held left did not turn the ship while it was gone.
        game.step(Protocol::KeyLeft | Protocol::KeyFire);
        ++frames;
        QVERIFY(frames < 1000);
    }
    // About 209 frames after the hit, at the start, the heading kept.
    const int respawn = game.stats().frames - hitFrame;
    // The respawn must come 207 to 210 frames after the hit.
    QVERIFY2(respawn >= 207 && respawn <= 210, qPrintable(QString::number(respawn)));
    QCOMPARE(int(game.object(Game::saucerSlot).status), 0);
    QCOMPARE(int(ship.position.x), shipX);
    QCOMPARE(int(ship.position.y), shipY);
    QCOMPARE(int(game.shipHeading()), 77);
    QCOMPARE(game.stats().shotsFired, 0); // fire held all along
}

void tst_Game::respawnSafetyBox_data()
{
    QTest::addColumn<int>("what"); // an asteroid's status, or 0 for a saucer
    QTest::addColumn<int>("dx"); // high bytes (256 units) from the ship's start
    QTest::addColumn<int>("dy");
    QTest::addColumn<bool>("blocks");

    const int small = Game::SmallAsteroid;
    // Offsets are in high bytes from the ship's start. The box spans -4 to +3 on each axis, so -5
    // and +4 are outside.
    QTest::newRow("left edge, inside") << small << -4 << 0 << true;
    QTest::newRow("left edge, outside") << small << -5 << 0 << false;
    QTest::newRow("right edge, inside") << small << 3 << 0 << true;
    QTest::newRow("right edge, outside") << small << 4 << 0 << false;
    QTest::newRow("bottom edge, inside") << small << 0 << -4 << true;
    QTest::newRow("bottom edge, outside") << small << 0 << -5 << false;
    QTest::newRow("top edge, inside") << small << 0 << 3 << true;
    QTest::newRow("top edge, outside") << small << 0 << 4 << false;
    QTest::newRow("corner, inside") << small << 3 << -4 << true;
    QTest::newRow("corner, outside") << small << 4 << 4 << false;
    // An exploding asteroid blocks too, and a saucer blocks wherever it is.
    QTest::newRow("an explosion inside") << 0xA1 << 2 << 2 << true;
    QTest::newRow("a saucer anywhere") << 0 << 10 << 10 << true;
}

void tst_Game::respawnSafetyBox()
{
    QFETCH(int, what);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(bool, blocks);
    Game game = quietGame();
    killShip(game);
    // Removes killShip's asteroid so only the placed object can block.
    game.object(Game::asteroidSlots - 1) = {};
    // The saucer is cleared away and the last wait begins, 16 frames in all.
    while (game.respawnTimer() != 15)
        game.step(0);
    const int x = (shipX >> 8) + dx, y = (shipY >> 8) + dy;
    // Asteroids sit in the middle of their 256-unit cell, with low byte 0x80; the saucer sits at
    // the cell's start.
    const Game::Object object = what ? asteroidAt(what, 0, x << 8 | 0x80, y << 8 | 0x80)
                                     : saucerAt(Game::largeSaucer, x << 8, y << 8);
    const int slot = what ? 5 : Game::saucerSlot;
    game.object(slot) = object;
    // Sixteen frames would bring the ship back if nothing blocked it.
    run(game, 16);
    QCOMPARE(game.object(Game::shipSlot).status == Game::shipAlive, !blocks);
    if (blocks) {
        // Looked at again every frame.
        game.object(slot) = {};
        game.step(0);
        QCOMPARE(int(game.object(Game::shipSlot).status), int(Game::shipAlive));
    }
}

void tst_Game::gameOverAfterTheLastExplosion()
{
    Game game = quietGame();
    // For each of the three lives: wait for the ship, fire so a shot is in flight, then die and
    // clear the asteroid.
    for (int life = 3; life > 0; --life) {
        while (game.object(Game::shipSlot).status != Game::shipAlive)
            game.step(0);
        QCOMPARE(game.lives(), life);
        game.step(Protocol::KeyFire);
        killShip(game);
        game.object(Game::asteroidSlots - 1) = {};
        QCOMPARE(game.lives(), life - 1);
    }
    // Over once the last explosion has ended; "GAME OVER" once no ship shot is left.
    int frames = 0;
    while (!game.isOver()) {
        // The text appears only once slot 34, the ship's shot, is empty.
        QCOMPARE(game.gameOverTextShown(), game.object(34).status == 0);
        game.step(0);
        ++frames;
    }
    // The game must end 181 to 199 frames after the last death.
    QVERIFY2(frames > 180 && frames < 200, qPrintable(QString::number(frames)));
    QCOMPARE(game.stats().livesLost, 3);
    const int played = game.stats().frames;
    // A finished game ignores steps, so its frame count does not move.
    game.step(Protocol::KeyFire);
    QCOMPARE(game.stats().frames, played);
}

void tst_Game::scoreAndExtraLives_data()
{
    QTest::addColumn<int>("before"); // points
    QTest::addColumn<int>("second"); // what the ship's shot hits, or the ship rams
    QTest::addColumn<bool>("ram");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("shown"); // tens
    QTest::addColumn<int>("extraLives");

    // A large asteroid scores 20, a small saucer 1000, and a rammed medium 50. The shown score is
    // in tens, kept below 10,000 tens: 100,010 shows 1 and 110,010 shows 1001, and crossing
    // 100,000 still earns a life.
    QTest::newRow("short of 10,000")
        << 9960 << int(LargeAsteroidSecond) << false << 9980 << 998 << 0;
    QTest::newRow("onto 10,000") << 9980 << int(LargeAsteroidSecond) << false << 10000 << 1000 << 1;
    QTest::newRow("across 20,000 by a small saucer")
        << 19500 << int(SmallSaucerSecond) << false << 20500 << 2050 << 1;
    QTest::newRow("ramming scores too")
        << 9990 << int(MediumAsteroidSecond) << true << 10040 << 1004 << 1;
    QTest::newRow("past 99,990 the shown score wraps, with a life")
        << 99990 << int(LargeAsteroidSecond) << false << 100010 << 1 << 1;
    QTest::newRow("and goes on") << 109990 << int(LargeAsteroidSecond) << false << 110010 << 1001
                                 << 1;
}

void tst_Game::scoreAndExtraLives()
{
    QFETCH(int, before);
    QFETCH(int, second);
    QFETCH(bool, ram);
    QFETCH(int, after);
    QFETCH(int, shown);
    QFETCH(int, extraLives);
    const int x = 2000, y = 1500;
    Game game = ram ? pairGame(ShipFirst, x, y, Second(second), x, y)
                    : pairGame(ShipShot, x, y, Second(second), x, y);
    game.setScore(before);
    game.step(0);
    QCOMPARE(game.score(), after);
    QCOMPARE(game.displayedScore(), shown);
    QCOMPARE(game.stats().extraLives, extraLives);
    // Three lives plus any extra, less one when the ship rammed.
    QCOMPARE(game.lives(), 3 + extraLives - (ram ? 1 : 0));
}

// QTEST_APPLESS_MAIN runs the tests without creating a Qt application object.
QTEST_APPLESS_MAIN(tst_Game)
#include "tst_game.moc"
