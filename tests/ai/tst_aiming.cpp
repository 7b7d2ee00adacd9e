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
    void followHeading_data();
    void followHeading();
    void shipComingBack_data();
    void shipComingBack();
    void nothingChosenNothingPressed();
    void choiceIsTakenOnce();
    void snapShotsAtLinedUpTargets();
    void snapShotsWaitForTheDrawnShip_data();
    void snapShotsWaitForTheDrawnShip();
    void laterSmallAsteroidMissWithdrawsFire();
    void noSnapShotsForAnOrdinaryChoice();
    void fireAtChosenTarget_data();
    void fireAtChosenTarget();
    void registerShot_data();
    void registerShot();
    void firePressWithoutShot_data();
    void firePressWithoutShot();
};

static double exactAngle(int index)
{
    return aiCore->headingEntry(quint8(index)).exactAngle;
}

void tst_Aiming::isHeadingBest_data()
{
    QTest::addColumn<int>("headingIndex");
    QTest::addColumn<double>("angle");
    QTest::addColumn<bool>("best");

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
    cpu.previousHeadingIndex = 77;

    QTEST(cpu.steerTowards(angle, verify), "result");
    QTEST(pressedKeys(), "keys");
    QTEST(int(cpu.headingIndex), "headingAfter");
    const bool turned = cpu.headingIndex != quint8(headingIndex);
    QCOMPARE(cpu.previousHeadingIndex, turned ? quint8(headingIndex) : quint8(77));
}

void tst_Aiming::resynchronise_data()
{
    QTest::addColumn<int>("headingIndex");
    QTest::addColumn<int>("previousIndex");
    QTest::addColumn<int>("turn"); // held in the packet sent last: +1 left, -1 right
    QTest::addColumn<double>("drawnHeading");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("headingAfter");
    QTest::addColumn<bool>("unconfirmed"); // the ship came back, the belief not proven

    // Drawn angles: index 10 is drawn at 39, 11 at 44; 50 is drawn for 12, 13, 98
    // and 183; 179 for 42, 43, 127, 128, 129, 213, 214; 5 for 2, 87, 172, 173;
    // 270 for 64 only; 90 for none.
    QTest::newRow("drawn as believed") << 10 << 10 << 0 << 39.9 << true << 10 << false;
    QTest::newRow("drawn as believed after a turn") << 11 << 10 << 1 << 44.0 << true << 11 << false;
    // Fire waits a frame for the turn just pressed to be drawn.
    QTest::newRow("last turn not yet drawn") << 11 << 10 << 1 << 39.2 << false << 11 << false;
    // A turn pressed before the packet sent last that is not drawn never happened.
    QTest::newRow("older turn not drawn") << 11 << 10 << 0 << 39.2 << false << 10 << false;
    QTest::newRow("drifted: the nearest index") << 10 << 10 << 0 << 50.5 << false << 12 << false;
    QTest::newRow("drifted 32 steps") << 10 << 10 << 0 << 179.0 << false << 42 << false;
    QTest::newRow("drifted 54 steps: kept") << 10 << 10 << 0 << 270.0 << false << 10 << false;
    // 2 would be 8 steps away across the seam, but 173 is the nearest without it.
    QTest::newRow("nearest counted without the wrap")
        << 250 << 250 << 0 << 5.5 << false << 250 << false;
    QTest::newRow("undrawn angle, index below 40") << 30 << 30 << 0 << 90.0 << false << 0 << false;
    QTest::newRow("undrawn angle, index 40") << 40 << 40 << 0 << 90.0 << false << 40 << false;
    QTest::newRow("heading outside a turn") << 30 << 30 << 0 << 360.0 << false << 0 << false;
    // A ship come back takes the heading before the last turn for lined up.
    QTest::newRow("came back, last turn not yet drawn")
        << 11 << 10 << 1 << 39.2 << true << 11 << true;
    QTest::newRow("came back, older turn not drawn") << 11 << 10 << 0 << 39.2 << true << 11 << true;
    QTest::newRow("came back drifted: the nearest index")
        << 10 << 10 << 0 << 50.5 << false << 12 << true;
}

void tst_Aiming::resynchronise()
{
    QFETCH(int, headingIndex);
    QFETCH(int, previousIndex);
    QFETCH(int, turn);
    QFETCH(double, drawnHeading);
    QFETCH(bool, unconfirmed);

    FrameState *frame = freshFrame();
    frame->ship.heading = drawnHeading;
    AICpu cpu;
    cpu.headingIndex = quint8(headingIndex);
    cpu.previousHeadingIndex = quint8(previousIndex);
    cpu.headingUnconfirmed = unconfirmed;
    aiCore->cycle().turnHeld = turn;

    // Aimed exactly along the believed heading: no turn is due.
    QTEST(cpu.steerTowards(exactAngle(headingIndex), true), "result");
    aiCore->cycle().turnHeld = 0;
    QTEST(int(cpu.headingIndex), "headingAfter");
    QCOMPARE(cpu.previousHeadingIndex, quint8(previousIndex));
    QCOMPARE(pressedKeys(), quint8(0));
}

void tst_Aiming::followHeading_data()
{
    QTest::addColumn<int>("headingIndex");
    QTest::addColumn<int>("previousIndex");
    QTest::addColumn<int>("turn"); // held in the packet sent last: +1 left, -1 right
    QTest::addColumn<int>("lostFrames");
    QTest::addColumn<double>("drawnHeading"); // negative: no ship in the frame
    QTest::addColumn<int>("headingAfter");
    QTest::addColumn<int>("previousAfter");

    // Drawn angles as above; 44 for 11 only, 354 for 83, 84, 169, 254.
    QTest::newRow("drawn as believed") << 10 << 10 << 0 << 0 << 39.9 << 10 << 10;
    // The emulator went on turning through the frames it did not show.
    QTest::newRow("two frames lost turning left") << 10 << 9 << 1 << 2 << 50.5 << 12 << 11;
    QTest::newRow("a frame lost turning right") << 12 << 13 << -1 << 1 << 44.0 << 11 << 12;
    QTest::newRow("frames lost without a turn") << 10 << 10 << 0 << 3 << 39.9 << 10 << 10;
    QTest::newRow("frames lost with no ship drawn") << 10 << 9 << 1 << 2 << -1.0 << 12 << 11;
    // The drawn ship may lag behind the turn of the packet sent last only.
    QTest::newRow("last turn not yet drawn") << 11 << 10 << 1 << 0 << 39.2 << 11 << 10;
    QTest::newRow("older turn not drawn") << 11 << 10 << 0 << 0 << 39.2 << 10 << 10;
    QTest::newRow("drawn a step ahead") << 10 << 10 << 0 << 0 << 44.5 << 11 << 10;
    QTest::newRow("nearest across the wrap") << 1 << 1 << 0 << 0 << 354.5 << 254 << 1;
    QTest::newRow("32 steps away") << 10 << 10 << 0 << 0 << 179.0 << 42 << 10;
    QTest::newRow("54 steps away: kept") << 10 << 10 << 0 << 0 << 270.0 << 10 << 10;
    QTest::newRow("undrawn angle: kept") << 30 << 30 << 0 << 0 << 90.0 << 30 << 30;
    QTest::newRow("no ship: kept") << 10 << 10 << 0 << 0 << -1.0 << 10 << 10;
}

// Before the steps of a frame, the belief takes in the frames lost on the way and
// a drawn ship that shows another heading than it can explain.
void tst_Aiming::followHeading()
{
    QFETCH(int, headingIndex);
    QFETCH(int, previousIndex);
    QFETCH(int, turn);
    QFETCH(int, lostFrames);
    QFETCH(double, drawnHeading);

    FrameState *frame = freshFrame();
    frame->ship.present = drawnHeading >= 0.0;
    frame->ship.heading = drawnHeading;
    AICpu cpu;
    cpu.headingIndex = quint8(headingIndex);
    cpu.previousHeadingIndex = quint8(previousIndex);
    aiCore->cycle().turnHeld = turn;
    cpu.followHeading(lostFrames);
    aiCore->cycle().turnHeld = 0;
    QTEST(int(cpu.headingIndex), "headingAfter");
    QTEST(int(cpu.previousHeadingIndex), "previousAfter");
    QCOMPARE(pressedKeys(), quint8(0));
}

void tst_Aiming::shipComingBack_data()
{
    QTest::addColumn<int>("belief"); // when the ship comes back
    QTest::addColumn<int>("emulator"); // the index it comes back drawn at
    QTest::addColumn<int>("turns"); // left turns pressed since, one a frame
    QTest::addColumn<int>("keysLost"); // the turn whose key packet the link lost, or 0
    QTest::addColumn<int>("framesLost"); // before the last frame, the turn held
    QTest::addColumn<int>("headingAfter");
    QTest::addColumn<bool>("unconfirmed");

    // Index 10 is drawn at 39 like 95, 180 and 181; after one turn left only 11,
    // 96 and 182 are left, after two 12 and 183, after three 13 alone.
    QTest::newRow("as believed, not proven") << 10 << 10 << 0 << 0 << 0 << 10 << true;
    QTest::newRow("as believed, two turns on") << 10 << 10 << 2 << 0 << 0 << 12 << true;
    QTest::newRow("as believed, proven") << 10 << 10 << 3 << 0 << 0 << 13 << false;
    // The drawn ship shows another heading: the belief waits for steerTowards.
    QTest::newRow("a step off") << 12 << 13 << 1 << 0 << 0 << 13 << true;
    QTest::newRow("a step off, the emulator's known") << 12 << 13 << 3 << 0 << 0 << 15 << true;
    QTest::newRow("32 steps off") << 10 << 42 << 0 << 0 << 0 << 10 << true;
    // A faulty link ends it: the drawn ship is the truth again.
    QTest::newRow("a frame lost") << 12 << 13 << 1 << 0 << 1 << 15 << false;
    // No heading explains the ship drawn at 13 after a turn from 12, 13, 98 or 183
    // with the belief at 14; the turn just pressed may still be drawn.
    QTest::newRow("a key packet lost") << 12 << 12 << 2 << 1 << 0 << 14 << false;
}

// The emulator ignores turns while the ship is away, so it comes back drawn at
// another heading than believed; until the belief is proven, it is kept.
void tst_Aiming::shipComingBack()
{
    QFETCH(int, belief);
    QFETCH(int, emulator);
    QFETCH(int, turns);
    QFETCH(int, keysLost);
    QFETCH(int, framesLost);

    FrameState *frame = freshFrame();
    frame->ship.present = false;
    AICpu cpu;
    cpu.headingIndex = quint8(belief);
    cpu.previousHeadingIndex = quint8(belief);
    aiCore->cycle().turnHeld = 0;
    cpu.followHeading(0);
    QVERIFY(cpu.headingUnconfirmed);

    frame->ship.present = true;
    int drawnIndex = emulator;
    for (int turn = 0; turn <= turns; ++turn) {
        const int lost = turn == turns ? framesLost : 0;
        if (turn > 0) {
            cpu.previousHeadingIndex = cpu.headingIndex++;
            aiCore->cycle().turnHeld = 1;
            drawnIndex += (turn == keysLost ? 0 : 1) + lost;
        }
        drawShipAt(frame, quint8(drawnIndex));
        cpu.followHeading(lost);
    }
    aiCore->cycle().turnHeld = 0;
    QTEST(int(cpu.headingIndex), "headingAfter");
    QTEST(cpu.headingUnconfirmed, "unconfirmed");
    QCOMPARE(pressedKeys(), quint8(0));
}

void tst_Aiming::nothingChosenNothingPressed()
{
    FrameState *frame = freshFrame();
    addAsteroid(frame, QPointF(100, 0));
    AICpu cpu;
    cpu.computeFiringSolutions();
    cpu.aimAndFire();
    QCOMPARE(pressedKeys(), quint8(0));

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
    aiCore->setTarget(TargetChoice { false, asteroid });
    cpu.aimAndFire();
    QCOMPARE(pressedKeys(), quint8(AICore::KeyLeft));
    QVERIFY(!aiCore->takeTarget());
}

// An urgent choice: every target the present heading lines up gets a shot that
// serves it at once; the one fire key covers them all, and the turn towards the
// choice joins it.
void tst_Aiming::snapShotsAtLinedUpTargets()
{
    FrameState *frame = freshFrame();
    AsteroidObject *near = addAsteroid(frame, QPointF(100, 0));
    AsteroidObject *far = addAsteroid(frame, QPointF(200, 0), {}, AsteroidObject::mediumScale);
    AsteroidObject *aside = addAsteroid(frame, QPointF(0, -150));
    SaucerObject *saucer = addSaucer(frame, QPointF(0, 100));

    AICpu cpu;
    cpu.computeFiringSolutions();
    aiCore->setTarget(TargetChoice { true, saucer });
    cpu.aimAndFire();

    QCOMPARE(pressedKeys(), quint8(AICore::KeyFire | AICore::KeyLeft));
    QCOMPARE(near->hitCountdown, 12); // 99 / 8 frames
    QCOMPARE(far->hitCountdown, 24); // 199 / 8 frames
    QCOMPARE(near->shotsLeft, 1);
    QCOMPARE(far->shotsLeft, 1);
    QCOMPARE(aside->hitCountdown, 0);
    QCOMPARE(aside->shotsLeft, 4);
    QCOMPARE(saucer->hitCountdown, 0);
}

void tst_Aiming::snapShotsWaitForTheDrawnShip_data()
{
    QTest::addColumn<int>("drawnIndex");
    QTest::addColumn<bool>("unconfirmed");
    QTest::addColumn<bool>("fired");

    QTest::newRow("drawn as believed") << 0 << false << true;
    QTest::newRow("drawn a step on") << 2 << false << false;
    QTest::newRow("drawn a step on, come back") << 2 << true << true;
}

void tst_Aiming::snapShotsWaitForTheDrawnShip()
{
    QFETCH(int, drawnIndex);
    QFETCH(bool, unconfirmed);

    FrameState *frame = freshFrame();
    drawShipAt(frame, quint8(drawnIndex));
    AsteroidObject *lined = addAsteroid(frame, QPointF(100, 0));
    SaucerObject *saucer = addSaucer(frame, QPointF(0, 100));

    AICpu cpu;
    cpu.headingUnconfirmed = unconfirmed;
    cpu.computeFiringSolutions();
    aiCore->setTarget(TargetChoice { true, saucer });
    cpu.aimAndFire();
    QTEST(lined->shotsLeft == 1, "fired");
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
    QVERIFY(cpu.isHeadingBest(small->fireAngle));
    aiCore->setTarget(TargetChoice { true, saucer });
    cpu.aimAndFire();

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

void tst_Aiming::firePressWithoutShot_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<QList<QPointF>>("shots"); // in the frame after the press
    QTest::addColumn<int>("gap");
    QTest::addColumn<bool>("shipThere");
    QTest::addColumn<bool>("pressedTwice"); // the press repeats one that made no shot
    QTest::addColumn<bool>("takenBack");

    const int small = AsteroidObject::smallScale; // served by one shot: locked
    const int large = AsteroidObject::largeScale; // one shot of four counted
    const QList<QPointF> none;
    const QList<QPointF> atTheNose { QPointF(19, 6) };
    // Fired two and four frames before, along the same line.
    const QList<QPointF> olderOnly { QPointF(36, 11), QPointF(52, 16) };
    QTest::newRow("no shot came out") << small << none << 1 << true << false << true;
    QTest::newRow("older shots only") << small << olderOnly << 1 << true << false << true;
    QTest::newRow("the count of a large one") << large << none << 1 << true << false << true;
    QTest::newRow("the shot at the nose") << small << atTheNose << 1 << true << false << false;
    // After lost frames the shot has flown on; the press is taken at its word.
    QTest::newRow("after a lost frame") << small << none << 2 << true << false << false;
    QTest::newRow("ship gone") << small << none << 1 << false << false << false;
    // The emulator got the repeat and refused it: released as on a clean link.
    QTest::newRow("second press without a shot") << small << none << 1 << true << true << false;
}

// A fire press whose shot is not in the next frame never reached the emulator:
// fire is free again at once, and the target's shots are counted as before it.
void tst_Aiming::firePressWithoutShot()
{
    QFETCH(int, scale);
    QFETCH(QList<QPointF>, shots);
    QFETCH(int, gap);
    QFETCH(bool, shipThere);
    QFETCH(bool, pressedTwice);
    QFETCH(bool, takenBack);

    AICpu cpu;
    FrameState *frame = freshFrame();
    AsteroidObject *target = addAsteroid(frame, QPointF(100, 0), {}, scale);
    aiCore->cycle().frameGap = 1;
    int shotsLeftBefore = 0;
    int countdownBefore = 0;
    const auto pressFireAndMoveOn = [&](const QList<QPointF> &nextShots, int nextGap) {
        cpu.computeFiringSolutions();
        shotsLeftBefore = target->shotsLeft;
        countdownBefore = target->hitCountdown;
        aiCore->setTarget(TargetChoice { false, target });
        cpu.aimAndFire();
        QCOMPARE(pressedKeys(), quint8(AICore::KeyFire));
        endCycle();

        // The next frame, as tracking leaves it.
        aiCore->swapFrames();
        frame = freshFrame();
        aiCore->cycle().fireHeld = true;
        frame->ship.present = shipThere;
        AsteroidObject *next = addAsteroid(frame, QPointF(100, 0), {}, scale);
        next->last = target;
        next->shotsLeft = target->shotsLeft;
        next->hitCountdown = std::max(target->hitCountdown - nextGap, 0);
        for (const QPointF &at : nextShots)
            addShot(frame, at, {}, ShotObject::OwnerShip);
        aiCore->cycle().frameGap = nextGap;
        cpu.classifyShots();
        cpu.followFire();
        target = next;
    };
    if (pressedTwice) {
        pressFireAndMoveOn({}, 1);
        QVERIFY(!aiCore->cycle().fireHeld);
    }
    const int countdownAfterPress = scale == AsteroidObject::smallScale ? 12 : 0;
    pressFireAndMoveOn(shots, gap);
    aiCore->cycle().frameGap = 1;

    QCOMPARE(aiCore->cycle().fireHeld, !takenBack);
    if (takenBack) {
        QCOMPARE(target->shotsLeft, shotsLeftBefore);
        QCOMPARE(target->hitCountdown, std::max(countdownBefore - gap, 0));
    } else {
        QCOMPARE(target->hitCountdown, std::max(countdownAfterPress - gap, 0));
    }
}

AUTOPLAYER_TEST_MAIN(tst_Aiming)
#include "tst_aiming.moc"
