#include "gui/screenshot.h"

#include "app/socket.h"
#include "gui/mainwindow.h"
#include "gui/monitorstatusbar.h"
#include "state/debugline.h"

#include <QCoreApplication>
#include <QPixmap>

Screenshot::Screenshot(MainWindow *window, const QString &file, int frame)
    : QObject(window), m_window(window), m_file(file), m_frame(frame)
{
    connect(window->socket(), &Socket::cycleCompleted, this, &Screenshot::frameShown);
}

void Screenshot::frameShown()
{
    if (++m_framesShown != m_frame)
        return;
    // The picture holds the frame just answered, whether or not the monitor's own
    // refresh has run yet; the status bar follows the link on a timer otherwise.
    m_window->refreshMonitor();
    m_window->monitorStatus()->refresh();
    const bool saved = m_window->grab().save(m_file, "PNG");
    if (saved)
        DebugLine() << "Screenshot saved to " << m_file;
    else
        DebugLine() << "Screenshot not saved to " << m_file;
    QCoreApplication::exit(saved ? 0 : 1);
}
