/*
 * Drives the Game simulation frame by frame through step() with one key byte per frame, then
 * checks its public state: ship, shots, asteroids, saucer, stats, score and lives. quietGame sets
 * up a controlled start by replacing the seeded wave with one still large asteroid in a corner, so
 * no new wave begins. Tests then put asteroids, saucers or ship values in place through the
 * mutable accessors before stepping. run() holds one key byte for many frames, play() feeds a byte
 * per frame, and the last test compares the display lists of two runs with one seed.
 */
#include "app/headingtable.h"
#include "sim/displaylistwriter.h"
#include "sim/game.h"

#include <QtTest>

#include <cmath>
#include <vector>

namespace {

// Slack for results that pass through hypot, so float rounding cannot fail an exact comparison.
constexpr double tolerance = 1e-9;
// A corner of the field, far from the ship, which starts at the centre.
const Game::Vec farCorner { 0.0, Game::fieldBottom };

Game::Asteroid asteroid(Game::Size size, Game::Vec position, Game::Vec velocity = {})
{
    // Fields not set here keep their defaults; velocity defaults to zero, so the asteroid sits
    // still.
    Game::Asteroid a;
    a.size = size;
    a.position = position;
    a.velocity = velocity;
    return a;
}

// Nothing on the screen but the ship at the centre, heading 0 (along +x), and one
// still asteroid parked in the far corner so that no new wave begins.
Game quietGame(std::uint64_t seed = 1)
{
    // The seed sets the random choices, so a test that needs variety loops over seeds.
    Game game(seed);
    // Removes the seeded first wave so a test controls every asteroid on the field.
    game.asteroids().clear();
    game.asteroids().push_back(asteroid(Game::Large, farCorner));
    return game;
}

// A target straight ahead of the ship, within one second of shot flight.
Game::Vec aheadOfShip(const Game &game)
{
    // Heading 0 points along +x, so this point lies on the path of a freshly fired shot.
    return { game.ship().position.x + 100.0, game.ship().position.y };
}

// The same byte every frame, so a key is held rather than pressed again; fire and hyperspace
// therefore act once at most.
void run(Game &game, int frames, std::uint8_t keys = 0)
{
    for (int i = 0; i < frames; ++i)
        game.step(keys);
}

// Built with an explicit length so that zero bytes (frames with no keys) stay in the sequence
// instead of ending it.
QByteArray keysOf(std::initializer_list<char> keys)
{
    return QByteArray(keys.begin(), int(keys.size()));
}

// Each byte is one frame's key state, in order.
void play(Game &game, const QByteArray &keys)
{
    for (char key : keys)
        game.step(std::uint8_t(key));
}

Game::Saucer stillSaucer(bool small, Game::Vec position)
{
    // Zero velocity keeps the saucer in place, and the large frame counts keep firing and course
    // changes from happening during a test. Tests that want a shot set fireFrames to 1 so it fires
    // on the next step.
    Game::Saucer saucer;
    saucer.small = small;
    saucer.position = position;
    saucer.velocity = {};
    saucer.fireFrames = 100000; // holds its fire unless a test wants it
    saucer.courseFrames = 100000;
    return saucer;
}

} // namespace

// QtTest runs each private slot as a test; a slot with a matching _data slot runs once for each
// row that slot adds.
class tst_Game : public QObject
{
    Q_OBJECT

private slots:
    void turning_data();
    void turning();
    void thrustKeepsToTheSpeedLimit();
    void fireActsOnlyWhenPressedAnew_data();
    void fireActsOnlyWhenPressedAnew();
    void shotLimitAndShotLife();
    void shotLeavesTheNoseWithTheShipsVelocity();
    void wrapping_data();
    void wrapping();
    void shipAndShotsWrapAround();
    void shootingSplitsAndScores_data();
    void shootingSplitsAndScores();
    void splittingKeepsToTheAsteroidLimit();
    void extraLife_data();
    void extraLife();
    void collisions_data();
    void collisions();
    void saucerAndAsteroidDestroyEachOther();
    void respawnWaitsForAClearCentre();
    void gameOverAfterTheLastLife();
    void hyperspace();
    void wavesGrowAndStartAwayFromTheShip();
    void smallSaucerAimsAtTheShip();
    void saucerLeavesAtTheFarSide();
    void sameSeedSameGame();
};

void tst_Game::turning_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("heading");

    // The heading index is an 8-bit step count: left adds one and right subtracts one per frame,
    // modulo 256.
    const char left = Game::KeyLeft, right = Game::KeyRight;
    QTest::newRow("left steps up") << QByteArray(3, left) << 3;
    // Two right turns from 0 give 0 - 2 = -2, which wraps to 254.
    QTest::newRow("right wraps below zero") << QByteArray(2, right) << 254;
    // With both keys held, the turns cancel each frame and the heading stays at 0.
    QTest::newRow("both at once cancel") << QByteArray(5, char(left | right)) << 0;
    QTest::newRow("256 steps come full circle") << QByteArray(256, left) << 0;
}

void tst_Game::turning()
{
    QFETCH(QByteArray, keys);
    QFETCH(int, heading);
    Game game = quietGame();
    play(game, keys);
    // The game starts at heading 0, so the expected value is the net count of turn steps.
    QCOMPARE(int(game.ship().headingIndex), heading);
}

void tst_Game::thrustKeepsToTheSpeedLimit()
{
    Game game = quietGame();
    // 300 frames of thrust are enough to reach the speed cap, which the next checks bound from
    // both sides.
    run(game, 300, Game::KeyThrust);
    const Game::Vec v = game.ship().velocity;
    const double speed = std::hypot(v.x, v.y);
    QVERIFY(speed <= Game::maxShipSpeed + tolerance);
    QVERIFY(speed > Game::maxShipSpeed * 0.9);
    QVERIFY(v.x > 0); // heading 0 is +x

    // No keys: friction alone must bring the speed below half within 100 frames.
    run(game, 100);
    const Game::Vec coasting = game.ship().velocity;
    QVERIFY(std::hypot(coasting.x, coasting.y) < speed / 2);
}

void tst_Game::fireActsOnlyWhenPressedAnew_data()
{
    QTest::addColumn<QByteArray>("keys");
    QTest::addColumn<int>("shots");

    // Fire is edge-triggered. It acts only on a frame where it is down and was up the frame
    // before, and the key state before the first frame counts as released.
    const char f = Game::KeyFire, _ = 0;
    QTest::newRow("held for many frames") << QByteArray(30, f) << 1;
    QTest::newRow("first frame of the game") << QByteArray(1, f) << 1;
    QTest::newRow("pressed, released, pressed") << keysOf({ f, _, f }) << 2;
    // Fire stays down in the second frame, so adding left does not count as a new press.
    QTest::newRow("fire with other keys held") << keysOf({ f, char(f | Game::KeyLeft) }) << 1;
    QTest::newRow("never") << QByteArray(10, _) << 0;
}

void tst_Game::fireActsOnlyWhenPressedAnew()
{
    QFETCH(QByteArray, keys);
    QFETCH(int, shots);
    Game game = quietGame();
    play(game, keys);
    // The stats counter and the shots on the field must agree, so a shot that is counted but never
    // launched shows up.
    QCOMPARE(game.stats().shotsFired, shots);
    QCOMPARE(int(game.shipShots().size()), shots);
}

void tst_Game::shotLimitAndShotLife()
{
    Game game = quietGame();
    // Fire down for one frame and up for the next, so every pair of frames is a fresh press.
    const QByteArray tapping = keysOf({ Game::KeyFire, 0 });
    for (int i = 0; i < 8; ++i)
        play(game, tapping);
    // Eight presses ask for more shots than the limit allows; presses past maxShipShots are
    // refused without being counted.
    QCOMPARE(game.stats().shotsFired, Game::maxShipShots);
    QCOMPARE(int(game.shipShots().size()), Game::maxShipShots);
    QVERIFY(!game.canFire());

    // The first shot was fired in frame 1 and lives shotLifeFrames frames.
    run(game, Game::shotLifeFrames - game.stats().frames);
    // 16 frames have run, so the step before this one ran shotLifeFrames - 16 more. The shot from
    // frame 1 has now lived exactly shotLifeFrames frames and is still there.
    QCOMPARE(int(game.shipShots().size()), Game::maxShipShots);
    run(game, 1);
    // One more frame expires the oldest shot, which frees a slot for the next press.
    QCOMPARE(int(game.shipShots().size()), Game::maxShipShots - 1);
    play(game, tapping);
    QCOMPARE(game.stats().shotsFired, Game::maxShipShots + 1);
}

void tst_Game::shotLeavesTheNoseWithTheShipsVelocity()
{
    Game game = quietGame();
    // Index 16 is set directly; HeadingTable gives its exact angle for the expected values.
    game.ship().headingIndex = 16; // exactly 67.5 degrees
    game.ship().velocity = { 1.0, -0.5 };
    const Game::Vec start = game.ship().position;
    game.step(Game::KeyFire);

    // exactAngle is in degrees; converted to radians for cos and sin.
    const double angle = HeadingTable::entry(16).exactAngle * M_PI / 180.0;
    // The ship's velocity after one frame without thrust: each component is scaled once by
    // frictionPerFrame before the shot takes it.
    const Game::Vec shipVelocity { Game::frictionPerFrame, -0.5 * Game::frictionPerFrame };
    const Game::Shot &shot = game.shipShots().front();
    QCOMPARE(shot.velocity.x, shipVelocity.x + Game::shotSpeed * std::cos(angle));
    QCOMPARE(shot.velocity.y, shipVelocity.y + Game::shotSpeed * std::sin(angle));
    // Left at the nose, then moved once with the frame.
    QCOMPARE(shot.position.x, start.x + Game::shipNoseOffset * std::cos(angle) + shot.velocity.x);
    // The shot starts shipNoseOffset along the heading from the ship's position at the start of
    // the frame, then moves once by its own velocity.
    QCOMPARE(shot.position.y, start.y + Game::shipNoseOffset * std::sin(angle) + shot.velocity.y);
    // The launch frame already used one frame of the shot's life.
    QCOMPARE(shot.framesLeft, Game::shotLifeFrames - 1);
}

void tst_Game::wrapping_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("wrappedX");
    QTest::addColumn<double>("wrappedY");

    // The rows fix the field at x in [0, 1024) and y in [128, 896), so a coordinate wraps by 1024
    // or 768.
    QTest::newRow("inside stays") << 10.0 << 200.0 << 10.0 << 200.0;
    // 1024.5 - 1024 = 0.5.
    QTest::newRow("past the right edge") << 1024.5 << 500.0 << 0.5 << 500.0;
    QTest::newRow("past the left edge") << -1.0 << 500.0 << 1023.0 << 500.0;
    // y 896 is past the top and becomes 896 - 768 = 128; 127 below the bottom becomes 127 + 768 =
    // 895.
    QTest::newRow("past the top") << 5.0 << 896.0 << 5.0 << 128.0;
    QTest::newRow("past the bottom") << 5.0 << 127.0 << 5.0 << 895.0;
    // Both axes wrap at once: 1030 - 1024 = 6 and 100 + 768 = 868.
    QTest::newRow("corner") << 1030.0 << 100.0 << 6.0 << 868.0;
}

void tst_Game::wrapping()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, wrappedX);
    QFETCH(double, wrappedY);
    // wrapped is static, so no Game is needed.
    const Game::Vec w = Game::wrapped({ x, y });
    QCOMPARE(w.x, wrappedX);
    QCOMPARE(w.y, wrappedY);
}

void tst_Game::shipAndShotsWrapAround()
{
    Game game = quietGame();
    // The parked asteroid at the corner would sit where the ship wraps to. Moved to the centre, it
    // is out of the ship's path and still keeps a new wave from starting.
    game.asteroids().front().position = { Game::centreX, Game::centreY };
    // With velocity (5, 5) one step carries the ship past the right edge and the top at once, so
    // it reappears near x 0 and y fieldBottom.
    game.ship().position = { 1020.0, 893.0 };
    game.ship().velocity = { 5.0, 5.0 };
    game.step(Game::KeyFire);
    QVERIFY(game.ship().position.x < 10.0);
    QVERIFY(game.ship().position.y < Game::fieldBottom + 10.0);
    const Game::Shot &shot = game.shipShots().front();
    QVERIFY(shot.position.x < 30.0);
    QVERIFY(shot.position.y < Game::fieldBottom + 10.0);

    // Across the wrap, things are near each other.
    const Game::Vec offset = Game::wrappedOffset({ 1020.0, 890.0 }, { 4.0, 130.0 });
    // wrappedOffset gives the shortest way across the wrap: 4 - 1020 = -1016 becomes -1016 + 1024
    // = 8, and 130 - 890 = -760 becomes -760 + 768 = 8.
    QCOMPARE(offset.x, 8.0);
    QCOMPARE(offset.y, 8.0);
}

void tst_Game::shootingSplitsAndScores_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("pieces");
    QTest::addColumn<int>("pieceSize");

    // pieceSize is not read when pieces is 0, so the small row gives it 0.
    QTest::newRow("large into two medium")
        << int(Game::Large) << Game::largeAsteroidScore << 2 << int(Game::Medium);
    QTest::newRow("medium into two small")
        << int(Game::Medium) << Game::mediumAsteroidScore << 2 << int(Game::Small);
    QTest::newRow("small is gone") << int(Game::Small) << Game::smallAsteroidScore << 0 << 0;
}

void tst_Game::shootingSplitsAndScores()
{
    QFETCH(int, size);
    QFETCH(int, score);
    QFETCH(int, pieces);
    QFETCH(int, pieceSize);

    Game game = quietGame();
    const Game::Vec target = aheadOfShip(game);
    game.asteroids().push_back(asteroid(Game::Size(size), target));
    // The shot leaves in frame 1, and 15 more frames let it cover the 100 units to the target.
    game.step(Game::KeyFire);
    run(game, 15);

    QCOMPARE(game.score(), score);
    QCOMPARE(game.stats().hits, 1);
    // asteroidsShot is indexed by Size.
    QCOMPARE(game.stats().asteroidsShot[size], 1);
    // The parked asteroid stays at index 0 and the pieces are added after it, which is why the
    // loop starts at 1.
    QCOMPARE(int(game.asteroids().size()), 1 + pieces); // the parked one stays
    for (std::size_t i = 1; i < game.asteroids().size(); ++i) {
        const Game::Asteroid &piece = game.asteroids()[i];
        QCOMPARE(int(piece.size), pieceSize);
        QVERIFY(piece.shape >= 1 && piece.shape <= Game::asteroidShapes);
        // Pieces get a velocity of their own, bounded here to under 4 per axis.
        QVERIFY(std::abs(piece.velocity.x) < 4.0 && std::abs(piece.velocity.y) < 4.0);
    }
    // The shot is used up by the hit.
    QVERIFY(game.shipShots().empty());
}

void tst_Game::splittingKeepsToTheAsteroidLimit()
{
    Game game = quietGame();
    // Small asteroids fill the field up to one below the limit, and the large target then brings
    // it to maxAsteroids.
    while (int(game.asteroids().size()) < Game::maxAsteroids - 1)
        game.asteroids().push_back(asteroid(Game::Small, farCorner));
    game.asteroids().push_back(asteroid(Game::Large, aheadOfShip(game)));
    game.step(Game::KeyFire);
    run(game, 15);
    QCOMPARE(game.stats().asteroidsShot[Game::Large], 1);
    // The hit removes the large one (maxAsteroids - 1 left), so only one of its two pieces fits.
    QCOMPARE(int(game.asteroids().size()), Game::maxAsteroids); // room for one piece only
}

void tst_Game::extraLife_data()
{
    QTest::addColumn<int>("scoreBefore");
    QTest::addColumn<int>("extraLives");

    // Each row sets the score just before the large asteroid's points are added, so the hit lands
    // short of a multiple of extraLifeEvery, exactly on it, past it, or past the second multiple.
    QTest::newRow("short of the mark") << Game::extraLifeEvery - Game::largeAsteroidScore - 1 << 0;
    QTest::newRow("onto the mark") << Game::extraLifeEvery - Game::largeAsteroidScore << 1;
    QTest::newRow("past the mark") << Game::extraLifeEvery - 1 << 1;
    // From 2 * extraLifeEvery - 1 the hit crosses only the second mark, so it earns one life.
    QTest::newRow("the second mark") << 2 * Game::extraLifeEvery - 1 << 1;
}

void tst_Game::extraLife()
{
    QFETCH(int, scoreBefore);
    QFETCH(int, extraLives);

    Game game = quietGame();
    // setScore puts the score in place directly, so the extra-life check sees the addition as one
    // crossing.
    game.setScore(scoreBefore);
    game.asteroids().push_back(asteroid(Game::Large, aheadOfShip(game)));
    game.step(Game::KeyFire);
    run(game, 15);
    QCOMPARE(game.score(), scoreBefore + Game::largeAsteroidScore);
    QCOMPARE(game.stats().extraLives, extraLives);
    // An extra life adds directly to the lives left.
    QCOMPARE(game.lives(), Game::startLives + extraLives);
}

void tst_Game::collisions_data()
{
    QTest::addColumn<int>("what");
    QTest::addColumn<int>("cause");

    // Local values 0, 1 and 2 that collisions() compares as "what"; cause indexes
    // stats().lossesBy.
    enum {
        AsteroidOnShip,
        SaucerOnShip,
        SaucerShotOnShip
    };
    QTest::newRow("asteroid") << int(AsteroidOnShip) << int(Game::LostToAsteroid);
    QTest::newRow("saucer") << int(SaucerOnShip) << int(Game::LostToSaucer);
    QTest::newRow("saucer shot") << int(SaucerShotOnShip) << int(Game::LostToSaucerShot);
}

void tst_Game::collisions()
{
    QFETCH(int, what);
    QFETCH(int, cause);

    Game game = quietGame();
    // Two units beyond shipRadius from the ship's centre; every case still expects the ship to be
    // lost within 20 frames.
    const Game::Vec near { game.ship().position.x + Game::shipRadius + 2.0,
                           game.ship().position.y };
    // 0 is AsteroidOnShip and 1 is SaucerOnShip from the data enum.
    if (what == 0) {
        game.asteroids().push_back(asteroid(Game::Small, near));
    } else if (what == 1) {
        game.saucer() = stillSaucer(true, near);
    } else {
        // A small saucer a little way off, firing at once, aimed at the ship.
        Game::Saucer saucer = stillSaucer(true, { near.x + 60.0, near.y });
        // Fires on the next step; a small saucer aims at the ship, so its shot crosses the 60
        // units.
        saucer.fireFrames = 1;
        game.saucer() = saucer;
    }
    run(game, 20);

    QCOMPARE(game.stats().livesLost, 1);
    QCOMPARE(game.stats().lossesBy[cause], 1);
    QCOMPARE(game.lives(), Game::startLives - 1);
    // After a loss the ship goes into Respawning and is no longer Playing.
    QCOMPARE(game.ship().state, Game::Respawning);
    // Only the player's shots score, so a ram, a crash or a saucer's shot adds nothing.
    QCOMPARE(game.score(), 0); // collisions score nothing
    if (what == 1)
        QVERIFY(!game.saucer());
}

void tst_Game::saucerAndAsteroidDestroyEachOther()
{
    Game game = quietGame();
    const Game::Vec somewhere { 300.0, 300.0 };
    game.asteroids().push_back(asteroid(Game::Medium, somewhere));
    // A large saucer 30 units from a medium asteroid.
    game.saucer() = stillSaucer(false, { somewhere.x + 30.0, somewhere.y });
    game.step(0);
    QVERIFY(!game.saucer());
    // The medium asteroid split into two small ones even though no player shot hit it.
    QCOMPARE(int(game.asteroids().size()), 1 + 2); // the parked one and two small
    // Nothing the player did destroyed them, so no points.
    QCOMPARE(game.score(), 0);
}

void tst_Game::respawnWaitsForAClearCentre()
{
    Game game = quietGame();
    // A small asteroid on top of the ship destroys it in the first step.
    game.asteroids().push_back(asteroid(Game::Small, game.ship().position));
    game.step(0);
    QCOMPARE(game.ship().state, Game::Respawning);

    // A still asteroid sitting at the centre keeps the ship away.
    game.asteroids().push_back(asteroid(Game::Large, { Game::centreX, Game::centreY }));
    // Three times the respawn delay shows the ship keeps waiting for as long as the centre is
    // occupied, not just for the delay.
    run(game, 3 * Game::respawnDelayFrames);
    QCOMPARE(game.ship().state, Game::Respawning);

    // Keeps only the parked asteroid at index 0, which removes both the killer and the blocker at
    // the centre.
    game.asteroids().resize(1);
    // The delay has long passed, so one step with a clear centre brings the ship back at the exact
    // centre.
    game.step(0);
    QCOMPARE(game.ship().state, Game::Playing);
    QCOMPARE(game.ship().position.x, Game::centreX);
    QCOMPARE(game.ship().position.y, Game::centreY);
}

void tst_Game::gameOverAfterTheLastLife()
{
    Game game = quietGame();
    // Each pass loses one life: wait out the respawn, drop a small asteroid on the ship, step
    // once, then keep only the parked asteroid so the next ship can appear.
    for (int life = Game::startLives; life > 0; --life) {
        QVERIFY(!game.isOver());
        QCOMPARE(game.lives(), life);
        // On the first pass the ship is already playing; the wait does no harm there.
        run(game, Game::respawnDelayFrames);
        QCOMPARE(game.ship().state, Game::Playing);
        game.asteroids().resize(1);
        game.asteroids().push_back(asteroid(Game::Small, game.ship().position));
        game.step(0);
        game.asteroids().resize(1); // clear the centre for the next ship
    }
    QVERIFY(game.isOver());
    QCOMPARE(game.lives(), 0);
    QCOMPARE(game.stats().livesLost, Game::startLives);

    // Nothing moves any more.
    const int frames = game.stats().frames;
    run(game, 10, Game::KeyFire);
    // Once the game is over, step() no longer advances the frame counter or reads keys.
    QCOMPARE(game.stats().frames, frames);
    QCOMPARE(game.stats().shotsFired, 0);
}

void tst_Game::hyperspace()
{
    int returned = 0;
    int lost = 0;
    // Whether the ship comes back or is lost is random, so the check runs over 64 seeds and counts
    // both outcomes.
    for (std::uint64_t seed = 1; seed <= 64; ++seed) {
        Game game = quietGame(seed);
        game.asteroids().clear(); // nothing to land on; the next wave is 120 frames away
        game.step(Game::KeyHyperspace);
        QCOMPARE(game.ship().state, Game::InHyperspace);
        // Gone from the screen: fire and another jump do nothing there.
        play(game, keysOf({ Game::KeyFire, 0, Game::KeyHyperspace }));
        // Fire and a second hyperspace press while the ship is away neither launch a shot nor
        // start a second jump.
        QCOMPARE(game.stats().shotsFired, 0);
        QCOMPARE(game.ship().state, Game::InHyperspace);
        // Hyperspace stays held through the return, so the return frame sees no fresh press and
        // starts no new jump.
        run(game, Game::hyperspaceFrames, Game::KeyHyperspace); // held: no jump on return
        QCOMPARE(game.stats().hyperspaceJumps, 1);
        // Returning keeps every life; being lost is counted under LostInHyperspace.
        if (game.ship().state == Game::Playing) {
            ++returned;
            QCOMPARE(game.lives(), Game::startLives);
        } else {
            ++lost;
            QCOMPARE(game.stats().lossesBy[Game::LostInHyperspace], 1);
        }
    }
    // Back somewhere mostly; lost now and then.
    QVERIFY(returned > 48);
    QVERIFY(lost >= 1);
}

void tst_Game::wavesGrowAndStartAwayFromTheShip()
{
    // Without quietGame, seed 7 gives the real first wave.
    Game game(7);
    QCOMPARE(game.wave(), 1);
    QCOMPARE(int(game.asteroids().size()), Game::firstWaveAsteroids);

    // The asteroid counts for waves two to six: two more each wave, held at 11 from the fifth.
    const int expected[] = { 6, 8, 10, 11, 11 };
    for (int count : expected) {
        game.asteroids().clear();
        // Clearing the field starts the wave delay; one frame short of it the field is still
        // empty.
        run(game, Game::waveDelayFrames - 1);
        QVERIFY(game.asteroids().empty());
        game.step(0);
        QCOMPARE(int(game.asteroids().size()), count);
        for (const Game::Asteroid &a : game.asteroids()) {
            QCOMPARE(a.size, Game::Large);
            const Game::Vec d = Game::wrappedOffset(game.ship().position, a.position);
            // New asteroids appear at least waveClearance from the ship, less a slack of three
            // frames of the ship's top speed.
            QVERIFY(std::hypot(d.x, d.y) >= Game::waveClearance - 3 * Game::maxShipSpeed);
        }
    }
}

void tst_Game::smallSaucerAimsAtTheShip()
{
    // The aim error is random, so 20 seeds are checked.
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        Game game = quietGame(seed);
        // At (200, 700) the saucer is well away from the ship at the centre.
        Game::Saucer saucer = stillSaucer(true, { 200.0, 700.0 });
        saucer.fireFrames = 1;
        game.saucer() = saucer;
        game.step(0);
        QCOMPARE(int(game.saucerShots().size()), 1);
        const Game::Vec v = game.saucerShots().front().velocity;
        // The direction to the ship is taken across the wrap, as the game measures it.
        const Game::Vec toShip = Game::wrappedOffset({ 200.0, 700.0 }, game.ship().position);
        const double error = std::abs(std::atan2(v.y, v.x) - std::atan2(toShip.y, toShip.x));
        // The shot's heading must lie within smallSaucerAimError degrees of the true bearing.
        QVERIFY2(error * 180.0 / M_PI <= Game::smallSaucerAimError + tolerance,
                 qPrintable(QString::number(error)));
        // The saucer stands still, so the shot's speed is exactly shotSpeed with nothing added.
        QCOMPARE(std::hypot(v.x, v.y), Game::shotSpeed);
    }
}

void tst_Game::saucerLeavesAtTheFarSide()
{
    Game game = quietGame();
    Game::Saucer saucer = stillSaucer(false, { 1020.0, 300.0 });
    // A large saucer 4 units from the right edge, moving right.
    saucer.velocity = { Game::largeSaucerSpeed, 0.0 };
    game.saucer() = saucer;
    // After one step it is still on the field.
    game.step(0);
    QVERIFY(game.saucer());
    run(game, 2);
    // Two more steps take it past the far side, where it is removed rather than wrapped.
    QVERIFY(!game.saucer());
}

void tst_Game::sameSeedSameGame()
{
    // A fixed, busy key sequence: turning, thrust, fire and hyperspace now and then.
    std::vector<std::uint8_t> keys;
    // A linear congruential generator with a fixed start value gives the same 3000 key bytes on
    // every run.
    std::uint32_t x = 12345;
    for (int i = 0; i < 3000; ++i) {
        x = x * 1103515245 + 12345;
        // The low five bits are key flags. Hyperspace is cleared except when i is a multiple of
        // 97, so jumps stay rare and the ship is seldom lost.
        keys.push_back(std::uint8_t((x >> 16) & 0x1F) & ~(i % 97 ? Game::KeyHyperspace : 0));
    }

    // Plays a fresh game with the given seed and concatenates every frame's display list, so any
    // difference in any frame shows up.
    auto frames = [&keys](std::uint64_t seed) {
        Game game(seed);
        DisplayListWriter writer;
        QByteArray all;
        QByteArray list(DisplayListWriter::listBytes, '\0');
        for (std::uint8_t key : keys) {
            game.step(key);
            // The buffer is refilled each frame and appended whole.
            writer.write(game, game.stats().frames, reinterpret_cast<std::uint8_t *>(list.data()));
            all += list;
        }
        return all;
    };
    const QByteArray first = frames(42);
    // Same seed, same bytes; another seed must change at least one frame.
    QCOMPARE(frames(42), first);
    QVERIFY(frames(43) != first);
}

// A main with no application object: these tests need no event loop.
QTEST_APPLESS_MAIN(tst_Game)
#include "tst_game.moc"
