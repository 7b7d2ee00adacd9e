#include "ai/engine.h"
#include "app/aicore.h"
#include "app/socket.h"
#include "displaylistbuilder.h"
#include "glyphimage.h"
#include "gui/asteroid.h"
#include "gui/mainwindow.h"
#include "gui/mamescene.h"
#include "gui/mameview.h"
#include "gui/messanger.h"
#include "gui/monitorstatusbar.h"
#include "gui/saucer.h"
#include "gui/ship.h"
#include "linkfixture.h"
#include "state/framestate.h"
#include "testsupport.h"

#include <QDockWidget>
#include <QLabel>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <memory>

using namespace GlyphImage;

// The main window with its link to a fake emulator bound to the emulator's port.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void buildsTheLinkAndTheStartPacketLeaves();
    void menusToolBarAndDock();
    void startSendsAnotherStartPacket();
    void debugMessagesTogglesTheDock();
    void consoleShowsTheKeyStatistics();
    void exitEndsTheEventLoop();
    void withoutMonitorNothingIsShownOrBound();
    void monitorFollowsEveryFrame();
    void monitorDrawsAsteroidOnCollisionCourseRed();
    void monitorTitleNamesTheEmulator();
    void displayListFollowsTheLink();
    void planFollowsTheEngineAfterEachFrame();
    void glyphsShowWhatTheEngineKnows_data();
    void glyphsShowWhatTheEngineKnows();
    void statusNamesTheEngine_data();
    void statusNamesTheEngine();
    void statusShowsThePlansTargetAndThreat_data();
    void statusShowsThePlansTargetAndThreat();
    void statusLabelsHoldTheirUsualTexts_data();
    void statusLabelsHoldTheirUsualTexts();
    void statusCountsFramesAndFramesLost_data();
    void statusCountsFramesAndFramesLost();
    void statusNamesTheTargetAndItsDistance_data();
    void statusNamesTheTargetAndItsDistance();
    void statusShowsTheKeysOfThePacketSentLast_data();
    void statusShowsTheKeysOfThePacketSentLast();
    void statusFieldShowsTheLongestTextThatFits_data();
    void statusFieldShowsTheLongestTextThatFits();
    void statusFieldsFitTheWindow();
    void lossIsMarkedAtTheFrameTheStatusBarShows();

private:
    // Whether every field of the bar shows a text that fits it whole, its tool tip
    // holding the whole text; says which does not.
    void checkFieldsFit();
    // A window again, its link made with the engine named, started; the hub's
    // engine the default one again.
    void windowPlayedBy(const QString &engine);
    QByteArray readPacket(int timeoutMs = 2000);
    // Sends one frame to the link and waits for the key packet that answers it.
    void exchangeFrame(const std::vector<quint16> &displayList = { 0xE001, 0xB000 });
    // The same with the frame number given, whatever the link expects; returns
    // the answer.
    QByteArray exchangeFrameNumbered(quint8 number,
                                     const std::vector<quint16> &displayList = { 0xE001, 0xB000 });
    MonitorStatusBar *status() const { return m_window->monitorStatus(); }
    QAction *action(int menu, int entry) const;
    QDockWidget *dock() const { return m_window->findChild<QDockWidget *>(); }

    EmulatorPeer m_emulator;
    std::unique_ptr<MainWindow> m_window;
    quint8 m_frameNumber = 0; // the link's expectation lives for the whole process
};

void tst_MainWindow::init()
{
    BIND_EMULATOR_PEER_OR_SKIP(m_emulator);
    m_window = std::make_unique<MainWindow>();
    QCOMPARE(readPacket(), QByteArray("zorbax@0"));
    aiCore->currentFrame()->clear();
}

void tst_MainWindow::cleanup()
{
    m_window.reset();
    m_emulator.close();
}

QByteArray tst_MainWindow::readPacket(int timeoutMs)
{
    return m_emulator.waitForPacket(timeoutMs);
}

void tst_MainWindow::exchangeFrame(const std::vector<quint16> &displayList)
{
    exchangeFrameNumbered(++m_frameNumber, displayList);
}

QByteArray tst_MainWindow::exchangeFrameNumbered(quint8 number,
                                                 const std::vector<quint16> &displayList)
{
    m_emulator.send(frameDatagram(displayList, number), m_window->socket()->localPort());
    const QByteArray answer = readPacket();
    [&] {
        QCOMPARE(answer.size(), 8);
        QVERIFY(answer.startsWith("zorbax"));
    }();
    return answer;
}

QAction *tst_MainWindow::action(int menu, int entry) const
{
    return m_window->menuBar()->actions().at(menu)->menu()->actions().at(entry);
}

void tst_MainWindow::buildsTheLinkAndTheStartPacketLeaves()
{
    // init() read the start packet without the event loop having run in between.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("AI Test GUI"));
    QCOMPARE(aiCore->mainWindow(), m_window.get());
    QCOMPARE(aiCore->scene(), m_window->scene());
    QCOMPARE(m_window->centralWidget(), m_window->view());
    QCOMPARE(m_window->view()->scene(), m_window->scene());
    QCOMPARE(m_window->socket()->parent(), m_window.get());
    QCOMPARE(m_window->findChildren<Socket *>().size(), 1);
    QVERIFY(Messanger::instance());
    QVERIFY(!m_window->isVisible());
}

void tst_MainWindow::menusToolBarAndDock()
{
    const QList<QAction *> menus = m_window->menuBar()->actions();
    QCOMPARE(menus.size(), 2);
    QCOMPARE(menus.at(0)->text(), QStringLiteral("File"));
    QCOMPARE(menus.at(1)->text(), QStringLiteral("View"));

    const QList<QAction *> file = menus.at(0)->menu()->actions();
    QCOMPARE(file.size(), 2);
    QCOMPARE(file.at(0)->text(), QStringLiteral("Start"));
    QCOMPARE(file.at(1)->text(), QStringLiteral("Exit"));
    for (QAction *entry : file) {
        QVERIFY(entry->shortcut().isEmpty());
        QVERIFY(entry->icon().isNull());
        QCOMPARE(entry->parent(), m_window.get());
    }

    const QList<QAction *> view = menus.at(1)->menu()->actions();
    QCOMPARE(view.size(), 3);
    QCOMPARE(view.at(0)->text(), QStringLiteral("Debug Messages"));
    QVERIFY(view.at(0)->isCheckable());
    QCOMPARE(view.at(0), dock()->toggleViewAction());
    QCOMPARE(view.at(1)->text(), QStringLiteral("Display List"));
    QVERIFY(view.at(1)->isCheckable());
    QVERIFY(!view.at(1)->isChecked());
    QCOMPARE(view.at(2)->text(), QStringLiteral("Engine Plan"));
    QVERIFY(view.at(2)->isCheckable());
    QVERIFY(view.at(2)->isChecked());

    const QList<QToolBar *> toolBars = m_window->findChildren<QToolBar *>();
    QCOMPARE(toolBars.size(), 1);
    QCOMPARE(toolBars.at(0)->windowTitle(), QStringLiteral("File"));
    QCOMPARE(toolBars.at(0)->actions(), (QList<QAction *> { file.at(0) }));

    QCOMPARE(m_window->findChildren<QDockWidget *>().size(), 1);
    QCOMPARE(dock()->windowTitle(), QStringLiteral("Debug Messages"));
    QCOMPARE(dock()->allowedAreas(), Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    QVERIFY(!dock()->isAreaAllowed(Qt::LeftDockWidgetArea));
    QVERIFY(!dock()->isAreaAllowed(Qt::RightDockWidgetArea));
    QCOMPARE(m_window->dockWidgetArea(dock()), Qt::BottomDockWidgetArea);
    QCOMPARE(dock()->widget(), Messanger::instance());
}

// Once frames have come, Start is the only way to a start packet; the link no
// longer repeats one by itself.
void tst_MainWindow::startSendsAnotherStartPacket()
{
    exchangeFrame();
    const quint16 linkPort = m_window->socket()->localPort();
    QAction *start = action(0, 0);
    start->trigger();
    QCOMPARE(readPacket(), QByteArray("zorbax@0"));
    start->trigger();
    start->trigger();
    QCOMPARE(readPacket(), QByteArray("zorbax@0"));
    QCOMPARE(readPacket(), QByteArray("zorbax@0"));
    QCOMPARE(readPacket(200), QByteArray());
    // The same link: no new socket, the same local port.
    QCOMPARE(m_window->findChildren<Socket *>().size(), 1);
    QCOMPARE(m_window->socket()->localPort(), linkPort);
}

void tst_MainWindow::debugMessagesTogglesTheDock()
{
    m_window->startMonitor();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QAction *toggle = action(1, 0);
    QVERIFY(dock()->isVisible());
    QVERIFY(toggle->isChecked());

    toggle->trigger();
    QVERIFY(!dock()->isVisible());
    QVERIFY(!toggle->isChecked());

    toggle->trigger();
    QVERIFY(dock()->isVisible());
    QVERIFY(toggle->isChecked());
    QCOMPARE(m_window->dockWidgetArea(dock()), Qt::BottomDockWidgetArea);
}

// The link measures turns per shot every 3600 cycles; the console lists each value
// and prints it.
void tst_MainWindow::consoleShowsTheKeyStatistics()
{
    Messanger *console = Messanger::instance();
    QCOMPARE(dock()->widget(), console);
    MessageCapture capture;
    emit m_window->socket()->turnsPerShotMeasured(2.5);
    QCOMPARE(console->count(), 1);
    QCOMPARE(console->item(0)->text(), QStringLiteral("2.5"));
    QCOMPARE(capture.lines(), QStringList { "2.5 " });
}

void tst_MainWindow::exitEndsTheEventLoop()
{
    m_window->startMonitor();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QTimer::singleShot(0, action(0, 1), &QAction::trigger);
    QTimer watchdog;
    watchdog.setSingleShot(true);
    connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    watchdog.start(10000);

    QCOMPARE(aiCore->exec(), 0);
    QVERIFY(!m_window->isVisible());
}

void tst_MainWindow::withoutMonitorNothingIsShownOrBound()
{
    FrameState *frame = aiCore->currentFrame();
    frame->addShip(0, 0, 1, 0);
    frame->addAsteroid(100, 60, 1, 0);
    exchangeFrame();

    QVERIFY(!m_window->isVisible());
    MameScene *scene = m_window->scene();
    QVERIFY(!scene->ship()->record() && !scene->ship()->isVisible());
    QVERIFY(!scene->saucer()->record() && !scene->saucer()->isVisible());
    for (Asteroid *asteroid : scene->asteroids())
        QVERIFY(!asteroid->record() && !asteroid->isVisible());
}

void tst_MainWindow::monitorFollowsEveryFrame()
{
    m_window->startMonitor();
    QVERIFY(m_window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    MameScene *scene = m_window->scene();

    // A frame the link has not taken in yet, and glyphs in a state no binding
    // leaves them in: each frame the link takes in must set them right.
    FrameState *frame = aiCore->currentFrame();
    frame->addShip(0, 0, 1, 0);
    frame->addAsteroid(100, 60, 1, 0);
    frame->addAsteroid(-100, 60, 2, 15);
    scene->saucer()->setVisible(true);
    scene->asteroids().last()->setVisible(true);

    // Frames of none, one and two large asteroids (a position, then a call to an
    // outline's subroutine), the last one twice.
    const std::vector<quint16> lists[] = {
        { 0xE001, 0xB000 },
        { 0xE201, 0xA100, 0x0200, 0xC8F3, 0xB000 },
        { 0xE001, 0xA100, 0x0204, 0xC8F3, 0xA180, 0x0300, 0xC8FF, 0xB000 },
        { 0xE201, 0xA100, 0x0208, 0xC8F3, 0xA180, 0x0304, 0xC8FF, 0xB000 },
    };
    const int asteroidCounts[] = { 0, 1, 2, 2 };
    for (int i = 0; i < 4; ++i) {
        exchangeFrame(lists[i]);
        QCOMPARE(aiCore->currentFrame()->asteroids.size(), asteroidCounts[i]);
        // Bound after the cycle, to the frame it left current.
        const FrameState *current = aiCore->currentFrame();
        QCOMPARE(scene->ship()->record(), current->ship.present ? &current->ship : nullptr);
        QCOMPARE(scene->ship()->isVisible(), current->ship.present);
        QCOMPARE(scene->saucer()->isVisible(), current->saucer.present);
        for (int a = 0; a < scene->asteroids().size(); ++a) {
            Asteroid *item = scene->asteroids().at(a);
            AsteroidObject *record
                = a < current->asteroids.size() ? current->asteroids.at(a) : nullptr;
            QCOMPARE(item->record(), record);
            QCOMPARE(item->isVisible(), record != nullptr);
            if (record)
                QCOMPARE(item->pos(), record->position);
        }
    }
}

void tst_MainWindow::monitorDrawsAsteroidOnCollisionCourseRed()
{
    m_window->startMonitor();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    FrameState *frame = aiCore->currentFrame();
    frame->addShip(0, 0, 0, 1);
    frame->addAsteroid(100, 60, 1, 0);
    frame->asteroids.last()->onCollisionCourse = true;
    frame->addAsteroid(-200, -100, 3, 0);
    m_window->refreshMonitor();

    const QImage image = m_window->view()->viewport()->grab().toImage();
    const QPoint threat = viewportPoint({ 100, 60 }).toPoint();
    const QPoint other = viewportPoint({ -200, -100 }).toPoint();
    const QRect threatArea(threat - QPoint(23, 23), QSize(47, 47));
    const QRect otherArea(other - QPoint(23, 23), QSize(47, 47));
    const QRect shipArea(QPoint(262, 186) - QPoint(12, 12), QSize(25, 25));

    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (isBlack(pixel))
                continue;
            const QPoint at(x, y);
            if (threatArea.contains(at)) {
                // Shades of red only.
                QCOMPARE(qGreen(pixel), 0);
                QCOMPARE(qBlue(pixel), 0);
                red += isRed(pixel) ? 1 : 0;
            } else {
                // The ship and the other asteroid are white.
                QVERIFY2(otherArea.contains(at) || shipArea.contains(at),
                         qPrintable(QStringLiteral("(%1, %2)").arg(x).arg(y)));
                QCOMPARE(qRed(pixel), qGreen(pixel));
                QCOMPARE(qGreen(pixel), qBlue(pixel));
            }
        }
    }
    QVERIFY(red > 40);
    // The hit circle's rightmost point is 22 pixels right of the asteroid.
    bool ringFound = false;
    for (int dx = 20; dx <= 23; ++dx)
        for (int dy = -1; dy <= 0; ++dy)
            ringFound = ringFound || qRed(image.pixel(threat + QPoint(dx, dy))) > 100;
    QVERIFY(ringFound);
}

void tst_MainWindow::monitorTitleNamesTheEmulator()
{
    // The test's application object was given the test's own address.
    QCOMPARE(aiCore->serverAddress(), testEmulatorAddressText());
    m_window->startMonitor();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("AI Test GUI — ") + testEmulatorAddressText());
}

// View → Display List draws each frame's list where the frame's objects stand:
// around the ship, or from beam (0, 0) without one. A line 31 units above that
// point lies on viewport row 170, from x 212 to 312.
void tst_MainWindow::displayListFollowsTheLink()
{
    const std::vector<quint16> withoutShip
        = DisplayListBuilder().position(924, 31).vector(200, 0, 9, 15).halt().words();
    const std::vector<quint16> withShip = DisplayListBuilder()
                                              .ship(600, 500)
                                              .position(500, 531)
                                              .vector(200, 0, 9, 15)
                                              .halt()
                                              .words();
    const QPoint onTheLine(230, 170);
    auto lit = [this, onTheLine] {
        const QRgb pixel = m_window->view()->viewport()->grab().toImage().pixel(onTheLine);
        return qBlue(pixel) > 150 && qBlue(pixel) > qRed(pixel) + 40;
    };
    QAction *toggle = action(1, 1);
    m_window->startMonitor();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // Off by default: the window looks as it always did.
    exchangeFrame(withoutShip);
    QVERIFY(!lit());
    QVERIFY(!m_window->scene()->displayListShown());

    // On, it shows the next frame's list.
    toggle->trigger();
    QVERIFY(toggle->isChecked());
    QVERIFY(m_window->scene()->displayListShown());
    QVERIFY(!lit());
    exchangeFrame(withoutShip);
    QVERIFY(lit());
    exchangeFrame(withShip);
    QVERIFY(lit());

    // A stale frame changes nothing, its list neither.
    exchangeFrameNumbered(m_frameNumber, { 0xE001, 0xB000 });
    QVERIFY(lit());
    exchangeFrame({ 0xE001, 0xB000 });
    QVERIFY(!lit());
    exchangeFrame(withShip);
    QVERIFY(lit());

    toggle->trigger();
    QVERIFY(!lit());
    exchangeFrame(withShip);
    QVERIFY(!lit());
    QVERIFY(!m_window->scene()->displayListShown());
}

// The scene shows the plan of the engine the link holds, after every frame the link
// runs the cycle on; the default engine shows none, so a plan put there by hand
// is gone after the next frame. View → Engine Plan hides it and shows it again.
void tst_MainWindow::planFollowsTheEngineAfterEachFrame()
{
    MameScene *scene = m_window->scene();
    auto drawn
        = [this] { return !litArea(m_window->view()->viewport()->grab().toImage()).isNull(); };
    EnginePlan plan;
    plan.target = QPointF(600, 500);
    plan.threat = QPointF(300, 300);
    plan.threatFrames = 12;

    // Without the monitor the scene is left alone.
    QVERIFY(!m_window->socket()->engine()->plan());
    scene->takePlan(&plan, QPointF(512, 512));
    exchangeFrame();
    QVERIFY(scene->plan().target);

    m_window->startMonitor();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QVERIFY(drawn());
    QAction *toggle = action(1, 2);
    toggle->trigger();
    QVERIFY(!scene->planShown());
    QVERIFY(!drawn());
    toggle->trigger();
    QVERIFY(scene->planShown());
    QVERIFY(drawn());

    // A stale frame runs no cycle: the plan stays.
    exchangeFrameNumbered(m_frameNumber);
    QVERIFY(scene->plan().target);
    exchangeFrame();
    QVERIFY(!scene->plan().target && !scene->plan().threat);
    QVERIFY(!drawn());
}

void tst_MainWindow::glyphsShowWhatTheEngineKnows_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("known");

    QTest::newRow("default: by the records its steps fill") << Engines::defaultName << false;
    QTest::newRow("planner: by what it follows") << QStringLiteral("planner") << true;
}

// After each frame the monitor asks the engine the link holds what it knows of the
// frame's objects. The planner has pinned down the velocity of an asteroid that
// drifts a beam unit a frame each way, and it aims at nothing else.
void tst_MainWindow::glyphsShowWhatTheEngineKnows()
{
    QFETCH(QString, engine);
    QFETCH(bool, known);

    windowPlayedBy(engine);
    for (int i = 0; i < 12; ++i)
        exchangeFrame(
            DisplayListBuilder().ship(512, 512, 0).asteroid(200 + i, 650 + i, 14).halt().words());

    const MameScene *scene = m_window->scene();
    const Asteroid *item = scene->asteroids().first();
    QCOMPARE(item->record(), aiCore->currentFrame()->asteroids.first());
    QCOMPARE(scene->knownObjects().kept(), known);
    QCOMPARE(item->look().has_value(), known);
    QCOMPARE(scene->ship()->look().has_value(), known);
    if (!known)
        return;
    QCOMPARE(item->look()->motion, std::optional<QPointF>(QPointF(1, 1)));
    QVERIFY(scene->plan().target);
    QCOMPARE(item->look()->colour, QColor(0, 0, 255));
    QVERIFY(!item->look()->threat);
}

void tst_MainWindow::statusNamesTheEngine_data()
{
    QTest::addColumn<QString>("engine");
    for (const QString &name : Engines::names())
        QTest::newRow(qPrintable(name)) << name;
}

void tst_MainWindow::statusNamesTheEngine()
{
    QFETCH(QString, engine);

    windowPlayedBy(engine);
    QCOMPARE(status()->engineLabel()->wholeText(), engine);
    exchangeFrame();
    status()->refresh();
    QCOMPARE(status()->engineLabel()->wholeText(), engine);
}

// From an engine that chose no target of its own: the plan's target, its distance
// from the ship in playfield units across the wrap, and the frames until the
// threat would reach the ship.
void tst_MainWindow::statusShowsThePlansTargetAndThreat_data()
{
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<QPointF>("target");
    QTest::addColumn<QPointF>("threat");
    QTest::addColumn<int>("threatFrames");
    QTest::addColumn<QString>("shown");

    const QPointF none(-1, -1);
    const QPointF ship(512, 512);
    QTest::newRow("nothing planned") << ship << none << none << 0 << "no target";
    QTest::newRow("a target") << ship << QPointF(752, 832) << none << 0 << "target at 400";
    QTest::newRow("a target across the wrap")
        << QPointF(1000, 512) << QPointF(20, 512) << none << 0 << "target at 44";
    QTest::newRow("a threat") << ship << none << QPointF(400, 500) << 14
                              << "no target, threat in 14";
    QTest::newRow("a threat about to hit")
        << ship << none << QPointF(520, 512) << 0 << "no target, threat in 0";
    QTest::newRow("both") << ship << QPointF(512, 712) << QPointF(400, 500) << 31
                          << "target at 200, threat in 31";
}

void tst_MainWindow::statusShowsThePlansTargetAndThreat()
{
    QFETCH(QPointF, origin);
    QFETCH(QPointF, target);
    QFETCH(QPointF, threat);
    QFETCH(int, threatFrames);
    QFETCH(QString, shown);

    m_window->startMonitor();
    EnginePlan plan;
    if (target.x() >= 0)
        plan.target = target;
    if (threat.x() >= 0)
        plan.threat = threat;
    plan.threatFrames = threatFrames;
    // Something else first, so that the row's figures have to change the label.
    EnginePlan before;
    before.target = QPointF(0, 0);
    before.threat = QPointF(0, 0);
    before.threatFrames = 99;
    m_window->scene()->takePlan(&before, QPointF(700, 300));
    status()->refresh();
    m_window->scene()->takePlan(&plan, origin);
    status()->refresh();
    QCOMPARE(status()->targetLabel()->wholeText(), shown);
}

// The five labels share the width of the playfield view: each holds the widest of
// its usual texts whole, in a five-minute game on a link that loses a frame in
// twenty.
void tst_MainWindow::statusLabelsHoldTheirUsualTexts_data()
{
    QTest::addColumn<int>("label");
    QTest::addColumn<QString>("text");

    enum {
        Frame,
        Lost,
        Engine,
        Target,
        Keys
    };
    QTest::newRow("frame, the game's last") << int(Frame) << "Frame 18000 (No. 255)";
    QTest::newRow("lost") << int(Lost) << "Lost 900";
    for (const QString &name : Engines::names())
        QTest::addRow("engine %s", qPrintable(name)) << int(Engine) << name;
    QTest::newRow("target, the farthest") << int(Target) << "medium asteroid at 640";
    QTest::newRow("target, a saucer") << int(Target) << "large saucer at 640";
    QTest::newRow("target and threat") << int(Target) << "target at 640, threat in 60";
    QTest::newRow("target and threat, none chosen") << int(Target) << "no target, threat in 60";
    QTest::newRow("keys, turning left and firing") << int(Keys) << "Keys 0x52: left fire";
    QTest::newRow("keys, turning right and firing") << int(Keys) << "Keys 0x4A: right fire";
}

void tst_MainWindow::statusLabelsHoldTheirUsualTexts()
{
    QFETCH(int, label);
    QFETCH(QString, text);

    m_window->startMonitor();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->width(), m_window->view()->width());
    QLabel *labels[] = { status()->frameLabel(), status()->lostLabel(), status()->engineLabel(),
                         status()->targetLabel(), status()->keysLabel() };
    QLabel *shown = labels[label];
    shown->setText(text);
    // A framed label with no indent of its own sets its text in by half an x.
    QCOMPARE(shown->indent(), -1);
    const int needed = shown->fontMetrics().horizontalAdvance(text)
        + shown->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    QVERIFY2(needed <= shown->contentsRect().width(),
             qPrintable(QStringLiteral("%1 pixels for a text of %2")
                            .arg(shown->contentsRect().width())
                            .arg(needed)));
}

// Frames given by their numbers counted on from the last frame sent before (which
// the link ran on), the last one the newest. The status counts the frames on
// from the first one the process got and the frames the cycle never ran on; the
// console's "Frames Lost: " lines tell the jumps of the numbers, and agree with
// the status while the numbers only go up.
void tst_MainWindow::statusCountsFramesAndFramesLost_data()
{
    QTest::addColumn<QList<int>>("frames");
    QTest::addColumn<int>("lost");
    QTest::addColumn<int>("printed"); // the sum of the "Frames Lost: " lines

    QTest::newRow("in order") << QList<int> { 1, 2, 3 } << 0 << 0;
    QTest::newRow("two lost") << QList<int> { 1, 4 } << 2 << 2;
    QTest::newRow("two gaps") << QList<int> { 1, 3, 7 } << 4 << 4;
    QTest::newRow("a gap beyond tracking's reach") << QList<int> { 1, 40 } << 38 << 38;
    QTest::newRow("a frame sent twice") << QList<int> { 1, 1, 2 } << 0 << -1;
    QTest::newRow("a frame after its successor") << QList<int> { 1, 3, 2, 4 } << 1 << 0;
}

void tst_MainWindow::statusCountsFramesAndFramesLost()
{
    QFETCH(QList<int>, frames);
    QFETCH(int, lost);
    QFETCH(int, printed);

    m_window->startMonitor();
    // A new link has lost nothing; the frames are counted for the whole process.
    QCOMPARE(status()->lostLabel()->wholeText(), QStringLiteral("Lost 0"));
    const int framesBefore = aiCore->cycle().framesProcessed;
    const quint8 base = m_frameNumber;

    MessageCapture console;
    for (const int frame : frames)
        exchangeFrameNumbered(quint8(base + frame));
    m_frameNumber = quint8(base + frames.last());

    int printedSum = 0;
    for (const QString &line : console.lines()) {
        if (line.startsWith(QLatin1String("Frames Lost: ")))
            printedSum += line.mid(13).trimmed().toInt();
    }
    QCOMPARE(printedSum, printed);

    const QString frameShown
        = QStringLiteral("Frame %1 (No. %2)").arg(framesBefore + frames.last()).arg(m_frameNumber);
    QTRY_COMPARE(status()->frameLabel()->wholeText(), frameShown);
    QCOMPARE(status()->lostLabel()->wholeText(), QStringLiteral("Lost %1").arg(lost));
}

namespace {

// A display list of a ship (none at the null point) and at most one target, drawn
// by the routine at an address (none for 0) at a position's scale.
std::vector<quint16> shipAndTarget(QPoint ship, QPoint target, int scale, int routine)
{
    DisplayListBuilder list;
    if (!ship.isNull())
        list.ship(ship.x(), ship.y());
    if (routine != 0)
        list.position(target.x(), target.y(), scale).call(quint16(routine));
    return list.halt().words();
}

constexpr QPoint noShip;
constexpr int noTarget = 0;

} // namespace

// Three frames of the same scene: an asteroid is a target once its motion is
// known, after two frames linked. Distances are from the ship, in playfield
// units across the wrap.
void tst_MainWindow::statusNamesTheTargetAndItsDistance_data()
{
    QTest::addColumn<QPoint>("ship");
    QTest::addColumn<QPoint>("target");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("routine");
    QTest::addColumn<QString>("shown");

    const QPoint ship(500, 400);
    QTest::newRow("ship alone") << ship << QPoint() << 0 << noTarget << "no target";
    QTest::newRow("no ship: nothing is chosen")
        << noShip << QPoint(700, 400) << 0 << 0x8F3 << "no target";
    QTest::newRow("large asteroid")
        << ship << QPoint(700, 400) << 0 << 0x8F3 << "large asteroid at 200";
    QTest::newRow("medium asteroid")
        << ship << QPoint(500, 300) << 15 << 0x8FF << "medium asteroid at 100";
    QTest::newRow("small asteroid")
        << ship << QPoint(620, 490) << 14 << 0x90D << "small asteroid at 150";
    QTest::newRow("large saucer") << ship << QPoint(500, 550) << 15 << 0x929
                                  << "large saucer at 150";
    QTest::newRow("small saucer across the wrap")
        << QPoint(500, 700) << QPoint(500, 50) << 14 << 0x929 << "small saucer at 118";
}

void tst_MainWindow::statusNamesTheTargetAndItsDistance()
{
    QFETCH(QPoint, ship);
    QFETCH(QPoint, target);
    QFETCH(int, scale);
    QFETCH(int, routine);
    QFETCH(QString, shown);

    m_window->startMonitor();
    QCOMPARE(status()->targetLabel()->wholeText(), QStringLiteral("no target"));
    for (int i = 0; i < 3; ++i)
        exchangeFrame(shipAndTarget(ship, target, scale, routine));
    QTRY_COMPARE(status()->targetLabel()->wholeText(), shown);

    // The target goes with the frame that held it.
    exchangeFrame(shipAndTarget(ship, {}, 0, noTarget));
    QTRY_COMPARE(status()->targetLabel()->wholeText(), QStringLiteral("no target"));
}

// Buttons pressed on the view stand in the key packet until the next cycle
// releases them; a frame sent again is answered with that packet as it stands.
void tst_MainWindow::statusShowsTheKeysOfThePacketSentLast_data()
{
    QTest::addColumn<quint8>("keys");
    QTest::addColumn<QString>("shown");

    QTest::newRow("none") << quint8(0) << "Keys 0x40: none";
    QTest::newRow("left and fire")
        << quint8(AICore::KeyLeft | AICore::KeyFire) << "Keys 0x52: left fire";
    QTest::newRow("right") << quint8(AICore::KeyRight) << "Keys 0x48: right";
    QTest::newRow("thrust") << quint8(AICore::KeyThrust) << "Keys 0x44: thrust";
    QTest::newRow("hyperspace") << quint8(AICore::KeyHyperspace) << "Keys 0x41: hyper";
    // The two turn buttons are never held together.
    QTest::newRow("all but one turn")
        << quint8(AICore::KeyLeft | AICore::KeyThrust | AICore::KeyFire | AICore::KeyHyperspace)
        << "Keys 0x57: left thrust fire hyper";
}

void tst_MainWindow::statusShowsTheKeysOfThePacketSentLast()
{
    QFETCH(quint8, keys);
    QFETCH(QString, shown);

    m_window->startMonitor();
    // No ship: the player holds nothing.
    exchangeFrame();
    QTRY_COMPARE(status()->keysLabel()->wholeText(), QStringLiteral("Keys 0x40: none"));

    aiCore->setLeft(keys & AICore::KeyLeft);
    aiCore->setRight(keys & AICore::KeyRight);
    aiCore->setThrust(keys & AICore::KeyThrust);
    aiCore->setFire(keys & AICore::KeyFire);
    aiCore->setHyperspace(keys & AICore::KeyHyperspace);
    // Held, but not sent yet.
    status()->refresh();
    QCOMPARE(status()->keysLabel()->wholeText(), QStringLiteral("Keys 0x40: none"));

    const QByteArray answer = exchangeFrameNumbered(m_frameNumber);
    QCOMPARE(answer.size(), Socket::packetSize);
    QCOMPARE(quint8(answer.at(AICore::keyByteOffset)), quint8(AICore::KeyBase | keys));
    QTRY_COMPARE(status()->keysLabel()->wholeText(), shown);
    aiCore->resetKeys();
}

// A field shows the longest of its texts that fits the room it has in the window,
// else the shortest cut short; its tool tip holds the whole text, above what the
// field tells. The keys' field, as wide as the window gives it.
void tst_MainWindow::statusFieldShowsTheLongestTextThatFits_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("shown"); // which of them; -1 for the last one cut short

    QTest::newRow("the whole text fits")
        << QStringList { "Keys 0x50: left", "Keys 0x50: L", "0x50" } << 0;
    QTest::newRow("a shorter one")
        << QStringList { "Keys 0x57: left thrust fire hyper", "Keys 0x57: L T F H", "0x57" } << 1;
    QTest::newRow("none fits") << QStringList { QString(200, 'w'), QString(100, 'w'),
                                                QString(50, 'w') }
                               << -1;
}

void tst_MainWindow::statusFieldShowsTheLongestTextThatFits()
{
    QFETCH(QStringList, texts);
    QFETCH(int, shown);

    m_window->startMonitor();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    StatusField *field = status()->keysLabel();
    field->setTexts(texts);
    QCOMPARE(field->wholeText(), texts.first());
    QVERIFY(field->toolTip().startsWith(texts.first() + '\n'));
    if (shown >= 0) {
        QCOMPARE(field->text(), texts.at(shown));
    } else {
        QVERIFY(field->text().endsWith(QChar(0x2026)));
        QVERIFY(texts.last().startsWith(field->text().chopped(1)));
    }
    checkFieldsFit();
}

void tst_MainWindow::windowPlayedBy(const QString &engine)
{
    // The link makes its engine when it is built, by the name the hub holds.
    m_window.reset();
    aiCore->setEngineName(engine);
    m_window = std::make_unique<MainWindow>();
    aiCore->setEngineName(Engines::defaultName);
    QCOMPARE(readPacket(), QByteArray("zorbax@0"));
    m_window->startMonitor();
}

void tst_MainWindow::checkFieldsFit()
{
    const StatusField *fields[]
        = { status()->frameLabel(), status()->lostLabel(), status()->engineLabel(),
            status()->targetLabel(), status()->keysLabel() };
    int right = 0;
    for (const StatusField *field : fields) {
        // A framed label sets its text in by half an x.
        const QFontMetrics metrics = field->fontMetrics();
        const int needed = metrics.horizontalAdvance(field->text())
            + metrics.horizontalAdvance(QLatin1Char('x')) / 2;
        QVERIFY2(!field->text().isEmpty() && needed <= field->contentsRect().width(),
                 qPrintable(QStringLiteral("\"%1\": %2 pixels in %3")
                                .arg(field->text())
                                .arg(needed)
                                .arg(field->contentsRect().width())));
        QVERIFY2(field->toolTip().startsWith(field->wholeText() + '\n'),
                 qPrintable(field->toolTip()));
        // Side by side within the window.
        const QRect place(field->mapTo(m_window.get(), QPoint(0, 0)), field->size());
        QVERIFY(place.left() >= right);
        right = place.right();
    }
    QVERIFY(right < m_window->width());
}

// The widest figures the fields can meet at once: a long game on a poor link, the
// farthest target with a threat, every button but one turn held. Each field shows
// them in a text that fits, and the window stays as wide as the playfield view.
void tst_MainWindow::statusFieldsFitTheWindow()
{
    m_window->startMonitor();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const int width = m_window->width();
    QCOMPARE(width, m_window->view()->width());

    const int lostBefore = m_window->socket()->framesLost();
    for (int jump = 0; jump < 2; ++jump) {
        m_frameNumber = quint8(m_frameNumber + 100);
        exchangeFrameNumbered(m_frameNumber);
    }
    EnginePlan plan;
    plan.target = QPointF(12, 900);
    plan.threat = QPointF(400, 500);
    plan.threatFrames = 199;
    m_window->scene()->takePlan(&plan, QPointF(524, 524));
    aiCore->setLeft(true);
    aiCore->setThrust(true);
    aiCore->setFire(true);
    aiCore->setHyperspace(true);
    exchangeFrameNumbered(m_frameNumber);
    aiCore->resetKeys();
    status()->refresh();

    QCOMPARE(status()->keysLabel()->wholeText(),
             QStringLiteral("Keys 0x57: left thrust fire hyper"));
    QCOMPARE(status()->lostLabel()->wholeText(), QStringLiteral("Lost %1").arg(lostBefore + 198));
    QVERIFY(status()->targetLabel()->wholeText().endsWith(QStringLiteral(", threat in 199")));
    checkFieldsFit();
    QCOMPARE(m_window->width(), width);
}

// The ship's pieces through the link: the loss is marked at the frame before them,
// the last that showed the ship whole, counted as the status bar counts frames,
// frames lost included; a window that is not shown marks nothing.
void tst_MainWindow::lossIsMarkedAtTheFrameTheStatusBarShows()
{
    const std::vector<quint16> alive = DisplayListBuilder().ship(500, 400).halt().words();
    const std::vector<quint16> pieces = DisplayListBuilder()
                                            .position(500, 400, 0)
                                            .vector(32, 8, 6, 0)
                                            .shortVector(-1, 2, 0, 12)
                                            .shortVector(1, -2, 0, 0)
                                            .vector(-32, -8, 6, 0)
                                            .halt()
                                            .words();
    exchangeFrame(alive);
    exchangeFrame(pieces);
    QCOMPARE(m_window->scene()->lossMark().lossFrame(), -1);

    m_window->startMonitor();
    exchangeFrame(alive);
    m_frameNumber = quint8(m_frameNumber + 3); // two lost
    exchangeFrameNumbered(m_frameNumber, alive);
    QCOMPARE(m_window->scene()->lossMark().lossFrame(), -1);
    status()->refresh();
    const int frame = aiCore->cycle().framesProcessed + m_window->socket()->framesLost();
    QVERIFY2(status()->frameLabel()->wholeText().startsWith(QStringLiteral("Frame %1 ").arg(frame)),
             qPrintable(status()->frameLabel()->wholeText()));
    exchangeFrame(pieces);
    QCOMPARE(m_window->scene()->lossMark().lossFrame(), frame);
    exchangeFrame(pieces);
    QCOMPARE(m_window->scene()->lossMark().lossFrame(), frame);
}

AUTOPLAYER_LINK_TEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
