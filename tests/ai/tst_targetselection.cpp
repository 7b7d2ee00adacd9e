/*
 * Checks which object AICpu::selectTarget hands to aiCore as a TargetChoice, and whether that
 * choice is urgent. Each data row describes a scene: whether a ship and saucer are present, and a
 * list of Candidate records whose fields are copied onto fresh asteroids in place of earlier
 * computations. The choice is read once through takeTarget, and a second read must be empty.
 * Ordinary chosen asteroids are recoloured blue, while urgent choices and unchosen asteroids stay
 * white.
 */
#include "ai/aicpu.h"
#include "enginefixture.h"
#include "testsupport.h"

#include <limits>

using namespace EngineFixture;

// One asteroid of a scene, as the earlier steps left it.
struct Candidate
{
    // With the defaults, a brace pair {cost, time} gives an ordinary reachable asteroid with no
    // shot pending.
    double aimCost;
    double interceptTime;
    bool reachable = true;
    int hitCountdown = 0;
    bool dangerous = false;
};
// The declaration lets a list of candidates serve as a test data column.
Q_DECLARE_METATYPE(QList<Candidate>)

class tst_TargetSelection : public QObject
{
    Q_OBJECT

private slots:
    void selectTarget_data();
    void selectTarget();
    void leftoverChoiceIsDropped();
};

// The chosen one: an index into the asteroids, or one of these.
static constexpr int noChoice = -1;
// The two negative values cannot clash with asteroid indices, which start at 0.
static constexpr int theSaucer = -2;

void tst_TargetSelection::selectTarget_data()
{
    QTest::addColumn<bool>("shipPresent");
    QTest::addColumn<bool>("saucerPresent");
    QTest::addColumn<int>("saucerCountdown");
    QTest::addColumn<QList<Candidate>>("asteroids");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("urgent");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double never = std::numeric_limits<double>::infinity();
    // The second asteroid is cheaper, so rows using this list expect index 1.
    const QList<Candidate> two { { 0.5, 10 }, { 0.2, 10 } };

    // Without a ship there is no choice at all, not even the saucer.
    QTest::newRow("no ship, saucer present") << false << true << 0 << two << noChoice << false;
    // The saucer wins over a reachable threat at cost 0.0 and is urgent.
    QTest::newRow("saucer first, however costly the rest")
        << true << true << 0 << QList<Candidate> { { 0.0, 1, true, 0, true } } << theSaucer << true;
    // A nonzero saucer hitCountdown sends the choice back to the asteroids.
    QTest::newRow("saucer awaiting a hit: asteroids instead")
        << true << true << 5 << two << 1 << false;
    QTest::newRow("cheapest ordinary asteroid") << true << false << 0 << two << 1 << false;
    // A threat met at 39.9 frames beats a cheaper ordinary asteroid and is urgent. The next rows
    // show that at 40 frames it is searched like any other asteroid.
    QTest::newRow("a threat before a cheaper ordinary asteroid")
        << true << false << 0 << QList<Candidate> { { 0.1, 10 }, { 0.9, 39.9, true, 0, true } } << 1
        << true;
    QTest::newRow("cheapest of the threats")
        << true << false << 0
        << QList<Candidate> { { 0.6, 10, true, 0, true }, { 0.3, 10, true, 0, true } } << 1 << true;
    QTest::newRow("threat met at 40 frames: an ordinary choice")
        << true << false << 0 << QList<Candidate> { { 0.9, 40, true, 0, true }, { 0.95, 10 } } << 0
        << false;
    // A threat with a shot on its way is neither urgent nor chosen, so the costlier asteroid wins.
    QTest::newRow("threat with a shot on its way: not urgent")
        << true << false << 0 << QList<Candidate> { { 0.1, 10, true, 3, true }, { 0.5, 10 } } << 1
        << false;
    QTest::newRow("unreachable threat passed over")
        << true << false << 0
        << QList<Candidate> { { 0.1, 10, false, 0, true }, { 0.5, 10, true, 0, true } } << 1
        << true;
    // With equal costs the earlier asteroid is kept, so a later tie does not replace the current
    // best.
    QTest::newRow("equal costs: the earlier")
        << true << false << 0 << QList<Candidate> { { 0.3, 10 }, { 0.3, 10 } } << 0 << false;
    QTest::newRow("met at 75 frames: not chosen by the search")
        << true << false << 0 << QList<Candidate> { { 0.9, 10 }, { 0.1, 75 } } << 0 << false;
    QTest::newRow("cost not a number never wins")
        << true << false << 0 << QList<Candidate> { { 0.9, 10 }, { nan, 10 } } << 0 << false;
    QTest::newRow("never met never wins")
        << true << false << 0 << QList<Candidate> { { 0.9, 10 }, { 0.1, never } } << 0 << false;
    QTest::newRow("all awaiting hits: the first asteroid")
        << true << false << 0 << QList<Candidate> { { 0.9, 10, true, 4 }, { 0.1, 10, true, 2 } }
        << 0 << false;
    // The first asteroid is the fallback only when it is reachable. Otherwise nothing is chosen.
    QTest::newRow("none qualifies and the first is out of reach")
        << true << false << 0 << QList<Candidate> { { 0.9, 10, false, 0 }, { 0.1, 10, true, 2 } }
        << noChoice << false;
    QTest::newRow("nothing on the screen")
        << true << false << 0 << QList<Candidate> {} << noChoice << false;
}

void tst_TargetSelection::selectTarget()
{
    QFETCH(bool, shipPresent);
    QFETCH(bool, saucerPresent);
    QFETCH(int, saucerCountdown);
    QFETCH(QList<Candidate>, asteroids);
    QFETCH(int, chosen);
    QFETCH(bool, urgent);

    FrameState *frame = freshFrame();
    frame->ship.present = shipPresent;
    if (saucerPresent) {
        // Neither tracked nor reachable: the saucer is chosen all the same.
        SaucerObject *saucer = addSaucer(frame, QPointF(400, 300));
        saucer->tracked = false;
        saucer->hitCountdown = saucerCountdown;
    }
    for (const Candidate &candidate : asteroids) {
        AsteroidObject *asteroid = addAsteroid(frame, QPointF(100, 100));
        asteroid->aimCost = candidate.aimCost;
        asteroid->interceptTime = candidate.interceptTime;
        asteroid->reachable = candidate.reachable;
        asteroid->hitCountdown = candidate.hitCountdown;
        // Every asteroid starts white, so only the chosen one's blue marking shows.
        asteroid->color = Qt::white;
        if (candidate.dangerous) {
            asteroid->onCollisionCourse = true;
            frame->dangerousAsteroids.append(asteroid);
        }
    }

    AICpu cpu;
    cpu.selectTarget();
    const std::optional<TargetChoice> choice = aiCore->takeTarget();
    // Taking the choice consumes it, so a second take must find nothing.
    QVERIFY(!aiCore->takeTarget());

    if (chosen == noChoice) {
        QVERIFY(!choice);
        return;
    }
    QVERIFY(choice);
    QCOMPARE(choice->urgent, urgent);
    if (chosen == theSaucer) {
        // The saucer is embedded in the frame, so its address is what the choice must hold.
        QCOMPARE(choice->object, static_cast<TargetObject *>(&frame->saucer));
        return;
    }
    QCOMPARE(choice->object, static_cast<TargetObject *>(frame->asteroids.at(chosen)));
    // Only an ordinary choice is marked for the monitor.
    for (int i = 0; i < frame->asteroids.size(); ++i) {
        const bool marked = i == chosen && !urgent;
        QCOMPARE(frame->asteroids.at(i)->color, marked ? QColor(Qt::blue) : QColor(Qt::white));
    }
}

// A choice that no aiming step took must not outlive its frame's records.
void tst_TargetSelection::leftoverChoiceIsDropped()
{
    FrameState *frame = freshFrame();
    // The stale asteroid lives on the stack, outside the frame, and stands for a previous frame's
    // record that selectTarget must clear away.
    AsteroidObject stale(QPointF(10, 10), 1, AsteroidObject::largeScale);
    aiCore->setTarget(TargetChoice { true, &stale });

    AICpu cpu;
    cpu.selectTarget();
    QVERIFY(frame->asteroids.isEmpty());
    QVERIFY(!aiCore->takeTarget());
}

AUTOPLAYER_TEST_MAIN(tst_TargetSelection)
#include "tst_targetselection.moc"
