#include "app/commandline.h"

#include <cstring>

namespace {

constexpr char monitorOption[] = "--monitor";
constexpr char displayListOption[] = "--display-list";
constexpr char helpOption[] = "--help";
constexpr char versionOption[] = "--version";
constexpr char screenshotPrefix[] = "--screenshot=";
constexpr char screenshotFramePrefix[] = "--screenshot-frame=";

// Qt's options that only its X11 platform takes out of argv, and whether each is
// followed by a value. Qt accepts each with one dash or two.
struct X11Option
{
    const char *name;
    bool hasValue;
};
constexpr X11Option x11Options[] = {
    { "-display", true }, { "-name", true }, { "-visual", true },  { "-geometry", true },
    { "-title", true },   { "-icon", true }, { "-nograb", false }, { "-dograb", false },
};

bool startsWith(const char *argument, const char *prefix)
{
    return std::strncmp(argument, prefix, std::strlen(prefix)) == 0;
}

const char *valueAfter(const char *argument, const char *prefix)
{
    return argument + std::strlen(prefix);
}

// Returns false when the argument is not one of ours.
bool takeOption(const char *argument, CommandLine &line)
{
    if (std::strcmp(argument, monitorOption) == 0) {
        line.monitor = true;
    } else if (std::strcmp(argument, displayListOption) == 0) {
        line.displayList = true;
    } else if (std::strcmp(argument, helpOption) == 0) {
        line.help = true;
    } else if (std::strcmp(argument, versionOption) == 0) {
        line.version = true;
    } else if (startsWith(argument, screenshotFramePrefix)) {
        bool ok = false;
        const int frame
            = QString::fromLocal8Bit(valueAfter(argument, screenshotFramePrefix)).toInt(&ok);
        if (ok && frame > 0)
            line.screenshotFrame = frame;
        else
            line.error = QStringLiteral("%1 needs a whole number of frames above 0")
                             .arg(QLatin1String(screenshotFramePrefix));
    } else if (startsWith(argument, screenshotPrefix)) {
        line.screenshotFile = QString::fromLocal8Bit(valueAfter(argument, screenshotPrefix));
        if (line.screenshotFile.isEmpty())
            line.error
                = QStringLiteral("%1 needs a file name").arg(QLatin1String(screenshotPrefix));
    } else {
        return false;
    }
    return true;
}

} // namespace

CommandLine takeProgramOptions(int &argc, char **argv)
{
    CommandLine line;
    int kept = argc > 0 ? 1 : 0; // the program name stays
    for (int i = kept; i < argc; ++i) {
        if (!takeOption(argv[i], line))
            argv[kept++] = argv[i];
    }
    if (kept < argc)
        argv[kept] = nullptr;
    argc = kept;
    if (!line.screenshotFile.isEmpty() || line.displayList)
        line.monitor = true;
    return line;
}

const X11Option *findX11Option(const char *argument)
{
    if (std::strncmp(argument, "--", 2) == 0)
        ++argument;
    for (const X11Option &option : x11Options) {
        if (std::strcmp(argument, option.name) == 0)
            return &option;
    }
    return nullptr;
}

void removeX11Options(int &argc, char **argv)
{
    int kept = argc > 0 ? 1 : 0;
    for (int i = kept; i < argc; ++i) {
        if (const X11Option *option = findX11Option(argv[i])) {
            if (option->hasValue && i + 1 < argc)
                ++i;
        } else {
            argv[kept++] = argv[i];
        }
    }
    if (kept < argc)
        argv[kept] = nullptr;
    argc = kept;
}

QString firstUnknownOption(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-')
            return QString::fromLocal8Bit(argv[i]);
    }
    return {};
}

QString usageLine(const QString &programName)
{
    return QStringLiteral("Usage: %1 [--monitor] [--display-list] [Qt options] [ADDRESS]\n")
        .arg(programName);
}

QString usageText(const QString &programName)
{
    return usageLine(programName)
        + QStringLiteral(
               "Plays the game in the emulator at ADDRESS (UDP port 1979), by default 127.0.0.1.\n"
               "\n"
               "  ADDRESS        the emulator's host; with more than one argument left the\n"
               "                 default is used\n"
               "  --monitor      show the monitor window and keep it live: ship, saucer,\n"
               "                 asteroids and shots of every frame\n"
               "  --display-list the monitor, with every vector of the frame drawn beneath\n"
               "                 as the machine draws it (View > Display List)\n"
               "  --help         show this text and exit\n"
               "  --version      show the version and exit\n"
               "\n"
               "Qt's own options are taken as well, for example:\n"
               "  -platform NAME the window system to use (xcb, wayland, offscreen); without a\n"
               "                 display the program uses offscreen by itself\n"
               "  -display NAME  the X display to use; a display named here counts as one\n"
               "  -style NAME    the widget style of the monitor window\n"
               "Any other argument that begins with - is an error.\n");
}

QString versionText()
{
    return QStringLiteral("autoplayer %1\n").arg(QLatin1String(AUTOPLAYER_VERSION));
}
