#include "app/aicore.h"
#include "app/socket.h"
#include "framesummary.h"
#include "state/framestate.h"
#include "testsupport.h"

#include <QTest>

#include <memory>

// Positions relative to the ship, folded once per axis into the playfield around it.
class tst_ShipRelative : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void nothingDecodedYet();
    void boundaries_data();
    void boundaries();
    void frameWithoutShip();
    void shipRecognisedTwice();

private:
    EmulatorPeer m_peer;
    std::unique_ptr<Socket> m_link;
};

namespace {

std::vector<quint16> position(int x, int y)
{
    return { quint16(0xA000 | y), quint16(x) };
}

// A ship at (sx, sy), then an asteroid, the saucer and a shot all at (x, y).
QByteArray shipAndObjects(int sx, int sy, int x, int y)
{
    std::vector<quint16> words { 0xE001 };
    for (quint16 word : position(sx, sy))
        words.push_back(word);
    for (quint16 word : { 0x6014, 0xC00A, 0x6005, 0xC41E })
        words.push_back(word);
    for (quint16 word : position(x, y))
        words.push_back(word);
    for (quint16 word : { 0xC8F3, 0xC929, 0x0000, 0xF000, 0xB000 })
        words.push_back(word);
    return frameDatagram(words, 0);
}

} // namespace

void tst_ShipRelative::initTestCase()
{
    if (!m_peer.bind())
        QSKIP("UDP port 1979 on 127.0.0.1 is taken by another program");
    m_link = std::make_unique<Socket>(QStringLiteral("127.0.0.1"));
}

void tst_ShipRelative::cleanupTestCase()
{
    m_link.reset();
}

void tst_ShipRelative::nothingDecodedYet()
{
    FrameState *frame = aiCore->workFrame();
    frame->addShip(500, 400, 1, 0);
    frame->addAsteroid(10, 20, 1, 0);
    m_link->toShipRelative();
    QCOMPARE(describeObjects(*frame),
             (QStringList { "ship (500,400) heading 0.00", "asteroid 1 (10,20) scale 0" }));
    frame->clear();
    frame->ship.position = QPointF();
}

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

    m_link->decodeFrame(shipAndObjects(ship.x(), ship.y(), object.x(), object.y()));
    m_link->toShipRelative();

    const FrameState *frame = aiCore->workFrame();
    QCOMPARE(frame->objects.size(), 4);
    QCOMPARE(frame->ship.position, QPointF(0, 0));
    QCOMPARE(frame->asteroids.first()->position, relative);
    QCOMPARE(frame->saucer.position, relative);
    QCOMPARE(frame->shots.first()->position, relative);
}

// The reference is what the ship record holds: the origin, after any frame in
// which the ship was seen once.
void tst_ShipRelative::frameWithoutShip()
{
    m_link->decodeFrame(shipAndObjects(300, 300, 20, 20));
    m_link->toShipRelative();

    std::vector<quint16> words { 0xE001 };
    for (quint16 word : position(1000, 700))
        words.push_back(word);
    words.push_back(0xC8F3);
    words.push_back(0xB000);
    m_link->decodeFrame(frameDatagram(words, 0));
    m_link->toShipRelative();

    const FrameState *frame = aiCore->workFrame();
    QVERIFY(!frame->ship.present);
    QCOMPARE(frame->ship.position, QPointF(0, 0));
    QCOMPARE(describeObjects(*frame), QStringList { "asteroid 1 (-24,-68) scale 0" });
}

// The ship stands twice in objects; the second visit converts it again.
void tst_ShipRelative::shipRecognisedTwice()
{
    std::vector<quint16> words { 0xE001 };
    for (quint16 word : position(500, 400))
        words.push_back(word);
    for (quint16 word : { 0x6014, 0xC00A, 0x6005, 0xC41E })
        words.push_back(word);
    for (quint16 word : position(200, 200))
        words.push_back(word);
    words.push_back(0xC8F3);
    for (quint16 word : position(100, 100))
        words.push_back(word);
    for (quint16 word : { 0x6014, 0xC00A, 0x6005, 0xC41E, 0xB000 })
        words.push_back(word);
    m_link->decodeFrame(frameDatagram(words, 0));
    m_link->toShipRelative();

    const FrameState *frame = aiCore->workFrame();
    QCOMPARE(frame->asteroids.first()->position, QPointF(100, 100));
    QCOMPARE(frame->ship.position, QPointF(-100, -100));
}

AUTOPLAYER_TEST_MAIN(tst_ShipRelative)
#include "tst_shiprelative.moc"
