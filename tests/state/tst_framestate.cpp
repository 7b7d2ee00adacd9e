/*
 * Tests FrameState and the records it holds. The adders fill the single ship and saucer records,
 * or pooled shot and asteroid records, and append each record's address to the objects and targets
 * lists in call order. clear() resets the per-frame part and leaves what the next frame
 * overwrites. MotionHistory keeps a sliding window of samples, takeHistory hands a window from one
 * record to another, and dump() writes a record as text lines. Each slot builds its own frames and
 * records, so no test depends on another.
 */
#include "framesummary.h"
#include "messagecapture.h"
#include "state/framestate.h"

#include <QTest>

#include <algorithm>

class tst_FrameState : public QObject
{
    Q_OBJECT

private slots:
    void addShip_data();
    void addShip();
    void addShipWithoutDirectionKeepsTheHeading();
    void shipAndSaucerTwiceInOneFrame();
    void asteroidShotsByScale_data();
    void asteroidShotsByScale();
    void addersKeepDecodeOrder();
    void clearStartsANewFrame();
    void poolBound_data();
    void poolBound();
    void historyWindow_data();
    void historyWindow();
    void takenHistoriesMoveOnApart();
    void dumpLines();
};

// Each expected heading is the angle of (dx, dy) in degrees from +x, shifted into [0, 360): (-1,
// -1) gives -135, which becomes 225, and (40, 15) gives atan(15/40) = 20.556.
void tst_FrameState::addShip_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<double>("heading");

    QTest::newRow("+x") << 1 << 0 << 0.0;
    QTest::newRow("+y") << 0 << 1 << 90.0;
    QTest::newRow("-x") << -5 << 0 << 180.0;
    QTest::newRow("-x -y") << -1 << -1 << 225.0;
    QTest::newRow("-y") << 0 << -7 << 270.0;
    QTest::newRow("long vector") << 40 << 15 << 20.556045219583467;
}

void tst_FrameState::addShip()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(double, heading);

    FrameState frame;
    // The position comes first, then the direction vector; the vector need not be unit length.
    frame.addShip(100, 200, dx, dy);
    QVERIFY(frame.ship.present);
    QCOMPARE(frame.ship.position, QPointF(100, 200));
    QCOMPARE(frame.ship.heading, heading);
    QVERIFY(frame.ship.heading >= 0.0 && frame.ship.heading < 360.0);
    const double length = std::hypot(dx, dy);
    // headingVector is the direction divided by its length: for (40, 15) that is sqrt(1825) =
    // 42.72, so about (0.936, 0.351).
    QCOMPARE(frame.ship.headingVector, QPointF(dx / length, dy / length));
    // The ship is a member record, not a pooled one, and it goes into objects only, never into
    // targets.
    QCOMPARE(frame.objects, QList<GameObject *> { &frame.ship });
    QVERIFY(frame.targets.isEmpty());
}

// A zero direction vector leaves heading and headingVector as the last non-zero vector set them; a
// frame that never had one keeps heading 0 and a finite vector, with no division by a zero length.
void tst_FrameState::addShipWithoutDirectionKeepsTheHeading()
{
    FrameState frame;
    frame.addShip(10, 10, 0, 1);
    frame.addShip(20, 30, 0, 0);
    QCOMPARE(frame.ship.position, QPointF(20, 30));
    QCOMPARE(frame.ship.heading, 90.0);
    QCOMPARE(frame.ship.headingVector, QPointF(0, 1));

    FrameState fresh;
    fresh.addShip(1, 2, 0, 0);
    QVERIFY(fresh.ship.present);
    QCOMPARE(fresh.ship.heading, 0.0);
    QVERIFY(qIsFinite(fresh.ship.headingVector.x()) && qIsFinite(fresh.ship.headingVector.y()));
}

// A second call overwrites the one ship or saucer record but appends its address again, so objects
// and targets each hold that address twice.
void tst_FrameState::shipAndSaucerTwiceInOneFrame()
{
    FrameState frame;
    frame.addShip(1, 1, 1, 0);
    frame.addSaucer(5, 6, 15);
    frame.addShip(2, 2, 0, 1);
    frame.addSaucer(7, 8, 14);
    QCOMPARE(frame.ship.position, QPointF(2, 2));
    QCOMPARE(frame.ship.heading, 90.0);
    QCOMPARE(frame.saucer.position, QPointF(7, 8));
    QCOMPARE(frame.saucer.scale, 14);
    QCOMPARE(frame.objects.count(&frame.ship), 2);
    QCOMPARE(frame.objects.count(&frame.saucer), 2);
    QCOMPARE(frame.targets.count(&frame.saucer), 2);
}

// shotsLeft depends on scale alone: 0 gives 4, 15 gives 3, and 14 or any other value gives 1.
void tst_FrameState::asteroidShotsByScale_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("shotsLeft");

    QTest::newRow("large") << 0 << 4;
    QTest::newRow("medium") << 15 << 3;
    QTest::newRow("small") << 14 << 1;
    QTest::newRow("other") << 7 << 1;
}

void tst_FrameState::asteroidShotsByScale()
{
    QFETCH(int, scale);
    QFETCH(int, shotsLeft);

    const AsteroidObject asteroid(QPointF(5, 6), 3, scale);
    QCOMPARE(asteroid.shotsLeft, shotsLeft);
    QCOMPARE(asteroid.scale, scale);
    QCOMPARE(asteroid.shape, 3);
}

// objects keeps every record in the order the adders were called; targets keeps that order for
// asteroids and the saucer only.
void tst_FrameState::addersKeepDecodeOrder()
{
    FrameState frame;
    frame.addAsteroid(1, 1, 1, 0);
    frame.addShot(2, 2);
    frame.addSaucer(3, 3, 15);
    frame.addAsteroid(4, 4, 2, 14);
    frame.addShip(5, 5, 1, 1);

    QCOMPARE(frame.asteroids.size(), 2);
    QCOMPARE(frame.shots.size(), 1);
    QCOMPARE(frame.targets,
             (QList<TargetObject *> { frame.asteroids[0], &frame.saucer, frame.asteroids[1] }));
    QCOMPARE(frame.objects,
             (QList<GameObject *> { frame.asteroids[0], frame.shots[0], &frame.saucer,
                                    frame.asteroids[1], &frame.ship }));
    QCOMPARE(frame.shots[0]->position, QPointF(2, 2));
    QCOMPARE(frame.asteroids[1]->position, QPointF(4, 4));
    // No adder touches dangerousAsteroids; it is filled elsewhere, as the next test does by hand.
    QVERIFY(frame.dangerousAsteroids.isEmpty());
}

void tst_FrameState::clearStartsANewFrame()
{
    FrameState other;
    FrameState frame;
    frame.addShip(5, 6, 1, 0);
    frame.addSaucer(7, 8, 14);
    frame.addShot(1, 1);
    frame.addAsteroid(2, 2, 1, 0);
    // This is filled by hand because no adder fills it, so clear() can be shown to empty it.
    frame.dangerousAsteroids.append(frame.asteroids[0]);
    frame.shotDanger = true;
    frame.ship.last = &other.ship;
    frame.ship.tracked = true;
    frame.ship.history.append(QPointF(0, 0));
    frame.saucer.last = &other.saucer;
    frame.saucer.tracked = true;
    frame.saucer.shotsLeft = 0;
    frame.saucer.missFlag = true;
    frame.saucer.hitCountdown = 7;

    // clear() resets presence, last links, every list, shotDanger and the saucer's tracked,
    // shotsLeft and missFlag. The ship's tracked flag and history stay, and so do the saucer's
    // hitCountdown, position and scale.
    frame.clear();

    QVERIFY(!frame.ship.present);
    QVERIFY(!frame.ship.last);
    QVERIFY(!frame.saucer.present);
    QVERIFY(!frame.saucer.last);
    QVERIFY(!frame.saucer.tracked);
    QCOMPARE(frame.saucer.shotsLeft, 1);
    QVERIFY(!frame.saucer.missFlag);
    QVERIFY(frame.shots.isEmpty());
    QVERIFY(frame.asteroids.isEmpty());
    QVERIFY(frame.targets.isEmpty());
    QVERIFY(frame.objects.isEmpty());
    QVERIFY(frame.dangerousAsteroids.isEmpty());
    QVERIFY(!frame.shotDanger);

    // What the next frame may overwrite is kept.
    QCOMPARE(frame.ship.position, QPointF(5, 6));
    QVERIFY(frame.ship.tracked);
    QCOMPARE(frame.ship.history.size(), 1);
    QCOMPARE(frame.saucer.position, QPointF(7, 8));
    QCOMPARE(frame.saucer.scale, 14);
    QCOMPARE(frame.saucer.hitCountdown, 7);
}

void tst_FrameState::poolBound_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("bound");

    QTest::newRow("asteroids: a call in every word after the first") << int(ObjAsteroid) << 511;
    QTest::newRow("shots: a dot in every two words after the first") << int(ObjShot) << 255;
}

// Each kind has room for the most records one display list can make. An adder
// called beyond that adds nothing and returns null, and the records already there
// stay where they are; after clear() the next frame uses the same records again.
void tst_FrameState::poolBound()
{
    QFETCH(int, kind);
    QFETCH(int, bound);

    FrameState frame;
    // Chooses the adder for the row's kind; asteroids get shape 1 and scale 0.
    const auto add = [&frame, kind](int x) -> GameObject * {
        if (kind == ObjShot)
            return frame.addShot(x, 0);
        return frame.addAsteroid(x, 0, 1, 0);
    };
    QList<GameObject *> previousFrame;
    // The second round runs after clear(). It must hand out the same record addresses in the same
    // order, which shows the pool is reused and not reallocated.
    for (int round = 0; round < 2; ++round) {
        QList<GameObject *> added;
        for (int x = 0; x < bound; ++x)
            added.append(add(x));
        QVERIFY(!added.contains(nullptr));
        // One call past the bound returns null and appends nothing, as the next comparison of
        // objects with added confirms.
        QCOMPARE(add(bound), nullptr);

        QCOMPARE(frame.objects, added);
        QCOMPARE(kind == ObjShot ? frame.shots.size() : frame.asteroids.size(), qsizetype(bound));
        QCOMPARE(frame.targets.size(), kind == ObjShot ? 0 : qsizetype(bound));
        for (int x = 0; x < bound; ++x)
            QCOMPARE(added[x]->position, QPointF(x, 0));
        if (round > 0)
            QCOMPARE(added, previousFrame);
        previousFrame = added;
        frame.clear();
    }
}

void tst_FrameState::historyWindow_data()
{
    QTest::addColumn<int>("appended");

    QTest::newRow("empty") << 0;
    QTest::newRow("one sample") << 1;
    QTest::newRow("one short of full") << maxHistory - 1;
    QTest::newRow("full") << maxHistory;
    QTest::newRow("one past full: the oldest goes") << maxHistory + 1;
    // Many wraps of the window, ending 7 past a multiple of maxHistory.
    QTest::newRow("round many times") << 50 * maxHistory + 7;
}

// Samples 1, 2, 3, ... appended in turn: the history holds the latest maxHistory
// of them, oldest first, alike by index, by iteration and at both ends.
void tst_FrameState::historyWindow()
{
    QFETCH(int, appended);

    MotionHistory history;
    for (int i = 1; i <= appended; ++i)
        history.append(QPointF(i, -i));

    // Worked case: with maxHistory + 1 appended, kept is maxHistory, and latest runs from sample 2
    // to sample maxHistory + 1.
    const int kept = std::min(appended, maxHistory);
    QList<QPointF> latest;
    for (int i = appended - kept + 1; i <= appended; ++i)
        latest.append(QPointF(i, -i));
    QCOMPARE(history.size(), qsizetype(kept));
    QCOMPARE(history.isEmpty(), kept == 0);
    // samplesOf lists the history in iteration order; indexing and both ends are checked against
    // the same list below.
    QCOMPARE(samplesOf(history), latest);
    for (qsizetype i = 0; i < kept; ++i)
        QCOMPARE(history[i], latest[i]);
    if (kept > 0) {
        QCOMPARE(history.first(), latest.first());
        QCOMPARE(history.last(), latest.last());
    }
}

// The ship and saucer records of the two buffers live on and hand their histories
// to each other frame after frame: a history taken over replaces the taker's own,
// and from then on the two move on apart.
void tst_FrameState::takenHistoriesMoveOnApart()
{
    // previous starts full, so any later append drops its oldest sample.
    ShipObject previous;
    for (int i = 1; i <= maxHistory; ++i)
        previous.addSample(QPointF(i, 0));
    ShipObject next;
    next.addSample(QPointF(-1, 0));

    // The taken window replaces next's single sample (-1, 0), and does not merge with it.
    next.takeHistory(&previous);
    QCOMPARE(samplesOf(next.history), samplesOf(previous.history));

    const QList<QPointF> taken = samplesOf(previous.history);
    next.addSample(QPointF(100, 0));
    previous.addSample(QPointF(200, 0));
    // Both windows are full, so each append drops taken[0] and adds its own sample. Differing
    // tails show that the two no longer share storage.
    QCOMPARE(samplesOf(next.history), taken.mid(1) + QList<QPointF> { QPointF(100, 0) });
    QCOMPARE(samplesOf(previous.history), taken.mid(1) + QList<QPointF> { QPointF(200, 0) });
}

// dump() writes a Tracked/Speed line, a line for last only when last is set, a line for this, and
// an Eval line.
void tst_FrameState::dumpLines()
{
    ShotObject previous(QPointF(1, 2));
    ShotObject shot(QPointF(9, 2.5));
    shot.tracked = true;
    shot.speed = 8;
    shot.eval = 0.25;

    // Formats a pointer the same way QDebug prints it, so the expected lines match the addresses
    // dump() prints.
    const auto address = [](const void *pointer) {
        QString text;
        QDebug(&text).nospace() << pointer;
        return text;
    };

    {
        // The enclosing block destroys this capture before the second one is made, so each
        // comparison sees only its own dump.
        MessageCapture capture;
        shot.dump();
        QCOMPARE(capture.lines(),
                 (QStringList { "Tracked:  true Speed:  8 ",
                                "this:  " + address(&shot) + " Position:  QPointF(9,2.5) ",
                                "Eval:  0.25 " }));
    }

    shot.last = &previous;
    shot.tracked = false;
    MessageCapture capture;
    shot.dump();
    QCOMPARE(capture.lines(),
             (QStringList { "Tracked:  false Speed:  8 ",
                            "last:  " + address(&previous) + " Position:  QPointF(1,2) ",
                            "this:  " + address(&shot) + " Position:  QPointF(9,2.5) ",
                            "Eval:  0.25 " }));
}

// Generates main(), which runs every private slot without constructing an application object.
QTEST_APPLESS_MAIN(tst_FrameState)
#include "tst_framestate.moc"
