/*
 * Checks that display lists written from a simulated game's slots decode back into the same
 * objects those slots hold. Each test builds a Game, either from a hand-placed scene or from a
 * full seeded run, and steps it. decode then has DisplayListWriter fill one fixed-size datagram,
 * and decodeFrame reads it into a single FrameState that is kept across calls. The expected
 * objects are worked out from the slots themselves (isDrawn, exploding statuses and slot ranges).
 * They are compared record by record, by count, and by whether a ship and a saucer are present.
 */
#include "ai/headingtable.h"
#include "framesummary.h"
#include "gamefixture.h"
#include "protocol/protocol.h"
#include "machine/displaylistwriter.h"
#include "machine/game.h"
#include "sim/spinnerplayer.h"
#include "state/framestate.h"
#include "state/framesteps.h"
#include "state/shipexplosion.h"

#include <QTest>

// Objects put into a game's slots: slot, status, x and y in units.
struct Placed
{
    // slot indexes the game's object table; status becomes the object's status byte, so it can
    // carry asteroid size and shape bits or an exploding value.
    int slot, status, x, y;
};
using Scene = QList<Placed>;
// Registered so that a QTest data column can carry a whole scene.
Q_DECLARE_METATYPE(Scene)

// The frames the stand-in writes, read back by the player's own decoder.
class tst_SimFrameDecoding : public QObject
{
    Q_OBJECT

private slots:
    void objectsComeBackAsWritten_data();
    void objectsComeBackAsWritten();
    void shipReadsAsItsHeadingsDrawnAngle_data();
    void shipReadsAsItsHeadingsDrawnAngle();
    void wholeGameDecodesFrameByFrame();

private:
    // Returns a reference to m_frame, which the next call overwrites.
    const FrameState &decode(const Game &game);

    // Reused by every decode, so each test also checks that a decode leaves nothing behind from
    // the previous frame.
    FrameState m_frame;
    DisplayListWriter m_writer;
    // Sized once to a full datagram; the writer fills it in place on each decode.
    QByteArray m_datagram { Protocol::datagramSize, '\0' };
    // Bumped before each decode; as an 8-bit counter it wraps from 255 to 0.
    quint8 m_frameNumber = 0;
};

namespace {

using GameFixture::emptyScene;
using GameFixture::objectAt;

// Scenes are drawn at an odd frame whose counter bit 2 is set: unmoved, the
// flame shown, no shot's life running down.
constexpr std::uint8_t sceneFrame = 5;

// Converts a position in game units to the beam coordinates the decoder reports; the ship placed
// at (4192, 3168) comes out at (524, 524), as the heading test checks.
QPointF beamOf(const Game::Object &o)
{
    return QPointF(Game::beamX(o.position.x), Game::beamY(o.position.y));
}

bool isAsteroidSlot(int slot)
{
    // Every slot below the end of the asteroid range counts; the scenes here put asteroids in
    // slots 0 to 26.
    return slot < Game::firstAsteroidSlot + Game::asteroidSlots;
}

bool isShotSlot(int slot)
{
    // Every slot from the first saucer shot upward counts as a shot; the scenes use 29 to 34,
    // above the saucer at 28 and the ship at 27.
    return slot >= Game::firstSaucerShotSlot;
}

} // namespace

const FrameState &tst_SimFrameDecoding::decode(const Game &game)
{
    m_writer.write(game, reinterpret_cast<std::uint8_t *>(m_datagram.data()));
    // Stamped after writing, so the counter stands in the frame-number byte whatever the writer
    // put there.
    m_datagram[Protocol::frameNumberOffset] = char(++m_frameNumber);
    decodeFrame(m_datagram, m_frame);
    return m_frame;
}

void tst_SimFrameDecoding::objectsComeBackAsWritten_data()
{
    QTest::addColumn<Scene>("scene");
    QTest::addColumn<bool>("thrust");

    // Pairs each size with shape bits from 0x00 to 0x18, at positions near both edges, up to
    // (8191, 6143).
    const Scene asteroids {
        { 26, Game::LargeAsteroid | 0x00, 80, 20 },
        { 20, Game::MediumAsteroid | 0x08, 8191, 6143 },
        { 14, Game::SmallAsteroid | 0x10, 4000, 5000 },
        { 9, Game::LargeAsteroid | 0x18, 600, 2600 },
        { 3, Game::SmallAsteroid | 0x08, 7200, 1600 },
        { 0, Game::MediumAsteroid | 0x18, 2000, 400 },
    };
    // Shot statuses are just nonzero values; slots 29 to 34 make all six of them shots by slot
    // alone.
    const Scene shots {
        { 34, 18, 100, 100 },  { 33, 5, 8000, 6000 },  { 32, 2, 4000, 100 },
        { 31, 4, 3000, 3000 }, { 30, 11, 5000, 5000 }, { 29, 1, 10, 6100 },
    };
    const Placed ship { 27, Game::shipAlive, 4192, 3168 };

    QTest::newRow("asteroids of every size and shape") << asteroids << false;
    QTest::newRow("six shots, the ship with its flame") << (shots + Scene { ship }) << true;
    QTest::newRow("small saucer") << Scene { { 28, Game::smallSaucer, 2400, 1200 }, ship } << false;
    QTest::newRow("large saucer at the left edge")
        << Scene { { 28, Game::largeSaucer, 0, 3000 } } << false;
    // Explosions are debris, which the player reads as nothing.
    QTest::newRow("exploding saucer, ship and asteroids") << Scene { { 28, 0xA1, 2400, 1200 },
                                                                     { 27, 0xA0, 4192, 3168 },
                                                                     { 12, 0xC1, 5000, 2000 },
                                                                     { 11, 0xF1, 3000, 2000 } }
            + asteroids << false;
    QTest::newRow("everything at once")
        << (asteroids + shots + Scene { ship, { 28, Game::largeSaucer, 7000, 4000 } }) << true;
}

void tst_SimFrameDecoding::objectsComeBackAsWritten()
{
    QFETCH(Scene, scene);
    QFETCH(bool, thrust);

    Game game = emptyScene(sceneFrame);
    for (const Placed &p : scene)
        game.object(p.slot) = objectAt(p.status, p.x, p.y);
    // One step is needed for the flame to follow the thrust key; the QCOMPARE below confirms the
    // flame before decoding.
    game.step(thrust ? Protocol::KeyThrust : 0);
    QCOMPARE(game.flameShown(), thrust);

    const FrameState &frame = decode(game);
    QVERIFY(listsAgree(frame));

    // In slot order: asteroids from 26 down, shots from 34 down.
    qsizetype asteroids = 0;
    qsizetype shots = 0;
    bool saucer = false;
    bool ship = false;
    // Walking from the top slot down matches the decoder's order, so the n-th asteroid or shot
    // read lines up with the n-th one found here; exploding asteroids are skipped because they are
    // debris.
    for (int slot = Game::slotCount - 1; slot >= 0; --slot) {
        if (!game.isDrawn(slot))
            continue;
        const Game::Object &o = game.drawnObject(slot);
        if (isAsteroidSlot(slot) && !Game::isAsteroidExploding(o)) {
            QVERIFY(asteroids < frame.asteroids.size());
            const AsteroidObject *read = frame.asteroids[asteroids++];
            QCOMPARE(read->position, beamOf(o));
            // The decoder numbers shapes from 1, the game from 0.
            QCOMPARE(read->shape, Game::asteroidShape(o) + 1);
            const int size = Game::asteroidSize(o);
            QCOMPARE(read->scale,
                     size == Game::LargeAsteroid        ? AsteroidObject::largeScale
                         : size == Game::MediumAsteroid ? AsteroidObject::mediumScale
                                                        : AsteroidObject::smallScale);
        } else if (isShotSlot(slot)) {
            QVERIFY(shots < frame.shots.size());
            QCOMPARE(frame.shots[shots++]->position, beamOf(o));
        } else if (slot == Game::saucerSlot && o.status < Game::exploding) {
            saucer = true;
            QVERIFY(frame.saucer.present);
            QCOMPARE(frame.saucer.position, beamOf(o));
            // A small saucer reads at scale 14, any other live saucer at 15.
            QCOMPARE(frame.saucer.scale, o.status == Game::smallSaucer ? 14 : 15);
        } else if (slot == Game::shipSlot && o.status == Game::shipAlive) {
            ship = true;
            QVERIFY(frame.ship.present);
            QCOMPARE(frame.ship.position, beamOf(o));
        }
    }
    // Matching sizes catch extra records that the indexing above would never reach.
    QCOMPARE(frame.asteroids.size(), asteroids);
    QCOMPARE(frame.shots.size(), shots);
    QCOMPARE(frame.saucer.present, saucer);
    QCOMPARE(frame.ship.present, ship);
    // objects is counted too: the decoder can list one ship record twice for repeated outline
    // pairs, which a written frame must never cause.
    int ships = 0;
    for (const GameObject *object : frame.objects)
        ships += object->type == ObjShip;
    QCOMPARE(ships, ship ? 1 : 0);
}

void tst_SimFrameDecoding::shipReadsAsItsHeadingsDrawnAngle_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("thrust");

    // Index i of the player's table is the machine's heading 3 i mod 256, where a
    // ship that only turns left is after i frames.
    for (int index = 0; index < HeadingTable::size; ++index) {
        QTest::addRow("index %d", index) << index << false;
        QTest::addRow("index %d with the flame", index) << index << true;
    }
}

void tst_SimFrameDecoding::shipReadsAsItsHeadingsDrawnAngle()
{
    QFETCH(int, index);
    QFETCH(bool, thrust);

    Game game = emptyScene(sceneFrame);
    game.object(Game::shipSlot) = objectAt(Game::shipAlive, 4192, 3168);
    // Wraps to 8 bits, so index 86 gives heading 258 mod 256 = 2.
    game.setShipHeading(std::uint8_t(3 * index));
    game.step(thrust ? Protocol::KeyThrust : 0);
    QCOMPARE(game.flameShown(), thrust);

    const FrameState &frame = decode(game);
    QVERIFY(frame.ship.present);
    // (4192, 3168) in units is (524, 524) on the beam.
    QCOMPARE(frame.ship.position, QPointF(524, 524));
    // Whole degrees, as the player compares them with its table.
    QVERIFY(frame.ship.heading >= 0.0 && frame.ship.heading < 360.0);
    QCOMPARE(int(frame.ship.heading), HeadingTable::entry(std::uint8_t(index)).drawnAngle);
}

void tst_SimFrameDecoding::wholeGameDecodesFrameByFrame()
{
    // Spinning, firing ships meet asteroids, saucers and their shots, explode and
    // come back, game after game: every frame decodes to just what its slots draw.
    constexpr int games = 6;
    // These counters only prove that the runs reached debris, saucers, ship explosions and hits;
    // without them the per-frame checks could pass on frames that never exercise those cases.
    int framesWithDebris = 0;
    int framesWithSaucer = 0;
    int framesWithShipDebris = 0;
    int hits = 0;
    for (int seed = 1; seed <= games; ++seed) {
        // Each seed gives a different game; seeds 1 to 6 are each played until the game is over.
        Game game { std::uint64_t(seed) };
        SpinnerPlayer spinner;
        std::uint8_t keys = 0;
        for (int n = 1; !game.isOver(); ++n) {
            // Keys are chosen after the step from the new state and take effect on the next step;
            // thrust is held for the first 20 of every 200 frames (n % 200 below 20).
            game.step(keys);
            keys = spinner.keysFor(game) | (n % 200 < 20 ? Protocol::KeyThrust : 0);

            qsizetype asteroids = 0;
            qsizetype shots = 0;
            bool debris = false;
            // Only totals are compared here, so ascending order is fine; exploding asteroids count
            // as debris, not as asteroids.
            for (int slot = 0; slot < Game::slotCount; ++slot) {
                if (!game.isDrawn(slot))
                    continue;
                const Game::Object &o = game.drawnObject(slot);
                if (isAsteroidSlot(slot)) {
                    asteroids += !Game::isAsteroidExploding(o);
                    debris = debris || Game::isAsteroidExploding(o);
                }
                // Any drawn object in a shot slot counts as a shot, whatever its status.
                shots += isShotSlot(slot);
            }
            // References are taken before isDrawn is checked; the flags below only read them once
            // the slot is drawn.
            const Game::Object &saucer = game.drawnObject(Game::saucerSlot);
            const Game::Object &ship = game.drawnObject(Game::shipSlot);
            const bool saucerShown
                = game.isDrawn(Game::saucerSlot) && saucer.status < Game::exploding;
            const bool shipShown = game.isDrawn(Game::shipSlot) && ship.status == Game::shipAlive;
            framesWithDebris += debris;
            framesWithSaucer += saucerShown;
            const bool shipExploding
                = game.isDrawn(Game::shipSlot) && ship.status >= Game::exploding;
            framesWithShipDebris += shipExploding;

            const FrameState &frame = decode(game);
            // The ship's pieces, where it explodes, for the monitor's mark of a loss;
            // never its outline, whose short vectors come at its own scale.
            const std::optional<QPointF> pieces = shipExplosion(m_datagram);
            // Pieces must appear exactly on the frames where the ship slot is drawn with an
            // exploding status, and at the ship's beam position.
            QCOMPARE(pieces.has_value(), shipExploding);
            if (shipExploding)
                QCOMPARE(*pieces, beamOf(ship));
            QCOMPARE(frame.asteroids.size(), asteroids);
            QCOMPARE(frame.shots.size(), shots);
            QCOMPARE(frame.saucer.present, saucerShown);
            QCOMPARE(frame.ship.present, shipShown);
            if (shipShown)
                QCOMPARE(frame.ship.position, beamOf(ship));
        }
        hits += game.stats().hits;
    }
    QVERIFY(framesWithDebris > 0);
    QVERIFY(framesWithSaucer > 0);
    QVERIFY(framesWithShipDebris > 0);
    QVERIFY(hits > 0);
}

QTEST_APPLESS_MAIN(tst_SimFrameDecoding)
#include "tst_simframedecoding.moc"
