#include "ai/engine.h"
#include "app/aicore.h"
#include "app/commandline.h"
#include "app/socket.h"
#include "gui/mainwindow.h"
#include "gui/screenshot.h"
#include "protocol/stopsignals.h"

#include <QGuiApplication>

#include <cstdio>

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

QString cannotShowText(const QString &problem)
{
    return QStringLiteral("autoplayer: cannot show the monitor window: %1\n").arg(problem);
}

// --check-display: whether the monitor's window could be shown, as the monitor
// would choose its platform, said in one line when it cannot.
int checkDisplay(int argc, char *argv[])
{
    selectHeadlessPlatform(argc, argv, WindowUse::Live);
    provideRuntimeDirectory();
    const QGuiApplication application(argc, argv);
    const QString problem = monitorDisplayProblem();
    if (problem.isEmpty())
        return 0;
    print(stderr, cannotShowText(problem));
    return exitNoDisplay;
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

    if (line.checkDisplay)
        return checkDisplay(argc, argv);

    // A screenshot is made offscreen where no display answers; the live window is not.
    selectHeadlessPlatform(argc, argv,
                           !line.monitor                       ? WindowUse::None
                               : line.screenshotFile.isEmpty() ? WindowUse::Live
                                                               : WindowUse::Picture);
    provideRuntimeDirectory();
    AICore core(argc, argv);
    if (!core.unknownOption().isEmpty())
        return usageError(QStringLiteral("Unknown option: %1").arg(core.unknownOption()), argv[0]);
    if (!core.displayProblem().isEmpty()) {
        print(stderr, cannotShowText(core.displayProblem()));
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
