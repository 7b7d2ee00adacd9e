#include "app/aicore.h"
#include "app/commandline.h"
#include "app/socket.h"
#include "gui/mainwindow.h"
#include "gui/screenshot.h"
#include "protocol/stopsignals.h"

#include <cstdio>

namespace {

// Exit statuses besides 0.
constexpr int exitHostNotFound = 1;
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

    selectHeadlessPlatform(argc, argv, line.monitor);
    provideRuntimeDirectory();
    AICore core(argc, argv);
    if (!core.unknownOption().isEmpty())
        return usageError(QStringLiteral("Unknown option: %1").arg(core.unknownOption()), argv[0]);
    core.setEmulatorPort(line.port);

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
