#include "ai/engine.h"
#include "app/aicore.h"
#include "app/commandline.h"
#include "app/socket.h"
#include "gui/mainwindow.h"
#include "gui/screenshot.h"
#include "protocol/stopsignals.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>

namespace {

// Exit statuses besides 0.
constexpr int exitHostNotFound = 1;
constexpr int exitNoDisplay = 1;
constexpr int exitUsage = 2;

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

int usageError(const QString &message, const char *programName)
{
    print(stderr, usageErrorText(message, QString::fromLocal8Bit(programName)));
    return exitUsage;
}

// The X display the monitor is to open: named by -display, else DISPLAY.
QString displayName(int argc, char *argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-display") == 0 || std::strcmp(argv[i], "--display") == 0)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return qEnvironmentVariable("DISPLAY");
}

int run(int argc, char *argv[])
{
    // Our options go before the application object counts what is left.
    const CommandLine line = takeProgramOptions(argc, argv);
    if (line.help) {
        print(stdout, usageText(QString::fromLocal8Bit(argv[0])));
        return 0;
    }
    if (line.version) {
        print(stdout, versionText());
        return 0;
    }
    if (!line.error.isEmpty())
        return usageError(line.error, argv[0]);
    if (line.listEngines) {
        print(stdout, Engines::names().join(QLatin1Char('\n')) + QLatin1Char('\n'));
        return 0;
    }

    const bool offscreenFallback = selectHeadlessPlatform(argc, argv, line.monitor);
    const QString display = displayName(argc, argv); // Qt takes -display out of argv
    provideRuntimeDirectory();
    AICore core(argc, argv);
    if (!core.unknownOption().isEmpty())
        return usageError(QStringLiteral("Unknown option: %1").arg(core.unknownOption()), argv[0]);
    // Without its display a live window shows nothing; a screenshot is still made.
    if (offscreenFallback && QGuiApplication::platformName() == QLatin1String("offscreen")
        && line.screenshotFile.isEmpty()) {
        print(stderr,
              QStringLiteral("autoplayer: cannot show the monitor window: no X server answers "
                             "at the display %1\n")
                  .arg(display));
        return exitNoDisplay;
    }
    core.setEmulatorPort(line.port);
    if (!line.engine.isEmpty())
        core.setEngineName(line.engine);

    // Ended by a signal, the window and the link go the ordinary way first.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &core, &QCoreApplication::quit);

    MainWindow window;
    // Queued: an exit asked for before the event loop runs would be lost.
    QObject::connect(
        window.socket(), &Socket::hostNotFound, &core,
        [] { QCoreApplication::exit(exitHostNotFound); }, Qt::QueuedConnection);
    window.setDisplayListShown(line.displayList);
    if (line.monitor)
        window.startMonitor();
    if (!line.screenshotFile.isEmpty())
        new Screenshot(&window, line.screenshotFile, line.screenshotFrame);

    return core.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    const int status = run(argc, argv);
    StopSignals::endByReceivedSignal();
    return status;
}
