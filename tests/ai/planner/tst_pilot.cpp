#include "ai/planner/pilot.h"
#include "protocol/protocol.h"
#include "worldfixture.h"

#include <QTest>

using namespace WorldFixture;

// The escape the pilot chooses for what it foresees: nothing when nothing comes,
// the gunnery first for what a shot can destroy in time, a manoeuvre whose course
// stays clear, hyperspace only when nothing else clears the hit, and no key at
// all while the ship cannot act.
class tst_Pilot : public QObject
{
    Q_OBJECT

private slots:
    void escape_data();
    void escape();
    void urgentEscape_data();
    void urgentEscape();
    void hyperspace_data();
    void hyperspace();
    void jumpRepeated();
    void betweenWaves_data();
    void betweenWaves();
};

void tst_Pilot::escape_data()
{
    QTest::addColumn<QList<WorldObject>>("objects");
    QTest::addColumn<bool>("shipPresent");
    QTest::addColumn<int>("keyDelay");
    QTest::addColumn<quint8>("pendingKey"); // each key byte not yet acted
    QTest::addColumn<bool>("threatened");
    QTest::addColumn<int>("priorityIndex"); // -1 for none
    QTest::addColumn<bool>("escaping");
    QTest::addColumn<bool>("turnsFirst");
    QTest::addColumn<bool>("hyperspace");

    const auto small = Machine::smallAsteroid;
    const auto saucerShot = WorldObject::SaucerShot;
    const quint8 none = 0;
    const quint8 jump = Protocol::KeyHyperspace;

    QTest::newRow("nothing near") << QList<WorldObject>() << true << 0 << none << false << -1
                                  << false << false << false;
    // In frame 66: time enough for a shot.
    QTest::newRow("asteroid on course, far: the gunnery first")
        << QList { asteroid(small, 800, 0, -10, 0) } << true << 0 << none << true << 0 << false
        << false << false;
    // From below, in frame 40: thrust along the heading takes the ship aside.
    QTest::newRow("saucer shot from the side: thrust")
        << QList { object(saucerShot, 0, 0, -2600, 0, 64) } << true << 0 << none << true << -1
        << true << false << false;
    QTest::newRow("saucer shot from the side, keys three frames late: thrust")
        << QList { object(saucerShot, 0, 0, -2600, 0, 64) } << true << 3 << none << true << -1
        << true << false << false;
    // Straight ahead, 260 units: thrust along the heading runs into it.
    QTest::newRow("saucer shot from the side, an asteroid ahead: turn first")
        << QList { object(saucerShot, 0, 0, -2600, 0, 64), asteroid(small, 260, 0, 0, 0) } << true
        << 0 << none << true << -1 << true << true << false;
    // In frame 2: no thrust moves the ship a unit by then.
    QTest::newRow("saucer shot in two frames: hyperspace")
        << QList { object(saucerShot, 0, -200, 0, 64, 0) } << true << 0 << none << true << -1
        << false << false << true;
    QTest::newRow("ship away: no key") << QList { object(saucerShot, 0, -200, 0, 64, 0) } << false
                                       << 0 << none << false << -1 << false << false << false;
    // A key byte the link loses must not leave the ship in the hit.
    QTest::newRow("hyperspace pressed already: pressed again")
        << QList { object(saucerShot, 0, -264, 0, 64, 0) } << true << 1 << jump << false << -1
        << false << false << true;
}

void tst_Pilot::escape()
{
    QFETCH(QList<WorldObject>, objects);
    QFETCH(bool, shipPresent);
    QFETCH(int, keyDelay);
    QFETCH(quint8, pendingKey);
    QFETCH(bool, threatened);
    QFETCH(int, priorityIndex);
    QFETCH(bool, escaping);
    QFETCH(bool, turnsFirst);
    QFETCH(bool, hyperspace);

    World w = world(objects, keyDelay);
    w.ship.present = shipPresent;
    for (int i = 0; i < keyDelay; ++i)
        w.pendingKeys[i] = pendingKey;
    Pilot pilot;
    const PilotDecision decision = pilot.decide(w);
    QCOMPARE(decision.threatened, threatened);
    QCOMPARE(decision.priorityTarget, priorityIndex < 0 ? 0 : w.objects[priorityIndex].id);
    QCOMPARE(decision.escaping, escaping);
    QCOMPARE(decision.hyperspace, hyperspace);
    if (!escaping) {
        QVERIFY(!decision.thrust);
        QVERIFY(!decision.overridesTurn);
        return;
    }
    QVERIFY(decision.overridesTurn);
    QCOMPARE(decision.turn != 0, turnsFirst);
    // Thrust may be held through a turn, and is when there is no turn.
    if (!turnsFirst)
        QVERIFY(decision.thrust);

    // The manoeuvre chosen keeps the ship clear by the test's own reach.
    Foresight foresight;
    foresight.prepare(w);
    ShipCourse course;
    foresight.plot(w, decision.escape, course);
    QVERIFY(!foresight.firstHit(course, 0));
}

// A hit too soon for any turn to finish first: thrust held through the turn moves
// the ship from the turn's first frame, and that is the escape.
void tst_Pilot::urgentEscape_data()
{
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("turn");

    // A medium asteroid from above right, 200 units each way, 6 units a frame each
    // way: in frame 9. Pointing left or down, a turn of nine frames towards the
    // other axis with thrust through it takes the ship aside.
    QTest::newRow("pointing left: turn left") << 128 << 1;
    QTest::newRow("pointing down: turn right") << 192 << -1;
}

void tst_Pilot::urgentEscape()
{
    QFETCH(int, heading);
    QFETCH(int, turn);

    World w = world({ asteroid(Machine::mediumAsteroid, 200, 200, -6, -6) });
    w.asteroidCount = Machine::hyperspaceSafeAsteroidCount;
    w.ship.heading = heading;
    Pilot pilot;
    const PilotDecision decision = pilot.decide(w);
    QVERIFY(decision.threatened);
    QVERIFY(decision.threatFrames < 1 + decision.escape.turnFrames);
    QVERIFY(!decision.hyperspace);
    QVERIFY(decision.escaping);
    QCOMPARE(decision.turn, turn);
    QVERIFY(decision.thrust);

    Foresight foresight;
    foresight.prepare(w);
    ShipCourse course;
    foresight.plot(w, decision.escape, course);
    QVERIFY(!foresight.firstHit(course, 0));
}

// When to jump: a frame or two before the last chance when the jump is safe; with
// few asteroids (a jump fails up to one time in four) only at the last, and not
// at all when the hit needs the objects nearer than the middles of their spans.
void tst_Pilot::hyperspace_data()
{
    QTest::addColumn<WorldObject>("shot");
    QTest::addColumn<int>("asteroidCount");
    QTest::addColumn<bool>("jumps");

    const auto saucerShot = WorldObject::SaucerShot;
    const int safe = Machine::hyperspaceSafeAsteroidCount;
    // From the left at 64 units a frame: within 85 units of the ship in frame 2 or 3.
    const WorldObject inTwo = object(saucerShot, 0, -200, 0, 64, 0);
    const WorldObject inThree = object(saucerShot, 0, -264, 0, 64, 0);
    // 84 to 91 units above the ship's line, in frame 2 beside it: a hit only from
    // the span's low end.
    WorldObject grazing = object(saucerShot, 0, -136, 84, 64, 0);
    grazing.ySpan = 7;

    QTest::newRow("hit in three frames, safe jump: now") << inThree << safe << true;
    QTest::newRow("hit in three frames, risky jump: later") << inThree << 4 << false;
    QTest::newRow("hit in two frames, risky jump: now") << inTwo << 4 << true;
    QTest::newRow("hit only at the span's end, risky jump: none") << grazing << 4 << false;
    QTest::newRow("hit only at the span's end, safe jump: now") << grazing << safe << true;
}

void tst_Pilot::hyperspace()
{
    QFETCH(WorldObject, shot);
    QFETCH(int, asteroidCount);
    QFETCH(bool, jumps);

    World w = world({ shot });
    w.asteroidCount = asteroidCount;
    Pilot pilot;
    const PilotDecision decision = pilot.decide(w);
    QVERIFY(decision.threatened);
    QCOMPARE(decision.hyperspace, jumps);
}

// Once pressed, the jump is pressed in every frame the ship is still drawn (the
// key byte may have been lost), and released when it is gone.
void tst_Pilot::jumpRepeated()
{
    World w = world({ object(WorldObject::SaucerShot, 0, -200, 0, 64, 0) });
    Pilot pilot;
    QVERIFY(pilot.decide(w).hyperspace);

    // The next frame, the ship still drawn: the byte did not act.
    World lost = world({});
    lost.frame = w.frame + 1;
    QVERIFY(pilot.decide(lost).hyperspace);

    World away = lost;
    ++away.frame;
    away.ship.present = false;
    QVERIFY(!pilot.decide(away).hyperspace);

    World back = world({});
    back.frame = away.frame + Machine::hyperspaceAwayFrames;
    QVERIFY(!pilot.decide(back).hyperspace);
}

// With no asteroid left the next wave comes in on the lines x = 0 and y = 0: a ship
// near one leaves it towards the middle, turning only when no saucer needs the
// gunnery's turns.
void tst_Pilot::betweenWaves_data()
{
    QTest::addColumn<QList<WorldObject>>("objects");
    QTest::addColumn<QPoint>("ship");
    QTest::addColumn<QPointF>("velocity"); // units a frame
    QTest::addColumn<int>("heading");
    QTest::addColumn<bool>("thrust");
    QTest::addColumn<bool>("overridesTurn"); // false: the turn left to the gunnery
    QTest::addColumn<int>("turn");
    QTest::addColumn<bool>("wandering"); // the link's delay wanders between two
    QTest::addColumn<int>("keyDelay"); // frames

    const QList<WorldObject> none;
    const WorldObject saucer = object(WorldObject::Saucer, 1, 3000, 2000, 16, 0);
    const WorldObject asteroidLeft = asteroid(Machine::largeAsteroid, 3000, 2000, 8, 8);
    const QPoint nearLeft(300, shipY);
    const QPoint middle(shipX, shipY);
    const QPointF still(0, 0);
    // Thrust along the heading holds it still.
    QTest::newRow("near the left line, towards the middle: thrust")
        << none << nearLeft << still << 0 << true << true << 0 << false << 0;
    // Left (+) is the short way round from heading 140 to heading 0.
    QTest::newRow("near the left line, heading away and down: turn left")
        << none << nearLeft << still << 140 << false << true << 1 << false << 0;
    QTest::newRow("near the right side of the line: thrust the other way")
        << none << QPoint(Machine::widthUnits - 300, shipY) << still << 128 << true << true << 0
        << false << 0;
    QTest::newRow("near the bottom line, heading up: thrust")
        << none << QPoint(shipX, 200) << still << 64 << true << true << 0 << false << 0;
    QTest::newRow("in the middle at rest: nothing")
        << none << middle << still << 128 << false << false << 0 << false << 0;
    // Left in motion it would drift onto a line before the wave comes.
    QTest::newRow("in the middle, moving right, heading left: thrust brakes")
        << none << middle << QPointF(12, 0) << 128 << true << true << 0 << false << 0;
    QTest::newRow("in the middle, moving right, heading up: turn left to brake")
        << none << middle << QPointF(12, 0) << 64 << false << true << 1 << false << 0;
    QTest::newRow("in the middle, moving right, heading down: turn right to brake")
        << none << middle << QPointF(12, 0) << 192 << false << true << -1 << false << 0;
    QTest::newRow("in the middle, creeping: nothing")
        << none << middle << QPointF(0.5, -0.5) << 0 << false << false << 0 << false << 0;
    QTest::newRow("a saucer about: the gunnery keeps the turn")
        << QList { saucer } << nearLeft << still << 128 << false << false << 0 << false << 0;
    // With asteroids left it cruises: thrust along the heading, the turn the gunnery's.
    QTest::newRow("an asteroid left, at rest: cruise")
        << QList { asteroidLeft } << nearLeft << still << 128 << true << false << 0 << false << 0;
    // Cruising speed is 16 units a frame.
    QTest::newRow("an asteroid left, just under cruising speed: cruise")
        << QList { asteroidLeft } << middle << QPointF(-11, -11) << 128 << true << false << 0
        << false << 0;
    QTest::newRow("an asteroid left, at cruising speed: coast")
        << QList { asteroidLeft } << middle << QPointF(-12, -11) << 128 << false << false << 0
        << false << 0;
    // A thrust byte acting a frame late or never would leave the shots' velocity in doubt.
    QTest::newRow("an asteroid left, at rest, the delay wandering: coast")
        << QList { asteroidLeft } << nearLeft << still << 128 << false << false << 0 << true << 0;
    QTest::newRow("an asteroid left, at rest, keys five frames late: cruise")
        << QList { asteroidLeft } << nearLeft << still << 128 << true << false << 0 << false << 5;
    QTest::newRow("an asteroid left, at rest, keys six frames late: coast")
        << QList { asteroidLeft } << nearLeft << still << 128 << false << false << 0 << false << 6;
    QTest::newRow("an asteroid and a saucer: coast")
        << QList { asteroidLeft, saucer } << middle << still << 128 << false << false << 0 << false
        << 0;
}

void tst_Pilot::betweenWaves()
{
    QFETCH(QList<WorldObject>, objects);
    QFETCH(QPoint, ship);
    QFETCH(QPointF, velocity);
    QFETCH(int, heading);
    QFETCH(bool, thrust);
    QFETCH(bool, overridesTurn);
    QFETCH(int, turn);
    QFETCH(bool, wandering);
    QFETCH(int, keyDelay);

    World w = world(objects);
    w.keyDelay = keyDelay;
    w.keyDelayShortest = keyDelay;
    w.keyDelayLongest = keyDelay;
    w.pendingKeyCount = keyDelay;
    for (int i = 0; i < keyDelay; ++i)
        w.pendingKeys[i] = Protocol::KeyBase;
    if (wandering)
        w.keyDelayLongest = keyDelay + 1;
    w.ship.x = ship.x();
    w.ship.y = ship.y();
    w.ship.vx = velocity.x();
    w.ship.vy = velocity.y();
    w.ship.heading = heading;
    Pilot pilot;
    const PilotDecision decision = pilot.decide(w);
    QVERIFY(!decision.threatened);
    QVERIFY(!decision.hyperspace);
    QCOMPARE(decision.thrust, thrust);
    QCOMPARE(decision.overridesTurn, overridesTurn);
    QCOMPARE(decision.turn, turn);
}

QTEST_APPLESS_MAIN(tst_Pilot)
#include "tst_pilot.moc"
