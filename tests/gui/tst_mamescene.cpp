#include "app/aicore.h"
#include "displaylistbuilder.h"
#include "glyphimage.h"
#include "gui/asteroid.h"
#include "gui/asteroidoutlines.h"
#include "gui/mamescene.h"
#include "gui/mameview.h"
#include "gui/messanger.h"
#include "gui/saucer.h"
#include "gui/ship.h"
#include "machine/displaylistwriter.h"
#include "machine/game.h"
#include "state/framestate.h"
#include "state/framesteps.h"
#include "state/playfield.h"
#include "testsupport.h"

#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace GlyphImage;

Q_DECLARE_METATYPE(EngineObject::Kind)
Q_DECLARE_METATYPE(EngineObject::Size)

// The view, its scene and the glyphs, on a frame built by hand in the current
// frame buffer, read back from the pixels the view paints.
class tst_MameScene : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void viewShowsThePlayfieldAtHalfSize();
    void sceneCornersMapToViewportCorners_data();
    void sceneCornersMapToViewportCorners();
    void sceneHoldsHiddenGlyphs();

    void keys_data();
    void keys();
    void keyCPutsTheHeadingOnTheConsole();

    void shotsAreDiscsColouredByOwner();
    void frameWithoutShotsIsBlack();

    void glyphWithoutRecordPaintsNothing();
    void bindingFollowsTheFrame();
    void asteroidSize_data();
    void asteroidSize();
    void asteroidColour_data();
    void asteroidColour();
    void asteroidOutlineByShape_data();
    void asteroidOutlineByShape();
    void shipNosePointsAlongHeading_data();
    void shipNosePointsAlongHeading();
    void saucerSize_data();
    void saucerSize();
    void velocityLineShowsMotionInSceneOrientation();
    void clickMarksAsteroidGreen();

    void displayListDrawsBeneathShotsAndGlyphs();
    void displayListOffDrawsNothing();

    void planStandsWhereTheFrameDrawsIt_data();
    void planStandsWhereTheFrameDrawsIt();
    void meetingLineRunsFromTheShipOnly();
    void planDrawsOverShots();
    void threatFramesBesideTheRing_data();
    void threatFramesBesideTheRing();
    void planHiddenIsKeptAndNullPlanForgets();

    void knownAsteroidColour_data();
    void knownAsteroidColour();
    void knownObjectStandsWhereItsRecordIs_data();
    void knownObjectStandsWhereItsRecordIs();
    void knownShotsColouredByOwner();
    void knownMotionLines_data();
    void knownMotionLines();
    void knownAsteroidClickedGreen();
    void engineWithoutObjectsLeavesTheRecords();

    void shipLossIsMarkedFromThePiecesOn_data();
    void shipLossIsMarkedFromThePiecesOn();
    void shipLossMarkIsARingAndALine();
    void shipLossMarkNamesTheMachinesLossFrame();

private:
    QImage paint() const { return m_view->viewport()->grab().toImage(); }
    // The lit area's reach from the scene origin's pixel: left, up, right, down.
    static QList<double> reach(const QRect &area);

    FrameState *frame() const { return aiCore->currentFrame(); }

    std::unique_ptr<Messanger> m_console;
    std::unique_ptr<MameView> m_view;
    MameScene *m_scene = nullptr;
};

void tst_MameScene::initTestCase()
{
    m_console = std::make_unique<Messanger>();
    m_view = std::make_unique<MameView>();
    m_scene = aiCore->scene();
    QVERIFY(m_scene);
    QCOMPARE(m_view->scene(), m_scene);
    QCOMPARE(m_scene->view(), m_view.get());
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QVERIFY(!m_scene->displayListShown());
}

void tst_MameScene::init()
{
    frame()->clear();
    m_scene->bindFrame(frame());
    aiCore->resetKeys();
    aiCore->cycle().dumpObjects = false;
    m_scene->setDisplayListShown(false);
    m_scene->takePlan(nullptr, {});
    m_scene->setPlanShown(true);
    // A frame counted lower than the one before is a new game's: no loss marked.
    m_scene->takeFrame(emptyFrame(0), {}, 0, false);
}

void tst_MameScene::cleanup()
{
    m_scene->takeKnownObjects(nullptr, {});
}

void tst_MameScene::cleanupTestCase()
{
    m_view.reset();
    m_console.reset();
}

QList<double> tst_MameScene::reach(const QRect &area)
{
    const QPointF origin = viewportPoint({ 0, 0 });
    return { origin.x() - area.left(), origin.y() - area.top(), area.right() + 1 - origin.x(),
             area.bottom() + 1 - origin.y() };
}

void tst_MameScene::viewShowsThePlayfieldAtHalfSize()
{
    QCOMPARE(m_view->viewport()->size(), QSize(512, 384));
    const int frameWidth = m_view->frameWidth();
    QCOMPARE(m_view->size(), QSize(512 + 2 * frameWidth, 384 + 2 * frameWidth));
    QCOMPARE(m_view->minimumSize(), m_view->maximumSize());
    QVERIFY(!m_view->horizontalScrollBar()->isVisible());
    QVERIFY(!m_view->verticalScrollBar()->isVisible());
    QVERIFY(m_view->renderHints().testFlag(QPainter::Antialiasing));
    QCOMPARE(m_view->viewportUpdateMode(), QGraphicsView::NoViewportUpdate);
    QCOMPARE(m_scene->sceneRect(), QRectF(-524, -396, 1024, 768));
    QCOMPARE(m_scene->backgroundBrush(), QBrush(Qt::black, Qt::SolidPattern));
}

void tst_MameScene::sceneCornersMapToViewportCorners_data()
{
    QTest::addColumn<QPointF>("scene");
    QTest::addColumn<QPointF>("viewport");

    QTest::newRow("top left corner") << QPointF(-524, 372) << QPointF(0, 0);
    QTest::newRow("bottom right corner") << QPointF(500, -396) << QPointF(512, 384);
    QTest::newRow("top right corner") << QPointF(500, 372) << QPointF(512, 0);
    QTest::newRow("bottom left corner") << QPointF(-524, -396) << QPointF(0, 384);
    QTest::newRow("centre") << QPointF(-12, -12) << QPointF(256, 192);
    QTest::newRow("ship, right of and above the centre") << QPointF(0, 0) << QPointF(262, 186);
}

void tst_MameScene::sceneCornersMapToViewportCorners()
{
    QFETCH(QPointF, scene);
    QFETCH(QPointF, viewport);
    QCOMPARE(m_view->viewportTransform().map(scene), viewport);
    QCOMPARE(viewportPoint(scene), viewport);
}

void tst_MameScene::sceneHoldsHiddenGlyphs()
{
    QCOMPARE(m_scene->asteroids().size(), 100);
    QCOMPARE(m_scene->items().size(), 102);
    QVERIFY(!m_scene->ship()->isVisible());
    QVERIFY(!m_scene->saucer()->isVisible());
    for (Asteroid *asteroid : m_scene->asteroids()) {
        QVERIFY(!asteroid->isVisible());
        QVERIFY(!asteroid->record());
        QCOMPARE(asteroid->boundingRect(), QRectF(-50, -50, 100, 100));
    }
    QCOMPARE(m_scene->ship()->boundingRect(), QRectF(-50, -50, 100, 100));
    QCOMPARE(m_scene->saucer()->boundingRect(), QRectF(-50, -50, 100, 100));
}

void tst_MameScene::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("pressedByte");
    QTest::addColumn<bool>("dumping");

    QTest::newRow("Left turns left") << int(Qt::Key_Left) << 0x50 << false;
    QTest::newRow("Right turns right") << int(Qt::Key_Right) << 0x48 << false;
    QTest::newRow("Up thrusts") << int(Qt::Key_Up) << 0x44 << false;
    QTest::newRow("Space jumps") << int(Qt::Key_Space) << 0x41 << false;
    QTest::newRow("Ctrl fires") << int(Qt::Key_Control) << 0x42 << false;
    QTest::newRow("I dumps objects while held") << int(Qt::Key_I) << 0x40 << true;
    QTest::newRow("Down means nothing") << int(Qt::Key_Down) << 0x40 << false;
    QTest::newRow("Shift means nothing") << int(Qt::Key_Shift) << 0x40 << false;
    QTest::newRow("A means nothing") << int(Qt::Key_A) << 0x40 << false;
}

void tst_MameScene::keys()
{
    QFETCH(int, key);
    QFETCH(int, pressedByte);
    QFETCH(bool, dumping);

    const int consoleLines = m_console->count();
    QTest::keyPress(m_view.get(), Qt::Key(key));
    QCOMPARE(aiCore->keyByte(), quint8(pressedByte));
    QCOMPARE(aiCore->cycle().dumpObjects, dumping);
    QTest::keyRelease(m_view.get(), Qt::Key(key));
    QCOMPARE(aiCore->keyByte(), quint8(0x40));
    QVERIFY(!aiCore->cycle().dumpObjects);
    QCOMPARE(m_console->count(), consoleLines);
}

void tst_MameScene::keyCPutsTheHeadingOnTheConsole()
{
    frame()->addShip(0, 0, 0, 1);
    MessageCapture capture;
    const int consoleLines = m_console->count();

    QTest::keyPress(m_view.get(), Qt::Key_C);
    QTest::keyRelease(m_view.get(), Qt::Key_C);
    frame()->ship.heading = 12.3456789;
    QTest::keyClick(m_view.get(), Qt::Key_C);

    QCOMPARE(m_console->count(), consoleLines + 2);
    QCOMPARE(m_console->item(consoleLines)->text(), QStringLiteral("90"));
    QCOMPARE(m_console->item(consoleLines + 1)->text(), QStringLiteral("12.3457"));
    QCOMPARE(capture.lines(), (QStringList { "90 ", "12.3457 " }));
    QCOMPARE(aiCore->keyByte(), quint8(0x40));
}

void tst_MameScene::shotsAreDiscsColouredByOwner()
{
    struct Shot
    {
        QPointF at;
        bool tracked;
        int owner;
        QRgb colour;
    };
    const Shot shots[] = {
        { { 100, 60 }, true, ShotObject::OwnerShip, qRgb(0, 255, 0) },
        { { -200, -100 }, true, ShotObject::OwnerSaucer, qRgb(255, 0, 0) },
        { { 300, 200 }, false, ShotObject::OwnerShip, qRgb(255, 255, 255) },
        { { -400, 300 }, true, ShotObject::OwnerUnknown, qRgb(255, 255, 255) },
        { { 40, -300 }, true, 3, qRgb(255, 255, 255) },
        // At the corners the disc is cut by the edge of the view.
        { { -524, 372 }, true, ShotObject::OwnerShip, qRgb(0, 255, 0) },
    };
    for (const Shot &shot : shots) {
        frame()->addShot(int(shot.at.x()), int(shot.at.y()));
        frame()->shots.last()->tracked = shot.tracked;
        frame()->shots.last()->owner = shot.owner;
    }

    const QImage image = paint();
    QCOMPARE(image.size(), QSize(512, 384));
    for (const Shot &shot : shots) {
        const QPointF centre = viewportPoint(shot.at);
        // Pixels wholly inside the disc of radius 4 have the colour, with no outline.
        for (int dy = -2; dy <= 1; ++dy) {
            for (int dx = -2; dx <= 1; ++dx) {
                const QPoint pixel = centre.toPoint() + QPoint(dx, dy);
                if (!image.rect().contains(pixel))
                    continue;
                QCOMPARE(QColor(image.pixel(pixel)), QColor(shot.colour));
            }
        }
    }
    // Everything farther than the disc's radius from every shot is black.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QPointF pixelCentre(x + 0.5, y + 0.5);
            bool nearShot = false;
            for (const Shot &shot : shots) {
                const QPointF offset = pixelCentre - viewportPoint(shot.at);
                nearShot = nearShot || QPointF::dotProduct(offset, offset) < 5.0 * 5.0;
            }
            if (!nearShot && !isBlack(image.pixel(x, y)))
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is lit").arg(x).arg(y)));
        }
    }
}

void tst_MameScene::frameWithoutShotsIsBlack()
{
    QVERIFY(litArea(paint()).isNull());
}

void tst_MameScene::glyphWithoutRecordPaintsNothing()
{
    // Shown and placed, but with nothing to draw.
    Asteroid *asteroid = m_scene->asteroids().first();
    asteroid->setPos(100, 60);
    asteroid->setVisible(true);
    m_scene->ship()->setVisible(true);
    m_scene->saucer()->setPos(-100, 60);
    m_scene->saucer()->setVisible(true);
    QVERIFY(litArea(paint()).isNull());
}

void tst_MameScene::bindingFollowsTheFrame()
{
    frame()->addShip(0, 0, 1, 0);
    frame()->addAsteroid(100, 60, 1, 0);
    frame()->addAsteroid(-100, -60, 2, 15);
    m_scene->bindFrame(frame());

    QCOMPARE(m_scene->ship()->record(), &frame()->ship);
    QVERIFY(m_scene->ship()->isVisible());
    QVERIFY(!m_scene->saucer()->record());
    QVERIFY(!m_scene->saucer()->isVisible());
    for (int i = 0; i < 100; ++i) {
        Asteroid *item = m_scene->asteroids().at(i);
        QCOMPARE(item->isVisible(), i < 2);
        QCOMPARE(item->record(), i < 2 ? frame()->asteroids.at(i) : nullptr);
    }
    QCOMPARE(m_scene->asteroids().at(1)->pos(), QPointF(-100, -60));

    // The next frame has fewer objects: the glyphs left over are hidden again.
    frame()->clear();
    frame()->addSaucer(-300, 10, 14);
    m_scene->bindFrame(frame());
    QVERIFY(!m_scene->ship()->isVisible());
    QVERIFY(!m_scene->ship()->record());
    QVERIFY(m_scene->saucer()->isVisible());
    QCOMPARE(m_scene->saucer()->pos(), QPointF(-300, 10));
    for (Asteroid *item : m_scene->asteroids())
        QVERIFY(!item->isVisible() && !item->record());

    // More asteroids than glyphs: the first hundred are shown.
    frame()->clear();
    for (int i = 0; i < 120; ++i)
        frame()->addAsteroid(i, 0, 1, 14);
    m_scene->bindFrame(frame());
    for (int i = 0; i < 100; ++i)
        QCOMPARE(m_scene->asteroids().at(i)->record(), frame()->asteroids.at(i));
}

void tst_MameScene::asteroidSize_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("radius"); // pixels

    QTest::newRow("large, scale 0") << 0 << 22.0;
    QTest::newRow("medium, scale 15") << 15 << 11.0;
    QTest::newRow("small, scale 14") << 14 << 5.5;
    QTest::newRow("any other scale is large") << 3 << 22.0;
}

void tst_MameScene::asteroidSize()
{
    QFETCH(int, scale);
    QFETCH(double, radius);

    frame()->addAsteroid(0, 0, 2, scale);
    m_scene->bindFrame(frame());
    // The circle of the hit radius is what reaches farthest on every side.
    for (double side : reach(litArea(paint())))
        QVERIFY2(qAbs(side - radius) <= 1.5, qPrintable(QString::number(side)));
}

void tst_MameScene::asteroidColour_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("onCollisionCourse");
    QTest::addColumn<QColor>("drawn");

    QTest::newRow("white") << QColor(Qt::white) << false << QColor(Qt::white);
    QTest::newRow("yellow") << QColor(Qt::yellow) << false << QColor(Qt::yellow);
    QTest::newRow("collision course is red") << QColor(Qt::white) << true << QColor(Qt::red);
    QTest::newRow("red whatever its colour") << QColor(Qt::blue) << true << QColor(Qt::red);
}

void tst_MameScene::asteroidColour()
{
    QFETCH(QColor, colour);
    QFETCH(bool, onCollisionCourse);
    QFETCH(QColor, drawn);

    frame()->addAsteroid(100, 60, 1, 0);
    frame()->asteroids.last()->color = colour;
    frame()->asteroids.last()->onCollisionCourse = onCollisionCourse;
    m_scene->bindFrame(frame());
    const QImage image = paint();

    // Every lit pixel is a shade of the colour: the outline, antialiased.
    int strong = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel(image.pixel(x, y));
            if (pixel == QColor(Qt::black))
                continue;
            const int scaled = qMax(pixel.red(), qMax(pixel.green(), pixel.blue()));
            const int expected[] = { drawn.red() * scaled / 255, drawn.green() * scaled / 255,
                                     drawn.blue() * scaled / 255 };
            QVERIFY(qAbs(pixel.red() - expected[0]) <= 2);
            QVERIFY(qAbs(pixel.green() - expected[1]) <= 2);
            QVERIFY(qAbs(pixel.blue() - expected[2]) <= 2);
            strong += scaled >= 160 ? 1 : 0;
        }
    }
    QVERIFY(strong > 20);
    // Around its own position, 22 pixels across each way.
    const QRect area = litArea(image);
    QVERIFY(qAbs(area.center().x() - 312) <= 2);
    QVERIFY(qAbs(area.center().y() - 156) <= 2);
}

void tst_MameScene::asteroidOutlineByShape_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("outline");

    for (int shape = 1; shape <= 4; ++shape)
        QTest::addRow("shape %d", shape) << shape << shape;
    QTest::newRow("shape 0 draws the fourth") << 0 << 4;
    QTest::newRow("shape 5 draws the fourth") << 5 << 4;
    QTest::newRow("negative shape draws the fourth") << -1 << 4;
}

void tst_MameScene::asteroidOutlineByShape()
{
    QFETCH(int, shape);
    QFETCH(int, outline);

    // The first point of each outline tells them apart.
    const QPointF firstPoints[] = { { 28, 1 }, { 2, -28 }, { -9, -42 }, { 7, -37 } };
    const QPainterPath &path = asteroidOutline(shape);
    QCOMPARE(path.elementAt(0).type, QPainterPath::MoveToElement);
    QCOMPARE(QPointF(path.elementAt(0)), firstPoints[outline - 1]);
    // Closed by repeating the first point, not by closing the path.
    QCOMPARE(path.currentPosition(), firstPoints[outline - 1]);
    for (int i = 1; i < path.elementCount(); ++i)
        QCOMPARE(path.elementAt(i).type, QPainterPath::LineToElement);
}

void tst_MameScene::shipNosePointsAlongHeading_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("noseSide"); // index into reach(): left, up, right, down

    QTest::newRow("heading 0, to the right") << 1 << 0 << 2;
    QTest::newRow("heading 90, up") << 0 << 1 << 1;
    QTest::newRow("heading 180, to the left") << -1 << 0 << 0;
    QTest::newRow("heading 270, down") << 0 << -1 << 3;
}

void tst_MameScene::shipNosePointsAlongHeading()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(int, noseSide);

    frame()->addShip(0, 0, dx, dy);
    m_scene->bindFrame(frame());
    const QList<double> sides = reach(litArea(paint()));

    // Nose 21 units out, tail 8 units back, wings 10 units to each side.
    const int tailSide = (noseSide + 2) % 4;
    QVERIFY2(qAbs(sides[noseSide] - 10.5) <= 1.5, qPrintable(QString::number(sides[noseSide])));
    QVERIFY2(qAbs(sides[tailSide] - 4.0) <= 1.5, qPrintable(QString::number(sides[tailSide])));
    QVERIFY(qAbs(sides[(noseSide + 1) % 4] - 5.0) <= 1.5);
    QVERIFY(qAbs(sides[(noseSide + 3) % 4] - 5.0) <= 1.5);
}

void tst_MameScene::saucerSize_data()
{
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("halfWidth"); // pixels

    QTest::newRow("small saucer, scale 14, half size") << 14 << 6.0;
    QTest::newRow("large saucer, scale 15") << 15 << 12.0;
    QTest::newRow("any other scale is full size") << 13 << 12.0;
}

void tst_MameScene::saucerSize()
{
    QFETCH(int, scale);
    QFETCH(double, halfWidth);

    frame()->addSaucer(0, 0, scale);
    m_scene->bindFrame(frame());
    const QList<double> sides = reach(litArea(paint()));
    QVERIFY(qAbs(sides[0] - halfWidth) <= 1.5);
    QVERIFY(qAbs(sides[2] - halfWidth) <= 1.5);
    // The dome (y up to 14 units when drawn) is on top.
    QVERIFY(qAbs(sides[1] - halfWidth * 14 / 24) <= 1.5);
}

void tst_MameScene::velocityLineShowsMotionInSceneOrientation()
{
    frame()->addShip(0, 0, 1, 0);
    ShipObject &ship = frame()->ship;
    ship.direction = QPointF(0, 1);
    ship.speed = 2.0;
    m_scene->bindFrame(frame());

    // Not tracked yet: no line.
    QCOMPARE(countPixels(paint(), isRed), 0);

    // 25 frames at 2 units up is 50 units, 25 pixels up on screen, 2 pixels wide.
    ship.tracked = true;
    const QImage image = paint();
    for (int up = 8; up < 24; ++up) {
        QVERIFY(isRed(image.pixel(261, 186 - up)));
        QVERIFY(isRed(image.pixel(262, 186 - up)));
    }
    QVERIFY(!isRed(image.pixel(261, 186 - 27)));
    QVERIFY(!isRed(image.pixel(262, 186 + 8)));
    QVERIFY(!isRed(image.pixel(264, 186 - 15)));

    // Speed 0 draws a line of no length.
    ship.speed = 0.0;
    QVERIFY(countPixels(paint(), isRed) <= 4);
}

void tst_MameScene::clickMarksAsteroidGreen()
{
    frame()->addAsteroid(100, 60, 1, 0);
    frame()->addAsteroid(-100, -60, 1, 0);
    m_scene->bindFrame(frame());

    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(312 + 10, 156 - 10));
    QCOMPARE(frame()->asteroids.at(0)->color, QColor(Qt::green));
    QCOMPARE(frame()->asteroids.at(1)->color, QColor(Qt::white));

    // A glyph without a record takes the click and changes nothing.
    frame()->clear();
    Asteroid *asteroid = m_scene->asteroids().first();
    asteroid->setRecord(nullptr);
    asteroid->setPos(100, 60);
    asteroid->setVisible(true);
    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(312, 156));
    QVERIFY(!asteroid->record());
}

namespace {

// A frame whose reference point is (512, 400): a line 200 units long, 31 units
// above the ship, at full brightness, over viewport row 170 from x 212 to 312.
QByteArray lineAboveTheShip()
{
    return DisplayListBuilder().position(412, 431).vector(200, 0, 9, 15).halt().datagram();
}
constexpr QPointF lineOrigin(512, 400);
constexpr int lineRow = 170;

bool isDisplayListColour(QRgb pixel)
{
    return qBlue(pixel) > 150 && qBlue(pixel) > qRed(pixel) + 40;
}

} // namespace

void tst_MameScene::displayListDrawsBeneathShotsAndGlyphs()
{
    // The ship pointing up, its motion line up through the display list's line,
    // and a shot of its own on that line.
    frame()->addShip(0, 0, 0, 1);
    ShipObject &ship = frame()->ship;
    ship.tracked = true;
    ship.direction = QPointF(0, 1);
    ship.speed = 2.0;
    frame()->addShot(-60, 31);
    frame()->shots.last()->tracked = true;
    frame()->shots.last()->owner = ShotObject::OwnerShip;
    m_scene->bindFrame(frame());

    m_scene->setDisplayListShown(true);
    m_scene->takeDisplayList(lineAboveTheShip(), lineOrigin);
    const QImage image = paint();

    for (int x : { 215, 250, 280, 309 })
        QVERIFY2(isDisplayListColour(image.pixel(x, lineRow)), qPrintable(QString::number(x)));
    // The glyph's motion line and the shot's disc cover it.
    QVERIFY(isRed(image.pixel(261, lineRow)));
    QVERIFY(isRed(image.pixel(262, lineRow)));
    QCOMPARE(QColor(image.pixel(232, lineRow)), QColor(Qt::green));
    // The line ends where it does, and nothing else is lit in its rows.
    QVERIFY(isBlack(image.pixel(205, lineRow)));
    QVERIFY(isBlack(image.pixel(320, lineRow)));
    QVERIFY(isBlack(image.pixel(250, lineRow - 2)));
    QVERIFY(isBlack(image.pixel(250, lineRow + 2)));
}

void tst_MameScene::displayListOffDrawsNothing()
{
    // A list taken while off is not kept for later.
    m_scene->takeDisplayList(lineAboveTheShip(), lineOrigin);
    QVERIFY(litArea(paint()).isNull());
    m_scene->setDisplayListShown(true);
    QVERIFY(litArea(paint()).isNull());

    m_scene->takeDisplayList(lineAboveTheShip(), lineOrigin);
    QVERIFY(!litArea(paint()).isNull());
    // Turned off, the list is forgotten: on again, it waits for the next one.
    m_scene->setDisplayListShown(false);
    QVERIFY(litArea(paint()).isNull());
    m_scene->setDisplayListShown(true);
    QVERIFY(litArea(paint()).isNull());

    // A list the link could not have sent, too short or not starting with a
    // buffer jump, draws nothing.
    m_scene->takeDisplayList(lineAboveTheShip().left(1000), lineOrigin);
    QVERIFY(litArea(paint()).isNull());
    QByteArray noJump = lineAboveTheShip();
    noJump[1] = 0;
    m_scene->takeDisplayList(noJump, lineOrigin);
    QVERIFY(litArea(paint()).isNull());
}

namespace {

// The plan's marks, antialiased one pixel lines: shades of their colours.
bool isTargetColour(QRgb pixel)
{
    return qRed(pixel) < 60 && qBlue(pixel) > 90 && qGreen(pixel) > qBlue(pixel) / 2;
}

bool isThreatColour(QRgb pixel)
{
    return qRed(pixel) > 90 && qGreen(pixel) < qRed(pixel) / 3 && qBlue(pixel) < qRed(pixel) / 3;
}

// Whether a pixel within one of a viewport point passes the test.
bool passesNear(const QImage &image, QPointF point, bool (*test)(QRgb))
{
    const QPoint centre = point.toPoint();
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint pixel = centre + QPoint(dx, dy);
            if (image.rect().contains(pixel) && test(image.pixel(pixel)))
                return true;
        }
    }
    return false;
}

// A ring of a radius in scene units around a scene point, seen at its four
// outermost points where they lie in the view.
bool ringAround(const QImage &image, QPointF centre, double radius, bool (*test)(QRgb))
{
    const QPointF sides[] = { { radius, 0 }, { -radius, 0 }, { 0, radius }, { 0, -radius } };
    for (const QPointF &side : sides) {
        const QPointF at = viewportPoint(centre + side);
        if (QRectF(image.rect()).contains(at) && !passesNear(image, at, test))
            return false;
    }
    return true;
}

} // namespace

// The plan's points are beam positions; the scene draws them where the frame's
// objects stand: relative to the frame's origin (the ship, or beam (0, 0) without
// one), folded into the playfield around it. Target, meeting point and threat all
// at one point: two rings and a cross there.
void tst_MameScene::planStandsWhereTheFrameDrawsIt_data()
{
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<QPointF>("beam");
    QTest::addColumn<QPointF>("scene");

    QTest::newRow("up and right of the ship")
        << QPointF(512, 512) << QPointF(612, 572) << QPointF(100, 60);
    QTest::newRow("down and left of the ship")
        << QPointF(512, 512) << QPointF(312, 412) << QPointF(-200, -100);
    QTest::newRow("across the right edge")
        << QPointF(1000, 512) << QPointF(40, 512) << QPointF(64, 0);
    QTest::newRow("across the top edge")
        << QPointF(512, 880) << QPointF(412, 150) << QPointF(-100, 38);
    QTest::newRow("across the left edge")
        << QPointF(20, 512) << QPointF(980, 452) << QPointF(-64, -60);
    QTest::newRow("no ship: from beam (0, 0)")
        << QPointF(0, 0) << QPointF(300, 200) << QPointF(300, 200);
    QTest::newRow("no ship, folded down") << QPointF(0, 0) << QPointF(300, 800) << QPointF(300, 32);
}

void tst_MameScene::planStandsWhereTheFrameDrawsIt()
{
    QFETCH(QPointF, origin);
    QFETCH(QPointF, beam);
    QFETCH(QPointF, scene);

    EnginePlan plan;
    plan.target = beam;
    plan.meetingPoint = beam;
    plan.threat = beam;
    plan.threatFrames = 9;
    m_scene->takePlan(&plan, origin);
    QCOMPARE(*m_scene->plan().target, scene);
    QCOMPARE(*m_scene->plan().meetingPoint, scene);
    QCOMPARE(*m_scene->plan().threat, scene);
    const QImage image = paint();

    QVERIFY(ringAround(image, scene, PlanPainter::targetRingRadius, isTargetColour));
    QVERIFY(ringAround(image, scene, PlanPainter::threatRingRadius, isThreatColour));
    // The cross's arms end on the diagonals; between them, at its centre's sides,
    // nothing is drawn.
    const double arm = PlanPainter::crossArm;
    for (const QPointF &end :
         { QPointF(arm, arm), QPointF(-arm, -arm), QPointF(arm, -arm), QPointF(-arm, arm) })
        QVERIFY(passesNear(image, viewportPoint(scene + end * 0.8), isTargetColour));
    QVERIFY(isBlack(image.pixel(viewportPoint(scene + QPointF(arm, 0)).toPoint())));
    QVERIFY(isBlack(image.pixel(viewportPoint(scene + QPointF(0, -arm)).toPoint())));
}

void tst_MameScene::meetingLineRunsFromTheShipOnly()
{
    EnginePlan plan;
    plan.meetingPoint = QPointF(512 + 300, 512 + 100);
    m_scene->takePlan(&plan, QPointF(512, 512));
    const QPointF halfWay = viewportPoint(QPointF(150, 50));
    const QPointF cross = viewportPoint(QPointF(300, 100) + QPointF(8, 8));

    QVERIFY(!passesNear(paint(), halfWay, isTargetColour));
    QVERIFY(passesNear(paint(), cross, isTargetColour));

    frame()->addShip(0, 0, 1, 0);
    m_scene->bindFrame(frame());
    const QImage image = paint();
    QVERIFY(passesNear(image, halfWay, isTargetColour));
    QVERIFY(passesNear(image, viewportPoint(QPointF(60, 20)), isTargetColour));
    QVERIFY(passesNear(image, cross, isTargetColour));
    // Fainter than the cross: the cross's strongest pixel outshines the line's.
    int lineBlue = 0;
    for (int dy = -2; dy <= 2; ++dy)
        lineBlue = qMax(lineBlue, qBlue(image.pixel(halfWay.toPoint() + QPoint(0, dy))));
    QVERIFY(lineBlue < 220);
}

void tst_MameScene::planDrawsOverShots()
{
    // A shot of the ship's own where the target's ring passes.
    const QPointF ringPoint(100 + PlanPainter::targetRingRadius, 60);
    frame()->addShot(int(ringPoint.x()), int(ringPoint.y()));
    frame()->shots.last()->tracked = true;
    frame()->shots.last()->owner = ShotObject::OwnerShip;
    EnginePlan plan;
    plan.target = QPointF(612, 572);
    m_scene->takePlan(&plan, QPointF(512, 512));

    const QImage image = paint();
    QVERIFY(passesNear(image, viewportPoint(ringPoint), isTargetColour));
    QCOMPARE(QColor(image.pixel(viewportPoint(ringPoint - QPointF(5, 0)).toPoint())),
             QColor(Qt::green));
}

// The frames until the threat would reach the ship, in the view's font, upright,
// up and to the right of the ring; written anew whenever they change.
void tst_MameScene::threatFramesBesideTheRing_data()
{
    QTest::addColumn<int>("frames");

    QTest::newRow("now") << 0;
    QTest::newRow("one digit") << 7;
    QTest::newRow("two digits") << 45;
    QTest::newRow("four digits, past the counts laid out once") << 1234;
    QTest::newRow("unchanged since the frame before") << 88888;
}

void tst_MameScene::threatFramesBesideTheRing()
{
    QFETCH(int, frames);

    const QPointF threat(-200, -100);
    const QPoint centre = viewportPoint(threat).toPoint();
    const int ringPixels = int(PlanPainter::threatRingRadius / 2) + 2;
    auto textArea = [&](const QImage &image) {
        QRect area;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QPoint offset = QPoint(x, y) - centre;
                if (QPoint::dotProduct(offset, offset) > ringPixels * ringPixels
                    && isThreatColour(image.pixel(x, y)))
                    area |= QRect(x, y, 1, 1);
            }
        }
        return area;
    };

    EnginePlan plan;
    plan.threat = QPointF(512, 512) + threat;
    // A longer text first, so that what is drawn has to be the row's.
    plan.threatFrames = 88888;
    m_scene->takePlan(&plan, QPointF(512, 512));
    paint();
    plan.threatFrames = frames;
    m_scene->takePlan(&plan, QPointF(512, 512));
    const QRect area = textArea(paint());

    QVERIFY(!area.isNull());
    const QFontMetrics metrics(m_view->viewport()->font());
    const QRect expected = metrics.tightBoundingRect(QString::number(frames));
    QVERIFY2(qAbs(area.width() - expected.width()) <= 2,
             qPrintable(QStringLiteral("%1 pixels wide").arg(area.width())));
    QVERIFY2(qAbs(area.height() - expected.height()) <= 2,
             qPrintable(QStringLiteral("%1 pixels high").arg(area.height())));
    // Right of the ring's centre and above it: upright, not flipped with the scene.
    QVERIFY(area.left() > centre.x() + ringPixels / 2);
    QVERIFY(area.bottom() < centre.y() - ringPixels / 2);
}

void tst_MameScene::planHiddenIsKeptAndNullPlanForgets()
{
    EnginePlan plan;
    plan.target = QPointF(612, 572);
    plan.threat = QPointF(312, 412);
    plan.threatFrames = 5;
    m_scene->takePlan(&plan, QPointF(512, 512));
    QVERIFY(!litArea(paint()).isNull());

    // Off: nothing drawn, the plan kept for the status bar.
    m_scene->setPlanShown(false);
    QVERIFY(litArea(paint()).isNull());
    QCOMPARE(m_scene->plan().target, std::optional<QPointF>(QPointF(100, 60)));
    QCOMPARE(m_scene->plan().threatFrames, 5);
    m_scene->setPlanShown(true);
    QVERIFY(!litArea(paint()).isNull());

    // An engine that shows nothing leaves nothing of the plan before.
    m_scene->takePlan(nullptr, QPointF(512, 512));
    QVERIFY(litArea(paint()).isNull());
    QVERIFY(!m_scene->plan().target && !m_scene->plan().meetingPoint && !m_scene->plan().threat);
    // Nor does a plan that holds nothing.
    m_scene->takePlan(&plan, QPointF(512, 512));
    m_scene->takePlan(std::make_unique<EnginePlan>().get(), QPointF(512, 512));
    QVERIFY(litArea(paint()).isNull());
}

namespace {

// An engine that follows objects of its own, as told; it decides nothing.
class KnowingEngine : public Engine
{
public:
    void reset() override {}
    void decide(const QByteArray &, int, bool) override {}
    bool describeObjects(EngineObjects &objects) const override
    {
        if (!knows)
            return false;
        objects = known;
        return true;
    }

    EngineObject &add(EngineObject::Kind kind, QPointF position)
    {
        EngineObject &object = *known.add();
        object.kind = kind;
        object.position = position;
        return object;
    }

    EngineObjects known;
    bool knows = true;
};

// The frame's origin in the rows below: objects at beam (600, 460) stand at scene
// (100, 60).
constexpr QPointF knownOrigin(500, 400);

// A pixel of an antialiased outline in that colour: its channels in the colour's
// proportions, within rounding.
bool isShadeOf(QRgb pixel, const QColor &colour)
{
    const int top = qMax(colour.red(), qMax(colour.green(), colour.blue()));
    const int scaled = qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel)));
    return qAbs(qRed(pixel) - colour.red() * scaled / top) <= 2
        && qAbs(qGreen(pixel) - colour.green() * scaled / top) <= 2
        && qAbs(qBlue(pixel) - colour.blue() * scaled / top) <= 2;
}

bool isYellow(QRgb pixel)
{
    return qRed(pixel) > 150 && qGreen(pixel) > 150 && qBlue(pixel) < 60;
}

} // namespace

// An engine that follows objects of its own colours each asteroid by what it
// knows, whatever the record says: the record's colour and course are the default
// engine's steps', which do not run.
void tst_MameScene::knownAsteroidColour_data()
{
    QTest::addColumn<bool>("target");
    QTest::addColumn<bool>("threat");
    QTest::addColumn<bool>("shotOnItsWay");
    QTest::addColumn<bool>("shotWillMiss");
    QTest::addColumn<QColor>("drawn");

    QTest::newRow("nothing known of it: white, though its record is blue")
        << false << false << false << false << QColor(Qt::white);
    QTest::newRow("the target: blue") << true << false << false << false << QColor(0, 0, 255);
    QTest::newRow("a shot on its way: grey")
        << false << false << true << false << QColor(64, 64, 64);
    QTest::newRow("that shot judged to miss: yellow")
        << false << false << true << true << QColor(255, 255, 0);
    QTest::newRow("the threat: red, though the target too")
        << true << true << false << false << QColor(255, 0, 0);
    QTest::newRow("the target, a shot on its way: blue")
        << true << false << true << false << QColor(0, 0, 255);
}

void tst_MameScene::knownAsteroidColour()
{
    frame()->addAsteroid(100, 60, 1, 0);
    frame()->asteroids.last()->color = Qt::blue;
    frame()->asteroids.last()->onCollisionCourse = false;
    KnowingEngine engine;
    EngineObject &known = engine.add(EngineObject::Asteroid, QPointF(600, 460));
    QFETCH(bool, target);
    QFETCH(bool, threat);
    QFETCH(bool, shotOnItsWay);
    QFETCH(bool, shotWillMiss);
    QFETCH(QColor, drawn);
    known.target = target;
    known.threat = threat;
    known.shotOnItsWay = shotOnItsWay;
    known.shotWillMiss = shotWillMiss;
    m_scene->takeKnownObjects(&engine, knownOrigin);
    m_scene->bindFrame(frame());
    const QImage image = paint();

    int strong = 0;
    const int top = qMax(drawn.red(), qMax(drawn.green(), drawn.blue()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (isBlack(pixel))
                continue;
            QVERIFY2(
                isShadeOf(pixel, drawn),
                qPrintable(QStringLiteral("(%1, %2) %3").arg(x).arg(y).arg(QColor(pixel).name())));
            strong += qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel))) * 255 >= 160 * top;
        }
    }
    QVERIFY(strong > 20);
    const QRect area = litArea(image);
    QVERIFY(qAbs(area.center().x() - 312) <= 2);
    QVERIFY(qAbs(area.center().y() - 156) <= 2);
}

// The engine's object stands for the record of its kind at its place: the two
// read the same frame, the engine's estimate a part of a beam unit off at most.
// The asteroid known is the target: its record is drawn blue once matched.
void tst_MameScene::knownObjectStandsWhereItsRecordIs_data()
{
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<QPointF>("known"); // beam position
    QTest::addColumn<EngineObject::Kind>("kind");
    QTest::addColumn<EngineObject::Size>("size");
    QTest::addColumn<QPointF>("record"); // scene position
    QTest::addColumn<int>("scale");
    QTest::addColumn<bool>("matched");

    const auto small = EngineObject::Small;
    const auto asteroid = EngineObject::Asteroid;
    QTest::newRow("at its place") << knownOrigin << QPointF(600, 460) << asteroid << small
                                  << QPointF(100, 60) << 14 << true;
    QTest::newRow("a beam unit or two off") << knownOrigin << QPointF(602.5, 457.5) << asteroid
                                            << small << QPointF(100, 60) << 14 << true;
    QTest::newRow("four off: another one")
        << knownOrigin << QPointF(604, 460) << asteroid << small << QPointF(100, 60) << 14 << false;
    QTest::newRow("across the right edge") << QPointF(1000, 512) << QPointF(40, 512) << asteroid
                                           << small << QPointF(64, 0) << 14 << true;
    QTest::newRow("across the fold around the ship")
        << QPointF(512, 512) << QPointF(1011.5, 883.5) << asteroid << small << QPointF(499, 371)
        << 14 << true;
    QTest::newRow("another size") << knownOrigin << QPointF(600, 460) << asteroid
                                  << EngineObject::Large << QPointF(100, 60) << 14 << false;
    QTest::newRow("a size the engine does not tell")
        << knownOrigin << QPointF(600, 460) << asteroid << EngineObject::AnySize << QPointF(100, 60)
        << 0 << true;
    QTest::newRow("medium") << knownOrigin << QPointF(600, 460) << asteroid << EngineObject::Medium
                            << QPointF(100, 60) << 15 << true;
    QTest::newRow("large") << knownOrigin << QPointF(600, 460) << asteroid << EngineObject::Large
                           << QPointF(100, 60) << 0 << true;
    QTest::newRow("a saucer is no asteroid")
        << knownOrigin << QPointF(600, 460) << EngineObject::Saucer << small << QPointF(100, 60)
        << 14 << false;
}

void tst_MameScene::knownObjectStandsWhereItsRecordIs()
{
    QFETCH(QPointF, origin);
    QFETCH(QPointF, known);
    QFETCH(EngineObject::Kind, kind);
    QFETCH(EngineObject::Size, size);
    QFETCH(QPointF, record);
    QFETCH(int, scale);
    QFETCH(bool, matched);

    frame()->addAsteroid(int(record.x()), int(record.y()), 1, scale);
    KnowingEngine engine;
    EngineObject &object = engine.add(kind, known);
    object.size = size;
    object.target = true;
    m_scene->takeKnownObjects(&engine, origin);
    m_scene->bindFrame(frame());

    const std::optional<Glyph::Look> &look = m_scene->asteroids().first()->look();
    QVERIFY(look);
    QCOMPARE(look->colour, matched ? QColor(0, 0, 255) : QColor(Qt::white));
}

// Shots are coloured by who the engine knows to have fired them, not by the
// record's owner, which the default engine's steps set.
void tst_MameScene::knownShotsColouredByOwner()
{
    struct Shot
    {
        QPointF at; // scene position
        int recordOwner;
        bool known;
        EngineObject::Owner owner;
        QRgb colour;
    };
    const Shot shots[] = {
        { { 100, 60 }, ShotObject::OwnerUnknown, true, EngineObject::FromShip, qRgb(0, 255, 0) },
        { { -200, -100 }, ShotObject::OwnerShip, true, EngineObject::FromSaucer, qRgb(255, 0, 0) },
        { { 300, 200 },
          ShotObject::OwnerShip,
          true,
          EngineObject::NobodyKnown,
          qRgb(255, 255, 255) },
        { { -400, 300 },
          ShotObject::OwnerSaucer,
          false,
          EngineObject::FromShip,
          qRgb(255, 255, 255) },
    };
    KnowingEngine engine;
    for (const Shot &shot : shots) {
        frame()->addShot(int(shot.at.x()), int(shot.at.y()));
        frame()->shots.last()->tracked = true;
        frame()->shots.last()->owner = shot.recordOwner;
        if (shot.known)
            engine.add(EngineObject::Shot, knownOrigin + shot.at).owner = shot.owner;
    }
    // An asteroid's object where the last shot is stands for no shot.
    engine.add(EngineObject::Asteroid, knownOrigin + shots[3].at).target = true;
    m_scene->takeKnownObjects(&engine, knownOrigin);
    m_scene->bindFrame(frame());

    const QImage image = paint();
    for (const Shot &shot : shots) {
        const QPoint centre = viewportPoint(shot.at).toPoint();
        for (int dy = -2; dy <= 1; ++dy) {
            for (int dx = -2; dx <= 1; ++dx)
                QCOMPARE(QColor(image.pixel(centre + QPoint(dx, dy))), QColor(shot.colour));
        }
    }
}

// The motion line is the engine's velocity's, 25 frames of it; an object whose
// velocity the engine has not estimated yet has none, whatever its record says.
void tst_MameScene::knownMotionLines_data()
{
    QTest::addColumn<EngineObject::Kind>("kind");
    QTest::addColumn<bool>("moves");

    for (const auto &[name, kind] :
         { std::pair("ship", EngineObject::Ship), std::pair("saucer", EngineObject::Saucer),
           std::pair("asteroid", EngineObject::Asteroid) }) {
        QTest::addRow("%s, velocity known", name) << kind << true;
        QTest::addRow("%s, velocity open", name) << kind << false;
    }
}

void tst_MameScene::knownMotionLines()
{
    QFETCH(EngineObject::Kind, kind);
    QFETCH(bool, moves);

    GameObject *record = nullptr;
    switch (kind) {
    case EngineObject::Ship:
        frame()->addShip(0, 0, 1, 0);
        record = &frame()->ship;
        break;
    case EngineObject::Saucer:
        frame()->addSaucer(0, 0, Saucer::smallScale);
        record = &frame()->saucer;
        break;
    default:
        record = frame()->addAsteroid(0, 0, 1, AsteroidObject::smallScale);
        break;
    }
    // The record's own estimate, to the right, is not the engine's.
    record->tracked = true;
    record->direction = QPointF(1, 0);
    record->speed = 2.0;
    KnowingEngine engine;
    EngineObject &known = engine.add(kind, knownOrigin);
    known.size = EngineObject::Small;
    if (moves)
        known.velocity = QPointF(0, 2);
    m_scene->takeKnownObjects(&engine, knownOrigin);
    m_scene->bindFrame(frame());
    const QImage image = paint();

    // Nothing to the right of the glyph.
    QVERIFY(!isRed(image.pixel(262 + 18, 186)));
    QVERIFY(!isRed(image.pixel(262 + 18, 185)));
    if (!moves) {
        QCOMPARE(countPixels(image, isRed), 0);
        return;
    }
    // 25 frames at 2 units up: 25 pixels up on screen, 2 pixels wide.
    for (int up = 8; up < 24; ++up) {
        QVERIFY(isRed(image.pixel(261, 186 - up)));
        QVERIFY(isRed(image.pixel(262, 186 - up)));
    }
    QVERIFY(!isRed(image.pixel(261, 186 - 27)));
}

void tst_MameScene::knownAsteroidClickedGreen()
{
    frame()->addAsteroid(100, 60, 1, 0);
    frame()->addAsteroid(-100, -60, 1, 0);
    KnowingEngine engine;
    engine.add(EngineObject::Asteroid, knownOrigin + QPointF(100, 60)).target = true;
    engine.add(EngineObject::Asteroid, knownOrigin + QPointF(-100, -60)).target = true;
    m_scene->takeKnownObjects(&engine, knownOrigin);
    m_scene->bindFrame(frame());

    QTest::mouseClick(m_view->viewport(), Qt::LeftButton, {}, QPoint(312 + 10, 156 - 10));
    QCOMPARE(m_scene->asteroids().at(0)->look()->colour, QColor(Qt::green));
    QCOMPARE(m_scene->asteroids().at(1)->look()->colour, QColor(0, 0, 255));
    // Until the next frame colours it again.
    m_scene->bindFrame(frame());
    QCOMPARE(m_scene->asteroids().at(0)->look()->colour, QColor(0, 0, 255));
}

// The default engine's steps write what they know into the records: an engine
// that keeps no objects of its own, or none, leaves the records drawn as they are.
void tst_MameScene::engineWithoutObjectsLeavesTheRecords()
{
    frame()->addShip(0, 0, 1, 0);
    frame()->addAsteroid(100, 60, 1, 0);
    frame()->asteroids.last()->color = QColor(255, 255, 0);
    KnowingEngine engine;
    engine.add(EngineObject::Asteroid, QPointF(600, 460)).target = true;
    engine.add(EngineObject::Ship, knownOrigin).velocity = QPointF(0, 2);
    m_scene->takeKnownObjects(&engine, knownOrigin);
    m_scene->bindFrame(frame());
    QVERIFY(m_scene->knownObjects().kept());
    QVERIFY(m_scene->ship()->look());
    QCOMPARE(m_scene->asteroids().first()->look()->colour, QColor(0, 0, 255));

    engine.knows = false;
    m_scene->takeKnownObjects(&engine, knownOrigin);
    m_scene->bindFrame(frame());
    QVERIFY(!m_scene->knownObjects().kept());
    QVERIFY(!m_scene->ship()->look());
    for (const Asteroid *item : m_scene->asteroids())
        QVERIFY(!item->look());
    // The record's own yellow.
    QVERIFY(countPixels(paint(), isYellow) > 20);

    engine.knows = true;
    m_scene->takeKnownObjects(&engine, knownOrigin);
    m_scene->takeKnownObjects(nullptr, knownOrigin);
    m_scene->bindFrame(frame());
    QVERIFY(!m_scene->knownObjects().kept());
    QVERIFY(!m_scene->asteroids().first()->look());
}

namespace {

// A frame of the ship alive at beam (600, 400), or of its pieces flying apart at
// (300, 200) as the game draws them, or one the decoder rejects.
enum class ShipIs {
    Alive,
    Exploding,
    Rejected,
    Gone
};

QByteArray shipFrame(ShipIs ship)
{
    DisplayListBuilder list(ship == ShipIs::Rejected ? 0xE401 : 0xE001);
    list.asteroid(100, 100);
    if (ship == ShipIs::Alive)
        list.ship(600, 400);
    if (ship == ShipIs::Exploding || ship == ShipIs::Rejected)
        list.position(300, 200, 0)
            .vector(32, 8, 6, 0)
            .shortVector(-1, 2, 0, 12)
            .shortVector(1, -2, 0, 0)
            .vector(-32, -8, 6, 0);
    return list.halt().datagram();
}

bool isLossColour(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) > 200;
}

} // namespace

// Frames counted from 1, the ship alive, then its pieces from frame 11 for as long
// as the explosion lasts (190 frames), then gone. The loss is marked from the
// frame its pieces first show, as lost in the frame before where that one showed
// the ship whole (as a hit ship is drawn in the frame of its loss), else in the
// frame of the pieces; for ShipLossMark::shownFrames frames from the loss,
// whatever comes meanwhile.
void tst_MameScene::shipLossIsMarkedFromThePiecesOn_data()
{
    QTest::addColumn<QList<int>>("rejected"); // frames whose list is rejected
    QTest::addColumn<QList<int>>("missing"); // frames that never come
    QTest::addColumn<int>("secondPieces"); // the frame pieces show again; 0 for none
    QTest::addColumn<bool>("secondLoss"); // and whether that is a loss of its own

    QTest::newRow("one loss") << QList<int> {} << QList<int> {} << 0 << false;
    QTest::newRow("a rejected list among the pieces")
        << QList<int> { 50, 51 } << QList<int> {} << 0 << false;
    QTest::newRow("frames lost, the first of the pieces among them")
        << QList<int> {} << QList<int> { 11, 12, 100 } << 0 << false;
    QTest::newRow("the last frame of the ship lost")
        << QList<int> {} << QList<int> { 10 } << 0 << false;
    QTest::newRow("a second loss once the mark is gone")
        << QList<int> {} << QList<int> {} << 400 << true;
    QTest::newRow("a second loss while the first is shown")
        << QList<int> {} << QList<int> {} << 250 << true;
    // The last pieces of the first showed at frame 200.
    QTest::newRow("pieces again soon after: the same loss")
        << QList<int> {} << QList<int> {} << 200 + ShipLossMark::sameLossFrames << false;
    QTest::newRow("pieces again a frame later: another")
        << QList<int> {} << QList<int> {} << 201 + ShipLossMark::sameLossFrames << true;
}

void tst_MameScene::shipLossIsMarkedFromThePiecesOn()
{
    QFETCH(QList<int>, rejected);
    QFETCH(QList<int>, missing);
    QFETCH(int, secondPieces);
    QFETCH(bool, secondLoss);

    constexpr int lossAt = 11;
    constexpr int explosion = 190; // frames 11 to 200
    int firstShown = lossAt;
    while (missing.contains(firstShown))
        ++firstShown;
    const QPointF origin(500, 500);
    for (int frame = 1; frame <= 800; ++frame) {
        if (missing.contains(frame))
            continue;
        const bool exploding = (frame >= lossAt && frame < lossAt + explosion)
            || (secondPieces > 0 && frame >= secondPieces && frame < secondPieces + explosion);
        const ShipIs ship = !exploding ? frame < lossAt ? ShipIs::Alive : ShipIs::Gone
            : rejected.contains(frame) ? ShipIs::Rejected
                                       : ShipIs::Exploding;
        // In a frame without the ship its positions are measured from beam (0, 0).
        m_scene->takeFrame(shipFrame(ship), ship == ShipIs::Alive ? origin : QPointF(), frame,
                           ship == ShipIs::Alive);

        const bool second = secondLoss && frame >= secondPieces;
        const int shown = second ? secondPieces : firstShown;
        // The first loss: the frame before its pieces showed the ship, unless lost.
        const int loss
            = !second && firstShown == lossAt && !missing.contains(lossAt - 1) ? lossAt - 1 : shown;
        const int marked = frame >= shown && frame < loss + ShipLossMark::shownFrames ? loss : -1;
        QVERIFY2(m_scene->lossMark().lossFrame() == marked,
                 qPrintable(QStringLiteral("frame %1: %2, not %3")
                                .arg(frame)
                                .arg(m_scene->lossMark().lossFrame())
                                .arg(marked)));
    }

    // A new game's frames, counted from 1 again: nothing marked.
    m_scene->takeFrame(shipFrame(ShipIs::Alive), origin, 1, true);
    QCOMPARE(m_scene->lossMark().lossFrame(), -1);
}

// A dashed ring round where the ship was lost, which stays there as the frame's
// origin moves, and the line at the foot of the view; nothing once it is over.
void tst_MameScene::shipLossMarkIsARingAndALine()
{
    auto lossPixels = [this](const QRect &area) {
        const QImage image = paint().copy(area);
        return countPixels(image, isLossColour);
    };
    const QRect foot(0, 384 - 24, 250, 24);

    m_scene->takeFrame(shipFrame(ShipIs::Alive), QPointF(500, 500), 1, true);
    QCOMPARE(lossPixels(QRect(0, 0, 512, 384)), 0);
    m_scene->takeFrame(shipFrame(ShipIs::Exploding), QPointF(), 2, false);
    QCOMPARE(m_scene->lossMark().lossFrame(), 1);
    QCOMPARE(m_scene->lossMark().place(), QPointF(300, 200));

    for (const QPointF origin : { QPointF(), QPointF(500, 500) }) {
        m_scene->takeFrame(shipFrame(origin.isNull() ? ShipIs::Exploding : ShipIs::Alive), origin,
                           3, !origin.isNull());
        const QPointF place(Playfield::wrappedX(300 - origin.x()),
                            Playfield::wrappedY(200 - origin.y()));
        QCOMPARE(m_scene->lossMark().place(), place);
        const QPoint centre = viewportPoint(place).toPoint();
        const int radius = int(ShipLossMark::ringRadius / 2);
        const QRect ring(centre - QPoint(radius + 2, radius + 2),
                         QSize(2 * radius + 5, 2 * radius + 5));
        // The square inside the ring, clear of it.
        const int half = radius * 6 / 10;
        const QRect inside(centre - QPoint(half, half), QSize(2 * half + 1, 2 * half + 1));
        QVERIFY(lossPixels(ring) > 40);
        QCOMPARE(lossPixels(inside), 0);
        // The line, upright, as the view's font draws it.
        const QFontMetrics metrics(m_view->viewport()->font());
        const int lineWidth = metrics.horizontalAdvance(QStringLiteral("Ship lost at frame 1"));
        QRect text;
        const QImage image = paint().copy(foot);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (isLossColour(image.pixel(x, y)))
                    text |= QRect(x, y, 1, 1);
        QVERIFY(!text.isNull());
        QVERIFY2(qAbs(text.width() - lineWidth) <= 3, qPrintable(QString::number(text.width())));
        QVERIFY(text.left() >= 4 && text.left() <= 8);
    }

    m_scene->takeFrame(shipFrame(ShipIs::Alive), QPointF(500, 500), 1 + ShipLossMark::shownFrames,
                       true);
    QCOMPARE(m_scene->lossMark().lossFrame(), -1);
    QCOMPARE(lossPixels(QRect(0, 0, 512, 384)), 0);
}

// The machine's own games, frame by frame as the link hands them on: every loss,
// to a collision (the ship drawn whole in the frame of the loss, its pieces from
// the next) and in hyperspace (the pieces in the frame of the loss), is marked at
// the frame of the loss the stand-in names in a death reel's name.
void tst_MameScene::shipLossMarkNamesTheMachinesLossFrame()
{
    QList<int> lost, marked;
    bool hyperspace = false, collision = false;
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        Game game(seed);
        DisplayListWriter writer;
        QByteArray datagram(Protocol::datagramSize, '\0');
        FrameState state;
        ShipLossMark mark;
        std::uint32_t random = std::uint32_t(seed);
        int livesLost = 0;
        for (int frame = 1; frame <= 6000 && !game.isOver(); ++frame) {
            // Turning and thrusting at random, a jump now and then.
            random = random * 1103515245 + 12345;
            std::uint8_t keys
                = std::uint8_t((random >> 16) & (Protocol::KeyLeft | Protocol::KeyThrust));
            if (frame % 211 == 0)
                keys |= Protocol::KeyHyperspace;
            game.step(keys);
            writer.write(game, reinterpret_cast<std::uint8_t *>(datagram.data()));
            decodeFrame(datagram, state);
            const int before = mark.lossFrame();
            mark.take(datagram, {}, frame, state.ship.present);
            if (mark.lossFrame() >= 0 && mark.lossFrame() != before)
                marked << int(seed) * 100000 + mark.lossFrame();
            if (game.stats().livesLost != livesLost) {
                livesLost = game.stats().livesLost;
                lost << int(seed) * 100000 + frame;
                hyperspace = hyperspace || game.stats().lossesBy[Game::LostInHyperspace] > 0;
                collision = collision
                    || game.stats().livesLost > game.stats().lossesBy[Game::LostInHyperspace];
            }
        }
    }
    QVERIFY(hyperspace && collision);
    QCOMPARE(marked, lost);
}

AUTOPLAYER_TEST_MAIN(tst_MameScene)
#include "tst_mamescene.moc"
