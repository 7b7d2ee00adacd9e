#include "ai/planner/machine.h"
#include "ai/planner/shotmodel.h"

#include <QTest>

using ShotModel::Track;

// Rows computed by hand from the machine's rules: T(a) = round(127 sin(2 pi a/256)),
// d = T/2 by arithmetic shift, start offset d + d/2, velocity d plus the ship's
// whole velocity clamped to 111, the octagon on |delta| / 2 (one less for a
// negative delta), no hit across the edge, 68 tested frames of a shot's life.
class tst_ShotModel : public QObject
{
    Q_OBJECT

private slots:
    void launch_data();
    void launch();
    void meeting_data();
    void meeting();
};

void tst_ShotModel::launch_data()
{
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("shipVx");
    QTest::addColumn<int>("shipVy");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("vx");
    QTest::addColumn<int>("vy");

    // From a ship at (1000, 1000).
    QTest::newRow("right, at rest") << 0 << 0 << 0 << 1000 + 94 + 63 << 1000 << 63 << 0;
    QTest::newRow("left: -127 shifts to -64, offset -96")
        << 128 << 0 << 0 << 1000 - 96 - 64 << 1000 << -64 << 0;
    QTest::newRow("up") << 64 << 0 << 0 << 1000 << 1000 + 94 + 63 << 0 << 63;
    QTest::newRow("45 degrees: T = 90")
        << 32 << 0 << 0 << 1000 + 67 + 45 << 1000 + 67 + 45 << 45 << 45;
    QTest::newRow("the ship's velocity adds, not to the offset")
        << 0 << 20 << -5 << 1000 + 94 + 83 << 1000 - 5 << 83 << -5;
    QTest::newRow("clamped at 111") << 0 << 60 << 0 << 1000 + 94 + 111 << 1000 << 111 << 0;
    QTest::newRow("clamped at -111") << 128 << -60 << 0 << 1000 - 96 - 111 << 1000 << -111 << 0;
}

void tst_ShotModel::launch()
{
    QFETCH(int, heading);
    QFETCH(int, shipVx);
    QFETCH(int, shipVy);

    const Track t = ShotModel::launched(1000, 1000, 0, 0, shipVx, shipVy, heading);
    QTEST(t.x, "x");
    QTEST(t.y, "y");
    QTEST(t.vx, "vx");
    QTEST(t.vy, "vy");
}

void tst_ShotModel::meeting_data()
{
    QTest::addColumn<int>("shipX");
    QTest::addColumn<int>("shipY");
    QTest::addColumn<int>("shipVx");
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bodyX");
    QTest::addColumn<int>("bodyY");
    QTest::addColumn<int>("bodyYSpan");
    QTest::addColumn<int>("bodyVx");
    QTest::addColumn<int>("bodyVy");
    QTest::addColumn<int>("growth");
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("sureFrame");

    const int s = Machine::smallAsteroid;
    const int m = Machine::mediumAsteroid;
    const int l = Machine::largeAsteroid;
    // Shot x after frame k: 1157 + 63 k from a ship at rest at x 1000, heading 0.
    QTest::newRow("head-on: delta -843 + 73 k first within -86 at k 11")
        << 1000 << 3000 << 0 << 0 << s << 2000 << 3000 << 0 << -10 << 0 << 0 << 11 << 11;
    QTest::newRow("crossing: at k 11 the shot is 74 short in y, at 12 43")
        << 4000 << 1000 << 0 << 64 << m << 3740 << 2000 << 0 << 20 << 0 << 0 << 12 << 12;
    QTest::newRow("the corner cut: at k 5 dx = dy = 112, inside the box, outside the octagon")
        << 1000 << 1000 << 0 << 32 << l << 1562 << 1562 << 0 << 0 << 0 << 0 << 6 << 6;
    QTest::newRow("across the wrap: 8157, then 28 is 272 short, 91 hits")
        << 8000 << 3000 << 0 << 0 << l << 300 << 3000 << 0 << 0 << 0 << 0 << 2 << 2;
    QTest::newRow("no hit across the edge")
        << 8180 << 1000 << 0 << 64 << s << 20 << 1500 << 0 << 0 << 0 << 0 << -1 << -1;
    QTest::newRow("passes at dy = R above")
        << 1000 << 3000 << 0 << 0 << s << 1787 << 2915 << 0 << 0 << 0 << 0 << 10 << 10;
    QTest::newRow("passes at dy = R + 1 above: a miss")
        << 1000 << 3000 << 0 << 0 << s << 1787 << 2913 << 0 << 0 << 0 << 0 << -1 << -1;
    // Below, the shot's y less the body's is -86, halved 42 = R; the body's less the
    // shot's, 86, halves to 43: a hit one way only, so not sure. At -85 both give 42.
    QTest::newRow("passes at dy = R below, one way only: not sure")
        << 1000 << 3000 << 0 << 0 << s << 1787 << 3086 << 0 << 0 << 0 << 0 << 10 << -1;
    QTest::newRow("passes at dy = R below both ways: sure")
        << 1000 << 3000 << 0 << 0 << s << 1787 << 3085 << 0 << 0 << 0 << 0 << 10 << 10;
    QTest::newRow("passes at dy = R + 1 below: a miss")
        << 1000 << 3000 << 0 << 0 << s << 1787 << 3087 << 0 << 0 << 0 << 0 << -1 << -1;
    QTest::newRow("a span reaching R + 1: the centre hits, not surely")
        << 1000 << 3000 << 0 << 0 << s << 1787 << 2913 << 4 << 0 << 0 << 0 << 10 << -1;
    QTest::newRow("a span within R: sure")
        << 1000 << 3000 << 0 << 0 << s << 1787 << 2915 << 2 << 0 << 0 << 0 << 10 << 10;
    QTest::newRow("the ship moving: 1177 + 83 k")
        << 1000 << 3000 << 20 << 0 << s << 2000 << 3000 << 0 << 0 << 0 << 0 << 9 << 9;
    QTest::newRow("the ship fast: clamped to 111")
        << 1000 << 3000 << 60 << 0 << s << 3000 << 3000 << 0 << 0 << 0 << 0 << 16 << 16;
    // 60 units short of the body at k: delta -123 a frame before, a miss.
    QTest::newRow("meets in the last tested frame")
        << 1000 << 3000 << 0 << 0 << s << 1157 + 63 * 67 + 60 << 3000 << 0 << 0 << 0 << 0 << 67
        << 67;
    QTest::newRow("expires a frame before it would meet")
        << 1000 << 3000 << 0 << 0 << s << 1157 + 63 * 68 + 60 << 3000 << 0 << 0 << 0 << 0 << -1
        << -1;
    QTest::newRow("a body running away: -1843 + 32 k first within -86 at k 55")
        << 1000 << 3000 << 0 << 0 << s << 3000 << 3000 << 0 << 31 << 0 << 0 << 55 << 55;
    // Velocities known to within a unit a frame: at k 10 the difference may be 10
    // units more either way, past R.
    QTest::newRow("at dy = R, the velocity open by one: not sure")
        << 1000 << 3000 << 0 << 0 << s << 1787 << 2915 << 0 << 0 << 0 << 1 << 10 << -1;
    QTest::newRow("at dy = R - 10, the velocity open by one: sure from k 10")
        << 1000 << 3000 << 0 << 0 << s << 1787 << 2925 << 0 << 0 << 0 << 1 << 10 << 10;
    QTest::newRow("a body met round the wrap of y")
        << 4000 << 5500 << 0 << 64 << m << 4000 << 500 << 0 << 0 << -10 << 0 << 12 << 12;
}

void tst_ShotModel::meeting()
{
    QFETCH(int, shipX);
    QFETCH(int, shipY);
    QFETCH(int, shipVx);
    QFETCH(int, heading);
    QFETCH(int, size);
    QFETCH(int, bodyX);
    QFETCH(int, bodyY);
    QFETCH(int, bodyYSpan);
    QFETCH(int, bodyVx);
    QFETCH(int, bodyVy);
    QFETCH(int, growth);

    const Track shot = ShotModel::launched(shipX, shipY, 0, 0, shipVx, 0, heading);
    const Track body { bodyX, bodyY, 0, bodyYSpan, bodyVx, bodyVy };
    const int reach = Machine::reach(Machine::Mover::Shot, Machine::asteroidBody(size));
    const ShotModel::Meeting meeting
        = ShotModel::meet(shot, body, reach, Machine::shotTestedFrames, growth);
    QTEST(meeting.frame, "frame");
    QTEST(meeting.sureFrame, "sureFrame");
}

QTEST_APPLESS_MAIN(tst_ShotModel)
#include "tst_shotmodel.moc"
