#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QByteArray>
#include <QMainWindow>
#include <QPointF>

class MameScene;
class MameView;
class Messanger;
class MonitorStatusBar;
class QAction;
class QMenu;
class QToolBar;
class Socket;

// The program's window, "AI Test GUI". Building it brings up the emulator link;
// it shows the playfield view and the "Debug Messages" console. The program
// never shows it unless the live monitor is asked for.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow();
    ~MainWindow() override;

    MameView *view() const { return m_view; }
    MameScene *scene() const { return m_scene; }
    Socket *socket() const { return m_socket; }
    MonitorStatusBar *monitorStatus() const { return m_status; }

    // Shows the window and keeps it live: after every frame the link takes in,
    // the glyphs follow the current frame and the view repaints; the status bar
    // follows the link several times a second, and the title names the emulator.
    // Over the frame, View → Engine Plan (on at first) draws what the engine plans,
    // and a loss of the ship is marked for a while.
    void startMonitor();

    // View → Display List: the frame's display list drawn as the machine draws it,
    // beneath the glyphs; off at first.
    void setDisplayListShown(bool shown);

public slots:
    void refreshMonitor();

private slots:
    // The engine's plan after the frame the link has just decoded, and what it
    // knows of the frame's objects, for the scene.
    void takePlan(const QByteArray &datagram, QPointF origin);
    // The frame the link has just decoded, for the mark of a loss of the ship.
    void takeFrame(const QByteArray &datagram, QPointF origin);

private:
    void createActions();
    void createMenus();
    void createToolBars();
    void createDockWindows();
    void createStatusBar();
    void showDisplayList(bool shown);
    void showPlan(bool shown);

    QAction *m_startAct = nullptr;
    QAction *m_exitAct = nullptr;
    QAction *m_displayListAct = nullptr;
    QAction *m_planAct = nullptr;
    QMenu *m_fileMenu = nullptr;
    QMenu *m_viewMenu = nullptr;
    QToolBar *m_fileToolBar = nullptr;
    Messanger *m_messanger = nullptr;
    MameView *m_view = nullptr;
    MameScene *m_scene = nullptr;
    Socket *m_socket = nullptr;
    MonitorStatusBar *m_status = nullptr;
};

#endif // MAINWINDOW_H
