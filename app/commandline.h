#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include "protocol/protocol.h"

#include <QString>

// The program's own options. They are taken out of argv before the application
// object sees it, as Qt takes out its own, so that what is left keeps its meaning:
// the emulator's address when exactly one argument remains.
struct CommandLine
{
    bool monitor = false; // --monitor: show the window and keep it live
    // --display-list: the monitor, with the display list drawn beneath the glyphs
    bool displayList = false;
    bool help = false; // --help
    bool version = false; // --version
    // --screenshot=FILE: save a picture of the live window after screenshotFrame
    // frames and end; the README's screenshot is made this way.
    QString screenshotFile;
    int screenshotFrame = defaultScreenshotFrame; // --screenshot-frame=N
    // --port N or --port=N: the emulator's UDP port, for an emulator listening on
    // another one than the protocol's.
    quint16 port = Protocol::emulatorPort;
    // --engine NAME or --engine=NAME: the decision engine, one of Engines::names().
    QString engine;
    bool listEngines = false; // --list-engines
    // --check-display: whether the monitor's window can be shown here, and exit;
    // for scripts that would start a game for it.
    bool checkDisplay = false;
    // An option of ours given a value it cannot take; empty when all is well.
    QString error;

    static constexpr int defaultScreenshotFrame = 600;
};

// Removes the program's options from argc/argv (keeping argv[argc] null) and
// returns what they asked for. Anything else, Qt's options included, stays.
CommandLine takeProgramOptions(int &argc, char **argv);

// After the application object has taken Qt's options out of argc/argv: removes
// those that Qt takes on X11 only (with their values), which stay behind on other
// platforms, so that they do not count as arguments there either.
void removeX11Options(int &argc, char **argv);

// The first argument left that begins with '-': neither ours nor Qt's, and no
// host name either. Empty when there is none.
QString firstUnknownOption(int argc, char **argv);

// What --help prints, and its first line.
QString usageText(const QString &programName);
QString usageLine(const QString &programName);

// A usage error as both programs print it: what is wrong, then where to look.
QString usageErrorText(const QString &message, const QString &programName);

// What --version prints.
QString versionText();

#endif // COMMANDLINE_H
