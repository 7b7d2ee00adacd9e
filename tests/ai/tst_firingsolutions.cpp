/*
 * Checks the firing solution that AICpu::computeFiringSolutions writes into each target: intercept
 * time, fire angle, distance, aim cost and the reachable flag. Each test builds a fresh frame
 * through the fixture, adds asteroids or a saucer, runs the computation, and then compares the
 * fields with values solved beforehand. Frames with an uncatchable target or a target at the nose
 * are also passed through selectTarget, aimAndFire and steerTowards, to show that no key is
 * pressed and nothing is locked. The order is always freshFrame, then objects, then
 * computeFiringSolutions, then reads.
 */
#include "ai/aicpu.h"
#include "enginefixture.h"
#include "testsupport.h"

#include <limits>

using namespace EngineFixture;

class tst_FiringSolutions : public QObject
{
    Q_OBJECT

private slots:
    void solution_data();
    void solution();
    void uncatchableTarget_data();
    void uncatchableTarget();
    void targetAtTheNose();
    void untrackedTargetKeepsItsSolution();
    void saucerIsSolvedLikeAnAsteroid();
    void crowdAndReach_data();
    void crowdAndReach();
    void aimCost_data();
    void aimCost();
};

// One absolute bound serves every compared field, whether it is a time, an angle in degrees, a
// distance or a cost.
static constexpr double tolerance = 1e-6;

void tst_FiringSolutions::solution_data()
{
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QPointF>("velocity");
    QTest::addColumn<double>("shipHeading");
    QTest::addColumn<double>("shipSpeed");
    // Distances start at the nose, which is (1, 0) at heading 0. So the still target at (100, 0)
    // is 99 away and is met at 99 / 8 = 12.375.
    QTest::addColumn<double>("interceptTime");
    QTest::addColumn<double>("fireAngle");
    QTest::addColumn<double>("distance");

    // Expected values from solving |M - start(t)| = 8t numerically.
    QTest::newRow("still target ahead")
        << QPointF(100, 0) << QPointF(0, 0) << 0.0 << 0.0 << 99.0 / 8 << 0.0 << 99.0;
    QTest::newRow("crossing target")
        << QPointF(0, 100) << QPointF(2, 0) << 0.0 << 0.0 << 12.877299666037551 << 76.09616614038207
        << 100.00499987500625;
    QTest::newRow("behind, slanting away")
        << QPointF(-100, -50) << QPointF(1, 1) << 225.0 << 0.0 << 11.88459561045947
        << 203.16956533428802 << 110.85516661682502;
    // The fire angle of 279.26 points toward negative y, away from the target's drawn position at
    // (50, 350), so the meeting is across the screen edge. The distance is still the straight line
    // sqrt(49² + 350²) ≈ 353.41.
    QTest::newRow("meets it past the top edge")
        << QPointF(50, 350) << QPointF(0, 2) << 0.0 << 0.0 << 58.76013165327011
        << 279.26184465737464 << 353.41335571820144;
    QTest::newRow("meets it past the bottom edge")
        << QPointF(50, -380) << QPointF(0, -2) << 0.0 << 0.0 << 63.726707577125964
        << 79.3490101387511 << 383.1461862005154;
    // The shot and the target both move along +x and close at 8 - 4 = 4 per unit, so the meeting
    // comes at 489 / 4 = 122.25.
    QTest::newRow("past the right edge, aimed straight across")
        << QPointF(490, 0) << QPointF(4, 0) << 0.0 << 0.0 << 122.25 << 0.0 << 489.0;
    // Heading 90 puts the nose at (0, 1), giving a distance of sqrt(50² + 79²) ≈ 93.49. The ship's
    // speed of 1 along its heading changes the intercept.
    QTest::newRow("shot drifting with a moving ship")
        << QPointF(50, 80) << QPointF(-1.5, 0.5) << 90.0 << 1.0 << 10.204542148278964
        << 64.85108617269107 << 93.49331526906082;
}

void tst_FiringSolutions::solution()
{
    QFETCH(QPointF, position);
    QFETCH(QPointF, velocity);
    QFETCH(double, shipHeading);
    QFETCH(double, shipSpeed);

    FrameState *frame = freshFrame();
    // The heading is given to the ship as a unit vector, so degrees are turned into cosine and
    // sine.
    frame->ship.headingVector = QPointF(std::cos(qDegreesToRadians(shipHeading)),
                                        std::sin(qDegreesToRadians(shipHeading)));
    frame->ship.speed = shipSpeed;
    AsteroidObject *target = addAsteroid(frame, position, velocity);

    AICpu cpu;
    cpu.computeFiringSolutions();

    QFETCH(double, interceptTime);
    QFETCH(double, fireAngle);
    QFETCH(double, distance);
    // On a mismatch the computed value is printed to 17 significant digits, which is enough to
    // read the exact double.
    QVERIFY2(std::abs(target->interceptTime - interceptTime) < tolerance,
             qPrintable(QString::number(target->interceptTime, 'g', 17)));
    QVERIFY2(std::abs(target->fireAngle - fireAngle) < tolerance,
             qPrintable(QString::number(target->fireAngle, 'g', 17)));
    QVERIFY2(std::abs(target->distance - distance) < tolerance,
             qPrintable(QString::number(target->distance, 'g', 17)));
    // The fire angle is kept in [0, 360), so angles that wrap, such as 279.26, come out positive.
    QVERIFY(target->fireAngle >= 0.0 && target->fireAngle < 360.0);
    QVERIFY(target->reachable);
}

void tst_FiringSolutions::uncatchableTarget_data()
{
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QPointF>("velocity");

    // B^2 - 4AC < 0: faster than the shot and crossing wide of it.
    QTest::newRow("no real root") << QPointF(0, 100) << QPointF(10, 0);
    // A = 0: exactly as fast as the shot.
    QTest::newRow("as fast as the shot") << QPointF(0, 100) << QPointF(8, 0);
    // A > 0, B > 0: both roots in the past.
    QTest::newRow("outruns the shot, moving away") << QPointF(100, 0) << QPointF(12, 0);
}

// A target the shot cannot catch carries no firing solution, is never chosen
// (not even as the first asteroid), is never fired at and never locked.
void tst_FiringSolutions::uncatchableTarget()
{
    QFETCH(QPointF, position);
    QFETCH(QPointF, velocity);

    FrameState *frame = freshFrame();
    AsteroidObject *target = addAsteroid(frame, position, velocity);
    // The target is marked as a threat, to show that even a threat without a solution is passed
    // over.
    target->onCollisionCourse = true;
    frame->dangerousAsteroids.append(target);

    AICpu cpu;
    cpu.computeFiringSolutions();
    // With no solution, the time becomes infinity and the angle and cost become NaN. The distance
    // to the nose is still filled in.
    QCOMPARE(target->interceptTime, std::numeric_limits<double>::infinity());
    QVERIFY(std::isnan(target->fireAngle));
    QVERIFY(std::isnan(target->aimCost));
    QVERIFY(!target->reachable);
    QCOMPARE(target->distance, QLineF(QPointF(1, 0), position).length());

    cpu.selectTarget();
    // No choice is left for the aiming step to take.
    QVERIFY(!aiCore->takeTarget());

    // Chosen anyway (as the saucer would be, whatever its solution), it is neither
    // turned to nor fired at, and nothing locks it.
    aiCore->setTarget(TargetChoice { true, target });
    cpu.aimAndFire();
    // No keys pressed, heading index left at 0 and hitCountdown still 0 together show that it was
    // not turned to, fired at or locked.
    QCOMPARE(pressedKeys(), quint8(0));
    QCOMPARE(cpu.headingIndex, quint8(0));
    QCOMPARE(target->hitCountdown, 0);
}

void tst_FiringSolutions::targetAtTheNose()
{
    FrameState *frame = freshFrame();
    // The asteroid sits exactly on the nose, so both time and distance are zero.
    AsteroidObject *target = addAsteroid(frame, QPointF(1, 0), QPointF(0.5, 0.5));

    AICpu cpu;
    cpu.computeFiringSolutions();
    QCOMPARE(target->interceptTime, 0.0);
    QCOMPARE(target->distance, 0.0);
    // No direction to fire in: no search prefers it, and aiming does not turn.
    QVERIFY(std::isnan(target->fireAngle));
    QVERIFY(std::isnan(target->aimCost));
    // Comparisons with NaN are false, so the NaN angle never counts as the best heading and
    // steering reports no turn.
    QVERIFY(!cpu.isHeadingBest(target->fireAngle));
    QVERIFY(!cpu.steerTowards(target->fireAngle, true));
    QCOMPARE(pressedKeys(), quint8(0));
}

void tst_FiringSolutions::untrackedTargetKeepsItsSolution()
{
    FrameState *frame = freshFrame();
    AsteroidObject *target = addAsteroid(frame, QPointF(100, 0));
    // These values stand for a solution from an earlier frame. Only reachable is cleared for an
    // untracked target, and the other fields keep their old values.
    target->tracked = false;
    target->reachable = true;
    target->distance = 7.0;
    target->fireAngle = 33.0;
    target->interceptTime = 5.0;
    target->aimCost = 0.25;

    AICpu cpu;
    cpu.computeFiringSolutions();
    QVERIFY(!target->reachable);
    QCOMPARE(target->distance, 7.0);
    QCOMPARE(target->fireAngle, 33.0);
    QCOMPARE(target->interceptTime, 5.0);
    QCOMPARE(target->aimCost, 0.25);
}

void tst_FiringSolutions::saucerIsSolvedLikeAnAsteroid()
{
    FrameState *frame = freshFrame();
    // This uses the same position and velocity as the crossing-target row, so the saucer must give
    // the same numbers.
    SaucerObject *saucer = addSaucer(frame, QPointF(0, 100), QPointF(2, 0));

    AICpu cpu;
    cpu.computeFiringSolutions();
    QVERIFY(std::abs(saucer->interceptTime - 12.877299666037551) < tolerance);
    QVERIFY(std::abs(saucer->fireAngle - 76.09616614038207) < tolerance);
    QVERIFY(saucer->reachable);
}

void tst_FiringSolutions::crowdAndReach_data()
{
    QTest::addColumn<int>("nearTargets");
    QTest::addColumn<bool>("farReachable");

    // The counts include the far target: 1 + 4 = 5 and 1 + 5 = 6. Its path of about 500.8 is over
    // 477, yet it stays reachable among five targets and becomes unreachable once there are six.
    QTest::newRow("five targets: all within reach") << 4 << true;
    QTest::newRow("six targets: the far one out of reach") << 5 << false;
}

void tst_FiringSolutions::crowdAndReach()
{
    QFETCH(int, nearTargets);

    FrameState *frame = freshFrame();
    // A still target whose aim path is longer than the reach of 477.
    AsteroidObject *far = addAsteroid(frame, QPointF(-400, -300));
    // The near targets are stacked at x = 100, each 20 further up, all well within reach.
    for (int i = 0; i < nearTargets; ++i)
        addAsteroid(frame, QPointF(100, 20 * i));
    // Its aim path: from the nose (1, 0) to (-400, -300).
    QVERIFY(QLineF(QPointF(1, 0), far->position).length() > 477.0);

    AICpu cpu;
    cpu.computeFiringSolutions();
    QTEST(far->reachable, "farReachable");
    // Index 0 of frame->targets is the far target, so the near ones are checked from index 1.
    for (int i = 1; i <= nearTargets; ++i)
        QVERIFY(frame->targets.at(i)->reachable);
}

void tst_FiringSolutions::aimCost_data()
{
    QTest::addColumn<int>("headingIndex");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<double>("aimCost");

    // The aim cost is the turn needed divided by 180: 0 means already facing the target and 1
    // means a half turn.
    QTest::newRow("dead ahead") << 0 << QPointF(100, 0) << 0.0;
    QTest::newRow("straight behind") << 0 << QPointF(-100, 0) << 1.0;
    // (1, 100) lies straight above the nose, at 90 degrees, so the cost is 90 / 180 = 0.5.
    QTest::newRow("straight up, a quarter turn") << 0 << QPointF(1, 100) << 0.5;
    // Index 255 faces 355.5 degrees: the target at 0 degrees is 4.5 degrees off,
    // the short way across 0.
    QTest::newRow("across the zero seam") << 255 << QPointF(100, 0) << 4.5 / 180;
    // The cost follows cpu.headingIndex, not the frame's heading vector. With index 64, the target
    // below the nose at 270 degrees costs 0.
    QTest::newRow("believed heading, not the drawn one") << 64 << QPointF(1, -100) << 0.0;
}

void tst_FiringSolutions::aimCost()
{
    QFETCH(int, headingIndex);
    QFETCH(QPointF, position);
    QFETCH(double, aimCost);

    FrameState *frame = freshFrame();
    AsteroidObject *target = addAsteroid(frame, position);

    AICpu cpu;
    // The index must be set before computing, since the cost is measured from it.
    cpu.headingIndex = quint8(headingIndex);
    cpu.computeFiringSolutions();
    QVERIFY2(std::abs(target->aimCost - aimCost) < tolerance,
             qPrintable(QString::number(target->aimCost, 'g', 17)));
}

AUTOPLAYER_TEST_MAIN(tst_FiringSolutions)
#include "tst_firingsolutions.moc"
