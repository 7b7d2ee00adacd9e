#include "ai/aicpu.h"
#include "ai/headingtable.h"
#include "app/aicore.h"
#include "app/socket.h"
#include "linkfixture.h"
#include "testsupport.h"

#include <QTest>

#include <cmath>
#include <utility>
#include <vector>

// Whole frames through the link: a fake emulator on the emulator's port draws a
// scene, turns its ship by the turn keys of the latest key packet, fires when fire
// is pressed (not while it is held) and draws the shot at the nose; it can lose a frame, hold one
// back, send one twice or lose a key packet on the way, as a faulty link does.
class tst_EngineScenes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stillAsteroidAheadIsFiredAt();
    void firesAgainAfterALostFirePress();
    void turnsTowardsTheAsteroidFirst_data();
    void turnsTowardsTheAsteroidFirst();
    void closingAsteroidMakesTheShipJump();
    void linesUpThroughAFaultyLink_data();
    void linesUpThroughAFaultyLink();

private:
    struct Asteroid
    {
        QPointF position; // beam coordinates
        int scale = 0;
    };

    // What the link may do to a frame or its answer: the fault strikes the first
    // faultsLeft times its moment comes.
    enum Fault {
        Delivered,
        FrameLost, // a frame in a turn is never sent
        FrameHeldBack, // a frame in a turn is sent after the next one
        FrameSentTwice, // any frame
        FirstTurnLost, // the answer that starts a turn never arrives
        EndOfTurnLost, // nor the first answer after a turn
        FirePressLost, // nor the answer that presses fire
    };

    // One game frame: the keys of the latest key packet that arrived turn the
    // ship (and fire along its new heading), then the ship, a shot just fired at shipAt with the
    // outline of the fake's heading index and the asteroids are drawn and sent as
    // the link has it. Returns the key byte the player answered with, or KeyBase
    // when it got nothing to answer.
    quint8 playFrame(const std::vector<Asteroid> &asteroids);
    // The answer to one datagram, or KeyBase when none comes.
    quint8 answer();
    bool strikes(bool moment);

    static constexpr QPoint shipAt { 512, 400 };

    LinkFixture m_fixture;
    quint8 m_frameNumber = 0; // the link counts frames for the whole process
    quint8 m_headingIndex = 0;
    quint8 m_keys = AICore::KeyBase; // held: those of the latest key packet that arrived
    bool m_fireHeld = false; // in the frame before
    quint8 m_sequence = 0; // of the latest key packet, 0 before the first
    Fault m_fault = Delivered;
    int m_faultsLeft = 0;
    QByteArray m_heldBack;
    QList<quint8> m_shotHeadings; // the heading index each shot left along
    QStringList m_answerErrors;
    bool m_delivered = false; // the frame just played reached the player
};

namespace {

constexpr quint8 keyBits(quint8 keyByte)
{
    return keyByte & ~quint8(AICore::KeyBase);
}

// The ship outline as a pair of ship vectors whose difference points half a
// degree past drawnAngle, so that the decoder reads back exactly that whole degree.
void drawShip(DisplayListBuilder &list, QPoint at, int drawnAngle)
{
    static constexpr int shipVectorOpcode = 6;
    static constexpr int shipBrightness = 12;
    static constexpr double length = 500.0;

    const double radians = (drawnAngle + 0.5) * M_PI / 180.0;
    const int dx = int(std::lround(length * std::cos(radians)));
    const int dy = int(std::lround(length * std::sin(radians)));
    list.position(at.x(), at.y())
        .vector(dx, dy, shipVectorOpcode, shipBrightness)
        .vector(-dx, -dy, shipVectorOpcode, shipBrightness);
}

// A shot as it leaves the nose, some 20 units out along drawnAngle.
void drawShot(DisplayListBuilder &list, QPoint ship, int drawnAngle)
{
    static constexpr double noseDistance = 20.0;
    static constexpr int dotOpcode = 7;
    static constexpr int dotBrightness = 15;

    const double radians = drawnAngle * M_PI / 180.0;
    list.position(ship.x() + int(std::lround(noseDistance * std::cos(radians))),
                  ship.y() + int(std::lround(noseDistance * std::sin(radians))))
        .vector(0, 0, dotOpcode, dotBrightness);
}

} // namespace

void tst_EngineScenes::init()
{
    BIND_EMULATOR_PEER_OR_SKIP(m_fixture.emulator);
    m_fixture.openLink();
    QCOMPARE(m_fixture.emulator.takePackets(), QList<QByteArray> { "zorbax@0" });
    m_headingIndex = 0;
    m_keys = AICore::KeyBase;
    m_fireHeld = false;
    m_sequence = 0;
    m_fault = Delivered;
    m_heldBack.clear();
    m_shotHeadings.clear();
    m_answerErrors.clear();
    // An empty sky, so that no key held at the end of an earlier scene counts here.
    QCOMPARE(keyBits(playFrame({})), quint8(0));
}

void tst_EngineScenes::cleanup()
{
    m_fixture.link.reset();
    m_fixture.emulator.close();
}

quint8 tst_EngineScenes::playFrame(const std::vector<Asteroid> &asteroids)
{
    static constexpr quint8 turnKeys = AICore::KeyLeft | AICore::KeyRight;

    if (m_keys & AICore::KeyLeft)
        ++m_headingIndex;
    else if (m_keys & AICore::KeyRight)
        --m_headingIndex;
    const bool fires = (m_keys & AICore::KeyFire) && !m_fireHeld;
    m_fireHeld = m_keys & AICore::KeyFire;
    if (fires)
        m_shotHeadings.append(m_headingIndex);

    DisplayListBuilder list;
    const int drawnAngle = HeadingTable::entry(m_headingIndex).drawnAngle;
    drawShip(list, shipAt, drawnAngle);
    if (fires)
        drawShot(list, shipAt, drawnAngle);
    for (const Asteroid &asteroid : asteroids)
        list.asteroid(int(asteroid.position.x()), int(asteroid.position.y()), asteroid.scale);
    const QByteArray datagram = list.halt().datagram(++m_frameNumber);
    const auto send = [this](const QByteArray &frame) {
        m_fixture.emulator.send(frame, m_fixture.link->localPort());
    };

    const bool turning = m_keys & turnKeys;
    m_delivered = false;
    if (m_fault == FrameLost && strikes(turning))
        return AICore::KeyBase;
    if (m_fault == FrameHeldBack && strikes(turning)) {
        m_heldBack = datagram;
        return AICore::KeyBase;
    }
    m_delivered = true;

    send(datagram);
    const bool twice = m_fault == FrameSentTwice && strikes(true);
    if (twice)
        send(datagram);
    const quint8 keys = answer();
    // A copy, or a frame older than the one just answered, shows nothing new: it
    // gets the same keys once more.
    if (twice && answer() != keys)
        m_answerErrors.append(
            QStringLiteral("a copy of frame %1 got other keys").arg(m_frameNumber));
    if (!m_heldBack.isEmpty()) {
        send(std::exchange(m_heldBack, QByteArray()));
        if (answer() != keys)
            m_answerErrors.append(
                QStringLiteral("the frame before %1 got other keys").arg(m_frameNumber));
    }

    const bool turns = keys & turnKeys;
    const bool pressesFire = (keys & AICore::KeyFire) && !(m_keys & AICore::KeyFire);
    if ((m_fault == FirstTurnLost && strikes(turns && !turning))
        || (m_fault == EndOfTurnLost && strikes(turning && !turns))
        || (m_fault == FirePressLost && strikes(pressesFire)))
        return keys;
    m_keys = keys;
    return keys;
}

quint8 tst_EngineScenes::answer()
{
    const QByteArray packet = m_fixture.emulator.waitForPacket();
    if (packet.size() != 8) {
        QTest::qFail("no key packet", __FILE__, __LINE__);
        return AICore::KeyBase;
    }
    // Every answer moves the sequence on, a repeated one too.
    const quint8 sequence = quint8(packet.at(AICore::sequenceByteOffset));
    if (m_sequence != 0 && sequence != quint8(m_sequence + 1))
        m_answerErrors.append(
            QStringLiteral("sequence byte %1 after %2").arg(sequence).arg(m_sequence));
    m_sequence = sequence;
    return quint8(packet.at(AICore::keyByteOffset));
}

bool tst_EngineScenes::strikes(bool moment)
{
    if (!moment || m_faultsLeft == 0)
        return false;
    --m_faultsLeft;
    return true;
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

// The press whose key packet the link lost shows no shot; fire is pressed again in
// the very next answer, so the shot leaves one frame late rather than two.
void tst_EngineScenes::firesAgainAfterALostFirePress()
{
    const std::vector<Asteroid> scene { { QPointF(shipAt.x() + 200, shipAt.y()) } };
    m_fault = FirePressLost;
    m_faultsLeft = 1;
    QList<quint8> answers;
    for (int frame = 0; frame < 40 && m_shotHeadings.isEmpty(); ++frame)
        answers.append(keyBits(playFrame(scene)));
    QCOMPARE(m_faultsLeft, 0);
    QVERIFY(!m_shotHeadings.isEmpty());

    const qsizetype lost = answers.indexOf(quint8(AICore::KeyFire));
    QVERIFY(lost >= 0);
    // Pressed, lost, pressed again; the next frame shows the shot.
    QCOMPARE(answers.mid(lost), (QList<quint8> { AICore::KeyFire, AICore::KeyFire, 0 }));
    QVERIFY2(m_answerErrors.isEmpty(), qPrintable(m_answerErrors.join(u'\n')));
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

void tst_EngineScenes::linesUpThroughAFaultyLink_data()
{
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("count"); // times it strikes

    QTest::newRow("clean") << int(Delivered) << 0;
    QTest::newRow("a frame lost") << int(FrameLost) << 1;
    QTest::newRow("two frames lost in a row") << int(FrameLost) << 2;
    QTest::newRow("three frames lost in a row") << int(FrameLost) << 3;
    QTest::newRow("a frame held back") << int(FrameHeldBack) << 1;
    QTest::newRow("every frame sent twice") << int(FrameSentTwice) << 80;
    QTest::newRow("the key packet that starts the turn lost") << int(FirstTurnLost) << 1;
    QTest::newRow("the key packet after the turn lost") << int(EndOfTurnLost) << 1;
}

// A still asteroid at 93 degrees from the ship: the ship turns left from index 0
// to 22, the nearest heading, the only one of its turn drawn at 95 degrees, so
// that a belief one step off shows. Whatever the link does to frames or a key
// packet on the way, the first shot leaves along index 22, and the belief ends
// where the fake's ship is. Frames lost, held back or sent twice are seen in the
// frame numbers: the belief is right after every frame the player gets.
void tst_EngineScenes::linesUpThroughAFaultyLink()
{
    QFETCH(int, fault);
    QFETCH(int, count);
    static constexpr quint8 linedUp = 22;

    m_fault = Fault(fault);
    m_faultsLeft = count;
    const std::vector<Asteroid> scene { { QPointF(shipAt.x() - 10, shipAt.y() + 200) } };
    // Where the fake's ship is in the next frame.
    const auto nextHeading = [this] {
        return quint8(m_headingIndex + (m_keys & AICore::KeyLeft ? 1 : 0)
                      - (m_keys & AICore::KeyRight ? 1 : 0));
    };
    const bool seen = m_fault != FirstTurnLost && m_fault != EndOfTurnLost;
    for (int frame = 0; frame < 80 && m_shotHeadings.isEmpty(); ++frame) {
        const quint8 keys = keyBits(playFrame(scene));
        QVERIFY(!(keys & (AICore::KeyThrust | AICore::KeyHyperspace)));
        if (seen && m_delivered)
            QCOMPARE(m_fixture.link->cpu()->headingIndex, nextHeading());
    }
    if (m_fault != FrameSentTwice)
        QCOMPARE(m_faultsLeft, 0); // it struck as often as asked
    QVERIFY2(m_answerErrors.isEmpty(), qPrintable(m_answerErrors.join("; ")));
    QCOMPARE(m_shotHeadings, QList<quint8> { linedUp });
    QCOMPARE(m_fixture.link->cpu()->headingIndex, nextHeading());
}

AUTOPLAYER_TEST_MAIN(tst_EngineScenes)
#include "tst_enginescenes.moc"
