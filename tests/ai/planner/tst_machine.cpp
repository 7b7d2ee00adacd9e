/*
 * Checks the Machine figures the planner builds on, using Qt Test's data-driven slots. Each
 * `_data` slot fills named rows of inputs and expected results. The slot of the same name fetches
 * one row and compares a single Machine call against it. Rows and slots share no state, so any row
 * can be run or changed alone.
 */
#include "ai/planner/machine.h"

#include <QTest>

using Machine::Body;
using Machine::Mover;

// The machine's figures the planner relies on, row by row from the rules as they
// state them: the direction table, the shot's launch, the collision test and each
// pair's R, thrust and friction in 256ths, the hyperspace failure share.
class tst_Machine : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each slot in turn, calling a slot's `_data` partner first and then running the
    // slot once per row it adds.
    void directionTable_data();
    void directionTable();
    void shotLaunch_data();
    void shotLaunch();
    void pairReach_data();
    void pairReach();
    void collision_data();
    void collision();
    void collisionBothWays_data();
    void collisionBothWays();
    void thrustAndFriction_data();
    void thrustAndFriction();
    void hyperspaceFailure_data();
    void hyperspaceFailure();
    void wrap_data();
    void wrap();
};

void tst_Machine::directionTable_data()
{
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");

    QTest::newRow("right") << 0 << 127 << 0;
    QTest::newRow("one step: 127 sin(2 pi / 256) = 3.1") << 1 << 127 << 3;
    QTest::newRow("22.5 degrees: 48.6 and 117.3") << 16 << 117 << 49;
    QTest::newRow("45 degrees: 89.8") << 32 << 90 << 90;
    QTest::newRow("up") << 64 << 0 << 127;
    QTest::newRow("left") << 128 << -127 << 0;
    QTest::newRow("down") << 192 << 0 << -127;
    QTest::newRow("the last step before the seam") << 255 << 127 << -3;
    // Headings reduce modulo 256, so 256 + 64 is read as 64 and -64 as 192, and they must give the
    // same figures as the up and down rows.
    QTest::newRow("past the seam wraps") << 256 + 64 << 0 << 127;
    QTest::newRow("negative wraps") << -64 << 0 << -127;
}

void tst_Machine::directionTable()
{
    QFETCH(int, heading);
    QFETCH(int, x);
    QFETCH(int, y);
    QCOMPARE(Machine::directionX(heading), x);
    QCOMPARE(Machine::directionY(heading), y);
}

// The expected figures fit d = T shifted right by one, which rounds down, so odd negatives drop
// further. The offset is d plus d shifted again, and the velocity is d plus the ship's whole
// velocity, held within ±111. For example, T = 90 gives d = 45, an offset of 45 + 22 = 67, and a
// velocity of 45 + 10 = 55.
void tst_Machine::shotLaunch_data()
{
    QTest::addColumn<int>("direction"); // T, one axis
    QTest::addColumn<int>("shipWhole"); // the ship's whole velocity on that axis
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("velocity");

    QTest::newRow("T = 127: d = 63, offset 63 + 31") << 127 << 0 << 94 << 63;
    QTest::newRow("T = -127: the shift gives -64, offset -64 - 32") << -127 << 0 << -96 << -64;
    QTest::newRow("T = 0") << 0 << 0 << 0 << 0;
    QTest::newRow("T = -1: -1, offset -1 - 1") << -1 << 0 << -2 << -1;
    QTest::newRow("T = 3: 1, offset 1 + 0") << 3 << 0 << 1 << 1;
    QTest::newRow("the ship's velocity adds to the velocity only") << 90 << 10 << 67 << 55;
    QTest::newRow("clamped at +111") << 127 << 63 << 94 << 111;
    QTest::newRow("clamped at -111") << -127 << -64 << -96 << -111;
    // 63 + (-64) = -1: the ship's motion can turn the shot's velocity round while the offset still
    // lies along T.
    QTest::newRow("against the ship's motion") << 127 << -64 << 94 << -1;
}

void tst_Machine::shotLaunch()
{
    QFETCH(int, direction);
    QFETCH(int, shipWhole);
    QFETCH(int, offset);
    QFETCH(int, velocity);
    QCOMPARE(Machine::shotStartOffset(direction), offset);
    QCOMPARE(Machine::shotVelocity(direction, shipWhole), velocity);
}

// Mover and Body are used as table columns, so they must be known to Qt's meta-type system for
// QFETCH to work.
void tst_Machine::pairReach_data()
{
    QTest::addColumn<Mover>("mover");
    QTest::addColumn<Body>("body");
    QTest::addColumn<int>("reach");

    // The rules' table of pairs, R in half units.
    QTest::newRow("shot, small asteroid") << Mover::Shot << Body::SmallAsteroid << 42;
    QTest::newRow("shot, medium asteroid") << Mover::Shot << Body::MediumAsteroid << 72;
    QTest::newRow("shot, large asteroid") << Mover::Shot << Body::LargeAsteroid << 132;
    QTest::newRow("ship, small asteroid") << Mover::Ship << Body::SmallAsteroid << 70;
    QTest::newRow("ship, medium asteroid") << Mover::Ship << Body::MediumAsteroid << 100;
    QTest::newRow("ship, large asteroid") << Mover::Ship << Body::LargeAsteroid << 160;
    QTest::newRow("shot, ship") << Mover::Shot << Body::Ship << 42;
    QTest::newRow("shot, small saucer") << Mover::Shot << Body::SmallSaucer << 42;
    QTest::newRow("shot, large saucer") << Mover::Shot << Body::LargeSaucer << 72;
    QTest::newRow("small saucer, ship") << Mover::SmallSaucer << Body::Ship << 61;
    QTest::newRow("large saucer, ship") << Mover::LargeSaucer << Body::Ship << 79;
    QTest::newRow("small saucer, small asteroid")
        << Mover::SmallSaucer << Body::SmallAsteroid << 61;
    QTest::newRow("small saucer, large asteroid")
        << Mover::SmallSaucer << Body::LargeAsteroid << 151;
    QTest::newRow("large saucer, medium asteroid")
        << Mover::LargeSaucer << Body::MediumAsteroid << 109;
    QTest::newRow("large saucer, large asteroid")
        << Mover::LargeSaucer << Body::LargeAsteroid << 169;
}

void tst_Machine::pairReach()
{
    QFETCH(Mover, mover);
    QFETCH(Body, body);
    QFETCH(int, reach);
    QCOMPARE(Machine::reach(mover, body), reach);
}

// The rows fit a box test of half-deltas against R plus a diagonal cut at 3R/2. R = 42 gives 63. R
// = 160 gives 240: 150 + 50 = 200 hits, while 150 + 100 = 250 does not. Any delta of 512 or more
// misses whatever R is.
void tst_Machine::collision_data()
{
    QTest::addColumn<int>("deltaX");
    QTest::addColumn<int>("deltaY");
    QTest::addColumn<int>("reach");
    QTest::addColumn<bool>("hit");

    // R = 42, a shot and a small asteroid: dx = |delta| / 2 <= 42, and dx + dy < 63.
    QTest::newRow("on the axis, dx = R") << 85 << 0 << 42 << true;
    QTest::newRow("on the axis, dx = R + 1") << 86 << 0 << 42 << false;
    QTest::newRow("negative delta comes out one smaller: -86 is 42") << -86 << 0 << 42 << true;
    QTest::newRow("-87 is 43") << -87 << 0 << 42 << false;
    QTest::newRow("on y the same") << 0 << -86 << 42 << true;
    QTest::newRow("the corner cut: 31 + 31 < 63") << 63 << 63 << 42 << true;
    QTest::newRow("the corner cut: 32 + 31 is not") << 64 << 63 << 42 << false;
    QTest::newRow("inside the box, outside the cut") << 80 << 60 << 42 << false;
    QTest::newRow("a large asteroid and the ship: R = 160") << 300 << 100 << 160 << true;
    QTest::newRow("a large asteroid and the ship, beyond the cut") << 300 << 200 << 160 << false;
    QTest::newRow("no hit at 512 units whatever R") << 512 << 0 << 300 << false;
    // 511 halves to 255, which is within R = 300 and well under the cut of 450.
    QTest::newRow("at 511 the octagon decides") << 511 << 0 << 300 << true;
}

void tst_Machine::collision()
{
    QFETCH(int, deltaX);
    QFETCH(int, deltaY);
    QFETCH(int, reach);
    QFETCH(bool, hit);
    QCOMPARE(Machine::collides(deltaX, deltaY, reach), hit);
}

// Each row is also checked with both deltas negated, so a hit here means the pair collides
// whichever body is taken first. That is why -86 misses: taken the other way round it is 86, which
// halves to 43.
void tst_Machine::collisionBothWays_data()
{
    QTest::addColumn<int>("deltaX");
    QTest::addColumn<int>("deltaY");
    QTest::addColumn<int>("reach");
    QTest::addColumn<bool>("hit");

    // R = 42: an odd delta halves the same either way, an even one not.
    QTest::newRow("85 and -85 are both 42") << 85 << 0 << 42 << true;
    QTest::newRow("-85 and 85 the same") << -85 << 0 << 42 << true;
    QTest::newRow("-86 is 42, 86 is 43") << -86 << 0 << 42 << false;
    QTest::newRow("86 is 43, whatever -86 is") << 86 << 0 << 42 << false;
    QTest::newRow("on y the same") << 0 << -86 << 42 << false;
    // 31 + 31 < 63 one way; 30 + 31 the other.
    QTest::newRow("the corner cut, either way inside") << 63 << -62 << 42 << true;
    // -64 halves to 31, 64 to 32: 31 + 31 < 63 one way, 32 + 31 not the other.
    QTest::newRow("the corner cut, one way inside") << -64 << 63 << 42 << false;
}

// Every expected result must hold for the negated pair as well, so a row whose result differs
// between the two orders cannot pass.
void tst_Machine::collisionBothWays()
{
    QFETCH(int, deltaX);
    QFETCH(int, deltaY);
    QFETCH(int, reach);
    QFETCH(bool, hit);
    QCOMPARE(Machine::collidesBothWays(deltaX, deltaY, reach), hit);
    // Both ways: the same when the pair is taken the other way round.
    QCOMPARE(Machine::collidesBothWays(-deltaX, -deltaY, reach), hit);
}

// Thrust adds 2T in 256ths and stops short of ±64 whole units. A value landing exactly on -64 ×
// 256 is kept, as the row at -64 × 256 + 254 shows.
void tst_Machine::thrustAndFriction_data()
{
    QTest::addColumn<int>("velocity"); // 256ths of a unit per frame
    QTest::addColumn<int>("direction"); // T on the axis; 0 and no thrust for friction
    QTest::addColumn<bool>("thrust");
    QTest::addColumn<int>("after");

    QTest::newRow("thrust from rest along the axis: 2 T = 254") << 0 << 127 << true << 254;
    QTest::newRow("thrust against the motion") << 512 << -127 << true << 512 - 254;
    QTest::newRow("thrust reaching +64 stops at 63 + 255/256")
        << 64 * 256 - 100 << 127 << true << 64 * 256 - 1;
    QTest::newRow("thrust below -64 stops at -64 + 1/256")
        << -64 * 256 + 100 << -127 << true << -64 * 256 + 1;
    QTest::newRow("thrust to exactly -64 stays") << -64 * 256 + 254 << -127 << true << -64 * 256;
    // Going by the rows, friction takes 2 × whole + 1 from a positive velocity and adds 2 to a
    // negative one. So 2560, whose whole part is 10, loses 21, and -128 becomes -126.
    QTest::newRow("friction at +1: 2 * 1 + 1") << 256 << 0 << false << 256 - 3;
    QTest::newRow("friction at +0.5: whole part 0, 1/256 off") << 128 << 0 << false << 127;
    QTest::newRow("friction at -1: 2 * 1 on") << -256 << 0 << false << -256 + 2;
    QTest::newRow("friction at -0.5: whole part -1, 2/256 on") << -128 << 0 << false << -126;
    QTest::newRow("friction at 10.0") << 2560 << 0 << false << 2560 - 21;
    QTest::newRow("friction leaves 0 alone") << 0 << 0 << false << 0;
}

// The thrust column chooses the call; friction rows carry a direction of 0, which slowed never
// receives.
void tst_Machine::thrustAndFriction()
{
    QFETCH(int, velocity);
    QFETCH(int, direction);
    QFETCH(bool, thrust);
    QFETCH(int, after);
    QCOMPARE(thrust ? Machine::thrusted(velocity, direction) : Machine::slowed(velocity), after);
}

// The rows fit 8 − (n − 3) / 2 thirty-seconds with integer division, kept between 0 and 8. For
// example, 11 asteroids give 8 − 4 = 4, 18 give 8 − 7 = 1, and 19 give 0.
void tst_Machine::hyperspaceFailure_data()
{
    QTest::addColumn<int>("asteroids");
    QTest::addColumn<double>("failure");

    // The rules' list: 25 % up to 4, then one 32nd less every two asteroids.
    QTest::newRow("none") << 0 << 8 / 32.0;
    QTest::newRow("4") << 4 << 8 / 32.0;
    QTest::newRow("5") << 5 << 7 / 32.0;
    QTest::newRow("6") << 6 << 7 / 32.0;
    QTest::newRow("7") << 7 << 6 / 32.0;
    QTest::newRow("10") << 10 << 5 / 32.0;
    QTest::newRow("11") << 11 << 4 / 32.0;
    QTest::newRow("17") << 17 << 1 / 32.0;
    QTest::newRow("18") << 18 << 1 / 32.0;
    QTest::newRow("19: never") << 19 << 0.0;
    QTest::newRow("27") << 27 << 0.0;
}

void tst_Machine::hyperspaceFailure()
{
    QFETCH(int, asteroids);
    QFETCH(double, failure);
    QCOMPARE(Machine::hyperspaceFailure(asteroids), failure);
}

// The across value is the signed shortest step from `from` to `to` on a ring of the given size.
// For 8000 to 100 in 8192, 100 − 8000 = −7900, and adding 8192 gives 292.
void tst_Machine::wrap_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("across");

    QTest::newRow("x, the short way is across the edge") << 8000 << 100 << 8192 << 292;
    QTest::newRow("x, back") << 100 << 8000 << 8192 << -292;
    QTest::newRow("x, inside") << 1000 << 3000 << 8192 << 2000;
    // Exactly half the ring away, the negative half is expected, so the result lies in −size/2 up
    // to, but not including, size/2.
    QTest::newRow("x, half the width") << 0 << 4096 << 8192 << -4096;
    // 44 − 6100 = −6056, and adding the height of 6144 gives 88.
    QTest::newRow("y, across the edge") << 6100 << 44 << 6144 << 88;
    QTest::newRow("y, half the height") << 0 << 3072 << 6144 << -3072;
}

void tst_Machine::wrap()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, size);
    QFETCH(int, across);
    QCOMPARE(Machine::across(from, to, size), across);
}

// The test needs no application object, so the appless main is used. The moc output is included
// here because the Q_OBJECT class is declared in this file.
QTEST_APPLESS_MAIN(tst_Machine)
#include "tst_machine.moc"
