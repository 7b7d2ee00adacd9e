/*
 * Takes the program's own options out of argv in place and records them in a CommandLine, then
 * strips Qt's X11-only options, finds any leftover argument that begins with '-', and builds the
 * help, usage-error and version texts. takeProgramOptions walks argv and hands each argument, with
 * the one after it, to takeOption, which either sets a field or passes the value to takePort or
 * takeEngine. A bad value is stored in line.error and the walk goes on, so a later bad option
 * replaces an earlier message. The order is takeProgramOptions before the application object
 * exists, then removeX11Options, then firstUnknownOption on what is left.
 */
#include "app/commandline.h"

#include "ai/engine.h"

#include <cstring>

namespace {

// Options without '=' are compared whole with strcmp; those ending in '=' are prefixes matched by
// startsWith, with their value being the rest of the same argument.
constexpr char monitorOption[] = "--monitor";
constexpr char displayListOption[] = "--display-list";
constexpr char helpOption[] = "--help";
constexpr char versionOption[] = "--version";
constexpr char screenshotPrefix[] = "--screenshot=";
constexpr char screenshotFramePrefix[] = "--screenshot-frame=";
constexpr char portOption[] = "--port";
constexpr char portPrefix[] = "--port=";
constexpr char engineOption[] = "--engine";
constexpr char enginePrefix[] = "--engine=";
constexpr char listEnginesOption[] = "--list-engines";
constexpr char checkDisplayOption[] = "--check-display";

// Qt's options that only its X11 platform takes out of argv, and whether each is
// followed by a value. Qt accepts each with one dash or two.
struct X11Option
{
    const char *name;
    bool hasValue;
};
// findX11Option matches these names after dropping one dash from a "--" form, so "--display" and
// "-display" both hit the first entry.
constexpr X11Option x11Options[] = {
    { "-display", true }, { "-name", true }, { "-visual", true },  { "-geometry", true },
    { "-title", true },   { "-icon", true }, { "-nograb", false }, { "-dograb", false },
};

// Only strlen(prefix) characters are compared, so "--port=" with nothing after it matches too and
// hands an empty value on, which then fails as a bad value.
bool startsWith(const char *argument, const char *prefix)
{
    return std::strncmp(argument, prefix, std::strlen(prefix)) == 0;
}

const char *valueAfter(const char *argument, const char *prefix)
{
    // The result points into the argument itself; callers use it only after startsWith has
    // confirmed the prefix.
    return argument + std::strlen(prefix);
}

// Port 0 would mean any port to a listening socket; the player sends to one.
void takePort(const char *value, CommandLine &line)
{
    bool ok = false;
    // A null value means "--port" was the last argument: ok stays false and the error is set.
    // "--port 70000" parses, but the range check rejects it.
    const uint port = value ? QString::fromLocal8Bit(value).toUInt(&ok) : 0;
    if (ok && port >= 1 && port <= 65535)
        line.port = quint16(port);
    else
        line.error
            = QStringLiteral("%1 needs a UDP port from 1 to 65535").arg(QLatin1String(portOption));
}

void takeEngine(const char *value, CommandLine &line)
{
    const QStringList names = Engines::names();
    const QString name = value ? QString::fromLocal8Bit(value) : QString();
    // A missing value or "--engine=" gives an empty name, which gets the message listing the
    // engines; any other name not in the list gets "Unknown engine".
    if (names.contains(name))
        line.engine = name;
    else if (name.isEmpty())
        line.error = QStringLiteral("%1 needs the name of an engine: %2")
                         .arg(QLatin1String(engineOption), names.join(QLatin1String(", ")));
    else
        line.error = QStringLiteral("Unknown engine: %1 (the engines: %2)")
                         .arg(name, names.join(QLatin1String(", ")));
}

// Returns false when the argument is not one of ours. An option whose value is
// the next argument moves next on past it.
bool takeOption(const char *argument, const char *following, int &next, CommandLine &line)
{
    // The next argument is taken as the value even when it begins with '-': "--port --monitor"
    // uses up "--monitor", reports a port error, and the monitor is not switched on.
    if (std::strcmp(argument, portOption) == 0) {
        takePort(following, line);
        if (following)
            ++next;
    } else if (startsWith(argument, portPrefix)) {
        takePort(valueAfter(argument, portPrefix), line);
    } else if (std::strcmp(argument, engineOption) == 0) {
        takeEngine(following, line);
        if (following)
            ++next;
    } else if (startsWith(argument, enginePrefix)) {
        takeEngine(valueAfter(argument, enginePrefix), line);
    } else if (std::strcmp(argument, listEnginesOption) == 0) {
        line.listEngines = true;
    } else if (std::strcmp(argument, checkDisplayOption) == 0) {
        line.checkDisplay = true;
    } else if (std::strcmp(argument, monitorOption) == 0) {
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
        // "--screenshot-frame=0", "-3" and "abc" all set the error, and screenshotFrame keeps its
        // default.
        if (ok && frame > 0)
            line.screenshotFrame = frame;
        else
            line.error = QStringLiteral("%1 needs a whole number of frames above 0")
                             .arg(QLatin1String(screenshotFramePrefix));
    } else if (startsWith(argument, screenshotPrefix)) {
        line.screenshotFile = QString::fromLocal8Bit(valueAfter(argument, screenshotPrefix));
        // When the name is empty, screenshotFile stays empty, so takeProgramOptions does not force
        // the monitor on for it.
        if (line.screenshotFile.isEmpty())
            line.error
                = QStringLiteral("%1 needs a file name").arg(QLatin1String(screenshotPrefix));
    } else {
        // An argument that is not ours goes back to the caller, which keeps it in argv.
        return false;
    }
    return true;
}

} // namespace

CommandLine takeProgramOptions(int &argc, char **argv)
{
    CommandLine line;
    // kept never passes i, so compacting in place never overwrites an argument not yet read. For
    // ["prog", "--monitor", "host"], "host" moves to index 1 and argc becomes 2.
    int kept = argc > 0 ? 1 : 0; // the program name stays
    for (int i = kept; i < argc;) {
        const char *argument = argv[i++];
        // i has already moved past argument, so argv[i] is the one after it; takeOption may move i
        // once more to skip a value it used.
        if (!takeOption(argument, i < argc ? argv[i] : nullptr, i, line))
            argv[kept++] = const_cast<char *>(argument);
    }
    // The null end marker is written only when something was removed; otherwise argv[argc] is left
    // as it was passed in.
    if (kept < argc)
        argv[kept] = nullptr;
    argc = kept;
    // A screenshot or the display list needs the live window, so either one turns the monitor on.
    if (!line.screenshotFile.isEmpty() || line.displayList)
        line.monitor = true;
    return line;
}

const X11Option *findX11Option(const char *argument)
{
    // Only one dash is dropped, so "---display" becomes "--display" and matches nothing.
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
            // The value is skipped only when another argument follows; a trailing "-display" is
            // removed alone.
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
        // Index 0, the program name, is never checked. An empty argument has '\0' first, so it
        // does not count.
        if (argv[i][0] == '-')
            return QString::fromLocal8Bit(argv[i]);
    }
    return {};
}

QString usageLine(const QString &programName)
{
    return QStringLiteral("Usage: %1 [options] [Qt options] [ADDRESS]\n").arg(programName);
}

QString usageText(const QString &programName)
{
    // The final two-string arg fills %3 and %4, the lowest placeholders left after %1 (used twice)
    // and %2 have been filled.
    return usageLine(programName)
        + QStringLiteral(
              "Plays the game in the emulator at ADDRESS, UDP port %1 unless --port says\n"
              "otherwise.\n"
              "\n"
              "  ADDRESS               the emulator's host, an IP address or a host name\n"
              "                        (default 127.0.0.1, also with more than one argument)\n"
              "  --monitor             show the monitor window and keep it live: ship,\n"
              "                        saucer, asteroids and shots of every frame\n"
              "  --display-list        the monitor, with every vector of the frame drawn\n"
              "                        beneath as the machine draws it (View > Display List)\n"
              "  --port N              the emulator's UDP port (default %1), also --port=N\n"
              "  --engine NAME         the decision engine, also --engine=NAME: one of\n"
              "                        %3; without it, %4\n"
              "  --list-engines        print the engines' names, one a line, and exit\n"
              "  --screenshot=FILE     show the monitor, save a picture of it after\n"
              "                        --screenshot-frame frames and end\n"
              "  --screenshot-frame=N  the frame for --screenshot (default %2)\n"
              "  --check-display       exit with 0 if the monitor window can be shown here,\n"
              "                        else say why and exit with 1\n"
              "  --help                show this text and exit\n"
              "  --version             show the version and exit\n"
              "\n"
              "Qt's own options are taken as well, for example:\n"
              "  -platform NAME        the window system (xcb, wayland; offscreen draws the\n"
              "                        monitor and shows it nowhere); without the monitor\n"
              "                        (--monitor, --display-list, --screenshot) the program\n"
              "                        uses offscreen and needs no display\n"
              "  -display NAME         the X display for the monitor\n"
              "  -style NAME           the widget style of the monitor window\n"
              "Any other argument that begins with - is an error.\n"
              "\n"
              "Exit status: 0 after --help, --version, --list-engines, File > Exit or a\n"
              "saved screenshot; 1 when the host is not found, the screenshot cannot be\n"
              "saved or the monitor window cannot be shown (no display answers: a\n"
              "screenshot is then drawn offscreen); 2 for a usage error;\n"
              "ended by SIGINT or SIGTERM, the status of that signal (130, 143).\n")
              .arg(Protocol::emulatorPort)
              .arg(CommandLine::defaultScreenshotFrame)
              .arg(Engines::names().join(QLatin1String(", ")), Engines::defaultName);
}

QString usageErrorText(const QString &message, const QString &programName)
{
    // The message comes first, then a hint naming --help for programName.
    return QStringLiteral("autoplayer: %1\nTry '%2 --help' for more information.\n")
        .arg(message, programName);
}

QString versionText()
{
    // The version comes from the AUTOPLAYER_VERSION macro.
    return QStringLiteral("autoplayer %1\n").arg(QLatin1String(AUTOPLAYER_VERSION));
}
