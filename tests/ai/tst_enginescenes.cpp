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
// is pressed (not while it is held) and draws the shot at the nose; it can lose a
// frame, hold one back, send one twice or lose a key packet on the way, as a faulty
// link does, and it can play and draw the ship otherwise than the machine does.
class tst_EngineScenes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void stillAsteroidAheadIsFiredAt();
    void keysFrameByFrame_data();
    void keysFrameByFrame();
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
    };

    // Where the fake departs from the machine, without any frame gap.
    enum Quirk {
        NoQuirk,
        KeysOneFrameLate, // a key packet's keys act in the second frame after it
        HeadingShifted, // at one frame the ship's heading jumps by quirkValue steps
        ShipDrawnAt, // at one frame the ship is drawn at quirkValue degrees
        ShotsNeverDrawn, // the ship's shots leave but are never drawn
        TurnKeyLost, // the key packet that starts the first turn never arrives
    };

    // One game frame: the keys of the latest key packet that arrived (or, keys
    // one frame late, of the one before) turn the ship and fire along its new
    // heading, then the ship at shipAt with the outline of the fake's heading
    // index, a shot just fired and the asteroids are drawn and sent as the link
    // has it. Returns the key byte the player answered with, or KeyBase
    // when it got nothing to answer.
    quint8 playFrame(const std::vector<Asteroid> &asteroids);
    // The answer to one datagram, or KeyBase when none comes.
    quint8 answer();
    bool strikes(bool moment);
    bool quirkNow() const { return m_sceneFrame == m_quirkFrame; }

    static constexpr QPoint shipAt { 512, 400 };

    LinkFixture m_fixture;
    quint8 m_frameNumber = 0; // the link counts frames for the whole process
    quint8 m_headingIndex = 0;
    quint8 m_keys = AICore::KeyBase; // held: those of the latest key packet that arrived
    quint8 m_keysBefore = AICore::KeyBase; // those of the key packet before it
    bool m_fireHeld = false; // in the frame before
    quint8 m_sequence = 0; // of the latest key packet, 0 before the first
    Fault m_fault = Delivered;
    int m_faultsLeft = 0;
    Quirk m_quirk = NoQuirk;
    int m_quirkFrame = 0; // the scene frame it strikes at
    int m_quirkValue = 0;
    int m_sceneFrame = 0; // from 0 for the empty frame init() plays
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
    m_keysBefore = AICore::KeyBase;
    m_fireHeld = false;
    m_sequence = 0;
    m_fault = Delivered;
    m_quirk = NoQuirk;
    m_sceneFrame = -1;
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

    ++m_sceneFrame;
    const quint8 applied = m_quirk == KeysOneFrameLate ? m_keysBefore : m_keys;
    if (applied & AICore::KeyLeft)
        ++m_headingIndex;
    else if (applied & AICore::KeyRight)
        --m_headingIndex;
    if (m_quirk == HeadingShifted && quirkNow())
        m_headingIndex += m_quirkValue;
    const bool fires = (applied & AICore::KeyFire) && !m_fireHeld;
    m_fireHeld = applied & AICore::KeyFire;
    if (fires)
        m_shotHeadings.append(m_headingIndex);

    DisplayListBuilder list;
    const int drawnAngle = m_quirk == ShipDrawnAt && quirkNow()
        ? m_quirkValue
        : HeadingTable::entry(m_headingIndex).drawnAngle;
    drawShip(list, shipAt, drawnAngle);
    if (fires && m_quirk != ShotsNeverDrawn)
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
    if ((m_fault == FirstTurnLost && strikes(turns && !turning))
        || (m_fault == EndOfTurnLost && strikes(turning && !turns)))
        return keys;
    m_keysBefore = std::exchange(m_keys, keys);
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

void tst_EngineScenes::keysFrameByFrame_data()
{
    QTest::addColumn<int>("quirk");
    QTest::addColumn<int>("quirkFrame"); // the scene frame it strikes at, from 1
    QTest::addColumn<int>("quirkValue");
    QTest::addColumn<QList<quint8>>("keys"); // the answers to scene frames 1, 2, ...
    QTest::addColumn<QList<quint8>>("shotHeadings"); // the fake's indices the shots left along

    const quint8 none = AICore::KeyBase;
    const quint8 left = AICore::KeyBase | AICore::KeyLeft;
    const quint8 right = AICore::KeyBase | AICore::KeyRight;
    const quint8 fire = AICore::KeyBase | AICore::KeyFire;

    // A still large asteroid 200 units right of the ship and 45 above: its firing
    // angle from the nose is 12.4 to 13 degrees, whichever way the ship is drawn,
    // so the nearest heading is index 3 (12.7; 8.2 at 2, 16.5 at 4). The belief and
    // the fake's ship start at index 0. Frames 1 to 7 are answered alike in every
    // scene.
    QTest::newRow("each shot drawn at the nose in the frame after the press")
        << int(NoQuirk) << 0 << 0
        << QList<quint8> {
               none, // 1 selection: no target, the asteroid has no motion estimate yet
               none, // 2 selection: no target, one motion sample is no estimate
               left, // 3 aiming: turn left, the left neighbour is nearest; belief 0 -> 1
               left, // 4 aiming: turn left; belief 1 -> 2
               left, // 5 aiming: turn left; belief 2 -> 3
               fire, // 6 aiming: fire, no turn is nearer and the drawn ship shows the belief, 3
               none, // 7 fire: never in the packet after one that had it
               fire, // 8 aiming: fire, lined up and drawn so
               none, // 9 fire: held in the packet before
               fire, // 10 aiming: fire
           }
        << QList<quint8> { 3, 3 };

    // Whether a shot comes out is nothing the engine looks at.
    QTest::newRow("the shots never drawn")
        << int(ShotsNeverDrawn) << 0 << 0
        << QList<quint8> {
               none, // 1 selection: no target, no motion estimate yet
               none, // 2 selection: no target, one motion sample
               left, // 3 aiming: turn left; belief 0 -> 1
               left, // 4 aiming: turn left; belief 1 -> 2
               left, // 5 aiming: turn left; belief 2 -> 3
               fire, // 6 aiming: fire, lined up and drawn so
               none, // 7 fire: held in the packet before, though no shot is drawn
               fire, // 8 aiming: fire
               none, // 9 fire: held in the packet before
               fire, // 10 aiming: fire
           }
        << QList<quint8> { 3, 3 };

    QTest::newRow("keys applied a frame late")
        << int(KeysOneFrameLate) << 0 << 0
        << QList<quint8> {
               none, // 1 selection: no target, no motion estimate yet
               none, // 2 selection: no target, one motion sample
               left, // 3 aiming: turn left; belief 0 -> 1
               left, // 4 aiming: turn left; belief 1 -> 2 (the drawn ship, at 0, is not looked at)
               left, // 5 aiming: turn left; belief 2 -> 3 (drawn at 1)
               fire, // 6 aiming: fire, the drawn ship (2) shows the heading before the last turn
               none, // 7 fire: held in the packet before
               fire, // 8 aiming: fire, drawn as believed (3)
               none, // 9 fire: held in the packet before
               fire, // 10 aiming: fire
           }
        << QList<quint8> { 3, 3 };

    // The packet of frame 3 never arrives: the fake's ship stays a step behind the
    // belief, and the drawn ship always shows the heading before the last turn.
    QTest::newRow("a turn key lost without a frame gap")
        << int(TurnKeyLost) << 0 << 0
        << QList<quint8> {
               none, // 1 selection: no target, no motion estimate yet
               none, // 2 selection: no target, one motion sample
               left, // 3 aiming: turn left; belief 0 -> 1, lost on the way
               left, // 4 aiming: turn left; belief 1 -> 2
               left, // 5 aiming: turn left; belief 2 -> 3
               fire, // 6 aiming: fire, the drawn ship (2) shows the heading before the last turn
               none, // 7 fire: held in the packet before
               fire, // 8 aiming: fire, still drawn as the heading before the last turn
               none, // 9 fire: held in the packet before
               fire, // 10 aiming: fire
           }
        << QList<quint8> { 2, 2 };

    // From index 3 to 234, drawn at 264 like 63, 148 and 149: counted without the
    // wrap, 63 is the nearest, 60 steps from the belief, beyond the 40 a
    // resynchronisation reaches. The belief stays, and so does the disagreement.
    QTest::newRow("the heading shifted 25 steps right, across the seam")
        << int(HeadingShifted) << 8 << -25
        << QList<quint8> {
               none, // 1 selection: no target, no motion estimate yet
               none, // 2 selection: no target, one motion sample
               left, // 3 aiming: turn left; belief 0 -> 1
               left, // 4 aiming: turn left; belief 1 -> 2
               left, // 5 aiming: turn left; belief 2 -> 3
               fire, // 6 aiming: fire, lined up and drawn so
               none, // 7 fire: held in the packet before
               none, // 8 aiming: lined up, drawn otherwise; the nearest index, 63, is out of reach
               none, // 9 aiming: the same
               none, // 10 aiming: the same
           }
        << QList<quint8> { 3 };

    // From index 3 to 28, drawn at 117 like 27, 113 and 198: 27 is the nearest, 24
    // steps from the belief; the ship turns back from there, a step behind.
    QTest::newRow("the heading shifted 25 steps left")
        << int(HeadingShifted) << 8 << 25
        << QList<quint8> {
               none, // 1 selection: no target, no motion estimate yet
               none, // 2 selection: no target, one motion sample
               left, // 3 aiming: turn left; belief 0 -> 1
               left, // 4 aiming: turn left; belief 1 -> 2
               left, // 5 aiming: turn left; belief 2 -> 3
               fire, // 6 aiming: fire, lined up and drawn so
               none, // 7 fire: held in the packet before
               none, // 8 aiming: lined up, drawn otherwise: belief 3 -> 27, the nearest drawn so
               right, // 9 aiming: turn right, the right neighbour is nearest; belief 27 -> 26
               right, // 10 aiming: turn right; belief 26 -> 25
               right, // 11 aiming: turn right; belief 25 -> 24
               right, // 12 aiming: turn right; belief 24 -> 23
           }
        << QList<quint8> { 3 };

    // No heading is drawn at 90 degrees: the empty list of indices leaves candidate
    // 0, which a belief of 3 is near enough to take.
    QTest::newRow("the ship drawn once at 90 degrees")
        << int(ShipDrawnAt) << 8 << 90
        << QList<quint8> {
               none, // 1 selection: no target, no motion estimate yet
               none, // 2 selection: no target, one motion sample
               left, // 3 aiming: turn left; belief 0 -> 1
               left, // 4 aiming: turn left; belief 1 -> 2
               left, // 5 aiming: turn left; belief 2 -> 3
               fire, // 6 aiming: fire, lined up and drawn so
               none, // 7 fire: held in the packet before
               none, // 8 aiming: lined up, drawn at 90: belief 3 -> 0, the empty list's candidate
               left, // 9 aiming: turn left; belief 0 -> 1 (the ship is at 3)
               left, // 10 aiming: turn left; belief 1 -> 2 (the ship at 4)
               left, // 11 aiming: turn left; belief 2 -> 3 (the ship at 5)
               none, // 12 aiming: lined up, drawn at 22 (the ship at 6): belief 3 -> 6, the nearest
               right, // 13 aiming: turn right, the right neighbour is nearest; belief 6 -> 5
               right, // 14 aiming: turn right; belief 5 -> 4
               right, // 15 aiming: turn right; belief 4 -> 3
               fire, // 16 aiming: fire, lined up and drawn as believed
               none, // 17 fire: held in the packet before
           }
        << QList<quint8> { 3, 3 };
}

// Scenes without any frame gap, in which the fake plays or draws the ship otherwise
// than the machine would: every key byte is the one the engine's steps give, from
// the belief they keep and the drawn ship they compare it with.
void tst_EngineScenes::keysFrameByFrame()
{
    QFETCH(int, quirk);
    QFETCH(int, quirkFrame);
    QFETCH(int, quirkValue);
    QFETCH(QList<quint8>, keys);

    m_quirk = Quirk(quirk);
    m_quirkFrame = quirkFrame;
    m_quirkValue = quirkValue;
    if (m_quirk == TurnKeyLost) {
        m_fault = FirstTurnLost;
        m_faultsLeft = 1;
    }
    const std::vector<Asteroid> scene { { QPointF(shipAt.x() + 200, shipAt.y() + 45) } };
    QList<quint8> answers;
    for (qsizetype frame = 0; frame < keys.size(); ++frame)
        answers.append(playFrame(scene));
    QCOMPARE(answers, keys);
    QTEST(m_shotHeadings, "shotHeadings");
    QCOMPARE(m_faultsLeft, 0);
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
    QTest::newRow("the key packet after the turn lost") << int(EndOfTurnLost) << 1;
}

// A still asteroid at 93 degrees from the ship: the ship turns left from index 0
// to 22, the nearest heading, the only one of its turn drawn at 95 degrees, so
// that a belief one step off shows. Whatever the link does to frames on the way,
// or to the key packet that ends the turn, the first shot leaves along index 22,
// and the belief ends where the fake's ship is. Frames lost, held back or sent
// twice are seen in the frame numbers: the belief is right after every frame the
// player gets.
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
    const bool seen = m_fault != EndOfTurnLost;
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
