#include "ai/aicpu.h"
#include "framesummary.h"
#include "state/framestate.h"
#include "testsupport.h"

#include <QTest>

// The engine's velocity pass: the displacement along each record's link to the
// previous frame, given to the record as samples of one frame's motion.
class tst_Velocities : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void velocities_data();
    void velocities();
    void trackedAfterTwoFramesOfMotion_data();
    void trackedAfterTwoFramesOfMotion();
    void velocitiesSkipUnlinkedAndUnknownRecords();
};

namespace {

QList<QPointF> samples(std::initializer_list<QPointF> points)
{
    return QList<QPointF>(points);
}

} // namespace

// The pass runs on the hub's current frame; the work frame stands in for the
// previous one.
void tst_Velocities::init()
{
    aiCore->workFrame()->clear();
    aiCore->currentFrame()->clear();
}

void tst_Velocities::cleanupTestCase()
{
    init();
}

void tst_Velocities::velocities_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPointF>("moved");
    QTest::addColumn<int>("frames"); // since the previous frame
    QTest::addColumn<bool>("sampled");

    const QList<QPair<int, QString>> kinds { { ObjAsteroid, "asteroid" },
                                             { ObjSaucer, "saucer" },
                                             { ObjShip, "ship" },
                                             { ObjShot, "shot" } };
    for (const auto &[kind, name] : kinds) {
        const QByteArray prefix = name.toLatin1();
        QTest::newRow(prefix + " moved (3, -4)") << kind << QPointF(3, -4) << 1 << true;
        QTest::newRow(prefix + " moved (-11, 11)") << kind << QPointF(-11, 11) << 1 << true;
        QTest::newRow(prefix + " moved 12 in x") << kind << QPointF(12, 0) << 1 << false;
        QTest::newRow(prefix + " moved -12 in y") << kind << QPointF(0, -12) << 1 << false;
        QTest::newRow(prefix + " across the wrap") << kind << QPointF(-1020, 0) << 1 << false;
        QTest::newRow(prefix + " moved (6, -8) in 2 frames") << kind << QPointF(6, -8) << 2 << true;
        QTest::newRow(prefix + " moved (-55, 0) in 5 frames")
            << kind << QPointF(-55, 0) << 5 << true;
        QTest::newRow(prefix + " moved 24 in y in 2 frames")
            << kind << QPointF(0, 24) << 2 << false;
        QTest::newRow(prefix + " across the wrap in 3 frames")
            << kind << QPointF(-1015, 0) << 3 << false;
    }
}

// Each record follows the link of its own kind; a sample is one frame's motion,
// the displacement shared out over the frames since the previous frame, one
// sample for each of them; one of 12 or more a frame is no sample, and the record
// inherits whether its predecessor was tracked.
void tst_Velocities::velocities()
{
    QFETCH(int, kind);
    QFETCH(QPointF, moved);
    QFETCH(int, frames);
    QFETCH(bool, sampled);

    FrameState &previous = *aiCore->workFrame();
    FrameState &current = *aiCore->currentFrame();
    const QPointF from(30, -40);
    GameObject *before = nullptr;
    GameObject *after = nullptr;
    switch (kind) {
    case ObjAsteroid:
        previous.addAsteroid(int(from.x()), int(from.y()), 1, 0);
        current.addAsteroid(0, 0, 1, 0);
        current.asteroids[0]->last = previous.asteroids[0];
        before = previous.asteroids[0];
        after = current.asteroids[0];
        break;
    case ObjSaucer:
        current.addSaucer(0, 0, 14);
        current.saucer.last = &previous.saucer;
        before = &previous.saucer;
        after = &current.saucer;
        break;
    case ObjShip:
        current.addShip(0, 0, 1, 0);
        current.ship.last = &previous.ship;
        before = &previous.ship;
        after = &current.ship;
        break;
    case ObjShot:
        previous.addShot(0, 0);
        current.addShot(0, 0);
        current.shots[0]->last = previous.shots[0];
        before = previous.shots[0];
        after = current.shots[0];
        break;
    }
    before->position = from;
    before->tracked = true;
    after->position = from + moved;
    after->history = historyOf({ QPointF(1, 1) });
    after->tracked = false;
    after->speed = 3;
    after->direction = QPointF(0, 1);

    AICpu cpu;
    aiCore->cycle().frameGap = frames;
    cpu.updateVelocities();
    aiCore->cycle().frameGap = 1;

    if (sampled) {
        const QPointF sample = moved / frames;
        QList<QPointF> expected { QPointF(1, 1) };
        expected.insert(1, frames, sample);
        QCOMPARE(samplesOf(after->history), expected);
        QCOMPARE(after->direction * after->speed, (QPointF(1, 1) + moved) / (1 + frames));
    } else {
        QCOMPARE(samplesOf(after->history), samples({ QPointF(1, 1) }));
        QCOMPARE(after->speed, 3.0);
        QCOMPARE(after->direction, QPointF(0, 1));
    }
    QVERIFY(after->tracked);
}

void tst_Velocities::trackedAfterTwoFramesOfMotion_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<bool>("tracked");

    QTest::newRow("one frame: no estimate yet") << 1 << false;
    QTest::newRow("a frame lost: two frames of motion") << 2 << true;
    QTest::newRow("three frames lost") << 4 << true;
}

// A shot first seen in the frame before has an estimate once two frames of motion
// are in, whether they came as two frames or across a gap: a threat it makes is
// seen as soon after it was fired as on a clean link.
void tst_Velocities::trackedAfterTwoFramesOfMotion()
{
    QFETCH(int, frames);

    FrameState &previous = *aiCore->workFrame();
    FrameState &current = *aiCore->currentFrame();
    previous.addShot(0, 0);
    current.addShot(8 * frames, 0);
    current.shots[0]->last = previous.shots[0];

    AICpu cpu;
    aiCore->cycle().frameGap = frames;
    cpu.updateVelocities();
    aiCore->cycle().frameGap = 1;
    QTEST(current.shots[0]->tracked, "tracked");
    QCOMPARE(current.shots[0]->history.size(), frames);
    QCOMPARE(current.shots[0]->speed, frames > 1 ? 8.0 : 0.0);
}

void tst_Velocities::velocitiesSkipUnlinkedAndUnknownRecords()
{
    FrameState &previous = *aiCore->workFrame();
    FrameState &current = *aiCore->currentFrame();
    previous.addShot(0, 0);
    current.addShot(5, 0); // unlinked
    current.addShot(5, 0); // linked, but of no known kind
    current.shots[1]->last = previous.shots[0];
    current.shots[1]->type = 7;

    AICpu cpu;
    cpu.updateVelocities();
    QVERIFY(current.shots[0]->history.isEmpty());
    QVERIFY(current.shots[1]->history.isEmpty());
    current.shots[1]->type = ObjShot;
}

AUTOPLAYER_TEST_MAIN(tst_Velocities)
#include "tst_velocities.moc"
