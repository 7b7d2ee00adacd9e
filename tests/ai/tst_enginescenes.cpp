#include "app/aicore.h"
#include "app/headingtable.h"
#include "app/socket.h"
#include "testsupport.h"

#include <QTest>
#include <QUdpSocket>

#include <cmath>
#include <memory>
#include <vector>

// Whole frames through the link: a fake emulator on the emulator's port draws a
// scene, turns its ship by the turn keys of each key packet, and records them.
class tst_EngineScenes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stillAsteroidAheadIsFiredAt();
    void turnsTowardsTheAsteroidFirst_data();
    void turnsTowardsTheAsteroidFirst();
    void closingAsteroidMakesTheShipJump();

private:
    struct Asteroid
    {
        QPointF position; // beam coordinates
        int scale = 0;
    };

    // Draws the ship at shipAt, with the outline of the fake's heading index, and
    // the asteroids; sends the frame and returns the key byte it is answered with.
    quint8 playFrame(const std::vector<Asteroid> &asteroids);

    static constexpr QPoint shipAt { 512, 400 };

    std::unique_ptr<QUdpSocket> m_emulator;
    std::unique_ptr<Socket> m_link;
    quint16 m_linkPort = 0;
    quint8 m_frameNumber = 0; // the link counts frames for the whole process
    quint8 m_headingIndex = 0;
};

namespace {

constexpr quint8 keyBits(quint8 keyByte)
{
    return keyByte & ~quint8(AICore::KeyBase);
}

void appendPosition(std::vector<quint16> &words, int x, int y, int scale)
{
    words.push_back(quint16(0xA000 | (y & 0x3FF)));
    words.push_back(quint16((scale << 12) | (x & 0x3FF)));
}

// A long vector in sign and magnitude: opcode (the vector's scale) and brightness.
void appendVector(std::vector<quint16> &words, int dx, int dy, int opcode, int brightness)
{
    words.push_back(quint16((opcode << 12) | (dy < 0 ? 0x400 : 0) | std::abs(dy)));
    words.push_back(quint16((brightness << 12) | (dx < 0 ? 0x400 : 0) | std::abs(dx)));
}

// The ship outline as a pair of ship vectors whose difference points half a
// degree past drawnAngle, so that the decoder reads back exactly that whole degree.
void appendShip(std::vector<quint16> &words, QPoint at, int drawnAngle)
{
    static constexpr int shipVectorOpcode = 6;
    static constexpr int shipBrightness = 12;
    static constexpr double length = 500.0;

    const double radians = (drawnAngle + 0.5) * M_PI / 180.0;
    const int dx = int(std::lround(length * std::cos(radians)));
    const int dy = int(std::lround(length * std::sin(radians)));
    appendPosition(words, at.x(), at.y(), 0);
    appendVector(words, dx, dy, shipVectorOpcode, shipBrightness);
    appendVector(words, -dx, -dy, shipVectorOpcode, shipBrightness);
}

} // namespace

void tst_EngineScenes::init()
{
    m_emulator = std::make_unique<QUdpSocket>();
    if (!m_emulator->bind(QHostAddress::LocalHost, Socket::emulatorPort))
        QSKIP("UDP port 1979 on 127.0.0.1 is taken by another program");
    m_link = std::make_unique<Socket>(QStringLiteral("127.0.0.1"));
    QVERIFY(m_emulator->hasPendingDatagrams());
    QByteArray start(8, '\0');
    QHostAddress sender;
    QCOMPARE(m_emulator->readDatagram(start.data(), start.size(), &sender, &m_linkPort), 8);
    QCOMPARE(start, QByteArray("zorbax@0"));
    m_headingIndex = 0;
    // An empty sky, so that no key held at the end of an earlier scene counts here.
    QCOMPARE(keyBits(playFrame({})), quint8(0));
}

void tst_EngineScenes::cleanup()
{
    m_link.reset();
    m_emulator.reset();
}

quint8 tst_EngineScenes::playFrame(const std::vector<Asteroid> &asteroids)
{
    static constexpr quint16 asteroidShape1 = 0xC8F3;

    std::vector<quint16> words { 0xE001 };
    appendShip(words, shipAt, HeadingTable::entry(m_headingIndex).drawnAngle);
    for (const Asteroid &asteroid : asteroids) {
        appendPosition(words, int(asteroid.position.x()), int(asteroid.position.y()),
                       asteroid.scale);
        words.push_back(asteroidShape1);
    }
    words.push_back(0xB000);
    m_emulator->writeDatagram(frameDatagram(words, ++m_frameNumber), QHostAddress::LocalHost,
                              m_linkPort);

    const QByteArray packet = waitForDatagram(*m_emulator);
    if (packet.size() != 8) {
        QTest::qFail("no key packet", __FILE__, __LINE__);
        return AICore::KeyBase;
    }
    const quint8 keys = quint8(packet.at(AICore::keyByteOffset));
    // The fake ship turns one step per packet that holds a turn button.
    if (keys & AICore::KeyLeft)
        ++m_headingIndex;
    else if (keys & AICore::KeyRight)
        --m_headingIndex;
    return keys;
}

void tst_EngineScenes::stillAsteroidAheadIsFiredAt()
{
    const std::vector<Asteroid> scene { { QPointF(shipAt.x() + 200, shipAt.y()) } };
    int firing = 0;
    quint8 previous = 0;
    for (int frame = 0; frame < 40; ++frame) {
        const quint8 keys = keyBits(playFrame(scene));
        QVERIFY2(keys == 0 || keys == AICore::KeyFire, qPrintable(QString::number(keys, 16)));
        QVERIFY2(!(keys & previous & AICore::KeyFire), qPrintable(QString::number(frame)));
        firing += keys == AICore::KeyFire;
        previous = keys;
    }
    QVERIFY(firing >= 10);
}

void tst_EngineScenes::turnsTowardsTheAsteroidFirst_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<quint8>("firstTurn");

    QTest::newRow("above: left") << 200 << quint8(AICore::KeyLeft);
    QTest::newRow("below: right") << -200 << quint8(AICore::KeyRight);
}

// The ship turns towards an asteroid straight above or below it, then fires once
// the fake draws it lined up.
void tst_EngineScenes::turnsTowardsTheAsteroidFirst()
{
    QFETCH(int, offset);
    QFETCH(quint8, firstTurn);

    const std::vector<Asteroid> scene { { QPointF(shipAt.x(), shipAt.y() + offset) } };
    quint8 turn = 0;
    bool fired = false;
    for (int frame = 0; frame < 80 && !fired; ++frame) {
        const quint8 keys = keyBits(playFrame(scene));
        QVERIFY(!(keys & (AICore::KeyThrust | AICore::KeyHyperspace)));
        if (!turn)
            turn = keys & (AICore::KeyLeft | AICore::KeyRight);
        fired = keys & AICore::KeyFire;
    }
    QCOMPARE(turn, firstTurn);
    QVERIFY(fired);
    // Lined up with the asteroid: the heading now nearest to straight up or down.
    const double facing = HeadingTable::entry(m_headingIndex).exactAngle;
    QVERIFY2(std::abs(facing - (offset > 0 ? 90.0 : 270.0)) < 2.5,
             qPrintable(QString::number(facing)));
}

// A large asteroid coming straight at the nose: the ship jumps once it is nearer
// than 60 units, with hyperspace alone in the packet and never twice running.
void tst_EngineScenes::closingAsteroidMakesTheShipJump()
{
    static constexpr double escapeRadius = 60.0;
    static constexpr double step = 2.0;

    QPointF asteroid(shipAt.x() + 150, shipAt.y());
    bool jumped = false;
    quint8 previous = 0;
    for (int frame = 0; frame < 80; ++frame) {
        const double fromNose = asteroid.x() - shipAt.x() - 1;
        const quint8 keys = keyBits(playFrame({ { asteroid } }));
        QVERIFY(!(keys & AICore::KeyThrust));
        QVERIFY(!(keys & previous & AICore::KeyHyperspace));
        if (keys & AICore::KeyHyperspace) {
            QCOMPARE(keys, quint8(AICore::KeyHyperspace));
            QVERIFY2(fromNose < escapeRadius, qPrintable(QString::number(fromNose)));
            jumped = true;
        }
        previous = keys;
        if (fromNose > 20)
            asteroid.rx() -= step;
    }
    QVERIFY(jumped);
}

AUTOPLAYER_TEST_MAIN(tst_EngineScenes)
#include "tst_enginescenes.moc"
