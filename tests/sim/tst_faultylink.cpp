#include "sim/faultylink.h"

#include <QtTest>

#include <vector>

Q_DECLARE_METATYPE(FaultyLink::Faults)

// The link's decisions: the shares it promises over many frames, the order a held-
// back frame comes in, and the draws that keep frames and key packets apart.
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

QTEST_APPLESS_MAIN(tst_FaultyLink)
#include "tst_faultylink.moc"
