#include "framesummary.h"
#include "state/framestate.h"
#include "state/framesteps.h"

#include <QColor>
#include <QTest>

// Linking each record to the one of the previous frame, and the motion estimate
// each record builds from the samples it is given.
class tst_Tracking : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void targetWindow_data();
    void targetWindow();
    void asteroidNeedsSameShapeAndScale();
    void saucerNeedsAPreviousSaucer();
    void shipWindow_data();
    void shipWindow();
    void asteroidCarriesItsMarks_data();
    void asteroidCarriesItsMarks();
    void saucerCarriesItsCounters_data();
    void saucerCarriesItsCounters();
    void shotMatchCost_data();
    void shotMatchCost();

    void asteroidsFirstFitWins();
    void shotsCheapestFreeCandidate();
    void shotsEarlierShotTakesItFirst();
    void shotsEqualCostKeepsTheEarlier();
    void shipAndSaucerOfTheFrame();
    void trackingSpansTheGap();

    void addSample_data();
    void addSample();
    void addSampleKeepsTheLatestTwenty();
    void addSampleLeavesThePredecessorsHistory();
    void historyOfALongTrackedRecordKeepsTheLatestSamples();

private:
    FrameState m_previous;
    FrameState m_current;
};

namespace {

QList<QPointF> samples(std::initializer_list<QPointF> points)
{
    return QList<QPointF>(points);
}

} // namespace

void tst_Tracking::init()
{
    m_previous.clear();
    m_current.clear();
}

void tst_Tracking::targetWindow_data()
{
    QTest::addColumn<QPointF>("moved");
    QTest::addColumn<int>("frames"); // since the previous frame
    QTest::addColumn<bool>("linked");

    QTest::newRow("not moved") << QPointF(0, 0) << 1 << true;
    QTest::newRow("(3, -4)") << QPointF(3, -4) << 1 << true;
    QTest::newRow("(4, 4)") << QPointF(4, 4) << 1 << true;
    QTest::newRow("(-4.5, 4.5)") << QPointF(-4.5, 4.5) << 1 << true;
    QTest::newRow("(5, 0) is outside") << QPointF(5, 0) << 1 << false;
    QTest::newRow("(0, -5) is outside") << QPointF(0, -5) << 1 << false;
    QTest::newRow("(4, 6)") << QPointF(4, 6) << 1 << false;
    QTest::newRow("wrap (-1020, 2)") << QPointF(-1020, 2) << 1 << true;
    QTest::newRow("wrap (1019, 300)") << QPointF(1019, 300) << 1 << true;
    QTest::newRow("(1018, 0) is no wrap") << QPointF(1018, 0) << 1 << false;
    QTest::newRow("wrap (0, 763)") << QPointF(0, 763) << 1 << true;
    QTest::newRow("wrap (200, -763)") << QPointF(200, -763) << 1 << true;
    QTest::newRow("(0, 762) is no wrap") << QPointF(0, 762) << 1 << false;
    // Over a gap the window grows by 5 units a frame, the wrap jump shrinks by 6.
    QTest::newRow("(9, -9) in 2 frames") << QPointF(9, -9) << 2 << true;
    QTest::newRow("(10, 0) in 2 frames is outside") << QPointF(10, 0) << 2 << false;
    QTest::newRow("(-24, 24) in 5 frames") << QPointF(-24, 24) << 5 << true;
    QTest::newRow("(25, 0) in 5 frames is outside") << QPointF(25, 0) << 5 << false;
    QTest::newRow("wrap (-1013, 0) in 2 frames") << QPointF(-1013, 0) << 2 << true;
    QTest::newRow("(1012, 0) in 2 frames is no wrap") << QPointF(1012, 0) << 2 << false;
    QTest::newRow("wrap (0, -757) in 2 frames") << QPointF(0, -757) << 2 << true;
    QTest::newRow("(0, 756) in 2 frames is no wrap") << QPointF(0, 756) << 2 << false;
}

// Asteroids and the saucer share the window.
void tst_Tracking::targetWindow()
{
    QFETCH(QPointF, moved);
    QFETCH(int, frames);
    QFETCH(bool, linked);

    AsteroidObject before(QPointF(10, -20), 2, 15);
    AsteroidObject after(QPointF(10, -20) + moved, 2, 15);
    QCOMPARE(after.trackFrom(&before, frames), linked);
    QCOMPARE(after.last, linked ? &before : nullptr);

    SaucerObject saucerBefore;
    saucerBefore.position = QPointF(10, -20);
    saucerBefore.present = true;
    SaucerObject saucerAfter;
    saucerAfter.position = QPointF(10, -20) + moved;
    QCOMPARE(saucerAfter.trackFrom(&saucerBefore, frames), linked);
    QCOMPARE(saucerAfter.last, linked ? &saucerBefore : nullptr);
}

void tst_Tracking::asteroidNeedsSameShapeAndScale()
{
    AsteroidObject before(QPointF(1, 1), 3, 0);
    AsteroidObject otherShape(QPointF(1, 1), 4, 0);
    AsteroidObject otherScale(QPointF(1, 1), 3, 15);
    AsteroidObject same(QPointF(1, 1), 3, 0);
    QVERIFY(!otherShape.trackFrom(&before));
    QVERIFY(!otherScale.trackFrom(&before));
    QVERIFY(same.trackFrom(&before));

    // A failed test clears a link left by an earlier one.
    AsteroidObject far(QPointF(100, 100), 3, 0);
    QVERIFY(!same.trackFrom(&far));
    QCOMPARE(same.last, nullptr);
}

// Whether the current frame has a saucer is not asked, only the previous one.
void tst_Tracking::saucerNeedsAPreviousSaucer()
{
    SaucerObject before;
    before.position = QPointF(3, 3);
    SaucerObject after;
    after.position = QPointF(3, 3);
    QVERIFY(!after.trackFrom(&before));
    before.present = true;
    QVERIFY(after.trackFrom(&before));
    QVERIFY(!after.present);
}

void tst_Tracking::shipWindow_data()
{
    QTest::addColumn<QPointF>("moved");
    QTest::addColumn<bool>("previousPresent");
    QTest::addColumn<bool>("linked");

    QTest::newRow("both at the origin") << QPointF(0, 0) << true << true;
    QTest::newRow("(7, -7)") << QPointF(7, -7) << true << true;
    QTest::newRow("(8, 0) is outside") << QPointF(8, 0) << true << false;
    QTest::newRow("(0, -8) is outside") << QPointF(0, -8) << true << false;
    QTest::newRow("no ship before") << QPointF(0, 0) << false << false;
}

void tst_Tracking::shipWindow()
{
    QFETCH(QPointF, moved);
    QFETCH(bool, previousPresent);
    QFETCH(bool, linked);

    ShipObject before;
    before.present = previousPresent;
    before.history = historyOf({ QPointF(0, 0) });
    ShipObject after;
    after.position = moved;
    QCOMPARE(after.trackFrom(&before), linked);
    QCOMPARE(after.last, linked ? &before : nullptr);
    QCOMPARE(samplesOf(after.history), linked ? samples({ QPointF(0, 0) }) : QList<QPointF>());
}

void tst_Tracking::asteroidCarriesItsMarks_data()
{
    QTest::addColumn<int>("countdown");
    QTest::addColumn<bool>("miss");
    QTest::addColumn<int>("frames"); // since the previous frame
    QTest::addColumn<int>("expectedCountdown");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<bool>("expectedMiss");

    const QColor grey(64, 64, 64);
    const QColor yellow(255, 255, 0);
    const QColor white(255, 255, 255);
    QTest::newRow("shot on its way, 3") << 3 << false << 1 << 2 << grey << false;
    QTest::newRow("shot arriving, 1") << 1 << false << 1 << 0 << grey << false;
    QTest::newRow("no shot") << 0 << false << 1 << 0 << white << false;
    QTest::newRow("shot on its way that misses") << 3 << true << 1 << 2 << yellow << true;
    QTest::newRow("miss flag without a shot is dropped") << 0 << true << 1 << 0 << white << false;
    // The countdown counts frames of the game, those lost on the way too.
    QTest::newRow("shot on its way, 10, over 4 frames") << 10 << false << 4 << 6 << grey << false;
    QTest::newRow("shot arriving within a gap") << 2 << true << 3 << 0 << yellow << true;
}

void tst_Tracking::asteroidCarriesItsMarks()
{
    QFETCH(int, countdown);
    QFETCH(bool, miss);
    QFETCH(int, frames);
    QFETCH(int, expectedCountdown);
    QFETCH(QColor, color);
    QFETCH(bool, expectedMiss);

    AsteroidObject before(QPointF(0, 0), 1, 0);
    before.hitCountdown = countdown;
    before.missFlag = miss;
    before.shotsLeft = 2;
    before.color = Qt::red;
    before.history = historyOf({ QPointF(1, 0), QPointF(1, 0) });

    AsteroidObject after(QPointF(1, 0), 1, 0);
    QCOMPARE(after.shotsLeft, 4);
    QVERIFY(after.trackFrom(&before, frames));
    QCOMPARE(after.shotsLeft, 2);
    QCOMPARE(after.hitCountdown, expectedCountdown);
    QCOMPARE(after.color, color);
    QCOMPARE(after.missFlag, expectedMiss);
    QCOMPARE(samplesOf(after.history), samplesOf(before.history));

    // An asteroid that is not linked keeps its own colour and counters.
    AsteroidObject stranger(QPointF(50, 50), 1, 0);
    QVERIFY(!stranger.trackFrom(&before));
    QCOMPARE(stranger.color, QColor(Qt::white));
    QCOMPARE(stranger.hitCountdown, 0);
    QCOMPARE(stranger.shotsLeft, 4);
}

void tst_Tracking::saucerCarriesItsCounters_data()
{
    QTest::addColumn<int>("countdown");
    QTest::addColumn<int>("frames"); // since the previous frame
    QTest::addColumn<int>("expectedCountdown");

    QTest::newRow("shot on its way") << 5 << 1 << 4;
    QTest::newRow("no shot") << 0 << 1 << 0;
    // Over a gap, by the frames it stands for, down to 0.
    QTest::newRow("shot on its way over a gap") << 5 << 3 << 2;
    QTest::newRow("shot arriving within a gap") << 5 << 6 << 0;
}

void tst_Tracking::saucerCarriesItsCounters()
{
    QFETCH(int, countdown);
    QFETCH(int, frames);
    QFETCH(int, expectedCountdown);

    SaucerObject before;
    before.present = true;
    before.shotsLeft = 0;
    before.hitCountdown = countdown;
    before.history = historyOf({ QPointF(2, 0) });
    SaucerObject after;
    QVERIFY(after.trackFrom(&before, frames));
    QCOMPARE(after.shotsLeft, 0);
    QCOMPARE(after.hitCountdown, expectedCountdown);
    QCOMPARE(samplesOf(after.history), samples({ QPointF(2, 0) }));
}

void tst_Tracking::shotMatchCost_data()
{
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<int>("frames"); // since the previous frame
    QTest::addColumn<double>("cost");

    // Without an estimate the shot is expected 8 units on, give or take 5.
    QTest::newRow("untracked at 8") << false << QPointF(8, 0) << 1 << 0.0;
    QTest::newRow("untracked at 8 diagonally") << false << QPointF(-4.8, 6.4) << 1 << 0.0;
    QTest::newRow("untracked at 10") << false << QPointF(0, 10) << 1 << 0.4;
    QTest::newRow("untracked at 5") << false << QPointF(3, -4) << 1 << 0.6;
    QTest::newRow("untracked at 3") << false << QPointF(3, 0) << 1 << 1.0;
    QTest::newRow("untracked at 13") << false << QPointF(0, 13) << 1 << 1.0;
    QTest::newRow("untracked standing") << false << QPointF(0, 0) << 1 << 1.6;
    // Tracked at speed 8 along +x: predicted at (8, 0).
    QTest::newRow("tracked on prediction") << true << QPointF(8, 0) << 1 << 0.0;
    QTest::newRow("tracked at (9, 0)") << true << QPointF(9, 0) << 1 << 0.5;
    QTest::newRow("tracked at (10, 0)") << true << QPointF(10, 0) << 1 << 1.0;
    QTest::newRow("tracked at (8, -1.5)") << true << QPointF(8, -1.5) << 1 << 0.75;
    QTest::newRow("tracked standing") << true << QPointF(0, 0) << 1 << 4.0;
    // Over a gap, 8 units a frame give or take 5 a frame, or near the position
    // predicted for as many frames, with a tolerance as much larger.
    QTest::newRow("untracked at 16 in 2 frames") << false << QPointF(0, -16) << 2 << 0.0;
    QTest::newRow("untracked at 26 in 2 frames") << false << QPointF(26, 0) << 2 << 1.0;
    QTest::newRow("untracked at 8 in 2 frames") << false << QPointF(8, 0) << 2 << 0.8;
    QTest::newRow("tracked on prediction in 3 frames") << true << QPointF(24, 0) << 3 << 0.0;
    QTest::newRow("tracked at (27, 0) in 3 frames") << true << QPointF(27, 0) << 3 << 0.5;
    QTest::newRow("tracked at (8, 0) in 2 frames") << true << QPointF(8, 0) << 2 << 2.0;
}

void tst_Tracking::shotMatchCost()
{
    QFETCH(bool, tracked);
    QFETCH(QPointF, position);
    QFETCH(int, frames);
    QFETCH(double, cost);

    ShotObject before(QPointF(0, 0));
    before.tracked = tracked;
    before.speed = 8;
    before.direction = QPointF(1, 0);
    ShotObject after(position);
    QCOMPARE(after.eval, 2.0);
    QCOMPARE(after.matchCost(&before, frames), cost);
    QCOMPARE(after.eval, cost);
    QCOMPARE(after.last, nullptr);
}

// Previous asteroids in order, each taking the first current one that fits,
// even when a later one fits better.
void tst_Tracking::asteroidsFirstFitWins()
{
    FrameState &previous = m_previous;
    FrameState &current = m_current;
    previous.addAsteroid(0, 0, 1, 0); // P1
    previous.addAsteroid(5, 0, 1, 0); // P2
    previous.addAsteroid(90, 0, 1, 0); // P3: fits nothing
    previous.addAsteroid(40, 0, 2, 0); // P4
    current.addAsteroid(4, 0, 1, 0); // C1 fits P1 and P2
    current.addAsteroid(0, 0, 1, 0); // C2 fits P1 exactly, and P2 not
    current.addAsteroid(8, 0, 1, 0); // C3 fits P2
    current.addAsteroid(40, 0, 2, 0); // C4 fits P4
    current.addAsteroid(41, 0, 2, 0); // C5 fits P4 as well, too late

    trackObjects(current, previous, 1);

    const auto &p = previous.asteroids;
    const auto &c = current.asteroids;
    QCOMPARE(c[0]->last, p[0]);
    QCOMPARE(c[1]->last, nullptr);
    QCOMPARE(c[2]->last, p[1]);
    QCOMPARE(c[3]->last, p[3]);
    QCOMPARE(c[4]->last, nullptr);
}

// For each current shot, the cheapest candidate below 1.0 among those still free.
void tst_Tracking::shotsCheapestFreeCandidate()
{
    FrameState &previous = m_previous;
    FrameState &current = m_current;
    previous.addShot(0, 0); // P1: 11 away from S1, cost 0.6
    previous.addShot(20, 0); // P2: 9 away from S1, cost 0.2
    previous.addShot(11, 40); // P3: 40 away from S1, cost 6.4
    previous.shots[1]->owner = ShotObject::OwnerSaucer;
    current.addShot(11, 0); // S1
    current.addShot(11, 43); // S2: 3 from P3, cost exactly 1.0

    trackObjects(current, previous, 1);

    const auto &p = previous.shots;
    const auto &c = current.shots;
    QCOMPARE(c[0]->last, p[1]);
    QCOMPARE(c[0]->owner, int(ShotObject::OwnerSaucer));
    // eval holds the cost of the last candidate compared, not of the one taken.
    QCOMPARE(c[0]->eval, 6.4);
    QCOMPARE(c[1]->last, nullptr);
    QCOMPARE(c[1]->owner, int(ShotObject::OwnerUnknown));
    QCOMPARE(c[1]->eval, 1.0); // P2 was taken and not offered; P3 was the last compared
}

// The earlier current shot takes a candidate below the limit, even when a later
// shot would fit it better; the later one is not offered it at all.
void tst_Tracking::shotsEarlierShotTakesItFirst()
{
    FrameState &previous = m_previous;
    FrameState &current = m_current;
    previous.addShot(0, 0);
    current.addShot(4, 0); // cost 0.8
    current.addShot(8, 0); // cost 0

    trackObjects(current, previous, 1);

    QCOMPARE(current.shots[0]->last, previous.shots[0]);
    QCOMPARE(current.shots[1]->last, nullptr);
    QCOMPARE(current.shots[1]->eval, 2.0);
}

void tst_Tracking::shotsEqualCostKeepsTheEarlier()
{
    FrameState &previous = m_previous;
    FrameState &current = m_current;
    previous.addShot(-8, 0);
    previous.addShot(8, 0);
    current.addShot(0, 0);

    trackObjects(current, previous, 1);

    QCOMPARE(current.shots[0]->last, previous.shots[0]);
}

void tst_Tracking::shipAndSaucerOfTheFrame()
{
    FrameState &previous = m_previous;
    FrameState &current = m_current;

    // Both ships at the origin: the previous one being there is enough.
    previous.ship.present = true;
    previous.ship.position = QPointF();
    current.ship.position = QPointF();
    previous.saucer.present = true;
    previous.saucer.position = QPointF(100, 100);
    current.saucer.position = QPointF(-920, 100); // across the wrap

    trackObjects(current, previous, 1);
    QCOMPARE(current.ship.last, &previous.ship);
    QCOMPARE(current.saucer.last, &previous.saucer);

    previous.ship.present = false;
    previous.saucer.present = false;
    trackObjects(current, previous, 1);
    QCOMPARE(current.ship.last, nullptr);
    QCOMPARE(current.saucer.last, nullptr);
}

// Over the frames since the previous frame: after two lost frames a shot 24 units
// on and an asteroid 12 units on are the same objects.
void tst_Tracking::trackingSpansTheGap()
{
    FrameState &previous = m_previous;
    FrameState &current = m_current;
    previous.addShot(0, 0);
    previous.addAsteroid(100, 100, 1, 0);
    previous.asteroids[0]->hitCountdown = 10;
    current.addShot(24, 0);
    current.addAsteroid(112, 100, 1, 0);

    trackObjects(current, previous, 1);
    QCOMPARE(current.shots[0]->last, nullptr);
    QCOMPARE(current.asteroids[0]->last, nullptr);

    trackObjects(current, previous, 3);
    QCOMPARE(current.shots[0]->last, previous.shots[0]);
    QCOMPARE(current.asteroids[0]->last, previous.asteroids[0]);
    QCOMPARE(current.asteroids[0]->hitCountdown, 7);
}

void tst_Tracking::addSample_data()
{
    QTest::addColumn<QList<QPointF>>("history");
    QTest::addColumn<QPointF>("sample");
    QTest::addColumn<bool>("tracked");
    QTest::addColumn<double>("speed");
    QTest::addColumn<QPointF>("direction");

    // Direction and speed start at (0, -1) and 7: unchanged unless recomputed.
    QTest::newRow("first sample") << QList<QPointF>() << QPointF(3, 4) << false << 7.0
                                  << QPointF(0, -1);
    QTest::newRow("second sample")
        << samples({ QPointF(2, 4) }) << QPointF(4, 4) << true << 5.0 << QPointF(0.6, 0.8);
    QTest::newRow("mean of three") << samples({ QPointF(1, 0), QPointF(2, 0) }) << QPointF(3, 0)
                                   << true << 2.0 << QPointF(1, 0);
    QTest::newRow("standing still")
        << samples({ QPointF(2, 0) }) << QPointF(-2, 0) << true << 0.0 << QPointF(0, -1);
}

void tst_Tracking::addSample()
{
    QFETCH(QList<QPointF>, history);
    QFETCH(QPointF, sample);
    QFETCH(bool, tracked);
    QFETCH(double, speed);
    QFETCH(QPointF, direction);

    ShotObject shot(QPointF(0, 0));
    shot.history = historyOf(history);
    shot.tracked = !tracked;
    shot.speed = 7;
    shot.direction = QPointF(0, -1);
    shot.addSample(sample);

    QCOMPARE(shot.history.size(), history.size() + 1);
    QCOMPARE(shot.history.last(), sample);
    QCOMPARE(shot.tracked, tracked);
    QCOMPARE(shot.speed, speed);
    QCOMPARE(shot.direction, direction);
}

void tst_Tracking::addSampleKeepsTheLatestTwenty()
{
    AsteroidObject asteroid(QPointF(0, 0), 1, 0);
    asteroid.history.append(QPointF(100, 0));
    for (int i = 1; i < maxHistory; ++i)
        asteroid.history.append(QPointF(1, 0));
    QCOMPARE(asteroid.history.size(), 20);

    asteroid.addSample(QPointF(1, 0));
    QCOMPARE(asteroid.history.size(), 20);
    QCOMPARE(asteroid.history.first(), QPointF(1, 0));
    QCOMPARE(asteroid.speed, 1.0);
    QVERIFY(asteroid.tracked);

    for (int i = 0; i < 30; ++i)
        asteroid.addSample(QPointF(0, -2));
    QCOMPARE(asteroid.history.size(), 20);
    QCOMPARE(asteroid.speed, 2.0);
    QCOMPARE(asteroid.direction, QPointF(0, -1));
}

// The ship and saucer records of a buffer live on; their history must not change
// when the next frame's record appends to the history it took over.
void tst_Tracking::addSampleLeavesThePredecessorsHistory()
{
    ShipObject before;
    before.present = true;
    before.history = historyOf({ QPointF(1, 1) });
    ShipObject after;
    after.position = QPointF(1, 1);
    QVERIFY(after.trackFrom(&before));
    after.addSample(QPointF(2, 2));
    QCOMPARE(samplesOf(before.history), samples({ QPointF(1, 1) }));
    QCOMPARE(samplesOf(after.history), samples({ QPointF(1, 1), QPointF(2, 2) }));
}

// The ship is tracked for a whole game: its history passes from record to record
// every frame, and after an hour holds the latest twenty samples, oldest first,
// as after a second.
void tst_Tracking::historyOfALongTrackedRecordKeepsTheLatestSamples()
{
    constexpr int hourOfFrames = 60 * 60 * 60;
    ShipObject buffers[2];
    for (int frame = 0; frame < hourOfFrames; ++frame) {
        ShipObject &previous = buffers[frame % 2];
        ShipObject &next = buffers[(frame + 1) % 2];
        next.takeHistory(&previous);
        next.addSample(QPointF(frame, 0));
    }
    QList<QPointF> latest;
    for (int frame = hourOfFrames - maxHistory; frame < hourOfFrames; ++frame)
        latest.append(QPointF(frame, 0));
    QCOMPARE(samplesOf(buffers[hourOfFrames % 2].history), latest);
}

QTEST_APPLESS_MAIN(tst_Tracking)
#include "tst_tracking.moc"
