#include "gui/mainwindow.h"

#include "app/aicore.h"
#include "app/socket.h"
#include "gui/mamescene.h"
#include "gui/mameview.h"
#include "gui/messanger.h"
#include "gui/monitorstatusbar.h"
#include "state/framestate.h"

#include <QAction>
#include <QDockWidget>
#include <QMenuBar>
#include <QToolBar>

namespace {

QString title()
{
    return MainWindow::tr("AI Test GUI");
}

} // namespace

MainWindow::MainWindow()
{
    aiCore->setMainWindow(this);

    m_view = new MameView(this);
    setCentralWidget(m_view);
    m_scene = aiCore->scene();

    // The link comes before the actions: Start is connected to it.
    m_socket = new Socket(aiCore->serverAddress(), aiCore->emulatorPort(), this);

    createActions();
    createMenus();
    createToolBars();
    createDockWindows();
    // After the dock's own toggle.
    m_viewMenu->addAction(m_displayListAct);
    m_viewMenu->addAction(m_planAct);
    createStatusBar();

    setWindowTitle(title());
}

MainWindow::~MainWindow() = default;

void MainWindow::startMonitor()
{
    // The plan of a frame before the glyphs follow it: frameDecoded comes first.
    connect(m_socket, &Socket::frameDecoded, this, &MainWindow::takePlan, Qt::UniqueConnection);
    connect(m_socket, &Socket::frameDecoded, this, &MainWindow::takeFrame, Qt::UniqueConnection);
    connect(m_socket, &Socket::cycleCompleted, this, &MainWindow::refreshMonitor,
            Qt::UniqueConnection);
    refreshMonitor();
    m_status->startRefreshing();
    // Several players may be watched at once, each against its own emulator.
    setWindowTitle(tr("%1 — %2").arg(title(), aiCore->serverAddress()));
    show();
    m_view->setFocus();
}

void MainWindow::setDisplayListShown(bool shown)
{
    m_displayListAct->setChecked(shown);
}

void MainWindow::refreshMonitor()
{
    m_scene->bindFrame(aiCore->currentFrame());
    m_view->viewport()->update();
}

void MainWindow::takePlan(const QByteArray &, QPointF origin)
{
    m_scene->takePlan(m_socket->engine()->plan(), origin);
    m_scene->takeKnownObjects(m_socket->engine(), origin);
}

void MainWindow::takeFrame(const QByteArray &datagram, QPointF origin)
{
    m_scene->takeFrame(datagram, origin, MonitorStatusBar::frameCount(*m_socket),
                       aiCore->currentFrame()->ship.present);
}

void MainWindow::createActions()
{
    m_startAct = new QAction(tr("Start"), this);
    connect(m_startAct, &QAction::triggered, m_socket, &Socket::initialSend);

    m_exitAct = new QAction(tr("Exit"), this);
    connect(m_exitAct, &QAction::triggered, this, &QWidget::close);

    m_displayListAct = new QAction(tr("Display List"), this);
    m_displayListAct->setCheckable(true);
    connect(m_displayListAct, &QAction::toggled, this, &MainWindow::showDisplayList);

    m_planAct = new QAction(tr("Engine Plan"), this);
    m_planAct->setCheckable(true);
    m_planAct->setChecked(m_scene->planShown());
    connect(m_planAct, &QAction::toggled, this, &MainWindow::showPlan);
}

// The list is copied from the link only while it is shown, so that a monitor
// without it costs the cycle nothing.
void MainWindow::showDisplayList(bool shown)
{
    if (shown)
        connect(m_socket, &Socket::frameDecoded, m_scene, &MameScene::takeDisplayList,
                Qt::UniqueConnection);
    else
        disconnect(m_socket, &Socket::frameDecoded, m_scene, &MameScene::takeDisplayList);
    m_scene->setDisplayListShown(shown);
    m_view->viewport()->update();
}

void MainWindow::showPlan(bool shown)
{
    m_scene->setPlanShown(shown);
    m_view->viewport()->update();
}

void MainWindow::createMenus()
{
    m_fileMenu = menuBar()->addMenu(tr("File"));
    m_fileMenu->addAction(m_startAct);
    m_fileMenu->addAction(m_exitAct);

    m_viewMenu = menuBar()->addMenu(tr("View"));
}

void MainWindow::createToolBars()
{
    m_fileToolBar = addToolBar(tr("File"));
    m_fileToolBar->addAction(m_startAct);
}

void MainWindow::createDockWindows()
{
    auto *dock = new QDockWidget(tr("Debug Messages"), this);
    dock->setAllowedAreas(Qt::TopDockWidgetArea | Qt::BottomDockWidgetArea);
    m_messanger = new Messanger(dock);
    connect(m_socket, &Socket::turnsPerShotMeasured, m_messanger, &Messanger::addValue);
    dock->setWidget(m_messanger);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    m_viewMenu->addAction(dock->toggleViewAction());
}

void MainWindow::createStatusBar()
{
    m_status = new MonitorStatusBar(m_socket, m_scene, this);
    setStatusBar(m_status);
}
