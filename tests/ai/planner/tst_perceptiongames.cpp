#include "gamefixture.h"
#include "ai/planner/machine.h"
#include "ai/planner/perception.h"
#include "lategame.h"

#include <QTest>

#include <climits>
#include <cmath>
#include <random>
#include <vector>

// The perception against whole games of the stand-in whose keys act late.
class tst_PerceptionGames : public QObject
{
    Q_OBJECT

private slots:
    void keyDelaySettles_data();
    void keyDelaySettles();
    void keyDelayBeyond_data();
    void keyDelayBeyond();
    void hugeFrameGap_data();
    void hugeFrameGap();
    void nextFrameForeseen_data();
    void nextFrameForeseen();
};

namespace {

// Turns of random length either way, and the fire button pressed and let go.
class RandomKeys
{
public:
    explicit RandomKeys(std::uint32_t seed) : m_random(seed) {}
    quint8 next()
    {
        if (m_left-- <= 0) {
            m_left = std::uniform_int_distribution<int>(3, 25)(m_random);
            m_turn = std::uniform_int_distribution<int>(-1, 1)(m_random);
        }
        quint8 keys = Protocol::KeyBase;
        if (m_turn > 0)
            keys |= Protocol::KeyLeft;
        if (m_turn < 0)
            keys |= Protocol::KeyRight;
        if (m_thrustLeft-- <= 0) {
            m_thrustLeft = std::uniform_int_distribution<int>(3, 40)(m_random);
            m_thrust = std::bernoulli_distribution(0.3)(m_random);
        }
        if (m_thrust)
            keys |= Protocol::KeyThrust;
        m_fire = !m_fire && std::bernoulli_distribution(0.3)(m_random);
        if (m_fire)
            keys |= Protocol::KeyFire;
        return keys;
    }

private:
    std::mt19937 m_random;
    int m_left = 0;
    int m_turn = 0;
    bool m_fire = false;
    int m_thrustLeft = 0;
    bool m_thrust = false;
};

// The ship first appears in frame 128; the delay shows within a second or so of
// play.
constexpr int firstShipFrame = 128;
constexpr int settleBy = firstShipFrame + 90;
// Delays this long or shorter show by settleBy; longer ones as much later as they
// are longer.
constexpr int shortDelay = 3;
// Past this share of frames with the wrong delay in use after it settled, the
// estimate does not follow the link.
constexpr double mostlyWrong = 0.1;
// By then a changing delay has shown itself.
constexpr int variesShownBy = firstShipFrame + 300;

} // namespace

void tst_PerceptionGames::keyDelaySettles_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<double>("jitter");
    QTest::addColumn<double>("keysLost");
    QTest::addColumn<double>("framesLost");
    for (int delay = 0; delay <= 3; ++delay) {
        QTest::addRow("key delay %d", delay) << delay << 0.0 << 0.0 << 0.0;
        QTest::addRow("key delay %d, jitter 0.05", delay) << delay << 0.05 << 0.0 << 0.0;
        QTest::addRow("key delay %d, 5 %% of key bytes lost", delay) << delay << 0.0 << 0.05 << 0.0;
        QTest::addRow("key delay %d, 5 %% of frames lost", delay) << delay << 0.0 << 0.0 << 0.05;
        QTest::addRow("key delay %d, all of them", delay) << delay << 0.05 << 0.05 << 0.05;
    }
    // Slow links, up to the longest the estimate considers.
    for (int delay : { 6, 8, 10, 15, 25, Perception::maxKeyDelay - 1 }) {
        QTest::addRow("key delay %d", delay) << delay << 0.0 << 0.0 << 0.0;
        QTest::addRow("key delay %d, jitter 0.05", delay) << delay << 0.05 << 0.0 << 0.0;
        QTest::addRow("key delay %d, all of them", delay) << delay << 0.05 << 0.05 << 0.05;
    }
    QTest::addRow("key delay %d", Perception::maxKeyDelay)
        << Perception::maxKeyDelay << 0.0 << 0.0 << 0.0;
}

void tst_PerceptionGames::keyDelaySettles()
{
    QFETCH(int, delay);
    QFETCH(double, jitter);
    QFETCH(double, keysLost);
    QFETCH(double, framesLost);
    // Settled: the delay in use is the link's and known; under jitter, where the
    // link's delay changes between two, one of them. After that, the share of
    // frames in which it is not. Whether the delay changes shows later, when both
    // were contradicted often enough: keyDelayShortest and keyDelayLongest name
    // the two.
    int settledSum = 0;
    int wrongSum = 0;
    int framesSum = 0;
    int laterFrames = 0;
    int shownVarying = 0; // frames with both delays named the link's
    for (int seed = 1; seed <= 10; ++seed) {
        LateGame game(seed, delay, { jitter, keysLost, framesLost });
        RandomKeys keys(seed);
        Perception perception;
        int settledAt = -1;
        for (int frame = 0; frame < 1800;) {
            int gap = 1;
            const QByteArray &datagram = game.step(gap);
            perception.observe(datagram, gap, true);
            frame += gap;
            const World &w = perception.world();
            const bool right = jitter > 0 ? w.keyDelay == delay || w.keyDelay == delay + 1
                                          : w.keyDelay == delay && w.keyDelayKnown;
            if (frame > variesShownBy) {
                ++laterFrames;
                shownVarying += w.keyDelayShortest == delay
                    && w.keyDelayLongest == delay + (jitter > 0 ? 1 : 0);
            }
            if (right && settledAt < 0)
                settledAt = frame;
            if (settledAt >= 0) {
                wrongSum += !right;
                ++framesSum;
            }
            const quint8 k = keys.next();
            perception.keysSent(k);
            game.answer(k);
        }
        // A turn or a press shows only once it acts.
        const int settleDelayed = settleBy + std::max(delay - shortDelay, 0);
        QVERIFY2(
            settledAt >= 0 && settledAt <= settleDelayed,
            qPrintable(QStringLiteral("seed %1: settled at frame %2").arg(seed).arg(settledAt)));
        settledSum += settledAt - firstShipFrame;
    }
    const double wrongShare = double(wrongSum) / framesSum;
    qDebug("settled %.1f frames after the ship appeared; wrong in %.2f %% of the frames after",
           settledSum / 10.0, 100.0 * wrongShare);
    QVERIFY2(wrongShare < mostlyWrong, qPrintable(QString::number(wrongShare)));
    const double varyingWrong = 1 - double(shownVarying) / laterFrames;
    qDebug("the delays named not the link's in %.2f %% of the frames after %d",
           100.0 * varyingWrong, variesShownBy);
    QVERIFY2(varyingWrong < mostlyWrong, qPrintable(QString::number(varyingWrong)));
}

void tst_PerceptionGames::keyDelayBeyond_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<double>("jitter");
    QTest::addColumn<bool>("beyond");
    QTest::newRow("the longest considered") << Perception::maxKeyDelay << 0.0 << false;
    QTest::newRow("the longest considered, jitter 0.05")
        << Perception::maxKeyDelay - 1 << 0.05 << false;
    QTest::newRow("three frames longer") << Perception::maxKeyDelay + 3 << 0.0 << true;
    QTest::newRow("a frame longer, jitter 0.05") << Perception::maxKeyDelay + 1 << 0.05 << true;
    QTest::newRow("half as long again")
        << Perception::maxKeyDelay + Perception::maxKeyDelay / 2 << 0.0 << true;
}

void tst_PerceptionGames::keyDelayBeyond()
{
    QFETCH(int, delay);
    QFETCH(double, jitter);
    QFETCH(bool, beyond);
    // After the delay settled, the share of frames in which the world says the link
    // is slower than the estimate considers; then the delay is the longest it
    // considers, and not known.
    int framesSum = 0;
    int beyondSum = 0;
    for (int seed = 1; seed <= 10; ++seed) {
        LateGame game(seed, delay, { jitter, 0, 0 });
        RandomKeys keys(seed);
        Perception perception;
        for (int frame = 0; frame < 1800;) {
            int gap = 1;
            const QByteArray &datagram = game.step(gap);
            perception.observe(datagram, gap, true);
            frame += gap;
            const World &w = perception.world();
            if (frame > variesShownBy) {
                ++framesSum;
                beyondSum += w.keyDelayBeyond;
                if (w.keyDelayBeyond) {
                    QCOMPARE(w.keyDelay, Perception::maxKeyDelay);
                    QVERIFY(!w.keyDelayKnown);
                }
            }
            const quint8 k = keys.next();
            perception.keysSent(k);
            game.answer(k);
        }
    }
    const double share = double(beyondSum) / framesSum;
    qDebug("beyond in %.2f %% of the frames after %d", 100.0 * share, variesShownBy);
    // Slower links are told in most frames (a frame where every delay's recent
    // contradictions have faded is not), faster ones in next to none.
    if (beyond)
        QVERIFY2(share > 0.5, qPrintable(QString::number(share)));
    else
        QVERIFY2(share < mostlyWrong, qPrintable(QString::number(share)));
}

void tst_PerceptionGames::hugeFrameGap_data()
{
    QTest::addColumn<int>("gap");
    QTest::newRow("past the key history") << Perception::maxFollowedGap + 1;
    QTest::newRow("a million frames") << 1000000;
    QTest::newRow("the largest int") << INT_MAX;
}

void tst_PerceptionGames::hugeFrameGap()
{
    QFETCH(int, gap);
    // A frame number far from the last (a restart, a number read wrong): the frame
    // counts the whole gap, starts every following afresh, the ship's motion too,
    // and the link's delay carries on.
    constexpr int delay = 2;
    LateGame game(1, delay);
    RandomKeys keys(1);
    Perception perception;
    for (int frame = 0; frame < variesShownBy; ++frame) {
        perception.observe(game.step(), 1, true);
        const quint8 k = keys.next();
        perception.keysSent(k);
        game.answer(k);
    }
    QCOMPARE(perception.world().keyDelay, delay);
    const qint64 before = perception.world().frame;
    perception.observe(game.step(), gap, true);
    const World &w = perception.world();
    QCOMPARE(w.frame, before + gap);
    QCOMPARE(w.keyDelay, delay);
    for (int i = 0; i < w.objectCount; ++i)
        QCOMPARE(w.objects[i].framesSeen, 1);
    if (w.ship.present) {
        QVERIFY(w.ship.xSpan < AxisTrack::beamUnits);
        QVERIFY(w.ship.ySpan < AxisTrack::beamUnits);
    }
    // And the frames after it are followed again.
    for (int frame = 0; frame < 4; ++frame) {
        const quint8 k = keys.next();
        perception.keysSent(k);
        game.answer(k);
        perception.observe(game.step(), 1, true);
    }
    int followed = 0;
    for (int i = 0; i < w.objectCount; ++i)
        followed += w.objects[i].framesSeen > 1;
    QVERIFY(followed > 0);
    QCOMPARE(w.keyDelay, delay);
}

void tst_PerceptionGames::nextFrameForeseen_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<double>("jitter");
    QTest::addColumn<double>("keysLost");
    QTest::addColumn<double>("framesLost");
    QTest::newRow("clean link") << 0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("key delay 2") << 2 << 0.0 << 0.0 << 0.0;
    QTest::newRow("jitter 0.05") << 0 << 0.05 << 0.0 << 0.0;
    QTest::newRow("5 % of key bytes lost") << 0 << 0.0 << 0.05 << 0.0;
    QTest::newRow("5 % of frames lost") << 0 << 0.0 << 0.0 << 0.05;
}

void tst_PerceptionGames::nextFrameForeseen()
{
    QFETCH(int, delay);
    QFETCH(double, jitter);
    QFETCH(double, keysLost);
    QFETCH(double, framesLost);

    // What the world says of an object whose velocity it knows, moved one frame,
    // is where the next frame draws it: the beam units from the lowest to the
    // highest place it may be in. For the ship, whose velocity thrust changes by up
    // to a unit a frame, a unit more either way.
    struct Foreseen
    {
        int id; // 0 for the ship
        int lowX, highX, lowY, highY; // units, unwrapped
    };
    const auto drawnWithin = [](int beamUnits, int low, int high, int size) {
        const int units = beamUnits;
        return Machine::wrapped(units + AxisTrack::beamUnits - 1 - low, size)
            <= high - low + AxisTrack::beamUnits - 1;
    };
    for (int seed = 1; seed <= 5; ++seed) {
        LateGame game(seed, delay, { jitter, keysLost, framesLost });
        RandomKeys keys(seed);
        Perception perception;
        std::vector<Foreseen> foreseen;
        int kept = 0;
        int missed = 0;
        for (int frame = 0; frame < 3000;) {
            int gap = 1;
            const QByteArray &datagram = game.step(gap);
            perception.observe(datagram, gap, true);
            frame += gap;
            const World &w = perception.world();
            if (gap > 1)
                foreseen.clear(); // foreseen for the frame the link lost
            if (w.lives == 0 && frame > firstShipFrame)
                break; // game over: the stand-in moves nothing any more
            for (const Foreseen &f : foreseen) {
                int x = 0;
                int y = 0;
                if (f.id == 0) {
                    if (!w.ship.present)
                        continue;
                    x = w.ship.x / 8 * 8;
                    y = w.ship.y / 8 * 8;
                } else {
                    const WorldObject *o = nullptr;
                    for (int i = 0; i < w.objectCount; ++i) {
                        if (w.objects[i].id == f.id)
                            o = &w.objects[i];
                    }
                    if (!o || o->exploding)
                        continue; // hit, or gone
                    x = o->x / 8 * 8;
                    y = o->y / 8 * 8;
                }
                if (drawnWithin(x, f.lowX, f.highX, Machine::widthUnits)
                    && drawnWithin(y, f.lowY, f.highY, Machine::heightUnits))
                    ++kept;
                else
                    ++missed;
            }
            foreseen.clear();
            for (int i = 0; i < w.objectCount; ++i) {
                const WorldObject &o = w.objects[i];
                if (o.velocityKnown && !o.exploding)
                    foreseen.push_back({ o.id, o.x + o.vx, o.x + o.xSpan + o.vx, o.y + o.vy,
                                         o.y + o.ySpan + o.vy });
            }
            if (w.ship.present) {
                const ShipState &ship = w.ship;
                foreseen.push_back(
                    { 0, ship.x + int(std::floor(ship.vx - ship.vxSpread)) - 1,
                      ship.x + ship.xSpan + int(std::floor(ship.vx + ship.vxSpread)) + 1,
                      ship.y + int(std::floor(ship.vy - ship.vySpread)) - 1,
                      ship.y + ship.ySpan + int(std::floor(ship.vy + ship.vySpread)) + 1 });
            }
            const quint8 k = keys.next();
            perception.keysSent(k);
            game.answer(k);
        }
        // Fragments born together may be told apart only after they were taken for
        // each other once in a while.
        QVERIFY2(
            missed * 1000 <= kept,
            qPrintable(
                QStringLiteral("seed %1: %2 foreseen, %3 missed").arg(seed).arg(kept).arg(missed)));
    }
}

QTEST_APPLESS_MAIN(tst_PerceptionGames)
#include "tst_perceptiongames.moc"
