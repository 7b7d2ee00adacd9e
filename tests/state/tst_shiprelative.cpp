#include "displaylistbuilder.h"
#include "framesummary.h"
#include "state/framestate.h"
#include "state/framesteps.h"

#include <QTest>

// Positions relative to the ship, folded once per axis into the playfield around it.
class tst_ShipRelative : public QObject
{
    Q_OBJECT

private slots:
    void boundaries_data();
    void boundaries();
    void frameWithoutShip();
    void shipRecognisedTwice();

private:
    FrameState m_frame;
};

namespace {

// A ship at (sx, sy), then an asteroid, the saucer and a shot all at (x, y).
QByteArray shipAndObjects(int sx, int sy, int x, int y)
{
    return DisplayListBuilder().ship(sx, sy).asteroid(x, y).call(0x929).dot().halt().datagram();
}

} // namespace

void tst_ShipRelative::boundaries_data()
{
    QTest::addColumn<QPoint>("ship");
    QTest::addColumn<QPoint>("object");
    QTest::addColumn<QPointF>("relative");

    QTest::newRow("same place") << QPoint(500, 400) << QPoint(500, 400) << QPointF(0, 0);
    QTest::newRow("short way across the right edge")
        << QPoint(1000, 100) << QPoint(10, 100) << QPointF(34, 0);
    QTest::newRow("short way across the left edge")
        << QPoint(10, 100) << QPoint(1000, 100) << QPointF(-34, 0);
    QTest::newRow("x 499 stays") << QPoint(500, 400) << QPoint(999, 400) << QPointF(499, 0);
    QTest::newRow("x 500 folds") << QPoint(500, 400) << QPoint(1000, 400) << QPointF(-524, 0);
    QTest::newRow("x -524 stays") << QPoint(600, 400) << QPoint(76, 400) << QPointF(-524, 0);
    QTest::newRow("x -525 folds") << QPoint(600, 400) << QPoint(75, 400) << QPointF(499, 0);
    QTest::newRow("x -1023 folds once") << QPoint(1023, 400) << QPoint(0, 400) << QPointF(1, 0);
    QTest::newRow("y 371 stays") << QPoint(500, 400) << QPoint(500, 771) << QPointF(0, 371);
    QTest::newRow("y 372 folds") << QPoint(500, 400) << QPoint(500, 772) << QPointF(0, -396);
    QTest::newRow("y -396 stays") << QPoint(500, 500) << QPoint(500, 104) << QPointF(0, -396);
    QTest::newRow("y -397 folds") << QPoint(500, 500) << QPoint(500, 103) << QPointF(0, 371);
    // Beam y runs past the playfield's height; one fold leaves it outside the range.
    QTest::newRow("y 900 folds once") << QPoint(500, 0) << QPoint(500, 900) << QPointF(0, 132);
    QTest::newRow("y 1023 folds once") << QPoint(500, 0) << QPoint(500, 1023) << QPointF(0, 255);
    QTest::newRow("y -1023 folds once") << QPoint(500, 1023) << QPoint(500, 0) << QPointF(0, -255);
    QTest::newRow("both axes") << QPoint(1000, 700) << QPoint(10, 10) << QPointF(34, 78);
}

void tst_ShipRelative::boundaries()
{
    QFETCH(QPoint, ship);
    QFETCH(QPoint, object);
    QFETCH(QPointF, relative);

    decodeFrame(shipAndObjects(ship.x(), ship.y(), object.x(), object.y()), m_frame);
    toShipRelative(m_frame);

    QCOMPARE(m_frame.objects.size(), 4);
    QCOMPARE(m_frame.ship.position, QPointF(0, 0));
    QCOMPARE(m_frame.asteroids.first()->position, relative);
    QCOMPARE(m_frame.saucer.position, relative);
    QCOMPARE(m_frame.shots.first()->position, relative);
}

// The reference is what the ship record holds: the origin, after any frame in
// which the ship was seen once.
void tst_ShipRelative::frameWithoutShip()
{
    decodeFrame(shipAndObjects(300, 300, 20, 20), m_frame);
    toShipRelative(m_frame);

    decodeFrame(DisplayListBuilder().asteroid(1000, 700).halt().datagram(), m_frame);
    toShipRelative(m_frame);

    QVERIFY(!m_frame.ship.present);
    QCOMPARE(m_frame.ship.position, QPointF(0, 0));
    QCOMPARE(describeObjects(m_frame), QStringList { "asteroid 1 (-24,-68) scale 0" });
}

// The ship stands twice in objects; the second visit converts it again.
void tst_ShipRelative::shipRecognisedTwice()
{
    decodeFrame(
        DisplayListBuilder().ship(500, 400).asteroid(200, 200).ship(100, 100).halt().datagram(),
        m_frame);
    toShipRelative(m_frame);

    QCOMPARE(m_frame.asteroids.first()->position, QPointF(100, 100));
    QCOMPARE(m_frame.ship.position, QPointF(-100, -100));
}

QTEST_APPLESS_MAIN(tst_ShipRelative)
#include "tst_shiprelative.moc"
