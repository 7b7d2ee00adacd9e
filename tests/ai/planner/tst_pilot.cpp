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
    QTest::newRow("hyperspace pressed already: no key")
        << QList { object(saucerShot, 0, -264, 0, 64, 0) } << true << 1 << jump << false << -1
        << false << false << false;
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

// With no asteroid left the next wave comes in on the lines x = 0 and y = 0: a ship
// near one leaves it towards the middle, turning only when no saucer needs the
// gunnery's turns.
void tst_Pilot::betweenWaves_data()
{
    QTest::addColumn<QList<WorldObject>>("objects");
    QTest::addColumn<QPoint>("ship");
    QTest::addColumn<int>("heading");
    QTest::addColumn<bool>("thrust");
    QTest::addColumn<bool>("overridesTurn"); // false: the turn left to the gunnery
    QTest::addColumn<bool>("turns");

    const QList<WorldObject> none;
    const WorldObject saucer = object(WorldObject::Saucer, 1, 3000, 2000, 16, 0);
    const WorldObject asteroidLeft = asteroid(Machine::largeAsteroid, 3000, 2000, 8, 8);
    const QPoint nearLeft(300, shipY);
    // Thrust along the heading holds it still.
    QTest::newRow("near the left line, towards the middle: thrust")
        << none << nearLeft << 0 << true << true << false;
    QTest::newRow("near the left line, heading away: turn")
        << none << nearLeft << 128 << false << true << true;
    QTest::newRow("near the right side of the line: thrust the other way")
        << none << QPoint(Machine::widthUnits - 300, shipY) << 128 << true << true << false;
    QTest::newRow("near the bottom line, heading up: thrust")
        << none << QPoint(shipX, 200) << 64 << true << true << false;
    QTest::newRow("in the middle: nothing")
        << none << QPoint(shipX, shipY) << 128 << false << false << false;
    QTest::newRow("a saucer about: the gunnery keeps the turn")
        << QList { saucer } << nearLeft << 128 << false << false << false;
    QTest::newRow("an asteroid left: no turn")
        << QList { asteroidLeft } << nearLeft << 128 << false << false << false;
}

void tst_Pilot::betweenWaves()
{
    QFETCH(QList<WorldObject>, objects);
    QFETCH(QPoint, ship);
    QFETCH(int, heading);
    QFETCH(bool, thrust);
    QFETCH(bool, overridesTurn);
    QFETCH(bool, turns);

    World w = world(objects);
    w.ship.x = ship.x();
    w.ship.y = ship.y();
    w.ship.heading = heading;
    Pilot pilot;
    const PilotDecision decision = pilot.decide(w);
    QVERIFY(!decision.threatened);
    QVERIFY(!decision.hyperspace);
    QCOMPARE(decision.thrust, thrust);
    QCOMPARE(decision.overridesTurn, overridesTurn);
    QCOMPARE(decision.turn != 0, turns);
}

QTEST_APPLESS_MAIN(tst_Pilot)
#include "tst_pilot.moc"
