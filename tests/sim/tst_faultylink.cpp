#include "sim/faultylink.h"

#include <QtTest>

#include <algorithm>
#include <vector>

Q_DECLARE_METATYPE(FaultyLink::Faults)

// The link's decisions: the shares it promises over many frames, the order a held-
// back frame comes in, the draws that keep frames and key packets apart, and the
// frame each key packet acts in under a delay, steady or wandering.
class tst_FaultyLink : public QObject
{
    Q_OBJECT

private slots:
    void sharesOverManyFrames_data();
    void sharesOverManyFrames();
    void heldBackFrameFollowsTheNext();
    void noFaultsSendEveryFrameOnce();
    void keyDrawsLeaveTheFramesAlone();
    void newGameForgetsTheHeldBackFrame();
    void keysActAfterTheDelay_data();
    void keysActAfterTheDelay();
    void delayMovesEveryFrame();
    void jitterMovesAShareOfFrames_data();
    void jitterMovesAShareOfFrames();
    void keysAroundEachMove();
    void delayFollowsTheFaultSeed();
    void newGameForgetsKeysNotDue();
};

namespace {

constexpr int manyFrames = 100000;
// Far above the spread of a share over manyFrames (at most 0.0016), far below
// any share a fault here could be mistaken for.
constexpr double shareTolerance = 0.01;
constexpr std::uint64_t someSeed = 12345;

FaultyLink::Faults faultsOf(double drop, double duplicate, double reorder, double dropKeys)
{
    FaultyLink::Faults faults;
    faults.drop = drop;
    faults.duplicate = duplicate;
    faults.reorder = reorder;
    faults.dropKeys = dropKeys;
    faults.seed = someSeed;
    return faults;
}

FaultyLink::Faults delayOf(int keyDelay, double jitter = 0.0)
{
    FaultyLink::Faults faults = faultsOf(0, 0, 0, 0);
    faults.keyDelay = keyDelay;
    faults.jitter = jitter;
    return faults;
}

// A key byte of its own for the answer to each frame (the frame number, which the
// link does not read).
std::uint8_t answerTo(int frame)
{
    return std::uint8_t(frame);
}

// Lockstep on a clean link: frame n is played, then its answer arrives while it is
// the newest frame. The keys that acted in each frame, from frame 1 (0 for none).
std::vector<int> keysPlayed(FaultyLink &link, int frames, std::vector<int> *delays = nullptr)
{
    std::vector<int> played;
    std::uint8_t keys = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        link.keysFor(frame, keys);
        played.push_back(keys);
        if (delays)
            delays->push_back(link.keyDelay());
        link.keysArrived(frame, answerTo(frame));
    }
    return played;
}

// A datagram that carries its frame number in its first byte.
QByteArray frame(int number)
{
    return QByteArray(1, char(number & 0xFF));
}

std::vector<FaultyLink::Fate> fates(FaultyLink &link, int frames, bool drawKeysBetween)
{
    std::vector<FaultyLink::Fate> result;
    for (int n = 0; n < frames; ++n) {
        result.push_back(link.frameFate(frame(n)));
        if (result.back() == FaultyLink::SentBeforeHeldBack)
            link.takeHeldBack();
        if (drawKeysBetween)
            link.dropsKeyPacket();
    }
    return result;
}

} // namespace

void tst_FaultyLink::sharesOverManyFrames_data()
{
    QTest::addColumn<FaultyLink::Faults>("faults");
    QTest::addColumn<double>("dropped");
    QTest::addColumn<double>("sentTwice");
    QTest::addColumn<double>("heldBack");
    QTest::addColumn<double>("keysDropped");

    QTest::newRow("drop 5 %") << faultsOf(0.05, 0, 0, 0) << 0.05 << 0.0 << 0.0 << 0.0;
    QTest::newRow("drop 30 %") << faultsOf(0.3, 0, 0, 0) << 0.3 << 0.0 << 0.0 << 0.0;
    QTest::newRow("duplicate 5 %") << faultsOf(0, 0.05, 0, 0) << 0.0 << 0.05 << 0.0 << 0.0;
    QTest::newRow("duplicate all") << faultsOf(0, 1, 0, 0) << 0.0 << 1.0 << 0.0 << 0.0;
    // The frame after a held-back one is never held back itself.
    QTest::newRow("reorder 5 %") << faultsOf(0, 0, 0.05, 0) << 0.0 << 0.0 << 0.05 / 1.05 << 0.0;
    QTest::newRow("reorder all") << faultsOf(0, 0, 1, 0) << 0.0 << 0.0 << 0.5 << 0.0;
    QTest::newRow("drop keys 20 %") << faultsOf(0, 0, 0, 0.2) << 0.0 << 0.0 << 0.0 << 0.2;
    // Drawn in turn: only a frame not dropped can be held back, only one sent twice.
    QTest::newRow("all at 10 %") << faultsOf(0.1, 0.1, 0.1, 0.1) << 0.1 / 1.09
                                 << 0.9 * 0.9 * 0.1 / 1.09 << 0.9 * 0.1 / 1.09 << 0.1;
}

void tst_FaultyLink::sharesOverManyFrames()
{
    QFETCH(FaultyLink::Faults, faults);
    QFETCH(double, dropped);
    QFETCH(double, sentTwice);
    QFETCH(double, heldBack);
    QFETCH(double, keysDropped);

    FaultyLink link(faults);
    int counts[5] = {};
    for (FaultyLink::Fate fate : fates(link, manyFrames, false))
        ++counts[fate];
    int keyDrops = 0;
    for (int n = 0; n < manyFrames; ++n)
        keyDrops += link.dropsKeyPacket();

    const auto share = [](int count) { return double(count) / manyFrames; };
    QVERIFY(qAbs(share(counts[FaultyLink::Dropped]) - dropped) < shareTolerance);
    QVERIFY(qAbs(share(counts[FaultyLink::SentTwice]) - sentTwice) < shareTolerance);
    QVERIFY(qAbs(share(counts[FaultyLink::HeldBack]) - heldBack) < shareTolerance);
    QVERIFY(qAbs(share(keyDrops) - keysDropped) < shareTolerance);
    // Every frame held back goes out after the next one.
    QVERIFY(qAbs(counts[FaultyLink::HeldBack] - counts[FaultyLink::SentBeforeHeldBack]) <= 1);
}

void tst_FaultyLink::heldBackFrameFollowsTheNext()
{
    FaultyLink link(faultsOf(0.1, 0.1, 0.3, 0));
    // Written into the same bytes frame after frame, as the match writes them.
    QByteArray datagram(1, '\0');
    std::vector<int> sent;
    int held = 0;
    for (int n = 0; n < 256; ++n) {
        datagram.data()[0] = char(n);
        switch (link.frameFate(datagram)) {
        case FaultyLink::Sent:
            sent.push_back(n);
            break;
        case FaultyLink::SentTwice:
            sent.push_back(n);
            sent.push_back(n);
            break;
        case FaultyLink::Dropped:
            break;
        case FaultyLink::HeldBack:
            ++held;
            break;
        case FaultyLink::SentBeforeHeldBack:
            sent.push_back(n);
            sent.push_back(quint8(link.takeHeldBack().at(0)));
            QCOMPARE(sent.back(), n - 1);
            break;
        }
    }
    QVERIFY(held > 0);
    // Nothing goes out but once or twice in a row, and never before its place.
    for (std::size_t i = 1; i < sent.size(); ++i)
        QVERIFY2(sent[i] >= sent[i - 1] - 1, qPrintable(QString::number(i)));
}

void tst_FaultyLink::noFaultsSendEveryFrameOnce()
{
    FaultyLink link(faultsOf(0, 0, 0, 0));
    for (FaultyLink::Fate fate : fates(link, 1000, true))
        QCOMPARE(fate, FaultyLink::Sent);
    QVERIFY(!link.dropsKeyPacket());
}

void tst_FaultyLink::keyDrawsLeaveTheFramesAlone()
{
    const FaultyLink::Faults faults = faultsOf(0.1, 0.1, 0.1, 0.5);
    FaultyLink quiet(faults);
    FaultyLink answered(faults);
    const std::vector<FaultyLink::Fate> without = fates(quiet, 5000, false);
    QCOMPARE(fates(answered, 5000, true), without);

    FaultyLink::Faults otherSeed = faults;
    ++otherSeed.seed;
    FaultyLink other(otherSeed);
    QVERIFY(fates(other, 5000, false) != without);
}

void tst_FaultyLink::newGameForgetsTheHeldBackFrame()
{
    FaultyLink link(faultsOf(0, 0, 1, 0));
    QCOMPARE(link.frameFate(frame(1)), FaultyLink::HeldBack);
    link.startGame();
    QCOMPARE(link.frameFate(frame(1)), FaultyLink::HeldBack);
    QCOMPARE(link.frameFate(frame(2)), FaultyLink::SentBeforeHeldBack);
    QCOMPARE(link.takeHeldBack(), frame(1));
}

void tst_FaultyLink::keysActAfterTheDelay_data()
{
    QTest::addColumn<int>("keyDelay");
    QTest::newRow("no delay") << 0;
    QTest::newRow("1 frame") << 1;
    QTest::newRow("2 frames") << 2;
    QTest::newRow("3 frames") << 3;
    QTest::newRow("the longest") << FaultyLink::maxKeyDelayFrames;
}

void tst_FaultyLink::keysActAfterTheDelay()
{
    QFETCH(int, keyDelay);
    FaultyLink link(delayOf(keyDelay));
    const int frames = 3 * FaultyLink::maxKeyDelayFrames;
    const std::vector<int> played = keysPlayed(link, frames);
    // The answer to frame n acts in frame n + 1 + delay; the frames before get none.
    for (int frame = 1; frame <= frames; ++frame) {
        const int answered = frame - 1 - keyDelay;
        QCOMPARE(played[std::size_t(frame - 1)], answered >= 1 ? int(answerTo(answered)) : 0);
    }
    QCOMPARE(link.keyDelay(), keyDelay);
    QCOMPARE(link.delayMoves(), 0);
    QCOMPARE(link.framesDelayedMore(), 0);
}

void tst_FaultyLink::delayMovesEveryFrame()
{
    // With the probability 1 the delay moves in every frame, up in the first:
    // 1, 0, 1, 0, ... Up, a frame repeats the keys before it; down, the answers of
    // two frames come due and the older one is passed over.
    FaultyLink link(delayOf(0, 1.0));
    std::vector<int> delays;
    const std::vector<int> played = keysPlayed(link, 8, &delays);
    QCOMPARE(delays, (std::vector<int> { 1, 0, 1, 0, 1, 0, 1, 0 }));
    QCOMPARE(played, (std::vector<int> { 0, 1, 1, 3, 3, 5, 5, 7 }));
    QCOMPARE(link.delayMoves(), 8);
    QCOMPARE(link.framesDelayedMore(), 4);
}

void tst_FaultyLink::jitterMovesAShareOfFrames_data()
{
    QTest::addColumn<double>("jitter");
    QTest::newRow("none") << 0.0;
    QTest::newRow("5 %") << 0.05;
    QTest::newRow("30 %") << 0.3;
}

void tst_FaultyLink::jitterMovesAShareOfFrames()
{
    QFETCH(double, jitter);
    FaultyLink link(delayOf(2, jitter));
    std::vector<int> delays;
    keysPlayed(link, manyFrames, &delays);
    for (int delay : delays)
        QVERIFY(delay == 2 || delay == 3);
    const double moves = double(link.delayMoves()) / manyFrames;
    QVERIFY2(qAbs(moves - jitter) < shareTolerance, qPrintable(QString::number(moves)));
    // Moving either way alike, the delay spends about half the frames up, the
    // more loosely the longer it stays; none without jitter.
    const double higher = double(link.framesDelayedMore()) / manyFrames;
    if (jitter > 0)
        QVERIFY2(higher > 0.4 && higher < 0.6, qPrintable(QString::number(higher)));
    else
        QCOMPARE(higher, 0.0);
    QCOMPARE(int(std::count(delays.begin(), delays.end(), 3)), link.framesDelayedMore());
}

void tst_FaultyLink::keysAroundEachMove()
{
    constexpr int keyDelay = 1;
    FaultyLink link(delayOf(keyDelay, 0.1));
    std::vector<int> delays;
    const int frames = 2000;
    const std::vector<int> played = keysPlayed(link, frames, &delays);
    int ups = 0;
    int downs = 0;
    for (int frame = 2; frame <= frames; ++frame) {
        const std::size_t i = std::size_t(frame - 1);
        // Always the answer that is as old as the frame's delay says.
        const int answered = frame - 1 - delays[i];
        QCOMPARE(played[i], answered >= 1 ? int(answerTo(answered)) : 0);
        const int answeredBefore = frame - 2 - delays[i - 1];
        if (delays[i] > delays[i - 1]) {
            ++ups;
            QCOMPARE(answered, answeredBefore); // the keys from before again
        } else if (delays[i] < delays[i - 1]) {
            ++downs;
            QCOMPARE(answered, answeredBefore + 2); // one answer passed over
        } else {
            QCOMPARE(answered, answeredBefore + 1);
        }
    }
    QVERIFY(ups > 0 && downs > 0);
    QVERIFY(qAbs(ups - downs) <= 1);
}

void tst_FaultyLink::delayFollowsTheFaultSeed()
{
    const FaultyLink::Faults faults = delayOf(1, 0.2);
    std::vector<int> first;
    std::vector<int> again;
    FaultyLink one(faults);
    FaultyLink two(faults);
    keysPlayed(one, 5000, &first);
    keysPlayed(two, 5000, &again);
    QCOMPARE(again, first);

    FaultyLink::Faults otherSeed = faults;
    ++otherSeed.seed;
    FaultyLink other(otherSeed);
    std::vector<int> otherDelays;
    keysPlayed(other, 5000, &otherDelays);
    QVERIFY(otherDelays != first);

    // The delay's draws leave the frames' faults alone.
    FaultyLink::Faults framesOnly = faultsOf(0.1, 0.1, 0.1, 0);
    FaultyLink::Faults framesAndJitter = framesOnly;
    framesAndJitter.jitter = 0.5;
    FaultyLink without(framesOnly);
    FaultyLink with(framesAndJitter);
    std::vector<FaultyLink::Fate> fatesWith;
    std::uint8_t keys = 0;
    for (int n = 1; n <= 5000; ++n) {
        with.keysFor(n, keys);
        fatesWith.push_back(with.frameFate(frame(n)));
        if (fatesWith.back() == FaultyLink::SentBeforeHeldBack)
            with.takeHeldBack();
    }
    QCOMPARE(fatesWith, fates(without, 5000, false));
}

void tst_FaultyLink::newGameForgetsKeysNotDue()
{
    FaultyLink link(delayOf(3, 1.0));
    keysPlayed(link, 11, nullptr); // ends with the delay up: 11 moves
    QCOMPARE(link.keyDelay(), 4);
    link.startGame();
    // The new game's first frames get nothing of the old one's answers, and the
    // delay starts from below again (up in its first frame).
    std::vector<int> delays;
    const std::vector<int> played = keysPlayed(link, 6, &delays);
    QCOMPARE(played, (std::vector<int> { 0, 0, 0, 0, 0, 2 }));
    QCOMPARE(delays.front(), 4);
}

QTEST_APPLESS_MAIN(tst_FaultyLink)
#include "tst_faultylink.moc"
