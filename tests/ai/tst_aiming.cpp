/*
 * Drives an AICpu against frames built by the engine fixture and checks the key bits it presses
 * and the state it keeps. The heading tests cover the believed heading index: isHeadingBest,
 * steering one step left (index up) or right (index down) with 255 and 0 adjoining,
 * resynchronising the belief with the ship as drawn, and following a held turn through lost
 * frames. The firing tests set a TargetChoice on the shared aiCore after computeFiringSolutions,
 * run aimAndFire, then read the shot counts and hit countdowns it registers on the objects.
 */
#include "ai/aicpu.h"
#include "enginefixture.h"
#include "testsupport.h"

#include <limits>

using namespace EngineFixture;

class tst_Aiming : public QObject
{
    Q_OBJECT

private slots:
    void isHeadingBest_data();
    void isHeadingBest();
    void steerTowards_data();
    void steerTowards();
    void resynchronise_data();
    void resynchronise();
    void followLostFrames_data();
    void followLostFrames();
    void nothingChosenNothingPressed();
    void choiceIsTakenOnce();
    void snapShotsAtLinedUpTargets_data();
    void snapShotsAtLinedUpTargets();
    void laterSmallAsteroidMissWithdrawsFire();
    void noSnapShotsForAnOrdinaryChoice();
    void fireAtChosenTarget_data();
    void fireAtChosenTarget();
    void registerShot_data();
    void registerShot();
};

// The unrounded angle the heading table gives for an index; aiming exactly along it needs no turn.
static double exactAngle(int index)
{
    return aiCore->headingEntry(quint8(index)).exactAngle;
}

void tst_Aiming::isHeadingBest_data()
{
    QTest::addColumn<int>("headingIndex");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("best");

    // A tie with a neighbour still counts as best. Across 0, 357 counts as nearer the right
    // neighbour 255, and NaN is never best.
    QTest::newRow("on the heading") << 10 << exactAngle(10) << true;
    QTest::newRow("as near as the left neighbour") << 0 << 1.8 << true;
    QTest::newRow("nearer the left neighbour") << 0 << 1.9 << false;
    QTest::newRow("nearer the right neighbour, across 0") << 0 << 357.0 << false;
    QTest::newRow("not a number") << 0 << std::numeric_limits<double>::quiet_NaN() << false;
}

void tst_Aiming::isHeadingBest()
{
    QFETCH(int, headingIndex);
    QFETCH(double, angle);

    freshFrame();
    AICpu cpu;
    cpu.headingIndex = quint8(headingIndex);
    QTEST(cpu.isHeadingBest(angle), "best");
}

void tst_Aiming::steerTowards_data()
{
    QTest::addColumn<int>("headingIndex");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<quint8>("keys");
    QTest::addColumn<int>("headingAfter");
    QTest::addColumn<bool>("result");

    // On a tie between the present heading and a neighbour the ship turns rather than staying, and
    // it turns left when both neighbours tie. A true result means lined up with no key pressed;
    // NaN presses nothing and gives false.
    const quint8 left = AICore::KeyLeft;
    const quint8 right = AICore::KeyRight;
    QTest::newRow("left across the seam, 255 to 0") << 255 << 0.0 << true << left << 0 << false;
    QTest::newRow("right across the seam, 0 to 255") << 0 << 355.5 << true << right << 255 << false;
    QTest::newRow("present and left equally near: left") << 0 << 1.8 << true << left << 1 << false;
    // Index 16 faces 67.5: its neighbours 71.6 and 63.4 are both 175.9 from 247.5.
    QTest::newRow("neighbours equally near: left") << 16 << 247.5 << true << left << 17 << false;
    QTest::newRow("right") << 10 << 30.0 << true << right << 9 << false;
    QTest::newRow("lined up, unverified") << 10 << 40.0 << false << quint8(0) << 10 << true;
    QTest::newRow("lined up and drawn so") << 0 << 0.5 << true << quint8(0) << 0 << true;
    QTest::newRow("no direction") << 0 << std::numeric_limits<double>::quiet_NaN() << true
                                  << quint8(0) << 0 << false;
}

void tst_Aiming::steerTowards()
{
    QFETCH(int, headingIndex);
    QFETCH(double, angle);
    QFETCH(bool, verify);

    FrameState *frame = freshFrame();
    drawShipAt(frame, quint8(headingIndex));
    AICpu cpu;
    cpu.headingIndex = quint8(headingIndex);
    // 77 is a marker: previousHeadingIndex must take the old index when a turn is pressed and keep
    // 77 otherwise.
    cpu.previousHeadingIndex = 77;

    QTEST(cpu.steerTowards(angle, verify), "result");
    QTEST(pressedKeys(), "keys");
    QTEST(int(cpu.headingIndex), "headingAfter");
    const bool turned = cpu.headingIndex != quint8(headingIndex);
    QCOMPARE(cpu.previousHeadingIndex, turned ? quint8(headingIndex) : quint8(77));
}

void tst_Aiming::resynchronise_data()
{
    // The drawn heading is compared by its whole degree, so 39.9 and 39.2 both read as index 10's
    // 39, and a match with the previous index's drawing also counts as agreement. On disagreement
    // the belief moves to the nearest index drawn at that degree, counted without crossing the
    // seam, but only within reach: 32 steps are taken and 54 are not, and candidate 0 is taken
    // from index 30 but not from 40.
    QTest::addColumn<int>("headingIndex");
    QTest::addColumn<int>("previousIndex");
    QTest::addColumn<double>("drawnHeading");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("headingAfter");

    // Drawn angles: index 10 is drawn at 39, 11 at 44; 50 is drawn for 12, 13, 98
    // and 183; 179 for 42, 43, 127, 128, 129, 213, 214; 5 for 2, 87, 172, 173;
    // 354 for 83, 84, 169, 254; 270 for 64 only; 90 for none.
    QTest::newRow("drawn as believed") << 10 << 10 << 39.9 << true << 10;
    QTest::newRow("drawn as believed after a turn") << 11 << 10 << 44.0 << true << 11;
    // However long ago that turn was pressed.
    QTest::newRow("drawn as before the last turn") << 11 << 10 << 39.2 << true << 11;
    QTest::newRow("drifted: the nearest index") << 10 << 10 << 50.5 << false << 12;
    QTest::newRow("drifted a step ahead") << 10 << 10 << 44.5 << false << 11;
    QTest::newRow("drifted 32 steps") << 10 << 10 << 179.0 << false << 42;
    QTest::newRow("drifted 54 steps: kept") << 10 << 10 << 270.0 << false << 10;
    // 2 would be 8 steps away across the seam, but 173 is the nearest without it.
    QTest::newRow("nearest counted without the wrap") << 250 << 250 << 5.5 << false << 250;
    // 254 is 3 steps away across the seam; 83, the nearest without it, is 82 away.
    QTest::newRow("a step across the seam: kept") << 1 << 1 << 354.5 << false << 1;
    QTest::newRow("undrawn angle, index below 40") << 30 << 30 << 90.0 << false << 0;
    QTest::newRow("undrawn angle, index 40") << 40 << 40 << 90.0 << false << 40;
    // 360 is drawn for no index, so like 90 it leaves candidate 0.
    QTest::newRow("heading outside a turn") << 30 << 30 << 360.0 << false << 0;
}

void tst_Aiming::resynchronise()
{
    QFETCH(int, headingIndex);
    QFETCH(int, previousIndex);
    QFETCH(double, drawnHeading);

    FrameState *frame = freshFrame();
    frame->ship.heading = drawnHeading;
    AICpu cpu;
    cpu.headingIndex = quint8(headingIndex);
    cpu.previousHeadingIndex = quint8(previousIndex);

    // Aimed exactly along the believed heading: no turn is due.
    QTEST(cpu.steerTowards(exactAngle(headingIndex), true), "result");
    QTEST(int(cpu.headingIndex), "headingAfter");
    // A resynchronisation moves the belief without pressing a key and leaves previousHeadingIndex
    // alone.
    QCOMPARE(cpu.previousHeadingIndex, quint8(previousIndex));
    QCOMPARE(pressedKeys(), quint8(0));
}

void tst_Aiming::followLostFrames_data()
{
    // Each lost frame moves the belief one step in the direction of the held turn and leaves
    // previousHeadingIndex one step behind it: from 10, two frames lost to the left give 12 and
    // 11, and from 255 they give 1 and 0.
    QTest::addColumn<int>("headingIndex");
    QTest::addColumn<int>("previousIndex");
    QTest::addColumn<int>("turn"); // held in the packet sent last: +1 left, -1 right
    QTest::addColumn<int>("lostFrames");
    QTest::addColumn<int>("headingAfter");
    QTest::addColumn<int>("previousAfter");

    // The emulator went on turning through the frames it did not show.
    QTest::newRow("two frames lost turning left") << 10 << 9 << 1 << 2 << 12 << 11;
    QTest::newRow("a frame lost turning right") << 12 << 13 << -1 << 1 << 11 << 12;
    QTest::newRow("across the seam") << 255 << 254 << 1 << 2 << 1 << 0;
    QTest::newRow("frames lost without a turn") << 10 << 10 << 0 << 3 << 10 << 10;
    // A frame that follows the one before leaves the belief to the steps.
    QTest::newRow("none lost, turn held") << 10 << 9 << 1 << 0 << 10 << 9;
}

void tst_Aiming::followLostFrames()
{
    QFETCH(int, headingIndex);
    QFETCH(int, previousIndex);
    QFETCH(int, turn);
    QFETCH(int, lostFrames);

    freshFrame();
    AICpu cpu;
    cpu.headingIndex = quint8(headingIndex);
    cpu.previousHeadingIndex = quint8(previousIndex);
    // turnHeld stands for the turn in the packet sent last; it is cleared right after the call so
    // the shared cycle does not carry it on.
    aiCore->cycle().turnHeld = turn;
    cpu.followLostFrames(lostFrames);
    aiCore->cycle().turnHeld = 0;
    QTEST(int(cpu.headingIndex), "headingAfter");
    QTEST(int(cpu.previousHeadingIndex), "previousAfter");
    QCOMPARE(pressedKeys(), quint8(0));
}

void tst_Aiming::nothingChosenNothingPressed()
{
    FrameState *frame = freshFrame();
    addAsteroid(frame, QPointF(100, 0));
    AICpu cpu;
    cpu.computeFiringSolutions();
    // No target has been set, so aimAndFire presses nothing, even with an asteroid straight ahead
    // of the nose.
    cpu.aimAndFire();
    QCOMPARE(pressedKeys(), quint8(0));

    // An urgent choice with no object acts as no choice: no key is pressed and the belief stays at
    // 0.
    aiCore->setTarget(TargetChoice { true, nullptr });
    cpu.aimAndFire();
    QCOMPARE(pressedKeys(), quint8(0));
    QCOMPARE(cpu.headingIndex, quint8(0));
}

void tst_Aiming::choiceIsTakenOnce()
{
    FrameState *frame = freshFrame();
    AsteroidObject *asteroid = addAsteroid(frame, QPointF(0, 100));
    AICpu cpu;
    cpu.computeFiringSolutions();
    // A target straight above calls for a left turn from index 0, and aimAndFire takes the choice,
    // so takeTarget then finds none.
    aiCore->setTarget(TargetChoice { false, asteroid });
    cpu.aimAndFire();
    QCOMPARE(pressedKeys(), quint8(AICore::KeyLeft));
    QVERIFY(!aiCore->takeTarget());
}

// An urgent choice: every target the present heading lines up gets a shot that
// serves it at once; the one fire key covers them all, and the turn towards the
// choice joins it.
void tst_Aiming::snapShotsAtLinedUpTargets_data()
{
    QTest::addColumn<int>("drawnIndex");

    QTest::newRow("drawn as believed") << 0;
    // Snap shots go by the belief alone.
    QTest::newRow("drawn two steps on") << 2;
}

void tst_Aiming::snapShotsAtLinedUpTargets()
{
    QFETCH(int, drawnIndex);

    FrameState *frame = freshFrame();
    drawShipAt(frame, quint8(drawnIndex));
    // near and far lie on the nose's line at index 0 and aside lies below it, while the saucer
    // above is the urgent choice that the left turn heads for.
    AsteroidObject *near = addAsteroid(frame, QPointF(100, 0));
    AsteroidObject *far = addAsteroid(frame, QPointF(200, 0), {}, AsteroidObject::mediumScale);
    AsteroidObject *aside = addAsteroid(frame, QPointF(0, -150));
    SaucerObject *saucer = addSaucer(frame, QPointF(0, 100));

    AICpu cpu;
    cpu.computeFiringSolutions();
    aiCore->setTarget(TargetChoice { true, saucer });
    cpu.aimAndFire();

    // Both lined-up asteroids are served by the one fire key, each left with 1 shot and a
    // countdown from its distance; aside keeps its full 4 and the saucer gets no countdown.
    QCOMPARE(pressedKeys(), quint8(AICore::KeyFire | AICore::KeyLeft));
    QCOMPARE(near->hitCountdown, 12); // 99 / 8 frames
    QCOMPARE(far->hitCountdown, 24); // 199 / 8 frames
    QCOMPARE(near->shotsLeft, 1);
    QCOMPARE(far->shotsLeft, 1);
    QCOMPARE(aside->hitCountdown, 0);
    QCOMPARE(aside->shotsLeft, 4);
    QCOMPARE(saucer->hitCountdown, 0);
}

void tst_Aiming::laterSmallAsteroidMissWithdrawsFire()
{
    FrameState *frame = freshFrame();
    AsteroidObject *large = addAsteroid(frame, QPointF(100, 0));
    // Lined up (1.4 degrees off, nearer than the next heading) but missed by 12.
    AsteroidObject *small = addAsteroid(frame, QPointF(480, 12), {}, AsteroidObject::smallScale);
    SaucerObject *saucer = addSaucer(frame, QPointF(0, 100));

    AICpu cpu;
    cpu.computeFiringSolutions();
    // The small asteroid passes the heading check, so its miss is found only after the large one
    // has been served.
    QVERIFY(cpu.isHeadingBest(small->fireAngle));
    aiCore->setTarget(TargetChoice { true, saucer });
    cpu.aimAndFire();

    // The miss takes back the fire key but keeps the left turn, and marks the small asteroid with
    // missFlag instead of a countdown.
    QCOMPARE(pressedKeys(), quint8(AICore::KeyLeft));
    QVERIFY(small->missFlag);
    QCOMPARE(small->hitCountdown, 0);
    // The large one was counted as served by the withdrawn shot all the same.
    QCOMPARE(large->hitCountdown, 12);
    QVERIFY(!large->missFlag);
}

void tst_Aiming::noSnapShotsForAnOrdinaryChoice()
{
    FrameState *frame = freshFrame();
    AsteroidObject *lined = addAsteroid(frame, QPointF(100, 0));
    AsteroidObject *chosen = addAsteroid(frame, QPointF(0, 100));

    AICpu cpu;
    cpu.computeFiringSolutions();
    aiCore->setTarget(TargetChoice { false, chosen });
    cpu.aimAndFire();
    // An ordinary choice only turns towards the chosen asteroid; the one lined up on the nose is
    // not fired at and keeps all 4 shots.
    QCOMPARE(pressedKeys(), quint8(AICore::KeyLeft));
    QCOMPARE(lined->shotsLeft, 4);
}

void tst_Aiming::fireAtChosenTarget_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("shotsOnScreen");
    QTest::addColumn<bool>("fireHeldBefore");
    QTest::addColumn<bool>("fires");
    QTest::addColumn<int>("shotsLeft");
    QTest::addColumn<int>("hitCountdown");

    // A lined-up large asteroid starts with 4 shots left. With 0 or 2 shots about, one shot is
    // registered and 3 remain; with 3 about it is served at once, as k 1 is in registerShot. With
    // 4 shots about, or fire held in the last frame, nothing is pressed; a small asteroid is
    // served by one shot.
    const int large = AsteroidObject::largeScale;
    const int small = AsteroidObject::smallScale;
    QTest::newRow("large, no shots about: first of four") << large << 0 << false << true << 3 << 0;
    QTest::newRow("large, two shots about") << large << 2 << false << true << 3 << 0;
    QTest::newRow("large, three shots about: served at once")
        << large << 3 << false << true << 1 << 12;
    QTest::newRow("four shots about: no fire") << large << 4 << false << false << 4 << 0;
    QTest::newRow("fired last frame: no fire") << large << 0 << true << false << 4 << 0;
    QTest::newRow("small: served by one shot") << small << 0 << false << true << 1 << 12;
}

void tst_Aiming::fireAtChosenTarget()
{
    QFETCH(int, scale);
    QFETCH(int, shotsOnScreen);
    QFETCH(bool, fireHeldBefore);
    QFETCH(bool, fires);

    FrameState *frame = freshFrame();
    AsteroidObject *target = addAsteroid(frame, QPointF(100, 0), {}, scale);
    for (int i = 0; i < shotsOnScreen; ++i)
        addShot(frame, QPointF(-200, 50 * i), {}, i % 2 ? ShotObject::OwnerSaucer : 0);
    aiCore->cycle().fireHeld = fireHeldBefore;

    AICpu cpu;
    cpu.computeFiringSolutions();
    aiCore->setTarget(TargetChoice { false, target });
    cpu.aimAndFire();

    QCOMPARE(pressedKeys(), fires ? quint8(AICore::KeyFire) : quint8(0));
    QTEST(target->shotsLeft, "shotsLeft");
    QTEST(target->hitCountdown, "hitCountdown");
}

void tst_Aiming::registerShot_data()
{
    QTest::addColumn<int>("shotsLeftBefore");
    QTest::addColumn<int>("k");
    QTest::addColumn<double>("interceptTime");
    QTest::addColumn<int>("shotsLeft");
    QTest::addColumn<int>("hitCountdown");

    // A shot that is neither the last of the count nor made with k 1 only lowers shotsLeft. A
    // serving shot sets shotsLeft to 1 and the countdown to the intercept time cut to whole
    // frames, 9.9 to 9 and 17.5 to 17; 0, infinity and NaN give no countdown, and a time past
    // int's range gives int's largest value.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double never = std::numeric_limits<double>::infinity();
    QTest::newRow("3 left, k 4: one fewer") << 3 << 4 << 9.9 << 2 << 0;
    QTest::newRow("last one of the count") << 1 << 4 << 9.9 << 1 << 9;
    QTest::newRow("k 1 serves at once") << 4 << 1 << 17.5 << 1 << 17;
    QTest::newRow("met at once") << 1 << 1 << 0.0 << 1 << 0;
    QTest::newRow("never met: served, not locked") << 1 << 1 << never << 1 << 0;
    QTest::newRow("time not a number: served, not locked") << 1 << 1 << nan << 1 << 0;
    QTest::newRow("time beyond int: longest countdown")
        << 1 << 1 << 1e12 << 1 << std::numeric_limits<int>::max();
}

void tst_Aiming::registerShot()
{
    QFETCH(int, shotsLeftBefore);
    QFETCH(int, k);
    QFETCH(double, interceptTime);

    AsteroidObject target(QPointF(10, 10), 1, AsteroidObject::largeScale);
    target.shotsLeft = shotsLeftBefore;
    target.interceptTime = interceptTime;
    target.registerShot(k);
    QTEST(target.shotsLeft, "shotsLeft");
    QTEST(target.hitCountdown, "hitCountdown");
}

AUTOPLAYER_TEST_MAIN(tst_Aiming)
#include "tst_aiming.moc"
