#ifndef OPTIONS_H
#define OPTIONS_H

#include "sim/match.h"
#include "sim/replay.h"

#include <QString>
#include <QStringList>

// What arcade-sim's command line asks for: a game or a replay with its settings,
// the help or the version, or what is wrong with it.
struct Options
{
    enum Run {
        PlayGame,
        PlayReplay,
        PrintRecordedEngine, // --replay FILE --recorded-engine
        ShowHelp, // --help, --help-all or --version: see showHelp()
        ListPlayers, // --list-players: the built-in players' names, one a line
        Fail
    };

    // Every usage error exits with this code, what the parser itself rejects (an
    // unknown option, a missing value) too.
    static constexpr int usageExitCode = 2;

    Run run = Fail;
    Match::Settings game; // PlayGame
    Replay::Settings replay; // PlayReplay, PrintRecordedEngine
    QString jsonPath; // empty: no JSON summary
    QString error; // Fail: the message, without the program's name
    int exitCode = 0; // Fail
};

// Reads a command line, the program's name first.
Options parseOptions(const QStringList &arguments);

// For ShowHelp: prints what was asked for as Qt's parser does, and exits.
[[noreturn]] void showHelp(const QStringList &arguments);

#endif // OPTIONS_H
