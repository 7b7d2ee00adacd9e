#include "ai/planner/gunnery.h"
#include "ai/planner/machine.h"
#include "protocol/protocol.h"

#include <QTest>

// Small scenes in the program's units: a ship at rest in the middle of the screen,
// what lies around it, and what the gunnery presses.
namespace {

constexpr int shipX = 4096;
constexpr int shipY = 3072;

World scene(int heading = 0)
{
    World w;
    w.frame = 1000;
    w.ship.present = true;
    w.ship.x = shipX;
    w.ship.y = shipY;
    w.ship.xSpan = 0;
    w.ship.ySpan = 0;
    w.ship.heading = heading;
    return w;
}

WorldObject &add(World &w, WorldObject::Kind kind, int id, int size, int x, int y, int vx = 0,
                 int vy = 0)
{
    WorldObject &o = w.objects[w.objectCount++];
    o = WorldObject();
    o.kind = kind;
    o.id = id;
    o.size = size;
    o.x = Machine::wrappedX(x);
    o.y = Machine::wrappedY(y);
    o.xSpan = 0;
    o.ySpan = 0;
    o.vx = vx;
    o.vy = vy;
    o.vxMin = o.vxMax = vx;
    o.vyMin = o.vyMax = vy;
    o.velocityKnown = true;
    o.framesSeen = 10;
    if (kind == WorldObject::ShipShot || kind == WorldObject::SaucerShot) {
        o.lifeLeftMin = 50;
        o.lifeLeftMax = 53;
    }
    return o;
}

// A position at heading steps from the ship, distance units away.
int atX(int heading, int distance)
{
    return shipX + int(distance * Machine::directionX(heading) / 127.0);
}
int atY(int heading, int distance)
{
    return shipY + int(distance * Machine::directionY(heading) / 127.0);
}

} // namespace

Q_DECLARE_METATYPE(Gunnery::ShotAtTarget)

class tst_Gunnery : public QObject
{
    Q_OBJECT

private slots:
    void claims_data();
    void claims();
    void choice_data();
    void choice();
    void fireRule_data();
    void fireRule();
    void pendingTurns_data();
    void pendingTurns();
    void pendingThrust_data();
    void pendingThrust();
    void followUps_data();
    void followUps();
    void wanderingDelay_data();
    void wanderingDelay();
    void turnHeldForShot_data();
    void turnHeldForShot();
    void turnsBeforeThePress_data();
    void turnsBeforeThePress();
    void nothingWithoutAShip();
    void saucerAtTheEdge_data();
    void saucerAtTheEdge();
    void shotAtTarget_data();
    void shotAtTarget();
};

void tst_Gunnery::claims_data()
{
    QTest::addColumn<bool>("shotInFlight");
    QTest::addColumn<bool>("oneBehind");
    QTest::addColumn<bool>("fire");
    QTest::addColumn<int>("shotTarget");

    QTest::newRow("in line, unclaimed: fires") << false << false << true << 1;
    QTest::newRow("in line, a shot in flight hits it first: holds") << true << false << false << 0;
    QTest::newRow("claimed, another behind it: fires at that one") << true << true << true << 2;
}

void tst_Gunnery::claims()
{
    QFETCH(bool, shotInFlight);
    QFETCH(bool, oneBehind);

    World w = scene();
    add(w, WorldObject::Asteroid, 1, Machine::smallAsteroid, shipX + 900, shipY);
    if (oneBehind)
        add(w, WorldObject::Asteroid, 2, Machine::mediumAsteroid, shipX + 1800, shipY);
    if (shotInFlight)
        add(w, WorldObject::ShipShot, 3, 0, shipX + 400, shipY, 63, 0);

    Gunnery gunnery;
    const GunneryDecision d = gunnery.decide(w, PilotDecision());
    QTEST(d.fire, "fire");
    QTEST(d.shotTargetId, "shotTarget");
}

void tst_Gunnery::choice_data()
{
    QTest::addColumn<bool>("withSaucer");
    QTest::addColumn<int>("priority");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("turn");

    // The asteroid 27 steps to the left, the saucer 36 to the right.
    QTest::newRow("the asteroid alone: left") << false << 0 << 1 << 1;
    QTest::newRow("the saucer first though farther round: right") << true << 0 << 2 << -1;
    QTest::newRow("the pilot's priority first") << true << 1 << 1 << 1;
}

void tst_Gunnery::choice()
{
    QFETCH(bool, withSaucer);
    QFETCH(int, priority);

    World w = scene();
    add(w, WorldObject::Asteroid, 1, Machine::largeAsteroid, atX(27, 1500), atY(27, 1500));
    if (withSaucer)
        add(w, WorldObject::Saucer, 2, 1, atX(-36, 1500), atY(-36, 1500));

    PilotDecision pilot;
    pilot.priorityTarget = priority;
    Gunnery gunnery;
    const GunneryDecision d = gunnery.decide(w, pilot);
    QVERIFY(!d.fire);
    QTEST(d.targetId, "target");
    QTEST(d.turn, "turn");
}

void tst_Gunnery::fireRule_data()
{
    QTest::addColumn<int>("keyDelay");
    QTest::addColumn<int>("shotsInFlight");
    QTest::addColumn<int>("lifeLeftMax");
    QTest::addColumn<QList<bool>>("fires");

    // A row of large asteroids in line, each frame the same scene: presses can act
    // only after a frame without one, and only with a slot free when they act.
    QTest::newRow("no delay: every other frame")
        << 0 << 0 << 50 << QList<bool> { true, false, true, false, true };
    QTest::newRow("three frames late: still every other frame")
        << 3 << 0 << 50 << QList<bool> { true, false, true, false, true };
    QTest::newRow("four shots in flight: none") << 0 << 4 << 50 << QList<bool> { false, false };
    QTest::newRow("three in flight: one, then the slots are full")
        << 0 << 3 << 50 << QList<bool> { true, false, false, false };
    QTest::newRow("four in flight, gone before the press acts")
        << 2 << 4 << 1 << QList<bool> { true, false, true };
    QTest::newRow("four in flight, last drawn the frame before the press acts: free")
        << 2 << 4 << 2 << QList<bool> { true, false, true };
    QTest::newRow("four in flight, last drawn when the press acts: taken")
        << 2 << 4 << 3 << QList<bool> { false, false };
}

void tst_Gunnery::fireRule()
{
    QFETCH(int, keyDelay);
    QFETCH(int, shotsInFlight);
    QFETCH(int, lifeLeftMax);
    QFETCH(QList<bool>, fires);

    World w = scene(64);
    for (int i = 0; i < 6; ++i)
        add(w, WorldObject::Asteroid, 10 + i, Machine::largeAsteroid, shipX + 2000 * (i % 2),
            shipY + 700 + 300 * i);
    // Shots flying away to the right, hitting nothing.
    for (int i = 0; i < shotsInFlight; ++i) {
        WorldObject &s = add(w, WorldObject::ShipShot, 20 + i, 0, shipX - 3000,
                             shipY - 2000 + 200 * i, 0, -63);
        s.lifeLeftMax = lifeLeftMax;
        s.lifeLeftMin = lifeLeftMax - 3 > 0 ? lifeLeftMax - 3 : 0;
    }
    w.keyDelay = keyDelay;
    w.keyDelayKnown = true;
    w.pendingKeyCount = keyDelay;

    Gunnery gunnery;
    QList<bool> pressed;
    QList<qint64> launches;
    for (int i = 0; i < fires.size(); ++i) {
        const GunneryDecision d = gunnery.decide(w, PilotDecision());
        pressed << d.fire;
        if (d.fire)
            launches << w.frame + 1 + keyDelay;
        // The next frame: the same scene, the keys answered now pending, the shots
        // launched by then drawn.
        ++w.frame;
        for (int k = 0; k + 1 < w.pendingKeyCount; ++k)
            w.pendingKeys[k] = w.pendingKeys[k + 1];
        if (w.pendingKeyCount > 0)
            w.pendingKeys[w.pendingKeyCount - 1]
                = quint8(Protocol::KeyBase | (d.fire ? Protocol::KeyFire : 0));
        if (launches.contains(w.frame))
            add(w, WorldObject::ShipShot, 30 + i, 0, shipX - 3000, shipY - 2000, 0, -63);
    }
    QCOMPARE(pressed, fires);
}

void tst_Gunnery::pendingTurns_data()
{
    QTest::addColumn<int>("keyDelay");
    QTest::addColumn<int>("pendingTurn"); // +1 left, -1 right, for every pending key
    QTest::addColumn<int>("asteroidHeading");
    QTest::addColumn<bool>("fire");

    // A small asteroid far off: a heading a few steps off misses it.
    QTest::newRow("no delay, in line") << 0 << 0 << 0 << true;
    QTest::newRow("no delay, 6 steps off") << 0 << 0 << 6 << false;
    QTest::newRow("two left turns pending: in line with 6") << 2 << 1 << 6 << true;
    QTest::newRow("two left turns pending: 0 is missed") << 2 << 1 << 0 << false;
    QTest::newRow("three right turns pending: in line with -9") << 3 << -1 << -9 << true;
}

void tst_Gunnery::pendingTurns()
{
    QFETCH(int, keyDelay);
    QFETCH(int, pendingTurn);
    QFETCH(int, asteroidHeading);

    World w = scene(0);
    add(w, WorldObject::Asteroid, 1, Machine::smallAsteroid, atX(asteroidHeading, 2500),
        atY(asteroidHeading, 2500));
    w.keyDelay = keyDelay;
    w.keyDelayKnown = true;
    w.pendingKeyCount = keyDelay;
    const quint8 turn = pendingTurn > 0 ? Protocol::KeyLeft
        : pendingTurn < 0               ? Protocol::KeyRight
                                        : 0;
    for (int i = 0; i < keyDelay; ++i)
        w.pendingKeys[i] = quint8(Protocol::KeyBase | turn);

    Gunnery gunnery;
    QTEST(gunnery.decide(w, PilotDecision()).fire, "fire");
}

void tst_Gunnery::pendingThrust_data()
{
    QTest::addColumn<int>("keyDelay");
    QTest::addColumn<bool>("thrustPending"); // in every key byte not yet acted
    QTest::addColumn<int>("distance"); // of a small asteroid straight ahead, units
    QTest::addColumn<bool>("fire");

    // At rest a shot flies 63 units a frame for 68 tested frames; three frames of
    // thrust before the press add two whole units a frame to it, and the ship's
    // own way.
    QTest::newRow("at rest, within reach: fires") << 0 << false << 4200 << true;
    QTest::newRow("at rest, beyond reach: holds") << 0 << false << 4540 << false;
    QTest::newRow("six frames late, coasting: still beyond reach") << 6 << false << 4540 << false;
    QTest::newRow("six frames late, thrust pending: within reach") << 6 << true << 4540 << true;
}

void tst_Gunnery::pendingThrust()
{
    QFETCH(int, keyDelay);
    QFETCH(bool, thrustPending);
    QFETCH(int, distance);

    World w = scene(0);
    add(w, WorldObject::Asteroid, 1, Machine::smallAsteroid, shipX + distance, shipY);
    w.keyDelay = keyDelay;
    w.keyDelayKnown = true;
    w.pendingKeyCount = keyDelay;
    for (int i = 0; i < keyDelay; ++i)
        w.pendingKeys[i] = quint8(Protocol::KeyBase | (thrustPending ? Protocol::KeyThrust : 0));

    Gunnery gunnery;
    QTEST(gunnery.decide(w, PilotDecision()).fire, "fire");
}

void tst_Gunnery::followUps_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("fire");

    // An asteroid coming at the ship, 1500 units off, and a shot fired two frames
    // before hitting it in 12 frames: a shot now gets there after it breaks.
    QTest::newRow("a large one: a second shot meets a piece where it breaks")
        << Machine::largeAsteroid << true;
    QTest::newRow("a medium one: the same") << Machine::mediumAsteroid << true;
    QTest::newRow("a small one leaves no pieces: holds") << Machine::smallAsteroid << false;
}

void tst_Gunnery::followUps()
{
    QFETCH(int, size);

    World w = scene();
    add(w, WorldObject::Asteroid, 1, size, shipX + 1500, shipY, -20, 0);
    add(w, WorldObject::ShipShot, 3, 0, shipX + 157 + 2 * 63, shipY, 63, 0);

    Gunnery gunnery;
    const GunneryDecision d = gunnery.decide(w, PilotDecision());
    QTEST(d.fire, "fire");
    if (d.fire) {
        QVERIFY(d.followUp);
        QCOMPARE(d.shotTargetId, 1);
    }
}

void tst_Gunnery::saucerAtTheEdge_data()
{
    QTest::addColumn<bool>("saucer");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("vx");
    QTest::addColumn<int>("shipX");
    QTest::addColumn<int>("heading");
    QTest::addColumn<bool>("fire");
    QTest::addColumn<int>("shotTarget");

    // The ship near one x edge, pointing away from it; the body near the other,
    // in line: a shot across the edge meets it where it would be after wrapping.
    QTest::newRow("an asteroid wraps: fires") << false << 8100 << 16 << 600 << 128 << true << 1;
    QTest::newRow("a saucer leaving at the right: gone first, holds")
        << true << 8100 << 16 << 600 << 128 << false << 0;
    QTest::newRow("a saucer leaving at the left: gone first, holds")
        << true << 91 << -16 << 7591 << 0 << false << 0;
    QTest::newRow("a saucer coming from the right edge: fires across it")
        << true << 8100 << -16 << 600 << 128 << true << 1;
}

void tst_Gunnery::saucerAtTheEdge()
{
    QFETCH(bool, saucer);
    QFETCH(int, x);
    QFETCH(int, vx);
    QFETCH(int, shipX);
    QFETCH(int, heading);

    World w = scene(heading);
    w.ship.x = shipX;
    if (saucer)
        add(w, WorldObject::Saucer, 1, 2, x, shipY, vx, 0);
    else
        add(w, WorldObject::Asteroid, 1, Machine::largeAsteroid, x, shipY, vx, 0);

    Gunnery gunnery;
    const GunneryDecision d = gunnery.decide(w, PilotDecision());
    QTEST(d.fire, "fire");
    QTEST(d.shotTargetId, "shotTarget");
    // Nor turned towards for a later shot.
    if (!d.fire)
        QCOMPARE(d.targetId, 0);
}

void tst_Gunnery::wanderingDelay_data()
{
    QTest::addColumn<bool>("wandering");
    QTest::addColumn<bool>("turnBefore"); // the keys in force before the press turn left
    QTest::addColumn<bool>("fire");

    // A small asteroid far off in line: a press acting a frame late leaves after
    // the keys before it turned the ship 3 steps more, and misses.
    QTest::newRow("steady link, a turn before: fires") << false << true << true;
    QTest::newRow("wandering link, no turn before: fires") << true << false << true;
    QTest::newRow("wandering link, a turn before: holds") << true << true << false;
}

void tst_Gunnery::wanderingDelay()
{
    QFETCH(bool, wandering);
    QFETCH(bool, turnBefore);

    World w = scene(0);
    add(w, WorldObject::Asteroid, 1, Machine::smallAsteroid, atX(0, 2500), atY(0, 2500));
    w.keyDelayShortest = 0;
    w.keyDelayLongest = wandering ? 1 : 0;
    w.keysInForce = quint8(Protocol::KeyBase | (turnBefore ? Protocol::KeyLeft : 0));

    Gunnery gunnery;
    QTEST(gunnery.decide(w, PilotDecision()).fire, "fire");
}

void tst_Gunnery::turnHeldForShot_data()
{
    QTest::addColumn<bool>("wandering");
    QTest::addColumn<bool>("turnBefore"); // the keys in force before the press turn left
    QTest::addColumn<bool>("fire");
    QTest::addColumn<int>("turn");

    // A small asteroid far off in line and a small saucer off to the left, worth
    // turning to. A shot held back by the turn before its press holds the turn as
    // well, so that the next press leaves at this heading under either delay.
    QTest::newRow("steady link, a turn before: fires and turns") << false << true << true << 1;
    QTest::newRow("wandering link, no turn before: fires and turns") << true << false << true << 1;
    QTest::newRow("wandering link, a turn before: holds both") << true << true << false << 0;
}

void tst_Gunnery::turnHeldForShot()
{
    QFETCH(bool, wandering);
    QFETCH(bool, turnBefore);

    World w = scene(0);
    add(w, WorldObject::Asteroid, 1, Machine::smallAsteroid, atX(0, 2500), atY(0, 2500));
    add(w, WorldObject::Saucer, 2, 1, atX(64, 1500), atY(64, 1500));
    w.keyDelayShortest = 0;
    w.keyDelayLongest = wandering ? 1 : 0;
    w.keysInForce = quint8(Protocol::KeyBase | (turnBefore ? Protocol::KeyLeft : 0));

    Gunnery gunnery;
    const GunneryDecision d = gunnery.decide(w, PilotDecision());
    QTEST(d.fire, "fire");
    QTEST(d.turn, "turn");
    QCOMPARE(d.turnHeld, !d.fire && wandering);
}

void tst_Gunnery::turnsBeforeThePress_data()
{
    QTest::addColumn<bool>("wandering");
    QTest::addColumn<bool>("turnInForce"); // the byte acting now turns left
    QTest::addColumn<bool>("turnPending"); // the byte acting next turns left
    QTest::addColumn<bool>("fire");

    // A link holding keys a frame (or two, when it wanders) and a small asteroid far
    // off in line with the heading the press finds. Any byte before the press may
    // act twice or never as the delay moves, not just the last: a turn in either
    // holds the shot back.
    QTest::newRow("steady link, a turn in force: fires") << false << true << false << true;
    QTest::newRow("wandering link, no turn: fires") << true << false << false << true;
    QTest::newRow("wandering link, a turn pending: holds") << true << false << true << false;
    QTest::newRow("wandering link, a turn in force: holds") << true << true << false << false;
}

void tst_Gunnery::turnsBeforeThePress()
{
    QFETCH(bool, wandering);
    QFETCH(bool, turnInForce);
    QFETCH(bool, turnPending);

    // The pending turn brings the ship onto the asteroid's heading.
    World w = scene(turnPending ? Machine::heading(-Machine::turnStepsPerFrame) : 0);
    add(w, WorldObject::Asteroid, 1, Machine::smallAsteroid, atX(0, 2500), atY(0, 2500));
    w.keyDelay = 1;
    w.keyDelayShortest = 1;
    w.keyDelayLongest = wandering ? 2 : 1;
    w.keysInForce = quint8(Protocol::KeyBase | (turnInForce ? Protocol::KeyLeft : 0));
    w.pendingKeyCount = 1;
    w.pendingKeys[0] = quint8(Protocol::KeyBase | (turnPending ? Protocol::KeyLeft : 0));

    Gunnery gunnery;
    const GunneryDecision d = gunnery.decide(w, PilotDecision());
    QTEST(d.fire, "fire");
    QCOMPARE(d.turnHeld, !d.fire);
}

void tst_Gunnery::nothingWithoutAShip()
{
    World w = scene();
    w.ship.present = false;
    add(w, WorldObject::Asteroid, 1, Machine::largeAsteroid, shipX + 900, shipY);
    Gunnery gunnery;
    const GunneryDecision d = gunnery.decide(w, PilotDecision());
    QVERIFY(!d.fire);
    QCOMPARE(d.turn, 0);
}

// What the monitor is told of a target after a press at it: claimed by the press
// until the frames show the shot, then by the shot, if its track meets it first.
void tst_Gunnery::shotAtTarget_data()
{
    QTest::addColumn<bool>("shotShown");
    QTest::addColumn<int>("shotVx"); // units a frame
    QTest::addColumn<bool>("inTheWay"); // a large asteroid between the ship and the target
    QTest::addColumn<bool>("shipPresent");
    QTest::addColumn<Gunnery::ShotAtTarget>("atTarget");

    using At = Gunnery::ShotAtTarget;
    QTest::newRow("the press not shown yet: on its way")
        << false << 0 << false << true << At::OnItsWay;
    QTest::newRow("the shot shown towards it: on its way")
        << true << 63 << false << true << At::OnItsWay;
    QTest::newRow("the shot shown going elsewhere: will miss")
        << true << -63 << false << true << At::WillMiss;
    QTest::newRow("the shot shown, another in its way: will miss")
        << true << 63 << true << true << At::WillMiss;
    QTest::newRow("no ship: no target") << true << 63 << false << false << At::None;
}

void tst_Gunnery::shotAtTarget()
{
    QFETCH(bool, shotShown);
    QFETCH(int, shotVx);
    QFETCH(bool, inTheWay);
    QFETCH(bool, shipPresent);

    World w = scene();
    add(w, WorldObject::Asteroid, 1, Machine::smallAsteroid, shipX + 900, shipY);
    add(w, WorldObject::Asteroid, 2, Machine::smallAsteroid, shipX, shipY + 2000);
    Gunnery gunnery;
    const GunneryDecision pressed = gunnery.decide(w, PilotDecision());
    QVERIFY(pressed.fire);
    QCOMPARE(pressed.shotTargetId, 1);
    QCOMPARE(gunnery.shotAtTarget(1), Gunnery::ShotAtTarget::OnItsWay);
    QCOMPARE(gunnery.shotAtTarget(2), Gunnery::ShotAtTarget::None);

    // The press acts in the next frame, where its shot is drawn with its velocity.
    ++w.frame;
    w.ship.present = shipPresent;
    if (inTheWay)
        add(w, WorldObject::Asteroid, 3, Machine::largeAsteroid, shipX + 400, shipY);
    if (shotShown) {
        WorldObject &shot = add(w, WorldObject::ShipShot, 4, 0, shipX + 100, shipY, shotVx, 0);
        shot.launchFrame = w.frame;
    }
    QVERIFY(!gunnery.decide(w, PilotDecision()).fire);
    QTEST(gunnery.shotAtTarget(1), "atTarget");
    QCOMPARE(gunnery.shotAtTarget(2), Gunnery::ShotAtTarget::None);
    // An id the world has not got.
    QCOMPARE(gunnery.shotAtTarget(99), Gunnery::ShotAtTarget::None);
}

QTEST_APPLESS_MAIN(tst_Gunnery)
#include "tst_gunnery.moc"
