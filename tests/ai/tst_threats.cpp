/*
 * Checks the AI's threat handling one pass at a time: who fired each shot, which asteroids are on
 * a collision course, when a saucer shot counts as danger, when hyperspace is pressed, and how an
 * escape undoes aiming. Each test builds a fresh frame with the fixture helpers and links records
 * to hand-made predecessors through last, so the engine sees one frame of motion. It then calls
 * AICpu passes in the order computeFiringSolutions, assessThreats, selectTarget, aimAndFire,
 * escapeIfThreatened. Results are read from the frame's records and lists, or from the keys
 * pressed on the shared core.
 */
#include "ai/aicpu.h"
#include "enginefixture.h"
#include "testsupport.h"

using namespace EngineFixture;

class tst_Threats : public QObject
{
    Q_OBJECT

private slots:
    void classifyShots_data();
    void classifyShots();
    void collisionCourse_data();
    void collisionCourse();
    void untrackedAsteroidIsNotJudged();
    void noShipNoThreats();
    void saucerShotDanger_data();
    void saucerShotDanger();
    void escapeRadius_data();
    void escapeRadius();
    void hyperspaceEveryOtherFrame();
    void hyperspaceAloneUndoesTheTurn_data();
    void hyperspaceAloneUndoesTheTurn();
};

void tst_Threats::classifyShots_data()
{
    // The rows put the ship at the origin, so a shot's coordinates give its distance from the
    // ship; the saucer's position matters only while saucerPresent is set.
    QTest::addColumn<QPointF>("shot");
    QTest::addColumn<bool>("saucerPresent");
    QTest::addColumn<QPointF>("saucer");
    QTest::addColumn<int>("ownerBefore");
    QTest::addColumn<int>("gap"); // frames since the frame before
    QTest::addColumn<int>("owner");

    const int unknown = ShotObject::OwnerUnknown;
    const int ship = ShotObject::OwnerShip;
    const int saucer = ShotObject::OwnerSaucer;
    // The ship's reach ends between 39 and 40 when no frame was lost.
    QTest::newRow("39 from the ship")
        << QPointF(39, 0) << false << QPointF() << unknown << 1 << ship;
    QTest::newRow("40 from the ship: not yet known")
        << QPointF(0, -40) << false << QPointF() << unknown << 1 << unknown;
    QTest::newRow("absent saucer's old place does not count")
        << QPointF(200, 0) << false << QPointF(205, 0) << unknown << 1 << unknown;
    QTest::newRow("nearer the saucer")
        << QPointF(150, 0) << true << QPointF(170, 0) << unknown << 1 << saucer;
    QTest::newRow("nearer the ship")
        << QPointF(10, 0) << true << QPointF(40, 0) << unknown << 1 << ship;
    // Ties go to the saucer: this shot is 15 from each.
    QTest::newRow("equally near: the saucer")
        << QPointF(15, 0) << true << QPointF(30, 0) << unknown << 1 << saucer;
    // Only the nearer shooter is tried: at 60 the saucer is out of reach, and the shot stays
    // unknown instead of falling to the ship 100 away.
    QTest::newRow("nearer shooter too far")
        << QPointF(100, 0) << true << QPointF(160, 0) << unknown << 1 << unknown;
    // An owner already set is kept, even though the shot now lies 5 from the ship and 295 from the
    // saucer.
    QTest::newRow("classified once")
        << QPointF(5, 0) << true << QPointF(300, 0) << saucer << 1 << saucer;
    // First seen after lost frames: the shot flew on a step in each of them.
    QTest::newRow("55 from the saucer, two frames lost")
        << QPointF(100, 0) << true << QPointF(155, 0) << unknown << 3 << saucer;
    // At 55 the reach suffices with two lost frames (gap 3) but not with one (gap 2), so the
    // allowance grows with each missing frame.
    QTest::newRow("55 from the ship, a frame lost")
        << QPointF(0, 55) << false << QPointF() << unknown << 2 << unknown;
}

void tst_Threats::classifyShots()
{
    QFETCH(QPointF, shot);
    QFETCH(bool, saucerPresent);
    QFETCH(QPointF, saucer);
    QFETCH(int, ownerBefore);
    QFETCH(int, gap);

    FrameState *frame = freshFrame();
    frame->saucer.position = saucer;
    frame->saucer.present = saucerPresent;
    ShotObject *record = addShot(frame, shot, QPointF(), ownerBefore);

    AICpu cpu;
    // frameGap lives on the shared core's cycle, so it is put back to 1 before QTEST, which
    // returns early on failure and would otherwise leave the gap set for later tests.
    aiCore->cycle().frameGap = gap;
    cpu.classifyShots();
    aiCore->cycle().frameGap = 1;
    QTEST(record->owner, "owner");
}

void tst_Threats::collisionCourse_data()
{
    // With left (-1, 0) from (200, y), the asteroid passes the ship at |y|, the distance the row
    // names give.
    QTest::addColumn<int>("scale");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QPointF>("velocity");
    QTest::addColumn<bool>("markedBefore");
    QTest::addColumn<bool>("marked");

    const int large = AsteroidObject::largeScale;
    const int medium = AsteroidObject::mediumScale;
    const int small = AsteroidObject::smallScale;
    const QPointF left(-1, 0);
    // The rows bracket two limits per scale. Large marks at 49, keeps an existing mark but starts
    // none at 55, and drops it at 61. Medium marks at 29, keeps at 35 and drops at 41. Small marks
    // at 19 but not at 25.
    QTest::newRow("large passing at 49: marked")
        << large << QPointF(200, 49) << left << false << true;
    QTest::newRow("large at (100, 30) heading left: marked")
        << large << QPointF(100, 30) << left << false << true;
    QTest::newRow("large passing at 55, was unmarked")
        << large << QPointF(200, 55) << left << false << false;
    QTest::newRow("large passing at 55, was marked")
        << large << QPointF(200, 55) << left << true << true;
    QTest::newRow("large passing at 61: unmarked")
        << large << QPointF(200, 61) << left << true << false;
    QTest::newRow("medium passing at 35 keeps the mark")
        << medium << QPointF(200, -35) << left << true << true;
    QTest::newRow("medium passing at 41: unmarked")
        << medium << QPointF(200, -41) << left << true << false;
    QTest::newRow("medium passing at 29: marked")
        << medium << QPointF(200, -29) << left << false << true;
    QTest::newRow("small passing at 25 stays unmarked")
        << small << QPointF(200, 25) << left << false << false;
    QTest::newRow("small passing at 19: marked")
        << small << QPointF(200, 19) << left << false << true;
    // The cosine of this course rounds to just above 1.
    QTest::newRow("head-on") << large << QPointF(0.1, 1.48) << QPointF(0.1, 1.48) * -0.013 << false
                             << true;
    // A course leading away clears even an existing mark, whatever the distance.
    QTest::newRow("moving away, however close")
        << large << QPointF(10, 0) << QPointF(1, 0) << true << false;
    QTest::newRow("other scale is never marked") << 3 << QPointF(200, 1) << left << false << false;
    // At zero distance a prior mark is kept and no new one is made.
    QTest::newRow("right at the ship keeps a mark")
        << large << QPointF(0, 0) << left << true << true;
    QTest::newRow("right at the ship marks nothing new")
        << large << QPointF(0, 0) << left << false << false;
}

void tst_Threats::collisionCourse()
{
    QFETCH(int, scale);
    QFETCH(QPointF, position);
    QFETCH(QPointF, velocity);
    QFETCH(bool, markedBefore);
    QFETCH(bool, marked);

    // The predecessor sits one velocity back, so the link shows exactly one frame of motion; its
    // onCollisionCourse is the earlier mark that the band between the limits keeps.
    AsteroidObject previous(position - velocity, 1, scale);
    previous.onCollisionCourse = markedBefore;

    FrameState *frame = freshFrame();
    AsteroidObject *asteroid = addAsteroid(frame, position, velocity, scale);
    asteroid->last = &previous;

    AICpu cpu;
    cpu.assessThreats();
    QCOMPARE(asteroid->onCollisionCourse, marked);
    // The asteroid is listed in dangerousAsteroids exactly when it is marked.
    QCOMPARE(frame->dangerousAsteroids,
             marked ? QList<AsteroidObject *> { asteroid } : QList<AsteroidObject *> {});
}

void tst_Threats::untrackedAsteroidIsNotJudged()
{
    AsteroidObject previous(QPointF(101, 0), 1, AsteroidObject::largeScale);
    previous.onCollisionCourse = true;

    FrameState *frame = freshFrame();
    AsteroidObject *asteroid = addAsteroid(frame, QPointF(100, 0), QPointF(-1, 0));
    // An untracked asteroid is not judged, even though it heads straight at the ship from 100 and
    // its predecessor was marked.
    asteroid->tracked = false;
    asteroid->last = &previous;

    AICpu cpu;
    cpu.assessThreats();
    QVERIFY(!asteroid->onCollisionCourse);
    QVERIFY(frame->dangerousAsteroids.isEmpty());
}

// Without a ship nothing is judged, nothing is chosen, nothing is pressed.
void tst_Threats::noShipNoThreats()
{
    FrameState *frame = freshFrame();
    frame->ship.present = false;
    addAsteroid(frame, QPointF(50, 0), QPointF(-1, 0));
    addSaucer(frame, QPointF(0, 50));
    // Both the asteroid and this saucer shot head straight at the origin, so each would be a
    // threat if a ship were there.
    addShot(frame, QPointF(0, 20), QPointF(0, -8), ShotObject::OwnerSaucer);

    AICpu cpu;
    cpu.computeFiringSolutions();
    cpu.assessThreats();
    cpu.selectTarget();
    cpu.aimAndFire();
    cpu.escapeIfThreatened();
    QVERIFY(!frame->asteroids.first()->onCollisionCourse);
    QVERIFY(frame->dangerousAsteroids.isEmpty());
    QVERIFY(!frame->shotDanger);
    QCOMPARE(pressedKeys(), quint8(0));
}

void tst_Threats::saucerShotDanger_data()
{
    // Shots start at (x, 80) moving (0, -4), so they pass the ship at x; the limit falls between 4
    // and 5.
    QTest::addColumn<bool>("saucerPresent");
    QTest::addColumn<int>("owner");
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<QPointF>("velocity");
    QTest::addColumn<bool>("danger");

    const int saucer = ShotObject::OwnerSaucer;
    const QPointF down(0, -4);
    QTest::newRow("passing at 4") << true << saucer << QPointF(4, 80) << down << true;
    QTest::newRow("passing at 5") << true << saucer << QPointF(5, 80) << down << false;
    QTest::newRow("passing at 4, saucer gone")
        << false << saucer << QPointF(4, 80) << down << false;
    QTest::newRow("the ship's own shot")
        << true << int(ShotObject::OwnerShip) << QPointF(0, 80) << down << false;
    QTest::newRow("owner not known")
        << true << int(ShotObject::OwnerUnknown) << QPointF(0, 80) << down << false;
    QTest::newRow("moving away") << true << saucer << QPointF(0, 20) << QPointF(0, 4) << false;
    // A zero velocity gives no course to judge.
    QTest::newRow("untracked") << true << saucer << QPointF(0, 80) << QPointF() << false;
}

void tst_Threats::saucerShotDanger()
{
    QFETCH(bool, saucerPresent);
    QFETCH(int, owner);
    QFETCH(QPointF, position);
    QFETCH(QPointF, velocity);

    FrameState *frame = freshFrame();
    frame->saucer.present = saucerPresent;
    addShot(frame, position, velocity, owner);

    AICpu cpu;
    cpu.assessThreats();
    QTEST(frame->shotDanger, "danger");
}

void tst_Threats::escapeRadius_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("distance");
    QTest::addColumn<bool>("jumps");

    // The asteroid is already marked and listed, so only its distance and scale decide: large
    // jumps below 60, medium below 40, small below 30, and scale 3 never jumps, even at 0.
    QTest::newRow("large at 59") << int(AsteroidObject::largeScale) << 59.0 << true;
    QTest::newRow("large at 60") << int(AsteroidObject::largeScale) << 60.0 << false;
    QTest::newRow("medium at 39") << int(AsteroidObject::mediumScale) << 39.0 << true;
    QTest::newRow("medium at 40") << int(AsteroidObject::mediumScale) << 40.0 << false;
    QTest::newRow("small at 29.9") << int(AsteroidObject::smallScale) << 29.9 << true;
    QTest::newRow("small at 30") << int(AsteroidObject::smallScale) << 30.0 << false;
    QTest::newRow("other scale at 0") << 3 << 0.0 << false;
}

void tst_Threats::escapeRadius()
{
    QFETCH(int, scale);
    QFETCH(double, distance);
    QFETCH(bool, jumps);

    FrameState *frame = freshFrame();
    AsteroidObject *asteroid = addAsteroid(frame, QPointF(distance + 1, 0), QPointF(-1, 0), scale);
    asteroid->distance = distance;
    asteroid->onCollisionCourse = true;
    frame->dangerousAsteroids.append(asteroid);

    AICpu cpu;
    cpu.escapeIfThreatened();
    QCOMPARE(pressedKeys(), jumps ? quint8(AICore::KeyHyperspace) : quint8(0));
}

// A lasting threat: hyperspace in the first frame, not in the second (the packet
// before held it), again in the third.
void tst_Threats::hyperspaceEveryOtherFrame()
{
    FrameState *frame = freshFrame();
    AICpu cpu;
    // With shotDanger set on every cycle, hyperspace is pressed on cycles 0 and 2 and held off on
    // 1 and 3.
    for (int cycle = 0; cycle < 4; ++cycle) {
        aiCore->resetKeys();
        frame->shotDanger = true;
        cpu.escapeIfThreatened();
        QCOMPARE(pressedKeys(), cycle % 2 == 0 ? quint8(AICore::KeyHyperspace) : quint8(0));
        endCycle();
    }
}

void tst_Threats::hyperspaceAloneUndoesTheTurn_data()
{
    // The target (15, ±45) is about 47.4 from the ship, inside the large jump radius, and lies to
    // the left or right of heading 0, which picks the turn.
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<quint8>("turn");

    // The believed heading is index 0 (0 degrees); a lined-up saucer shot at is
    // joined by a turn towards the chosen target.
    QTest::newRow("turning left") << QPointF(15, 45) << quint8(AICore::KeyLeft);
    QTest::newRow("turning right") << QPointF(15, -45) << quint8(AICore::KeyRight);
}

void tst_Threats::hyperspaceAloneUndoesTheTurn()
{
    QFETCH(QPointF, target);
    QFETCH(quint8, turn);

    FrameState *frame = freshFrame();
    addAsteroid(frame, QPointF(300, 0)); // lined up at 0 degrees
    // For y = 45 the velocity is (-0.2, -0.4): from (15, 45) it passes the ship at |15 × -0.4 - 45
    // × -0.2| / 0.447, about 6.7, well inside the large marking limit; y = -45 mirrors this.
    const QPointF velocity(-0.2, -0.4 * target.y() / 45);
    AsteroidObject previous(target - velocity, 1, AsteroidObject::largeScale);
    AsteroidObject *threat = addAsteroid(frame, target, velocity);
    threat->last = &previous;

    AICpu cpu;
    cpu.headingIndex = 0;
    cpu.computeFiringSolutions();
    cpu.assessThreats();
    QCOMPARE(frame->dangerousAsteroids, QList<AsteroidObject *> { threat });
    cpu.selectTarget();
    cpu.aimAndFire();
    // Aiming fired the snap shot and pressed the turn.
    QCOMPARE(pressedKeys(), quint8(AICore::KeyFire | turn));
    QVERIFY(cpu.headingIndex != 0);

    cpu.escapeIfThreatened();
    // The whole byte is compared, so fire and the turn must be released and not only hyperspace
    // added; headingIndex goes back to 0 with the turn.
    QCOMPARE(aiCore->keyByte(), quint8(AICore::KeyBase | AICore::KeyHyperspace));
    QCOMPARE(cpu.headingIndex, quint8(0));
}

AUTOPLAYER_TEST_MAIN(tst_Threats)
#include "tst_threats.moc"
