#include "app/aicore.h"
#include "app/headingtable.h"
#include "app/socket.h"
#include "framesummary.h"
#include "gamefixture.h"
#include "sim/displaylistwriter.h"
#include "sim/game.h"
#include "sim/spinnerplayer.h"
#include "state/framestate.h"
#include "testsupport.h"

#include <QTest>

#include <cmath>
#include <memory>

// The frames the stand-in writes, read back by the player's own decoder.
class tst_SimFrameDecoding : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void objectsComeBackAsWritten_data();
    void objectsComeBackAsWritten();
    void shipReadsAsItsHeadingsDrawnAngle();
    void wholeGameDecodesFrameByFrame();

private:
    const FrameState &decode(const Game &game, int frameNumber);

    EmulatorPeer m_peer;
    std::unique_ptr<Socket> m_link;
    DisplayListWriter m_writer;
    QByteArray m_datagram { Socket::datagramSize, '\0' };
};

namespace {

int beam(double coordinate)
{
    return int(std::floor(coordinate));
}

int scaleOf(Game::Size size)
{
    return size == Game::Large ? AsteroidObject::largeScale
        : size == Game::Medium ? AsteroidObject::mediumScale
                               : AsteroidObject::smallScale;
}

} // namespace

void tst_SimFrameDecoding::initTestCase()
{
    // The link sends its start packet to the emulator's port; it lands here.
    if (!m_peer.bind())
        QSKIP("UDP port 1979 on 127.0.0.1 is taken by another program");
    m_link = std::make_unique<Socket>(QStringLiteral("127.0.0.1"));
}

void tst_SimFrameDecoding::cleanupTestCase()
{
    m_link.reset();
}

const FrameState &tst_SimFrameDecoding::decode(const Game &game, int frameNumber)
{
    m_writer.write(game, frameNumber, reinterpret_cast<std::uint8_t *>(m_datagram.data()));
    m_datagram[Socket::frameNumberOffset] = char(frameNumber);
    m_link->decodeFrame(m_datagram);
    return *m_link->decodedFrame();
}

void tst_SimFrameDecoding::objectsComeBackAsWritten_data()
{
    QTest::addColumn<bool>("smallSaucer");
    QTest::addColumn<bool>("thrusting");
    QTest::addColumn<int>("frameNumber");

    QTest::newRow("large saucer, even frame") << false << false << 2;
    QTest::newRow("small saucer, odd frame") << true << false << 1;
    QTest::newRow("with flame and debris") << false << true << 3;
}

void tst_SimFrameDecoding::objectsComeBackAsWritten()
{
    QFETCH(bool, smallSaucer);
    QFETCH(bool, thrusting);
    QFETCH(int, frameNumber);

    Game game(5);
    game.asteroids().clear();
    // One asteroid in the ship's way, so that a shot makes debris; the rest of
    // every size and shape, two on the playfield's far edges.
    game.asteroids().push_back(
        asteroidAt(Game::Small, 1, game.ship().position.x + 30, game.ship().position.y));
    game.asteroids().push_back(asteroidAt(Game::Large, 1, 10.2, 130.9));
    game.asteroids().push_back(asteroidAt(Game::Medium, 2, 1023.9, 895.5));
    game.asteroids().push_back(asteroidAt(Game::Small, 3, 500.0, 700.0));
    game.asteroids().push_back(asteroidAt(Game::Large, 4, 77.7, 444.4));
    game.asteroids().push_back(asteroidAt(Game::Medium, 3, 900.5, 200.5));
    Game::Saucer saucer;
    saucer.small = smallSaucer;
    saucer.position = { 321.5, 222.5 };
    saucer.fireFrames = 1;
    game.saucer() = saucer;
    const std::uint8_t thrust = thrusting ? Game::KeyThrust : 0;
    game.step(Game::KeyFire | thrust);
    game.step(thrust);
    game.step(Game::KeyFire | thrust);
    QVERIFY(!thrusting || !game.explosions().empty());
    QVERIFY(!game.shipShots().empty());
    QVERIFY(!game.saucerShots().empty());

    const FrameState &frame = decode(game, frameNumber);
    QVERIFY(listsAgree(frame));

    QCOMPARE(frame.asteroids.size(), qsizetype(game.asteroids().size()));
    for (std::size_t i = 0; i < game.asteroids().size(); ++i) {
        const Game::Asteroid &written = game.asteroids()[i];
        const AsteroidObject *read = frame.asteroids[qsizetype(i)];
        QCOMPARE(read->position, QPointF(beam(written.position.x), beam(written.position.y)));
        QCOMPARE(read->shape, written.shape);
        QCOMPARE(read->scale, scaleOf(written.size));
    }

    QVERIFY(frame.saucer.present);
    QCOMPARE(frame.saucer.position,
             QPointF(beam(game.saucer()->position.x), beam(game.saucer()->position.y)));
    QCOMPARE(frame.saucer.scale, smallSaucer ? 14 : 15);

    std::vector<Game::Shot> shots = game.shipShots();
    shots.insert(shots.end(), game.saucerShots().begin(), game.saucerShots().end());
    QCOMPARE(frame.shots.size(), qsizetype(shots.size()));
    for (std::size_t i = 0; i < shots.size(); ++i) {
        QCOMPARE(frame.shots[qsizetype(i)]->position,
                 QPointF(beam(shots[i].position.x), beam(shots[i].position.y)));
    }

    QVERIFY(frame.ship.present);
    QCOMPARE(frame.ship.position,
             QPointF(beam(game.ship().position.x), beam(game.ship().position.y)));
    int ships = 0;
    for (const GameObject *object : frame.objects)
        ships += object->type == ObjShip;
    QCOMPARE(ships, 1);
}

void tst_SimFrameDecoding::shipReadsAsItsHeadingsDrawnAngle()
{
    Game game(1);
    game.asteroids().clear();
    for (int index = 0; index < HeadingTable::size; ++index) {
        game.ship().headingIndex = std::uint8_t(index);
        const FrameState &frame = decode(game, index + 1);
        QVERIFY(frame.ship.present);
        QCOMPARE(frame.ship.position, QPointF(Game::centreX, Game::centreY));
        QCOMPARE(int(std::floor(frame.ship.heading)),
                 HeadingTable::entry(std::uint8_t(index)).drawnAngle);
    }
}

void tst_SimFrameDecoding::wholeGameDecodesFrameByFrame()
{
    // A spinning, firing ship meets asteroids, saucers and their shots, explodes
    // and comes back: every frame decodes to just what is on the screen.
    Game game(11);
    SpinnerPlayer spinner;
    std::uint8_t keys = 0;
    int framesWithDebris = 0;
    for (int n = 1; n <= 5000 && !game.isOver(); ++n) {
        game.step(keys);
        keys = spinner.keysFor(game) | (n % 200 < 20 ? Game::KeyThrust : 0);
        framesWithDebris += !game.explosions().empty();

        const FrameState &frame = decode(game, n);
        QCOMPARE(frame.ship.present, game.ship().state == Game::Playing);
        QCOMPARE(frame.asteroids.size(), qsizetype(game.asteroids().size()));
        QCOMPARE(frame.saucer.present, game.saucer().has_value());
        QCOMPARE(frame.shots.size(),
                 qsizetype(game.shipShots().size() + game.saucerShots().size()));
    }
    QVERIFY(framesWithDebris > 0);
    QVERIFY(game.stats().hits > 0);
}

AUTOPLAYER_TEST_MAIN(tst_SimFrameDecoding)
#include "tst_simframedecoding.moc"
