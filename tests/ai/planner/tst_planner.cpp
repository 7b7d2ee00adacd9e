/*
 * Runs a Planner over small fixture worlds and checks what describe writes into an EngineObjects
 * list after decide. The ship comes first, then one entry for each object that is not exploding,
 * with its kind, size, owner, beam position and velocity. Beam points here are 512 plus the world
 * offset from the ship divided by 8, so a dx of 900 lands at 624.5; velocities are divided by 8
 * the same way. Further tests check that the target and threat marks match the plan decide leaves,
 * and that a world without a ship gives only its objects.
 */
#include "ai/planner/machine.h"
#include "ai/planner/planner.h"
#include "worldfixture.h"

#include <QTest>

using namespace WorldFixture;

// Registered so that the enum columns of describesEachObject_data can be stored in QTest rows and
// fetched back.
Q_DECLARE_METATYPE(EngineObject::Kind)
Q_DECLARE_METATYPE(EngineObject::Size)
Q_DECLARE_METATYPE(EngineObject::Owner)

// What the planner tells the monitor of the World it has decided on: every object
// of the frame where the frame draws it, in beam units, how it moves once the
// perception knows, and what the pilot and the gunnery make of it.
class tst_Planner : public QObject
{
    Q_OBJECT

private slots:
    void describesEachObject_data();
    void describesEachObject();
    void marksFollowTheDecision();
    void withoutShipNoShipAndNoTarget();

private:
    static const EngineObject *find(const EngineObjects &objects, EngineObject::Kind kind,
                                    int nth = 0);
};

// Walks the list in order and counts matches of kind down from nth, so nth 0 returns the first
// match and nth 2 the third; nullptr when there are fewer matches than that.
const EngineObject *tst_Planner::find(const EngineObjects &objects, EngineObject::Kind kind,
                                      int nth)
{
    for (int i = 0; i < objects.count; ++i) {
        if (objects.objects[i].kind == kind && nth-- == 0)
            return &objects.objects[i];
    }
    return nullptr;
}

void tst_Planner::describesEachObject_data()
{
    QTest::addColumn<WorldObject>("object");
    QTest::addColumn<bool>("described");
    QTest::addColumn<EngineObject::Kind>("kind");
    QTest::addColumn<EngineObject::Size>("size");
    QTest::addColumn<EngineObject::Owner>("owner");
    QTest::addColumn<QPointF>("position"); // beam units
    QTest::addColumn<bool>("moves"); // a velocity is given
    QTest::addColumn<QPointF>("velocity"); // beam units a frame

    // Every row made through this lambda expects the object to be described; the exploding row is
    // added by hand because its remaining columns are placeholders.
    const auto row = [](const char *name, const WorldObject &o, EngineObject::Kind kind,
                        EngineObject::Size size, EngineObject::Owner owner, QPointF position,
                        bool moves, QPointF velocity = {}) {
        QTest::newRow(name) << o << true << kind << size << owner << position << moves << velocity;
    };
    // The ship stands at beam (512, 512).
    row("small asteroid", asteroid(Machine::smallAsteroid, 900, 40, 6, -12), EngineObject::Asteroid,
        EngineObject::Small, EngineObject::NobodyKnown, QPointF(624.5, 517), true,
        QPointF(0.75, -1.5));
    // An asteroid whose velocity is not yet known, with vx bounds of -31 to 31, must come out with
    // no velocity at all rather than a velocity of 0.
    WorldObject open = asteroid(Machine::mediumAsteroid, -800, 0, 0, 0);
    open.velocityKnown = false;
    open.vxMin = -31;
    open.vxMax = 31;
    row("medium asteroid, its velocity still open", open, EngineObject::Asteroid,
        EngineObject::Medium, EngineObject::NobodyKnown, QPointF(412, 512), false);
    // Taken at the middle of its spans: x 80 + 7/2 = 83.5 and y -160 + 4/2 = -158, divided by 8,
    // give 522.4375 and 492.25; the velocity -31, 8 gives -3.875, 1.
    WorldObject spans = asteroid(Machine::largeAsteroid, 80, -160, -31, 8);
    spans.xSpan = 7;
    spans.ySpan = 4;
    row("large asteroid, in the middle of its spans", spans, EngineObject::Asteroid,
        EngineObject::Large, EngineObject::NobodyKnown, QPointF(522.4375, 492.25), true,
        QPointF(-3.875, 1));
    // dx -4200 and dy 3100 leave the world, so the fixture wraps them; the expected point is where
    // that wrapped position is drawn, not an image of the object beside the ship.
    row("across the wrap", asteroid(Machine::smallAsteroid, -4200, 3100, 6, 6),
        EngineObject::Asteroid, EngineObject::Small, EngineObject::NobodyKnown,
        QPointF(1011, 131.5), true, QPointF(0.75, 0.75));
    // Saucer size 1 maps to Small and 2 to Large; 400 units off is 50 beam units and 16 a frame is
    // 2.
    row("small saucer", object(WorldObject::Saucer, 1, 400, 400, 16, 0), EngineObject::Saucer,
        EngineObject::Small, EngineObject::NobodyKnown, QPointF(562, 562), true, QPointF(2, 0));
    row("large saucer", object(WorldObject::Saucer, 2, 400, 400, -16, 16), EngineObject::Saucer,
        EngineObject::Large, EngineObject::NobodyKnown, QPointF(562, 562), true, QPointF(-2, 2));

    WorldObject shipShot = object(WorldObject::ShipShot, 0, 160, 0, 63, 0);
    // Launched two frames before the world's frame 1000, the shot is known to be the ship's; the
    // same shot with launchFrame -1 gets no owner.
    shipShot.launchFrame = 998;
    row("ship's shot seen leaving", shipShot, EngineObject::Shot, EngineObject::AnySize,
        EngineObject::FromShip, QPointF(532, 512), true, QPointF(7.875, 0));
    shipShot.launchFrame = -1;
    row("ship's shot first seen in flight", shipShot, EngineObject::Shot, EngineObject::AnySize,
        EngineObject::NobodyKnown, QPointF(532, 512), true, QPointF(7.875, 0));
    WorldObject saucerShot = object(WorldObject::SaucerShot, 0, 800, 800, -40, -40);
    // Launched at 990 the shot is FromSaucer; with -1 below it falls back to NobodyKnown, even
    // though its kind is still SaucerShot.
    saucerShot.launchFrame = 990;
    row("saucer's shot seen leaving", saucerShot, EngineObject::Shot, EngineObject::AnySize,
        EngineObject::FromSaucer, QPointF(612, 612), true, QPointF(-5, -5));
    saucerShot.launchFrame = -1;
    row("saucer's shot first seen in flight", saucerShot, EngineObject::Shot, EngineObject::AnySize,
        EngineObject::NobodyKnown, QPointF(612, 612), true, QPointF(-5, -5));

    // An exploding asteroid is left out: only the ship is written, and the other columns of this
    // row are never read.
    QTest::newRow("exploding: debris, no object of the frame")
        << exploding(asteroid(Machine::largeAsteroid, 900, 0, 0, 0)) << false
        << EngineObject::Asteroid << EngineObject::AnySize << EngineObject::NobodyKnown << QPointF()
        << false << QPointF();
}

void tst_Planner::describesEachObject()
{
    QFETCH(WorldObject, object);
    QFETCH(bool, described);
    QFETCH(EngineObject::Kind, kind);
    QFETCH(QPointF, position);
    QFETCH(bool, moves);
    QFETCH(QPointF, velocity);

    World w = world({ object });
    // A ship velocity of 2.5, -1 shows that the ship's entry is scaled by 8 like any object's.
    w.ship.vx = 2.5;
    w.ship.vy = -1;
    Planner planner;
    // decide comes before describe because the marks that describe writes are compared with the
    // plan decide produced.
    planner.decide(w);
    EngineObjects objects;
    // Whatever the room held before is gone.
    objects.count = 7;
    planner.describe(w, objects);

    QCOMPARE(objects.count, described ? 2 : 1);
    // When the ship is present it takes slot 0, so the described object, if any, is slot 1.
    const EngineObject &ship = objects.objects[0];
    QCOMPARE(ship.kind, EngineObject::Ship);
    QCOMPARE(ship.position, QPointF(512, 512));
    QVERIFY(ship.velocity);
    QCOMPARE(*ship.velocity, QPointF(2.5 / 8, -1.0 / 8));
    if (!described)
        return;
    const EngineObject &o = objects.objects[1];
    QCOMPARE(o.kind, kind);
    // size and owner are compared straight from their row columns with QTEST, so they need no
    // QFETCH.
    QTEST(o.size, "size");
    QTEST(o.owner, "owner");
    QCOMPARE(o.position, position);
    QCOMPARE(o.velocity.has_value(), moves);
    if (moves)
        QCOMPARE(*o.velocity, velocity);
}

// The marks are the decision's: the target is the one the plan rings, the threat
// the one the pilot avoids, and an asteroid that a shot in flight is to hit is
// marked so; one nobody aims at or fears has no mark.
void tst_Planner::marksFollowTheDecision()
{
    // Five objects plus the ship give the six entries checked below; the shot is the fourth one
    // given, objects[3].
    World w = world({
        asteroid(Machine::smallAsteroid, 900, 0, 0, 0), // in line with the gun
        asteroid(Machine::largeAsteroid, -1500, 0, 31, 0), // straight at the ship
        asteroid(Machine::smallAsteroid, 0, 1500, 0, 0), // above, a shot on its way
        object(WorldObject::ShipShot, 0, 0, 300, 0, 63),
        asteroid(Machine::smallAsteroid, 3000, -2500, 6, -6), // far off, going away
    });
    // Launched ten frames before frame 1000, the shot counts as the ship's own and, flying up at
    // 63 a frame, is expected to be on its way to the asteroid above.
    w.objects[3].launchFrame = 990;
    Planner planner;
    planner.decide(w);
    QVERIFY(planner.plan().target);
    QVERIFY(planner.plan().threat);
    EngineObjects objects;
    planner.describe(w, objects);
    QCOMPARE(objects.count, 6);

    int targets = 0;
    int threats = 0;
    for (int i = 0; i < objects.count; ++i) {
        const EngineObject &o = objects.objects[i];
        if (o.target) {
            ++targets;
            // Each marked entry is matched to the plan by its beam position being equal to the
            // plan's point.
            QCOMPARE(o.position, *planner.plan().target);
        }
        if (o.threat) {
            ++threats;
            QCOMPARE(o.position, *planner.plan().threat);
        }
    }
    QCOMPARE(targets, 1);
    QCOMPARE(threats, 1);
    // nth counts asteroids only, in the order given, so 2 is the one above and 3 the far one; this
    // depends on describe keeping the world's order.
    const EngineObject *above = find(objects, EngineObject::Asteroid, 2);
    QVERIFY(above);
    QVERIFY(above->shotOnItsWay);
    QVERIFY(!above->shotWillMiss);
    const EngineObject *far = find(objects, EngineObject::Asteroid, 3);
    QVERIFY(far);
    QVERIFY(!far->target && !far->threat && !far->shotOnItsWay && !far->shotWillMiss);
}

void tst_Planner::withoutShipNoShipAndNoTarget()
{
    World w = world({ asteroid(Machine::smallAsteroid, 900, 0, 0, 0) });
    // Only the ship is removed: the asteroid stays and lands in slot 0, unmarked.
    w.ship.present = false;
    Planner planner;
    planner.decide(w);
    EngineObjects objects;
    planner.describe(w, objects);
    QCOMPARE(objects.count, 1);
    QCOMPARE(objects.objects[0].kind, EngineObject::Asteroid);
    QVERIFY(!objects.objects[0].target && !objects.objects[0].shotOnItsWay);
}

QTEST_APPLESS_MAIN(tst_Planner)
#include "tst_planner.moc"
