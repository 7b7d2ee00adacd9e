#include "gamefixture.h"
#include "ai/planner/framedecoder.h"
#include "ai/planner/machine.h"
#include "ai/planner/perception.h"
#include "displaylistbuilder.h"
#include "lategame.h"

#include <QTest>

#include <cmath>
#include <random>
#include <vector>

// The planner's perception: what it makes of display lists, against the machine's
// figures. Lists are built word by word, or drawn by the stand-in from a scene the
// test sets up.
class tst_Perception : public QObject
{
    Q_OBJECT

private slots:
    void velocityFromBeamRun_data();
    void velocityFromBeamRun();
    void fragmentCloseBehind_data();
    void fragmentCloseBehind();
    void outlineStandsForHeadings_data();
    void outlineStandsForHeadings();
    void headingKeptInsideOutline_data();
    void headingKeptInsideOutline();
    void headingOnWanderingLink_data();
    void headingOnWanderingLink();
    void headingFromShotPath_data();
    void headingFromShotPath();
    void shotOwner_data();
    void shotOwner();
    void shotOwnerFromListOrder_data();
    void shotOwnerFromListOrder();
    void shotLifeBracketsItsEnd_data();
    void shotLifeBracketsItsEnd();
    void thrustPhase_data();
    void thrustPhase();
    void scoreAndLives_data();
    void scoreAndLives();
    void debrisKeepsTheAsteroidCounted();
    void shipDrawnWholeOrExploding_data();
    void shipDrawnWholeOrExploding();
    void malformedList_data();
    void malformedList();
};

namespace {

using GameFixture::quietGame;

// The beam unit a position in units is drawn in.
int beamXOf(int x)
{
    return Machine::wrappedX(x) / Machine::unitsPerBeam;
}
int beamYOf(int y)
{
    return Machine::wrappedY(y) / Machine::unitsPerBeam + Machine::beamBottom;
}

// Frames of a game drawn by the stand-in, observed one after another, with the keys
// answered to each acting from the next.
class Watched
{
public:
    explicit Watched(Game game) : m_game(std::move(game)) {}

    const World &frame(quint8 keys = 0)
    {
        m_game.step(m_keys);
        m_writer.write(m_game, reinterpret_cast<std::uint8_t *>(m_datagram.data()));
        perception.observe(m_datagram, 1, true);
        m_keys = Protocol::KeyBase | keys;
        perception.keysSent(m_keys);
        return perception.world();
    }

    Game &game() { return m_game; }
    Perception perception;

private:
    Game m_game;
    DisplayListWriter m_writer;
    QByteArray m_datagram { Protocol::datagramSize, '\0' };
    quint8 m_keys = Protocol::KeyBase;
};

const WorldObject *onlyOf(const World &world, WorldObject::Kind kind)
{
    const WorldObject *found = nullptr;
    for (int i = 0; i < world.objectCount; ++i) {
        if (world.objects[i].kind == kind) {
            if (found)
                return nullptr;
            found = &world.objects[i];
        }
    }
    return found;
}

int countOf(const World &world, WorldObject::Kind kind)
{
    int n = 0;
    for (int i = 0; i < world.objectCount; ++i)
        n += world.objects[i].kind == kind;
    return n;
}

// Whether position p (units) lies in from .. from + span, across the wrap.
bool within(int p, int from, int span, int size)
{
    return Machine::wrapped(p - from, size) <= span;
}

} // namespace

void tst_Perception::velocityFromBeamRun_data()
{
    QTest::addColumn<int>("x"); // units, in the first frame
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("vx"); // units per frame
    QTest::addColumn<int>("vy");
    QTest::addColumn<int>("lostFrame"); // the run's frame the link lost, or -1

    QTest::newRow("x only fast") << 4000 << 3000 << 31 << 6 << -1;
    QTest::newRow("y only fast") << 4000 << 3000 << 6 << 31 << -1;
    QTest::newRow("slowest, both") << 1001 << 2003 << 6 << 6 << -1;
    QTest::newRow("negative x") << 4000 << 3000 << -17 << 9 << -1;
    QTest::newRow("negative both") << 4005 << 3003 << -6 << -31 << -1;
    QTest::newRow("across the x wrap") << 8150 << 3000 << 23 << 7 << -1;
    QTest::newRow("across x = 0 leftwards") << 30 << 3000 << -13 << 7 << -1;
    QTest::newRow("across the y wrap") << 4000 << 6100 << 7 << 19 << -1;
    QTest::newRow("across y = 0 downwards") << 4000 << 20 << 7 << -25 << -1;
    QTest::newRow("a lost frame") << 4000 << 3000 << 11 << -14 << 3;
    QTest::newRow("a lost frame across the wrap") << 8170 << 6130 << 29 << 27 << 2;
}

void tst_Perception::velocityFromBeamRun()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, vx);
    QFETCH(int, vy);
    QFETCH(int, lostFrame);

    // Whole units every frame: after a run of frames the velocity is pinned and
    // the beam units crossed tell where inside its unit the asteroid lies.
    constexpr int frames = 24;
    Perception perception;
    int gap = 1;
    for (int n = 0; n < frames; ++n) {
        const int px = x + vx * n;
        const int py = y + vy * n;
        if (n == lostFrame) {
            ++gap;
            continue;
        }
        DisplayListBuilder list;
        list.asteroid(beamXOf(px), beamYOf(py), 15).halt();
        perception.observe(list.datagram(quint8(n)), gap, true);
        gap = 1;
        const World &w = perception.world();
        QCOMPARE(w.objectCount, 1);
        const WorldObject &o = w.objects[0];
        QCOMPARE(o.size, Machine::mediumAsteroid);
        QVERIFY2(within(px, o.x, o.xSpan, Machine::widthUnits),
                 qPrintable(QStringLiteral("frame %1: x %2 outside %3 + %4")
                                .arg(n)
                                .arg(px)
                                .arg(o.x)
                                .arg(o.xSpan)));
        QVERIFY(within(py, o.y, o.ySpan, Machine::heightUnits));
        QVERIFY(o.vxMin <= vx && vx <= o.vxMax);
        QVERIFY(o.vyMin <= vy && vy <= o.vyMax);
    }
    const WorldObject &o = perception.world().objects[0];
    QVERIFY(o.velocityKnown);
    QCOMPARE(o.vx, vx);
    QCOMPARE(o.vy, vy);
    QCOMPARE(o.framesSeen, lostFrame < 0 ? frames : frames - 1);
    // 24 frames cross a beam unit at least twice at 6 units a frame.
    QVERIFY2(o.xSpan < 7 && o.ySpan < 7,
             qPrintable(QStringLiteral("spans %1, %2").arg(o.xSpan).arg(o.ySpan)));
}

void tst_Perception::fragmentCloseBehind_data()
{
    QTest::addColumn<int>("vx"); // units per frame, both fragments
    QTest::addColumn<int>("vy");
    QTest::addColumn<int>("behindX"); // the one behind: the front one's place a
    QTest::addColumn<int>("behindY"); // frame before, off by this, units

    // Two small fragments of one asteroid on nearly one course, the one behind
    // drawn first where the front one was a frame before: seen once, the front
    // one's track fits both and takes the nearer.
    QTest::newRow("fast, down and left") << -28 << -24 << 0 << 0;
    QTest::newRow("fast, up and right") << 25 << -28 << 5 << -3;
    QTest::newRow("slow, up") << 6 << 16 << 0 << 0;
    QTest::newRow("fastest") << 31 << 31 << 3 << 2;
}

void tst_Perception::fragmentCloseBehind()
{
    QFETCH(int, vx);
    QFETCH(int, vy);
    QFETCH(int, behindX);
    QFETCH(int, behindY);

    constexpr int frames = 16;
    const int x = 4000;
    const int y = 3000;
    Perception perception;
    int frontId = 0;
    for (int n = 0; n < frames; ++n) {
        const int fx = x + vx * n;
        const int fy = y + vy * n;
        DisplayListBuilder list;
        if (n > 0)
            list.asteroid(beamXOf(fx - vx + behindX), beamYOf(fy - vy + behindY), 14);
        list.asteroid(beamXOf(fx), beamYOf(fy), 14).halt();
        perception.observe(list.datagram(quint8(n)), 1, true);
        const World &w = perception.world();
        QCOMPARE(w.objectCount, n > 0 ? 2 : 1);
        const WorldObject *front = nullptr;
        for (int i = 0; i < w.objectCount; ++i) {
            const WorldObject &o = w.objects[i];
            if (within(fx, o.x, o.xSpan, Machine::widthUnits)
                && within(fy, o.y, o.ySpan, Machine::heightUnits)
                && (!front || o.xSpan + o.ySpan < front->xSpan + front->ySpan))
                front = &o;
        }
        QVERIFY2(front, qPrintable(QStringLiteral("frame %1: the front one lost").arg(n)));
        // A new track for it at most once, in the frame the one behind appears.
        if (n >= 2)
            QVERIFY2(front->id == frontId,
                     qPrintable(QStringLiteral("frame %1: id %2, before %3")
                                    .arg(n)
                                    .arg(front->id)
                                    .arg(frontId)));
        frontId = front->id;
    }
    const World &w = perception.world();
    for (int i = 0; i < w.objectCount; ++i) {
        const WorldObject &o = w.objects[i];
        QVERIFY2(o.velocityKnown, qPrintable(QStringLiteral("id %1").arg(o.id)));
        QCOMPARE(o.vx, vx);
        QCOMPARE(o.vy, vy);
    }
}

void tst_Perception::outlineStandsForHeadings_data()
{
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("outline"); // the drawn heading / 4

    // The heading folds into 0..64: mirrored in y past 128, in x from 64 on; the
    // folded heading / 4 picks the outline, so the drawn heading is the true one
    // rounded towards the x axis.
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("3 rounds down to 0") << 3 << 0;
    QTest::newRow("4") << 4 << 1;
    QTest::newRow("63 rounds down to 60") << 63 << 15;
    QTest::newRow("64 straight up") << 64 << 16;
    QTest::newRow("65 rounds up to 68") << 65 << 17;
    QTest::newRow("68") << 68 << 17;
    QTest::newRow("125 rounds to 128") << 125 << 32;
    QTest::newRow("128 pointing left") << 128 << 32;
    QTest::newRow("131 rounds back to 128") << 131 << 32;
    QTest::newRow("132") << 132 << 33;
    QTest::newRow("191 rounds to 188") << 191 << 47;
    QTest::newRow("192 straight down") << 192 << 48;
    QTest::newRow("193 rounds to 196") << 193 << 49;
    QTest::newRow("252") << 252 << 63;
    QTest::newRow("253 rounds up to 0, the seam") << 253 << 0;
    QTest::newRow("255 rounds up to 0, the seam") << 255 << 0;
}

void tst_Perception::outlineStandsForHeadings()
{
    QFETCH(int, heading);
    QFETCH(int, outline);
    QVERIFY(Perception::outlineHeadings(outline)[heading]);
    for (int other = 0; other < 64; ++other) {
        if (other != outline)
            QVERIFY(!Perception::outlineHeadings(other)[heading]);
    }
}

void tst_Perception::headingKeptInsideOutline_data()
{
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("turn"); // frames of left (+) or right (-) turning
    for (int heading : { 0, 2, 4, 61, 64, 66, 127, 128, 130, 192, 200, 254 }) {
        QTest::addRow("%d still", heading) << heading << 0;
        QTest::addRow("%d, 5 frames left", heading) << heading << 5;
        QTest::addRow("%d, 7 frames right", heading) << heading << -7;
    }
}

void tst_Perception::headingKeptInsideOutline()
{
    QFETCH(int, heading);
    QFETCH(int, turn);

    Game start = quietGame();
    start.setShipHeading(std::uint8_t(heading));
    Watched watched(std::move(start));
    watched.frame();
    const quint8 key = turn > 0 ? Protocol::KeyLeft : Protocol::KeyRight;
    int expected = heading;
    for (int n = 0; n < std::abs(turn) + 1; ++n) {
        const bool turning = n < std::abs(turn);
        const World &w = watched.frame(turning ? key : 0);
        if (n > 0)
            expected = Machine::heading(expected + (turn > 0 ? 3 : -3));
        // Never outside the drawn outline's headings, never losing the true one.
        const int drawn = watched.perception.decoded().shipOutline;
        QVERIFY(drawn >= 0);
        QVERIFY(Perception::outlineHeadings(drawn)[expected]);
        const int off = std::abs(Machine::across(w.ship.heading, expected, Machine::headingSteps));
        QVERIFY2(off <= w.ship.headingSpread,
                 qPrintable(QStringLiteral("frame %1: heading %2 spread %3, true %4")
                                .arg(n)
                                .arg(w.ship.heading)
                                .arg(w.ship.headingSpread)
                                .arg(expected)));
        QVERIFY(w.ship.headingSpread <= 3);
    }
}

void tst_Perception::headingOnWanderingLink_data()
{
    QTest::addColumn<int>("linkSeed"); // when the delay moves
    QTest::addColumn<int>("turnFrames"); // frames turning left, then as many not
    QTest::addColumn<int>("fireEvery"); // frames between presses

    QTest::newRow("turning in bursts") << 1 << 6 << 9;
    QTest::newRow("long turns, few shots") << 2 << 20 << 23;
    QTest::newRow("short turns, many shots") << 3 << 3 << 4;
}

void tst_Perception::headingOnWanderingLink()
{
    QFETCH(int, linkSeed);
    QFETCH(int, turnFrames);
    QFETCH(int, fireEvery);

    // A link whose delay moves between 0 and 1 frame, one frame in twenty: going
    // up, a key byte acts twice; going down, one never acts. The heading believed
    // then must hold the ship's within its spread, the spread open only while the
    // frames leave it open.
    constexpr int frames = 3000;
    constexpr int settledFrame = 600; // the wandering seen by then
    constexpr double moveShare = 0.05;
    std::mt19937 random { std::uint32_t(linkSeed) };
    std::bernoulli_distribution moves(moveShare);
    Game game = quietGame();
    Perception perception;
    DisplayListWriter writer;
    QByteArray datagram(Protocol::datagramSize, '\0');
    std::vector<quint8> answered;
    int delay = 0;
    int outside = 0;
    int counted = 0;
    int exact = 0;
    const auto turnOf
        = [](quint8 keys) { return keys & Protocol::KeyLeft ? Machine::turnStepsPerFrame : 0; };
    for (int f = 0; f < frames; ++f) {
        if (moves(random))
            delay = 1 - delay;
        const int from = f - 1 - delay;
        game.step(from >= 0 ? answered[size_t(from)] : quint8(Protocol::KeyBase));
        writer.write(game, reinterpret_cast<std::uint8_t *>(datagram.data()));
        perception.observe(datagram, 1, true);
        const World &w = perception.world();
        if (f >= settledFrame && w.ship.present) {
            QCOMPARE(w.keyDelayShortest, 0);
            QCOMPARE(w.keyDelayLongest, 1);
            // The heading as the shorter delay has it: the longer one has the byte
            // answered last but one still to act.
            int heading = game.shipHeading();
            if (delay == 1 && f >= 1)
                heading += turnOf(answered[size_t(f - 1)]);
            const int off = std::abs(
                Machine::across(w.ship.heading, Machine::heading(heading), Machine::headingSteps));
            ++counted;
            outside += off > w.ship.headingSpread;
            exact += off == 0 && w.ship.headingSpread == 0;
        }
        quint8 keys = Protocol::KeyBase;
        if (f % (2 * turnFrames) < turnFrames)
            keys |= Protocol::KeyLeft;
        if (f % fireEvery == 0)
            keys |= Protocol::KeyFire;
        answered.push_back(keys);
        perception.keysSent(keys);
    }
    QVERIFY(counted > frames / 2);
    // A heading of little weight is left out of the spread: the ship is there now
    // and then (about one frame in thirty), far less often than the steady
    // delays' beliefs miss it (one in four).
    QVERIFY2(outside * 10 < counted,
             qPrintable(QStringLiteral("%1 of %2 frames outside").arg(outside).arg(counted)));
    QVERIFY2(exact * 2 > counted,
             qPrintable(QStringLiteral("%1 of %2 frames exact").arg(exact).arg(counted)));
}

void tst_Perception::headingFromShotPath_data()
{
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("vx"); // the ship's velocity, 256ths of a unit per frame
    QTest::addColumn<int>("vy");

    for (int heading : { 0, 1, 2, 3, 5, 33, 64, 65, 100, 127, 128, 129, 190, 192, 253, 254, 255 })
        QTest::addRow("%d at rest", heading) << heading << 0 << 0;
    QTest::newRow("255 moving right") << 255 << 5 * 256 + 100 << 0;
    QTest::newRow("0 moving left and down") << 0 << -3 * 256 - 20 << -2 * 256;
    QTest::newRow("1 moving up fast") << 1 << 0 << 20 * 256;
    QTest::newRow("100 moving") << 100 << 7 * 256 + 128 << -9 * 256 - 1;
}

void tst_Perception::headingFromShotPath()
{
    QFETCH(int, heading);
    QFETCH(int, vx);
    QFETCH(int, vy);

    // The outline shows the heading within 3 steps; a shot leaves along the full
    // heading with the ship's whole velocity added, so a few frames of its flight
    // pin it down.
    Game start = quietGame();
    start.setShipHeading(std::uint8_t(heading));
    start.setShipVelocity(vx, vy);
    Watched watched(std::move(start));
    // Seen first in motion, the ship's velocity takes some frames to narrow down;
    // one that appears is at rest from its first frame.
    for (int n = 0; n < 40; ++n)
        watched.frame();
    watched.frame(Protocol::KeyFire);
    const World *w = nullptr;
    for (int n = 0; n < 12; ++n)
        w = &watched.frame();
    QCOMPARE(countOf(*w, WorldObject::ShipShot), 1);
    QCOMPARE(w->ship.heading, heading);
    QCOMPARE(w->ship.headingSpread, 0);
}

void tst_Perception::shotOwner_data()
{
    QTest::addColumn<int>("saucerX"); // units
    QTest::addColumn<int>("saucerY");
    QTest::addColumn<bool>("shipFires");

    QTest::newRow("saucer left, ship quiet") << 1000 << 3000 << false;
    QTest::newRow("saucer left, ship fires") << 1000 << 3000 << true;
    QTest::newRow("saucer right and up, ship fires") << 7000 << 5000 << true;
    QTest::newRow("saucer near the ship, ship fires") << 4192 + 1600 << 3168 + 1200 << true;
}

void tst_Perception::shotOwner()
{
    QFETCH(int, saucerX);
    QFETCH(int, saucerY);
    QFETCH(bool, shipFires);

    // The saucer fires on its first tick: it came with its fire timer at 1.
    Game start = quietGame();
    start.object(Game::saucerSlot) = GameFixture::objectAt(Game::largeSaucer, saucerX, saucerY);
    start.object(Game::saucerSlot).velocity.x = 16;
    start.setSaucerFireTimer(1);
    Watched watched(std::move(start));
    const World *w = &watched.frame(shipFires ? Protocol::KeyFire : 0);
    for (int n = 0; n < 8; ++n)
        w = &watched.frame();
    QCOMPARE(countOf(*w, WorldObject::SaucerShot), 1);
    QCOMPARE(countOf(*w, WorldObject::ShipShot), shipFires ? 1 : 0);
    for (int i = 0; i < w->objectCount; ++i) {
        const WorldObject &o = w->objects[i];
        if (o.kind == WorldObject::SaucerShot || o.kind == WorldObject::ShipShot)
            QVERIFY2(o.launchFrame >= 0, "both seen at their launch");
    }
}

void tst_Perception::shotOwnerFromListOrder_data()
{
    QTest::addColumn<QList<QPoint>>("dots"); // beam positions in list order
    QTest::addColumn<QString>("owners"); // s ship, u saucer, in list order

    // The saucer is at (302, 600) in the frame the dots come, moving right; a shot
    // 20 beam units from it left it in this frame. The rest are in flight, far from
    // the ship and the saucer: the list draws the ship's shots first, four at most,
    // then the saucer's, two at most.
    const QPoint launched(302, 620);
    const QPoint far1(800, 300);
    const QPoint far2(100, 200);
    QTest::newRow("in flight before the saucer's") << QList<QPoint> { far1, launched } << "su";
    QTest::newRow("in flight after the saucer's") << QList<QPoint> { launched, far1 } << "uu";
    QTest::newRow("five in flight")
        << QList<QPoint> { far1, far2, QPoint(900, 150), QPoint(20, 800), QPoint(600, 880) }
        << "ssssu";
}

void tst_Perception::shotOwnerFromListOrder()
{
    QFETCH(QList<QPoint>, dots);
    QFETCH(QString, owners);

    Perception perception;
    DisplayListBuilder first;
    first.position(300, 600, 15).call(0x929).ship(524, 524).halt();
    perception.observe(first.datagram(0), 1, true);
    DisplayListBuilder second;
    for (const QPoint &dot : dots)
        second.shot(dot.x(), dot.y());
    second.position(302, 600, 15).call(0x929).ship(524, 524).halt();
    perception.observe(second.datagram(1), 1, true);

    const World &w = perception.world();
    QString seen;
    for (const QPoint &dot : dots) {
        for (int i = 0; i < w.objectCount; ++i) {
            const WorldObject &o = w.objects[i];
            if (o.x / 8 == dot.x() && o.y / 8 + 128 == dot.y())
                seen += o.kind == WorldObject::ShipShot ? 's'
                    : o.kind == WorldObject::SaucerShot ? 'u'
                                                        : '?';
        }
    }
    QCOMPARE(seen, owners);
}

void tst_Perception::shotLifeBracketsItsEnd_data()
{
    QTest::addColumn<int>("framesBefore"); // frames observed before the press

    // The press comes at each phase of the 4-frame count-down.
    for (int n = 2; n < 6; ++n)
        QTest::addRow("%d frames before the press", n) << n;
}

void tst_Perception::shotLifeBracketsItsEnd()
{
    QFETCH(int, framesBefore);

    Watched watched(quietGame());
    for (int n = 0; n < framesBefore; ++n)
        watched.frame();
    watched.frame(Protocol::KeyFire);
    // Its life left is bracketed every frame, and exact once the count-down's phase
    // showed; the last frame drawn is the one that said 0 left.
    std::vector<int> fewest;
    std::vector<int> most;
    for (int n = 0; n < 80; ++n) {
        const World &w = watched.frame();
        const WorldObject *shot = onlyOf(w, WorldObject::ShipShot);
        if (!shot)
            break;
        fewest.push_back(shot->lifeLeftMin);
        most.push_back(shot->lifeLeftMax);
    }
    const int drawn = int(fewest.size());
    QVERIFY2(drawn >= Machine::shotLifeMinFrames && drawn <= Machine::shotLifeMaxFrames,
             qPrintable(QString::number(drawn)));
    for (int k = 0; k < int(fewest.size()); ++k) {
        const int left = int(fewest.size()) - 1 - k;
        QVERIFY2(fewest[k] <= left && left <= most[k],
                 qPrintable(QStringLiteral("frame %1: %2 left, said %3 to %4")
                                .arg(k)
                                .arg(left)
                                .arg(fewest[k])
                                .arg(most[k])));
        if (k >= 8)
            QCOMPARE(fewest[k], most[k]);
    }
}

void tst_Perception::thrustPhase_data()
{
    QTest::addColumn<int>("framesUnseen"); // game frames before the first observed

    for (int n = 0; n < 4; ++n)
        QTest::addRow("%d frames unseen", n) << n;
}

// Which frames thrust and friction act in, the parity of the machine's counter:
// the ship's thrust and a shot's count-down show the same, and one frame more
// played before the first seen shifts it by one.
void tst_Perception::thrustPhase()
{
    QFETCH(int, framesUnseen);

    // The parity of the frames thrust acts in, counted from the first frame seen.
    const auto parity = [](int unseen, bool byShot) {
        Watched watched(quietGame());
        for (int n = 0; n < unseen; ++n)
            watched.game().step(Protocol::KeyBase);
        watched.frame();
        if (watched.perception.world().thrustPhaseKnown)
            return -1;
        for (int n = 0; n < 30; ++n)
            watched.frame(byShot ? (n == 0 ? Protocol::KeyFire : 0) : Protocol::KeyThrust);
        const World &w = watched.perception.world();
        if (!w.thrustPhaseKnown)
            return -1;
        return int((w.frame + (w.thrustFrame ? 0 : 1)) % 2);
    };
    const int byThrust = parity(framesUnseen, false);
    QVERIFY(byThrust >= 0);
    QCOMPARE(parity(framesUnseen, true), byThrust);
    QCOMPARE(parity(framesUnseen + 1, false), 1 - byThrust);
}

void tst_Perception::scoreAndLives_data()
{
    QTest::addColumn<int>("score");
    QTest::addColumn<int>("ships");

    QTest::newRow("0, 3 ships") << 0 << 3;
    QTest::newRow("10, 1 ship") << 10 << 1;
    QTest::newRow("12,340, 5 ships") << 12340 << 5;
    QTest::newRow("99,990, 2 ships") << 99990 << 2;
}

void tst_Perception::scoreAndLives()
{
    QFETCH(int, score);
    QFETCH(int, ships);

    // The score's glyphs and the reserve's icons, as the list calls them.
    DisplayListBuilder list;
    list.call(0x852).position(100, 876, 1).vector(0, 0, 7, 0);
    const int digits[] = { 0xADD, 0xB2E, 0xB32, 0xB3A, 0xB41, 0xB48, 0xB4F, 0xB56, 0xB5B, 0xB63 };
    bool leading = true;
    for (int place = 10000; place >= 1; place /= 10) {
        const int digit = score / place % 10;
        leading = leading && digit == 0 && place > 10;
        list.call(quint16(leading ? 0xB2C : digits[digit]));
    }
    list.position(160, 852, 14);
    for (int n = 0; n < ships; ++n)
        list.call(0xA6D);
    list.position(480, 876, 0).vector(0, 0, 5, 0).call(0xB2C).call(0xB2E).call(0xADD);
    list.position(508, 508, 1).halt();

    Perception perception;
    perception.observe(list.datagram(), 1, true);
    QCOMPARE(perception.world().score, score);
    QCOMPARE(perception.world().lives, ships);
    QCOMPARE(perception.world().objectCount, 0); // the high score's scale-0 position is no asteroid
}

void tst_Perception::debrisKeepsTheAsteroidCounted()
{
    // Hit in one frame, a cloud in its place from the next: still counted, no
    // longer a target, the same object.
    Perception perception;
    DisplayListBuilder first;
    first.asteroid(300, 400, 14).asteroid(700, 600, 0).halt();
    perception.observe(first.datagram(), 1, true);
    const int id = perception.world().objects[0].id;

    DisplayListBuilder second;
    second.position(300, 400, 11).call(0x880).asteroid(701, 601, 0).halt();
    perception.observe(second.datagram(), 1, true);
    const World &w = perception.world();
    QCOMPARE(w.asteroidCount, 2);
    QCOMPARE(w.objectCount, 2);
    bool cloudFound = false;
    for (int i = 0; i < w.objectCount; ++i) {
        if (w.objects[i].exploding) {
            cloudFound = true;
            QCOMPARE(w.objects[i].id, id);
            QCOMPARE(w.objects[i].size, Machine::smallAsteroid);
        }
    }
    QVERIFY(cloudFound);
}

void tst_Perception::shipDrawnWholeOrExploding_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("present");
    QTest::addColumn<bool>("exploding");
    QTest::addColumn<int>("outline"); // -1 for none

    // Whole: a position of scale 14, its spot-kill, a blank move and the rear bar
    // as short vectors, then the two long sides, opcode 6 at brightness 12, whose
    // difference points along the drawn heading.
    DisplayListBuilder whole;
    whole.position(524, 524, 14)
        .vector(0, 0, 9, 0)
        .shortVector(-2, 0, 2, 0)
        .shortVector(0, 2, 2, 12)
        .vector(24, -8, 6, 12)
        .vector(-24, -8, 6, 12)
        .halt();
    QTest::newRow("whole, pointing right") << whole.datagram() << true << false << 0;
    DisplayListBuilder up;
    up.position(524, 524, 14).vector(0, 0, 9, 0).vector(8, 24, 6, 12).vector(8, -24, 6, 12).halt();
    QTest::newRow("whole, pointing up") << up.datagram() << true << false << 16;
    DisplayListBuilder left;
    left.position(524, 524, 14).vector(-24, 8, 6, 12).vector(24, 8, 6, 12).halt();
    QTest::newRow("whole, pointing left") << left.datagram() << true << false << 32;
    // Exploding: a position of scale 0, then per piece a blank move out, a bright
    // short vector, the same back dark and the move back.
    DisplayListBuilder pieces;
    pieces.position(524, 524, 0).vector(0, 0, 7, 0);
    for (int n = 0; n < 6; ++n)
        pieces.vector(10 * n, 5, 7, 0)
            .shortVector(1, 1, 1, 12)
            .shortVector(-1, -1, 1, 0)
            .vector(-10 * n, -5, 7, 0);
    QTest::newRow("exploding") << pieces.halt().datagram() << false << true << -1;
    QTest::newRow("absent") << DisplayListBuilder().asteroid(100, 200).halt().datagram() << false
                            << false << -1;
    // A large asteroid's position has scale 0 too, but calls its shape.
    DisplayListBuilder asteroid;
    asteroid.position(300, 300, 0).vector(0, 0, 7, 0).call(0x8F3).shortVector(1, 1, 1, 12).halt();
    QTest::newRow("no pieces after a call") << asteroid.datagram() << false << false << -1;
}

void tst_Perception::shipDrawnWholeOrExploding()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, present);
    QFETCH(bool, exploding);
    QFETCH(int, outline);

    Perception perception;
    perception.observe(datagram, 1, true);
    QCOMPARE(perception.world().ship.present, present);
    QCOMPARE(perception.world().ship.exploding, exploding);
    QCOMPARE(perception.decoded().shipOutline, outline);
    if (present || exploding) {
        QCOMPARE(perception.world().ship.x, 524 * 8);
        QCOMPARE(perception.world().ship.y, (524 - 128) * 8);
    }
}

void tst_Perception::malformedList_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("objects"); // what the world holds after it

    const auto words = [](std::initializer_list<quint16> list) {
        return frameDatagram(std::vector<quint16>(list), 0);
    };
    QTest::newRow("empty datagram") << QByteArray() << 0;
    QTest::newRow("one byte") << QByteArray(1, '\xE0') << 0;
    QTest::newRow("no buffer jump") << words({ 0x1234, 0xA100, 0x0100, 0xC8F3, 0xB000 }) << 0;
    QTest::newRow("all ones") << QByteArray(Protocol::datagramSize, '\xFF') << 0;
    QTest::newRow("no halt, zeros to the end") << words({ 0xE001 }) << 0;
    QTest::newRow("cut inside a position")
        << DisplayListBuilder().asteroid(100, 200).datagram().left(10) << 1;
    QByteArray full = DisplayListBuilder().datagram();
    {
        DisplayListBuilder many;
        for (int n = 0; n < 170; ++n)
            many.asteroid(n * 6, 300 + n);
        full = many.datagram();
    }
    QTest::newRow("more asteroids than slots") << full << DecodedFrame::maxAsteroids;
    {
        DisplayListBuilder dots;
        for (int n = 0; n < 100; ++n)
            dots.shot(n * 10, 500);
        QTest::newRow("a hundred dots") << dots.datagram() << DecodedFrame::maxDots;
    }
    {
        DisplayListBuilder saucers;
        for (int n = 0; n < 5; ++n)
            saucers.position(n * 100, 400, 15).call(0x929);
        QTest::newRow("five saucers") << saucers.halt().datagram() << 1;
    }
    {
        DisplayListBuilder sides;
        sides.position(500, 500, 14).vector(24, -8, 6, 12);
        QTest::newRow("a ship with one side") << sides.halt().datagram() << 0;
    }
}

void tst_Perception::malformedList()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, objects);

    // Whatever comes, the world holds no more than the list gave, and a good frame
    // after it is read as if nothing had come before.
    Perception perception;
    perception.observe(datagram, 1, true);
    QCOMPARE(perception.world().objectCount, objects);
    QVERIFY(!perception.world().ship.present);
    perception.observe(datagram, 1, true);
    QCOMPARE(perception.world().objectCount, objects);

    DisplayListBuilder good;
    good.asteroid(100, 200, 14).halt();
    perception.observe(good.datagram(), 1, true);
    QCOMPARE(perception.world().objectCount, 1);
    QCOMPARE(perception.world().objects[0].size, Machine::smallAsteroid);
}

QTEST_APPLESS_MAIN(tst_Perception)
#include "tst_perception.moc"
