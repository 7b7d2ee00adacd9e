#include "gui/mainwindow.h"

#include "app/aicore.h"
#include "app/socket.h"
#include "gui/mamescene.h"
#include "gui/mameview.h"
#include "gui/messanger.h"

#include <QAction>
#include <QDockWidget>
#include <QMenuBar>
#include <QToolBar>

MainWindow::MainWindow()
{
    aiCore->setMainWindow(this);

    m_view = new MameView(this);
    setCentralWidget(m_view);
    m_scene = aiCore->scene();

    // The link comes before the actions: Start is connected to it.
    m_socket = new Socket(aiCore->serverAddress(), this);

    createActions();
    createMenus();
    createToolBars();
    createDockWindows();

    setWindowTitle(tr("AI Test GUI"));
}

MainWindow::~MainWindow() = default;

void MainWindow::startMonitor()
{
    // Connected after the link's own cycle, so it runs once the frame is complete.
    connect(m_socket, &QUdpSocket::readyRead, this, &MainWindow::refreshMonitor,
            Qt::UniqueConnection);
    refreshMonitor();
    show();
    m_view->setFocus();
}

void MainWindow::refreshMonitor()
{
    m_scene->bindFrame(aiCore->currentFrame());
    m_view->viewport()->update();
}

void MainWindow::createActions()
{
    m_startAct = new QAction(tr("Start"), this);
    connect(m_startAct, &QAction::triggered, m_socket, &Socket::initialSend);

    m_exitAct = new QAction(tr("Exit"), this);
    connect(m_exitAct, &QAction::triggered, this, &QWidget::close);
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
    dock->setWidget(m_messanger);
    addDockWidget(Qt::BottomDockWidgetArea, dock);
    m_viewMenu->addAction(dock->toggleViewAction());
}
