#include "app/aicore.h"
#include "app/commandline.h"
#include "gui/mainwindow.h"
#include "gui/screenshot.h"

#include <cstdio>

namespace {

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char *argv[])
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
    if (!line.error.isEmpty()) {
        print(stderr, line.error + QLatin1Char('\n'));
        return 2;
    }

    selectHeadlessPlatform();
    AICore core(argc, argv);
    MainWindow window;
    if (line.monitor)
        window.startMonitor();
    if (!line.screenshotFile.isEmpty())
        new Screenshot(&window, line.screenshotFile, line.screenshotFrame);

    return core.exec();
}
