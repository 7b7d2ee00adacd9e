#include "ai/planner/foresight.h"
#include "worldfixture.h"

#include <QTest>

using namespace WorldFixture;

// What the pilot foresees: the first frame each kind of object would hit the
// ship in, by the machine's octagon test with the pair's reach (ship and small /
// large asteroid 70 / 160, shot and ship 42, large saucer and ship 79).
class tst_Foresight : public QObject
{
    Q_OBJECT

private slots:
    void firstHit_data();
    void firstHit();
    void thrustMovesTheCourse_data();
    void thrustMovesTheCourse();
};

namespace {

WorldObject at(WorldObject::Kind kind, int size, int x, int y, int vx, int vy)
{
    return object(kind, size, x - shipX, y - shipY, vx, vy);
}

// A shot drawn in all but the last few frames a shot can be drawn in.
WorldObject longSeen(WorldObject o)
{
    o.framesSeen = Machine::shotLifeMinFrames;
    return o;
}

} // namespace

void tst_Foresight::firstHit_data()
{
    QTest::addColumn<QList<WorldObject>>("objects");
    QTest::addColumn<QPoint>("ship");
    QTest::addColumn<double>("shipVx"); // units per frame
    QTest::addColumn<int>("frames"); // after the world's frame; 0 for none
    QTest::addColumn<int>("index"); // the object that hits

    const QPoint centre(shipX, shipY);
    const QPoint leftEdge(20, shipY);
    const auto small = Machine::smallAsteroid;
    const auto large = Machine::largeAsteroid;
    const auto saucerShot = WorldObject::SaucerShot;
    const auto shipShot = WorldObject::ShipShot;

    // 800 - 10 k units apart: 140 in frame 66, inside 2 x 70.
    QTest::newRow("small asteroid head on")
        << QList { asteroid(small, 800, 0, -10, 0) } << centre << 0.0 << 66 << 0;
    QTest::newRow("large asteroid head on: reach 160")
        << QList { asteroid(large, 800, 0, -10, 0) } << centre << 0.0 << 48 << 0;
    // 142 off: dy 70 for a negative difference, 71 for a positive one; the rules
    // leave the order open, so it counts. Then dx + dy < 105 from 70 units in x.
    QTest::newRow("passes 142 units off: in the corner cut")
        << QList { asteroid(small, 800, 142, -10, 0) } << centre << 0.0 << 73 << 0;
    QTest::newRow("passes 143 units off: clear")
        << QList { asteroid(small, 800, 143, -10, 0) } << centre << 0.0 << 0 << -1;
    QTest::newRow("passes 143 units below: clear")
        << QList { asteroid(small, 800, -143, -10, 0) } << centre << 0.0 << 0 << -1;
    QTest::newRow("exploding asteroid: no danger")
        << QList { exploding(asteroid(small, 800, 0, -10, 0)) } << centre << 0.0 << 0 << -1;
    QTest::newRow("the first of two")
        << QList { asteroid(small, 800, 0, -10, 0), asteroid(small, 0, -700, 0, 12) } << centre
        << 0.0 << 47 << 1;

    QTest::newRow("60 units apart across the left edge: never")
        << QList { at(WorldObject::Asteroid, small, 8152, shipY, 0, 0) } << leftEdge << 0.0 << 0
        << -1;
    QTest::newRow("comes round the wrap, then hits")
        << QList { at(WorldObject::Asteroid, small, 8100, shipY, 20, 0) } << leftEdge << 0.0 << 5
        << 0;
    QTest::newRow("the saucer leaves at the edge instead")
        << QList { at(WorldObject::Saucer, 2, 8100, shipY, 16, 0) } << leftEdge << 0.0 << 0 << -1;
    QTest::newRow("large saucer: reach 79")
        << QList { object(WorldObject::Saucer, 2, -1000, 0, 16, 0) } << centre << 0.0 << 53 << 0;

    // -1000 + 64 k: -40 in frame 15.
    QTest::newRow("saucer shot aimed at the ship")
        << QList { object(saucerShot, 0, -1000, 0, 64, 0) } << centre << 0.0 << 15 << 0;
    QTest::newRow("saucer shot ends first: its last frame is not tested")
        << QList { withLife(object(saucerShot, 0, -1000, 0, 64, 0), 15) } << centre << 0.0 << 0
        << -1;
    // -100 + 64 k: 36 units off in frame 1. A shot drawn 69 frames is near the end
    // of its life, which the world bounds: when nothing is left of it, no danger.
    QTest::newRow("saucer shot drawn for the last time: no danger")
        << QList { longSeen(withLife(object(saucerShot, 0, -100, 0, 64, 0), 0)) } << centre << 0.0
        << 0 << -1;
    QTest::newRow("saucer shot drawn once more: not tested then")
        << QList { longSeen(withLife(object(saucerShot, 0, -100, 0, 64, 0), 1)) } << centre << 0.0
        << 0 << -1;
    QTest::newRow("saucer shot drawn twice more: hits in the first")
        << QList { longSeen(withLife(object(saucerShot, 0, -100, 0, 64, 0), 2)) } << centre << 0.0
        << 1 << 0;
    // 2000 + 64 k comes round 6144 to 48 units below the ship in frame 64.
    QTest::newRow("own shot round the vertical wrap")
        << QList { withLife(object(shipShot, 0, 0, 2000, 0, 64), 70) } << centre << 0.0 << 64 << 0;
    QTest::newRow("own shot ends before it comes round")
        << QList { object(shipShot, 0, 0, 2000, 0, 64) } << centre << 0.0 << 0 << -1;

    // The shot meets the asteroid 700 units ahead of the ship in frame 10.
    QTest::newRow("small asteroid a shot in flight destroys first")
        << QList { asteroid(small, 800, 0, -10, 0), object(shipShot, 0, 700, 640, 0, -64) }
        << centre << 0.0 << 0 << -1;
    QTest::newRow("saucer shot destroys it first as well")
        << QList { asteroid(small, 800, 0, -10, 0), object(saucerShot, 0, 700, 640, 0, -64) }
        << centre << 0.0 << 0 << -1;
    QTest::newRow("large asteroid a shot hits first: its pieces come on")
        << QList { asteroid(large, 800, 0, -10, 0), object(shipShot, 0, 700, 640, 0, -64) }
        << centre << 0.0 << 48 << 0;

    // 10 units a frame, friction on even frames: 460 units on in frame 54.
    QTest::newRow("ship coasting into a resting asteroid")
        << QList { asteroid(small, 600, 0, 0, 0) } << centre << 10.0 << 54 << 0;
}

void tst_Foresight::firstHit()
{
    QFETCH(QList<WorldObject>, objects);
    QFETCH(QPoint, ship);
    QFETCH(double, shipVx);
    QFETCH(int, frames);
    QFETCH(int, index);

    World w = world(objects);
    w.ship.x = ship.x();
    w.ship.y = ship.y();
    w.ship.vx = shipVx;
    Foresight foresight;
    foresight.prepare(w);
    ShipCourse course;
    foresight.plot(w, Manoeuvre(), course);
    const ForeseenHit hit = foresight.firstHit(course, 0);
    QCOMPARE(hit.frames, frames);
    QCOMPARE(hit.index, index);
}

void tst_Foresight::thrustMovesTheCourse_data()
{
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<bool>("thrustFrame"); // whether thrust and friction act in frame
    QTest::addColumn<int>("x5"); // the course 5 and 6 frames ahead, less shipX
    QTest::addColumn<int>("x6");

    // Frames 1, 2 pending; thrust in 3 to 6, acting in 4 and 6 or in 3 and 5: 254,
    // then 508 256ths, moving a unit a frame from the second.
    QTest::newRow("acting in even frames ahead") << qint64(1000) << true << 0 << 1;
    QTest::newRow("acting in odd frames ahead") << qint64(1000) << false << 1 << 2;
    QTest::newRow("an odd frame that thrust acts in") << qint64(1001) << true << 0 << 1;
}

// Thrust from rest along heading 0: 2 x 127 / 256 a thrust frame, moving by the
// whole part only; keys pending act first, the manoeuvre after them.
void tst_Foresight::thrustMovesTheCourse()
{
    QFETCH(qint64, frame);
    QFETCH(bool, thrustFrame);
    QFETCH(int, x5);
    QFETCH(int, x6);

    World w = world({}, 2);
    w.frame = frame;
    w.thrustFrame = thrustFrame;
    w.thrustPhaseKnown = true;
    w.pendingKeys[0] = 0;
    w.pendingKeys[1] = 0;
    Foresight foresight;
    foresight.prepare(w);
    ShipCourse course;
    foresight.plot(w, Manoeuvre { 0, 0, 4 }, course);
    QCOMPARE(course.x[3], shipX);
    QCOMPARE(course.x[5], shipX + x5);
    QCOMPARE(course.x[6], shipX + x6);
    QCOMPARE(course.y[6], shipY);
    // Friction in the 37 thrust frames from 7 or 8 on, 3 256ths each while the
    // whole part is 1.
    QCOMPARE(course.vx256, 508 - 37 * 3);
}

QTEST_APPLESS_MAIN(tst_Foresight)
#include "tst_foresight.moc"
