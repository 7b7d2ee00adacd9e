#include "ai/aicpu.h"
#include "app/aicore.h"
#include "app/socket.h"
#include "framesummary.h"
#include "gui/messanger.h"
#include "linkfixture.h"
#include "randomframes.h"
#include "state/framestate.h"
#include "state/playfield.h"
#include "testsupport.h"

#include <QSet>
#include <QTest>

#include <memory>

// The per-frame cycle on whole datagrams: its order, its counters, its console
// output, and that every accepted datagram is answered whatever it holds.
class tst_Cycle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void everyFrameIsAnsweredOnce();
    void otherSizesAreIgnored();
    void cycleCompletedFollowsEachAnswer();
    void keysStartEveryCycleReleased();
    void keyHistory_data();
    void keyHistory();
    void dumpShowsTheTrackedFrame();
    void turnsPerShotEvery3600Cycles();
    void turnsPerShotBeforeAnyShot();
    void turnsPerShotWithoutConsole();
    void rejectedFrameRunsAsAnEmptyFrame();
    void stepsRunOnTheFrameBeingFilled();
    void frameOrder_data();
    void frameOrder();
    void randomDatagramsAreEachAnswered();

private:
    // Runs one cycle on a display list with the next frame number in order.
    void run(const std::vector<quint16> &words);
    void runDatagram(const QByteArray &datagram);
    // Whether exactly one key packet answered the cycle just run.
    bool answeredOnce();

    LinkFixture m_fixture;
    quint8 m_frameNumber = 0;
    quint8 m_sequence = 0; // before the cycle just run
    QByteArray m_lastPacket;
};

namespace {

constexpr quint16 start = 0xE001;
constexpr quint16 halt = 0xB000;
const QString rule = QStringLiteral("XXXXXXXXXXXXXXXXXXXXXXXXX ");

// The ship at (500, 400), then the given shots and asteroids (shape 1, large).
std::vector<quint16> shipFrame(const QList<QPoint> &shots, const QList<QPoint> &asteroids = {})
{
    DisplayListBuilder list;
    list.ship(500, 400);
    for (const QPoint &shot : shots)
        list.shot(shot.x(), shot.y());
    for (const QPoint &asteroid : asteroids)
        list.asteroid(asteroid.x(), asteroid.y());
    return list.halt().words();
}

QString address(const void *pointer)
{
    QString text;
    QDebug(&text).nospace() << pointer;
    return text;
}

// An asteroid alone, moving 2 units a frame to the right: where it is at a frame
// time (counted from the first frame of a sequence) in a frame without a ship, so
// that positions stay as drawn and no decision step acts on it.
constexpr int asteroidStep = 2;
std::vector<quint16> asteroidAt(int time)
{
    return DisplayListBuilder().asteroid(100 + asteroidStep * time, 300).halt().words();
}

// A frame is stale when it repeats the newest frame the cycle ran on or lies at
// most this many frames behind it (the bound the link chooses).
constexpr int staleReach = 8;

// Every record of a frame links into the previous frame or nowhere.
bool linksIntoPreviousFrame(const FrameState &frame, const FrameState &previous)
{
    const QSet<const void *> earlier(previous.objects.cbegin(), previous.objects.cend());
    const auto valid = [&](const void *last) { return !last || earlier.contains(last); };
    for (const AsteroidObject *asteroid : frame.asteroids)
        if (!valid(asteroid->last))
            return false;
    for (const ShotObject *shot : frame.shots)
        if (!valid(shot->last))
            return false;
    return (!frame.ship.last || frame.ship.last == &previous.ship)
        && (!frame.saucer.last || frame.saucer.last == &previous.saucer);
}

} // namespace

void tst_Cycle::initTestCase()
{
    BIND_EMULATOR_PEER_OR_SKIP(m_fixture.emulator);
    QVERIFY(!aiCore->cycle().fireHeld);
    QVERIFY(!aiCore->cycle().hyperspaceHeld);
}

void tst_Cycle::init()
{
    m_fixture.openLink();
    QCOMPARE(m_fixture.emulator.takePackets(), QList<QByteArray> { "zorbax@0" });
    // Every case is a game of its own, numbered from frame 1.
    m_fixture.link->resetCycle();
    m_frameNumber = 0;
}

void tst_Cycle::cleanup()
{
    m_fixture.link.reset();
    m_fixture.emulator.takePackets();
    aiCore->cycle().dumpObjects = false;
}

void tst_Cycle::run(const std::vector<quint16> &words)
{
    runDatagram(frameDatagram(words, ++m_frameNumber));
}

void tst_Cycle::runDatagram(const QByteArray &datagram)
{
    m_sequence = quint8(aiCore->keyPacket().at(AICore::sequenceByteOffset));
    m_fixture.link->processDatagram(datagram);
}

bool tst_Cycle::answeredOnce()
{
    const QList<QByteArray> packets = m_fixture.emulator.takePackets();
    if (packets.size() != 1 || packets.first().size() != 8 || !packets.first().startsWith("zorbax"))
        return false;
    m_lastPacket = packets.first();
    return m_lastPacket == aiCore->keyPacket()
        && quint8(m_lastPacket.at(7)) == quint8(m_sequence + 1);
}

void tst_Cycle::everyFrameIsAnsweredOnce()
{
    MessageCapture capture;
    for (int i = 0; i < 300; ++i) {
        const int before = aiCore->cycle().framesProcessed;
        run({ start, halt });
        QVERIFY(answeredOnce());
        QCOMPARE(m_lastPacket, QByteArray("zorbax@") + char(m_sequence + 1));
        QCOMPARE(aiCore->cycle().framesProcessed, before + 1);
    }
    QVERIFY(capture.lines().isEmpty());
}

void tst_Cycle::otherSizesAreIgnored()
{
    MessageCapture capture;
    const int before = aiCore->cycle().framesProcessed;
    const QByteArray frame = frameDatagram({ start, halt }, quint8(m_frameNumber + 1));
    runDatagram(frame.left(1025));
    runDatagram(frame + '\0');
    runDatagram(QByteArray());
    QVERIFY(m_fixture.emulator.takePackets().isEmpty());
    QCOMPARE(aiCore->cycle().framesProcessed, before);

    // None of them used up the frame number.
    run({ start, halt });
    QVERIFY(answeredOnce());
    QVERIFY(capture.lines().isEmpty());
}

// What watches the game hears of every answered frame once its key packet has
// left, a stale frame's answer too, and of nothing else.
void tst_Cycle::cycleCompletedFollowsEachAnswer()
{
    QList<int> sentKeys; // the key byte sent, at each signal
    connect(m_fixture.link.get(), &Socket::cycleCompleted, this,
            [&] { sentKeys.append(m_fixture.link->sentKeyByte()); });

    run({ start, halt });
    QVERIFY(answeredOnce());
    QCOMPARE(sentKeys, QList<int> { quint8(m_lastPacket.at(6)) });

    const QByteArray frame = frameDatagram({ start, halt }, m_frameNumber);
    runDatagram(frame); // the same frame again: stale, answered, no cycle
    QVERIFY(answeredOnce());
    QCOMPARE(sentKeys.size(), 2);
    QCOMPARE(sentKeys.last(), int(quint8(m_lastPacket.at(6))));

    runDatagram(frame.left(1025));
    QVERIFY(m_fixture.emulator.takePackets().isEmpty());
    QCOMPARE(sentKeys.size(), 2);
}

// Buttons pressed between cycles, as the monitor's keys do, last until the next
// cycle releases them; the held flags then describe the packet just sent.
void tst_Cycle::keysStartEveryCycleReleased()
{
    aiCore->setFire(true);
    aiCore->setHyperspace(true);
    aiCore->setLeft(true);
    aiCore->cycle().fireHeld = true;
    aiCore->cycle().hyperspaceHeld = true;
    const int turns = aiCore->cycle().turnFrames;

    run({ start, halt });
    QVERIFY(answeredOnce());
    QCOMPARE(quint8(m_lastPacket.at(6)), quint8(AICore::KeyBase));
    QVERIFY(!aiCore->cycle().fireHeld);
    QVERIFY(!aiCore->cycle().hyperspaceHeld);
    QCOMPARE(aiCore->cycle().fireFrames, 0);
    QCOMPARE(aiCore->cycle().turnFrames, turns);
}

void tst_Cycle::keyHistory_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("fire");
    QTest::addColumn<bool>("hyperspace");
    QTest::addColumn<int>("fires");
    QTest::addColumn<int>("turns");

    QTest::newRow("nothing held") << 0x40 << false << false << 0 << 0;
    QTest::newRow("fire and left") << 0x52 << true << false << 1 << 1;
    QTest::newRow("right") << 0x48 << false << false << 0 << 1;
    QTest::newRow("both turns count once") << 0x58 << false << false << 0 << 1;
    QTest::newRow("hyperspace") << 0x41 << false << true << 0 << 0;
    QTest::newRow("hyperspace and fire") << 0x43 << true << true << 1 << 0;
    QTest::newRow("thrust") << 0x44 << false << false << 0 << 0;
    QTest::newRow("everything") << 0x5F << true << true << 1 << 1;
}

void tst_Cycle::keyHistory()
{
    QFETCH(int, key);
    QFETCH(bool, fire);
    QFETCH(bool, hyperspace);
    QFETCH(int, fires);
    QFETCH(int, turns);

    aiCore->cycle().fireHeld = !fire;
    aiCore->cycle().hyperspaceHeld = !hyperspace;
    const int turnsBefore = aiCore->cycle().turnFrames;
    m_fixture.link->updateKeyHistory(quint8(key));
    QCOMPARE(aiCore->cycle().fireHeld, fire);
    QCOMPARE(aiCore->cycle().hyperspaceHeld, hyperspace);
    QCOMPARE(aiCore->cycle().fireFrames, fires);
    QCOMPARE(aiCore->cycle().turnFrames, turnsBefore + turns);
    aiCore->cycle().fireHeld = false;
    aiCore->cycle().hyperspaceHeld = false;
}

// A shot moving 8 to the right past a ship that stays put. By the third frame the
// dump shows it ship-relative, linked to the previous frame's record and tracked
// at speed 8: decoding, coordinates, tracking and the velocity pass have all run,
// and the frame counter has already counted this cycle.
void tst_Cycle::dumpShowsTheTrackedFrame()
{
    MessageCapture capture;
    run({ start, halt });
    run(shipFrame({ QPoint(520, 400) }));
    run(shipFrame({ QPoint(528, 400) }));
    QVERIFY(capture.lines().isEmpty());
    m_fixture.emulator.takePackets();

    aiCore->cycle().dumpObjects = true;
    run(shipFrame({ QPoint(536, 400), QPoint(700, 400) }));
    aiCore->cycle().dumpObjects = false;
    QVERIFY(answeredOnce());

    const FrameState *frame = aiCore->currentFrame();
    QCOMPARE(frame->shots.size(), 2);
    const ShotObject *moving = frame->shots[0];
    const ShotObject *newcomer = frame->shots[1];
    QVERIFY(moving->last);
    QCOMPARE(capture.lines(),
             (QStringList { rule, rule,
                            QStringLiteral("Frame No:  %1 ").arg(aiCore->cycle().framesProcessed),
                            "Tracked:  true Speed:  8 ",
                            "last:  " + address(moving->last) + " Position:  QPointF(28,0) ",
                            "this:  " + address(moving) + " Position:  QPointF(36,0) ", "Eval:  0 ",
                            "Tracked:  false Speed:  0 ",
                            "this:  " + address(newcomer) + " Position:  QPointF(200,0) ",
                            // The only previous shot was taken by the first one.
                            "Eval:  2 ", rule, rule, "  ", "  ", "  " }));

    capture.clear();
    run({ start, halt });
    QVERIFY(capture.lines().isEmpty());
}

// The value is the quotient of all turning and firing frames counted so far,
// shown after the 3600th and the 7200th cycle and at no other.
void tst_Cycle::turnsPerShotEvery3600Cycles()
{
    Messanger console;
    connect(m_fixture.link.get(), &Socket::turnsPerShotMeasured, &console, &Messanger::addValue);
    MessageCapture capture;

    for (int cycle = 1; cycle <= 7200; ++cycle) {
        // The key statistics as if the engine had fired and turned in some cycles:
        // 900 turning and 450 firing frames by the 3600th, 1800 and 450 by the 7200th.
        if (cycle <= 450)
            m_fixture.link->updateKeyHistory(AICore::KeyBase | AICore::KeyFire | AICore::KeyLeft);
        else if (cycle <= 900 || (cycle > 3600 && cycle <= 4500))
            m_fixture.link->updateKeyHistory(AICore::KeyBase | AICore::KeyRight);

        run({ start, halt });
        QVERIFY(answeredOnce());
        QCOMPARE(aiCore->cycle().framesProcessed, cycle);
        if (cycle == 3599) {
            QCOMPARE(console.count(), 0);
            QVERIFY(capture.lines().isEmpty());
        }
        if (cycle == 3600) {
            QCOMPARE(console.count(), 1);
            QCOMPARE(capture.lines(), QStringList { "2 " });
        }
        if (cycle == 7199)
            QCOMPARE(console.count(), 1);
    }
    QCOMPARE(console.count(), 2);
    QCOMPARE(console.item(0)->text(), QStringLiteral("2"));
    QCOMPARE(console.item(1)->text(), QStringLiteral("4"));
    QCOMPARE(capture.lines(), (QStringList { "2 ", "4 " }));
    aiCore->cycle().fireHeld = false;
}

void tst_Cycle::turnsPerShotBeforeAnyShot()
{
    Messanger console;
    connect(m_fixture.link.get(), &Socket::turnsPerShotMeasured, &console, &Messanger::addValue);
    MessageCapture capture;
    aiCore->cycle().framesProcessed = 3599;
    aiCore->cycle().turnFrames = 5;
    run({ start, halt });
    QVERIFY(answeredOnce());
    QCOMPARE(console.count(), 1);
    QCOMPARE(console.item(0)->text(), QStringLiteral("inf"));
    QCOMPARE(capture.lines(), QStringList { "inf " });
}

// Tools and tests drive the cycle without a console; the value then goes nowhere.
void tst_Cycle::turnsPerShotWithoutConsole()
{
    MessageCapture capture;
    aiCore->cycle().framesProcessed = 3599;
    run({ start, halt });
    QVERIFY(answeredOnce());
    QCOMPARE(aiCore->cycle().framesProcessed, 3600);
    QVERIFY(capture.lines().isEmpty());
}

// A rejected frame between good ones. The buffer it would have been decoded into
// still holds the frame of two cycles ago, whose shots link to records deleted
// since; left in place they would be tracked again and followed by the velocity
// pass (caught by AddressSanitizer) and feed backward steps into the histories.
void tst_Cycle::rejectedFrameRunsAsAnEmptyFrame()
{
    MessageCapture capture;
    run({ start, halt });
    QVERIFY(answeredOnce());
    for (int step = 0; step < 3; ++step) {
        run(shipFrame({ QPoint(520 + 8 * step, 300), QPoint(520 + 8 * step, 500) },
                      { QPoint(100 + step, 100), QPoint(300 + step, 100) }));
        QVERIFY(answeredOnce());
    }
    QVERIFY(capture.lines().isEmpty());

    std::vector<quint16> rejected = shipFrame({ QPoint(544, 300) }, { QPoint(103, 100) });
    rejected[0] = 0xE401;
    run(rejected);
    QVERIFY(answeredOnce());
    QCOMPARE(capture.lines(), QStringList { "frame error " });
    const FrameState *frame = aiCore->currentFrame();
    QVERIFY(frame->objects.isEmpty());
    QVERIFY(frame->shots.isEmpty() && frame->asteroids.isEmpty() && frame->targets.isEmpty());
    QVERIFY(!frame->ship.present);
    QVERIFY(!frame->saucer.present);

    // The objects come back without a link to anything before the gap, and their
    // motion builds up forwards again.
    for (int step = 4; step < 8; ++step) {
        run(shipFrame({ QPoint(520 + 8 * step, 300), QPoint(520 + 8 * step, 500) },
                      { QPoint(100 + step, 100), QPoint(300 + step, 100) }));
        QVERIFY(answeredOnce());
        frame = aiCore->currentFrame();
        QCOMPARE(frame->shots.size(), 2);
        QCOMPARE(frame->asteroids.size(), 2);
        QVERIFY(linksIntoPreviousFrame(*frame, *aiCore->workFrame()));
        for (const GameObject *object : frame->objects) {
            if (step == 4)
                QVERIFY(object->type == ObjShip || object->history.isEmpty());
            for (const QPointF &sample : object->history)
                QVERIFY(sample.x() >= 0);
        }
    }
    const ShotObject *shot = frame->shots.first();
    QVERIFY(shot->tracked);
    QCOMPARE(shot->direction, QPointF(1, 0));
    QCOMPARE(shot->history.size(), 3);
    QCOMPARE(frame->asteroids.first()->history.size(), 3);
    QCOMPARE(capture.lines(), QStringList { "frame error " });
}

// The link's steps work on the buffer being filled: none before the first decode,
// whose ship-relative step then changes nothing; the work frame once decoded into.
void tst_Cycle::stepsRunOnTheFrameBeingFilled()
{
    QCOMPARE(m_fixture.link->decodedFrame(), nullptr);
    FrameState *frame = aiCore->workFrame();
    frame->addShip(500, 400, 1, 0);
    frame->addAsteroid(10, 20, 1, 0);
    m_fixture.link->toShipRelative();
    QCOMPARE(describeObjects(*frame),
             (QStringList { "ship (500,400) heading 0.00", "asteroid 1 (10,20) scale 0" }));

    m_fixture.link->decodeFrame(
        DisplayListBuilder().ship(500, 400).asteroid(510, 420).halt().datagram());
    QCOMPARE(m_fixture.link->decodedFrame(), frame);
    m_fixture.link->toShipRelative();
    QCOMPARE(describeObjects(*frame),
             (QStringList { "ship (0,0) heading 20.56", "asteroid 1 (10,20) scale 0" }));
}

void tst_Cycle::frameOrder_data()
{
    QTest::addColumn<QList<int>>("numbers"); // frame numbers as they arrive
    QTest::addColumn<QList<int>>("times"); // the game time each frame shows
    QTest::addColumn<bool>("stale"); // the last frame
    QTest::addColumn<bool>("linked");
    QTest::addColumn<int>("countdown"); // after the last frame, from 30 before it
    QTest::addColumn<QStringList>("lines"); // of the last frame

    using L = QList<int>;
    const QStringList none;
    QTest::newRow("gap 1") << L { 10, 11 } << L { 0, 1 } << false << true << 29 << none;
    QTest::newRow("gap 2") << L { 10, 12 } << L { 0, 2 } << false << true << 28
                           << QStringList { "Frames Lost:  1 " };
    QTest::newRow("gap 5") << L { 10, 15 } << L { 0, 5 } << false << true << 25
                           << QStringList { "Frames Lost:  4 " };
    QTest::newRow("gap 8") << L { 10, 18 } << L { 0, 8 } << false << true << 22
                           << QStringList { "Frames Lost:  7 " };
    // Too far to follow, as from an emulator that restarted: a new frame that
    // links to nothing before, even where an object would fit.
    QTest::newRow("gap 9") << L { 10, 19 } << L { 0, 9 } << false << false << 0
                           << QStringList { "Frames Lost:  8 " };
    QTest::newRow("far ahead") << L { 10, 60 } << L { 0, 1 } << false << false << 0
                               << QStringList { "Frames Lost:  49 " };
    QTest::newRow("repeat") << L { 10, 10 } << L { 0, 0 } << true << true << 30
                            << QStringList { "Frames Lost:  -1 " };
    QTest::newRow("one behind") << L { 10, 12, 11 } << L { 0, 2, 1 } << true << true << 30
                                << QStringList { "Frames Lost:  -2 " };
    QTest::newRow("eight behind") << L { 10, 18, 10 } << L { 0, 8, 0 } << true << true << 30
                                  << QStringList { "Frames Lost:  -9 " };
    QTest::newRow("nine behind") << L { 10, 18, 9 } << L { 0, 8, 9 } << false << false << 0
                                 << QStringList { "Frames Lost:  -10 " };
    QTest::newRow("far behind") << L { 100, 1 } << L { 0, 1 } << false << false << 0
                                << QStringList { "Frames Lost:  -100 " };
    QTest::newRow("wrap") << L { 255, 0 } << L { 0, 1 } << false << true << 29 << none;
    QTest::newRow("gap 3 across the wrap")
        << L { 255, 2 } << L { 0, 3 } << false << true << 27 << QStringList { "Frames Lost:  2 " };
    QTest::newRow("behind across the wrap") << L { 255, 1, 255 } << L { 0, 2, 0 } << true << true
                                            << 30 << QStringList { "Frames Lost:  -3 " };
}

// Three frames in order make an asteroid the cycle tracks; then the frames of the
// row. The last one is stale (answered, nothing else), in order or after a gap (a
// sample of one frame's motion for each frame of the gap, the countdown moves by
// the frames of the gap), or
// too far off to follow (nothing links). One on from the newest frame is then in
// order, whatever came before.
void tst_Cycle::frameOrder()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QList<int>, times);
    QFETCH(bool, stale);
    QFETCH(bool, linked);
    QFETCH(int, countdown);
    QFETCH(QStringList, lines);

    static constexpr int leadIn = 3;
    for (FrameState *frame : { aiCore->workFrame(), aiCore->currentFrame() }) {
        frame->clear();
        frame->ship = ShipObject();
    }
    MessageCapture capture;
    const auto send = [this](int number, int time) {
        runDatagram(frameDatagram(asteroidAt(time), quint8(number)));
        return answeredOnce();
    };
    aiCore->cycle().newestFrame = -1; // the next frame is the first the cycle sees
    for (int i = leadIn; i > 0; --i)
        QVERIFY(send(numbers.first() - i, -i));
    for (qsizetype i = 0; i + 1 < numbers.size(); ++i)
        QVERIFY(send(numbers[i], times[i]));
    AsteroidObject *before = aiCore->currentFrame()->asteroids.value(0);
    QVERIFY(before && before->tracked);
    before->hitCountdown = 30;
    const MotionHistory history = before->history;
    const quint8 keys = aiCore->keyByte();
    const int cycles = aiCore->cycle().framesProcessed;
    capture.clear();

    QVERIFY(send(numbers.last(), times.last()));
    QCOMPARE(capture.lines(), lines);
    QCOMPARE(aiCore->cycle().framesProcessed, cycles + (stale ? 0 : 1));
    QCOMPARE(quint8(m_lastPacket.at(6)), keys);
    const AsteroidObject *after = aiCore->currentFrame()->asteroids.value(0);
    QVERIFY(after);
    if (stale) {
        QCOMPARE(after, before);
        QCOMPARE(samplesOf(after->history), samplesOf(history));
    } else {
        // A sample for every frame of the gap, each one frame's motion.
        const int gap = times.last() - times[times.size() - 2];
        QCOMPARE(after->last, linked ? before : nullptr);
        QCOMPARE(after->history.size(), linked ? history.size() + gap : 0);
        for (qsizetype i = history.size(); linked && i < after->history.size(); ++i)
            QCOMPARE(after->history[i], QPointF(asteroidStep, 0));
    }
    QCOMPARE(after->hitCountdown, countdown);

    const qsizetype newest = stale ? numbers.size() - 2 : numbers.size() - 1;
    m_frameNumber = quint8(numbers[newest] + 1);
    QVERIFY(send(m_frameNumber, times[newest] + 1));
    const AsteroidObject *next = aiCore->currentFrame()->asteroids.value(0);
    QVERIFY(next);
    QCOMPARE(next->last, after);
    QCOMPARE(next->history.last(), QPointF(asteroidStep, 0));
}

void tst_Cycle::randomDatagramsAreEachAnswered()
{
    static constexpr quint32 seed = 19790;
    static constexpr int datagrams = 4000;
    qInfo("random datagrams from seed %u", seed);
    RandomFrames frames(seed);

    // The lines they print are not the point here.
    auto capture = std::make_unique<MessageCapture>();
    int rejected = 0, withShip = 0, withSaucer = 0, asteroids = 0, shots = 0, linked = 0;
    int stales = 0, decodedRejects = 0;
    quint8 number = 0;
    for (int n = 0; n < datagrams; ++n) {
        // Frame numbers mostly in order, so that records link across frames; the
        // rest random: some of them repeat the newest one or lie a little behind
        // it and get no cycle, most jump too far for anything to link.
        const QByteArray &datagram = frames.next(quint8(aiCore->cycle().newestFrame + 1));
        number = quint8(datagram[Socket::frameNumberOffset]);
        const int behind
            = aiCore->cycle().newestFrame < 0 ? -1 : quint8(aiCore->cycle().newestFrame - number);
        const bool stale = behind >= 0 && behind <= staleReach;
        stales += stale;
        decodedRejects += frames.kind() == RandomFrames::Rejected && !stale;
        const int before = aiCore->cycle().framesProcessed;
        runDatagram(datagram);
        QVERIFY2(answeredOnce(), qPrintable(QStringLiteral("datagram %1").arg(n)));
        QCOMPARE(aiCore->cycle().framesProcessed, before + (stale ? 0 : 1));
        if (!stale)
            QCOMPARE(aiCore->cycle().newestFrame, int(number));

        const FrameState &frame = *aiCore->currentFrame();
        QVERIFY(listsAgree(frame));
        QVERIFY(linksIntoPreviousFrame(frame, *aiCore->workFrame()));
        for (const GameObject *object : frame.objects) {
            QVERIFY(object->position.x() >= Playfield::left
                    && object->position.x() <= Playfield::right);
            QVERIFY(qIsFinite(object->speed));
            QVERIFY(object->history.size() <= maxHistory);
        }
        for (const AsteroidObject *asteroid : frame.asteroids)
            linked += asteroid->last != nullptr;
        for (const ShotObject *shot : frame.shots)
            linked += shot->last != nullptr;
        rejected += capture->lines().contains(QStringLiteral("frame error "));
        withShip += frame.ship.present;
        withSaucer += frame.saucer.present;
        asteroids += int(frame.asteroids.size());
        shots += int(frame.shots.size());
        capture->clear();
    }
    capture.reset();
    qInfo("%d rejected, %d with a ship, %d with a saucer, %d asteroids, %d shots, %d linked, "
          "%d stale",
          rejected, withShip, withSaucer, asteroids, shots, linked, stales);
    // A stale datagram is not decoded, so it is not rejected either.
    QCOMPARE(rejected, decodedRejects);
    QVERIFY(withShip > 0 && withSaucer > 0 && asteroids > 0 && shots > 0 && linked > 0);
    QVERIFY(stales > 0);
    m_frameNumber = number;
}

AUTOPLAYER_TEST_MAIN(tst_Cycle)
#include "tst_cycle.moc"
