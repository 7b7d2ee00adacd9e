/*
 * Turns arcade-sim's command line into an Options value without printing or exiting. CommandLine
 * owns every QCommandLineOption and registers them on a parser; parseOptions parses, settles help,
 * version and --list-players first, then checks values in a fixed order and returns the first
 * usage error as an Options of run Fail with exit code 2. A valid game fills Match::Settings; a
 * replay additionally copies the link's settings into Replay::Settings after rejecting the options
 * that only shape a game. showHelp builds the same parser again so Qt itself prints help or
 * version text.
 */
#include "sim/options.h"

#include "machine/game.h"
#include "protocol/protocol.h"
#include "sim/builtinplayers.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstdlib>
#include <limits>
#include <utility>

namespace {

// Decimal names in the order of Game::revisions, shared by the --revision help text and its error
// message.
QStringList revisionNames()
{
    QStringList names;
    for (const Game::Revision revision : Game::revisions)
        names << QString::number(int(revision));
    return names;
}

// arcade-sim's options, in the order the help lists them.
struct CommandLine
{
    // Name, description, value name and default: an option with a value name takes a value, one
    // without is a flag, and value() returns the default when the option is absent.
    const QCommandLineOption bind { "bind", "Address to listen on (default 127.0.0.1).", "address",
                                    "127.0.0.1" };
    const QCommandLineOption port { "port",
                                    "UDP port to listen on (default 1979; 0: any free one, named "
                                    "when waiting, even with --quiet). A player program is "
                                    "given --port N when it is not 1979.",
                                    "port", QString::number(Protocol::emulatorPort) };
    const QCommandLineOption seed { "seed", "Seed of the game (default 1).", "n", "1" };
    // The help text is built when CommandLine is constructed, with the revision names joined by "
    // or ".
    const QCommandLineOption revision {
        "revision",
        QStringLiteral("The machine's revision to play: %1 (default %2). Revision 2's saucer "
                       "fires its first shot about 72 frames after it appears instead of 4, and "
                       "the small saucer aims without the horizontal wrap.")
            .arg(revisionNames().join(QStringLiteral(" or ")))
            .arg(int(Game::defaultRevision)),
        "n", QString::number(int(Game::defaultRevision))
    };
    const QCommandLineOption frames { "frames",
                                      "End after this many frames (default 18000, five "
                                      "minutes); a replay sends at most this many.",
                                      "n", QString::number(Match::defaultFrames) };
    // Neither pacing flag given means realtime; both together are refused in parseOptions.
    const QCommandLineOption lockstep {
        "lockstep", "Send the next frame as soon as the previous one is answered."
    };
    const QCommandLineOption realtime { "realtime", "Send 60 frames per second (the default)." };
    const QCommandLineOption timeout { "timeout",
                                       "Lockstep: wait this long for an answer (default 50).", "ms",
                                       QString::number(Match::defaultAnswerTimeoutMs) };
    // No default: an empty value means whoever sends a start packet plays.
    const QCommandLineOption player {
        "player",
        QStringLiteral("Who plays: %1 (built in, see --list-players), or a program to start "
                       "with the address as its last argument. Without it, whoever sends a start "
                       "packet.")
            .arg(BuiltinPlayers::names().join(QStringLiteral(", "))),
        "player"
    };
    // The parser takes the argument after --player-arg as its value whatever it
    // begins with, so "--player-arg --engine" passes --engine on.
    const QCommandLineOption playerArg {
        "player-arg",
        "Give the program this argument, before --port N and the address; repeat it for "
        "more, in order. A value that begins with - is passed on as it is: --player-arg "
        "--engine --player-arg planner, or --player-arg=--engine=planner.",
        "arg"
    };
    const QCommandLineOption listPlayers { "list-players",
                                           "Print the built-in players' names, one a line." };
    const QCommandLineOption playerLog {
        "player-log",
        "Keep the program's console output in this file (default: "
        "arcade-sim-player-ADDRESS-PORT.log in the temporary directory; the summary names it).",
        "file"
    };
    const QCommandLineOption playerScreen {
        "player-screen", "Show the program's console output on the screen instead."
    };
    const QCommandLineOption record { "record",
                                      "Record every frame sent and every key byte received.",
                                      "file" };
    const QCommandLineOption timeline { "timeline",
                                        "Write the game second by second as CSV to this file.",
                                        "file" };
    const QCommandLineOption json { "json", "Write the summary as JSON to this file.", "file" };
    const QCommandLineOption quiet { "quiet", "No progress line." };
    // The shares default to 0 and are range-checked together in parseOptions.
    const QCommandLineOption drop { "drop", "Leave this share (0 to 1) of frames unsent.", "share",
                                    "0" };
    const QCommandLineOption duplicate { "duplicate", "Send this share of frames twice.", "share",
                                         "0" };
    const QCommandLineOption reorder {
        "reorder", "Send this share of frames after the frame that follows them.", "share", "0"
    };
    const QCommandLineOption dropKeys { "drop-keys",
                                        "Throw away this share of the key packets received.",
                                        "share", "0" };
    const QCommandLineOption keyDelay {
        "key-delay",
        "Let every key packet act this many frames later than it would (default 0, at most 60).",
        "frames", "0"
    };
    const QCommandLineOption jitter { "jitter",
                                      "At every frame, with this probability (0 to 1), move the "
                                      "key packets' delay between --key-delay and one frame more.",
                                      "share", "0" };
    // No default, so whether it is set decides between this seed and one derived from --seed.
    const QCommandLineOption faultSeed { "fault-seed",
                                         "Seed of the faults (default: derived from --seed).",
                                         "n" };
    const QCommandLineOption keepDeaths {
        "keep-deaths",
        "For each life lost, write the ten seconds before it and one after into this "
        "directory as death-seed<seed>-frame<frame>.rec.",
        "dir"
    };
    const QCommandLineOption replay {
        "replay",
        "Instead of a game, send the frames of this recording (or death reel) to whoever "
        "sends the start packet; the keys answered only pace --lockstep.",
        "file"
    };
    const QCommandLineOption recordedEngine {
        "recorded-engine",
        "With --replay: print the name of the engine that the recording's player program was "
        "given (its --engine NAME; nothing for none, or a file that names no program) and end. "
        "--replay --player PROGRAM gives the program that engine unless --player-arg chooses "
        "one."
    };
    // No default: when absent, Replay::Settings keeps its own starting frame.
    const QCommandLineOption from {
        "from",
        "Replay from the game's frame N on (the game's first frame is 1; a death reel's "
        "file name holds the frame of the loss). Default: the file's first frame.",
        "n"
    };

    // Describes the program and its options to the parser; the help option is
    // returned.
    QCommandLineOption addTo(QCommandLineParser &parser) const
    {
        parser.setApplicationDescription(QStringLiteral(
            "Stand-in emulator: plays the game and streams its vector display list over UDP,\n"
            "one frame datagram per frame, applying the key packets a player answers with.\n"
            "SIGINT (Ctrl-C) or SIGTERM stops a game or replay early: the player program is\n"
            "ended, the summary so far printed (marked as stopped early) and written, and\n"
            "arcade-sim ends by that signal (exit status 130 or 143). A usage error exits 2."));
        // The help option is returned so the caller can test it with isSet; the version option is
        // found by its name instead.
        const QCommandLineOption help = parser.addHelpOption();
        parser.addVersionOption();
        // The order of this list is the order in which the help prints the options.
        parser.addOptions(
            { bind,     port,   seed,      revision,    frames,    lockstep,       realtime,
              timeout,  player, playerArg, listPlayers, playerLog, playerScreen,   record,
              timeline, json,   quiet,     drop,        duplicate, reorder,        dropKeys,
              keyDelay, jitter, faultSeed, keepDeaths,  replay,    recordedEngine, from });
        return help;
    }
};

// Only run, error and exitCode are set; the game and replay settings stay at their defaults.
Options failure(const QString &message, int exitCode)
{
    Options options;
    options.run = Options::Fail;
    options.error = message;
    options.exitCode = exitCode;
    return options;
}

// Every value check reports through here, so all of them exit with Options::usageExitCode.
Options usageError(const QString &message)
{
    return failure(message, Options::usageExitCode);
}

} // namespace

// Order decides which answer wins: a parse error first, then help or version over everything else,
// then stray arguments, then --list-players, then the values one by one. For example, "--help
// --port x" shows the help, since the port is checked only later.
Options parseOptions(const QStringList &arguments)
{
    const CommandLine line;
    QCommandLineParser parser;
    const QCommandLineOption help = line.addTo(parser);
    // parse() rather than process(): errors come back as text instead of being printed with an
    // exit.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Only the help option object is kept, so --help-all and --version are looked up by name.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))
        || parser.isSet(QStringLiteral("version"))) {
        Options options;
        options.run = Options::ShowHelp;
        return options;
    }

    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    // Asked for before any value is checked, so even an invalid --port does not keep the names
    // from being listed.
    if (parser.isSet(line.listPlayers)) {
        Options options;
        options.run = Options::ListPlayers;
        return options;
    }

    Options options;
    Match::Settings &settings = options.game;
    bool ok = false;
    // setAddress takes only an IPv4 or IPv6 literal, so a host name is refused here.
    if (!settings.bindAddress.setAddress(parser.value(line.bind)))
        return usageError(
            QStringLiteral("--bind wants an IP address, not %1").arg(parser.value(line.bind)));
    // Read as unsigned and then bounded, so "70000" parses but is refused; 0 is accepted and asks
    // for any free port.
    const uint port = parser.value(line.port).toUInt(&ok);
    if (!ok || port > std::numeric_limits<quint16>::max())
        return usageError(QStringLiteral("--port wants 0 to 65535"));
    settings.port = quint16(port);
    settings.seed = parser.value(line.seed).toULongLong(&ok);
    if (!ok)
        return usageError(QStringLiteral("--seed wants a number from 0 to 2^64 - 1"));
    const int revision = parser.value(line.revision).toInt(&ok);
    if (!ok || !Game::isRevision(revision))
        return usageError(
            QStringLiteral("--revision wants the machine's revision: %1, not %2")
                .arg(revisionNames().join(QStringLiteral(" or ")), parser.value(line.revision)));
    settings.revision = Game::Revision(revision);
    // At least one frame; 0 or text is refused.
    settings.frames = parser.value(line.frames).toInt(&ok);
    if (!ok || settings.frames < 1)
        return usageError(QStringLiteral("--frames wants a positive number"));
    // Checked even in realtime, where it is not used for pacing.
    settings.answerTimeoutMs = parser.value(line.timeout).toInt(&ok);
    if (!ok || settings.answerTimeoutMs < 1)
        return usageError(QStringLiteral("--timeout wants a positive number of milliseconds"));
    if (parser.isSet(line.lockstep) && parser.isSet(line.realtime))
        return usageError(QStringLiteral("--lockstep and --realtime exclude each other"));
    settings.pacing = parser.isSet(line.lockstep) ? Match::Lockstep : Match::Realtime;
    settings.player = parser.value(line.player);
    // A player counts as a program only when it is named and is not built in, so --player-arg
    // without --player is refused as well.
    const bool program = !settings.player.isEmpty() && !Match::isBuiltinPlayer(settings.player);
    if (!program && parser.isSet(line.playerArg))
        return usageError(QStringLiteral("--player-arg goes with a program; the built-in players "
                                         "and whoever sends a start packet take none"));
    if (!program && (parser.isSet(line.playerLog) || parser.isSet(line.playerScreen)))
        return usageError(QStringLiteral("--player-log and --player-screen go with a program"));
    if (parser.isSet(line.playerLog) && parser.isSet(line.playerScreen))
        return usageError(QStringLiteral("--player-log and --player-screen exclude each other"));
    // values() gives every repetition of --player-arg, in command-line order.
    settings.playerArguments = parser.values(line.playerArg);
    settings.playerLog = parser.value(line.playerLog);
    settings.playerScreen = parser.isSet(line.playerScreen);
    settings.recordPath = parser.value(line.record);
    settings.timelinePath = parser.value(line.timeline);
    settings.progress = !parser.isSet(line.quiet);
    options.jsonPath = parser.value(line.json);

    FaultyLink::Faults &faults = settings.faults;
    // Pairs each share option with the field it fills, so one loop parses and checks all five and
    // names the bad one by its first name.
    const std::pair<const QCommandLineOption *, double *> shares[] = {
        { &line.drop, &faults.drop },       { &line.duplicate, &faults.duplicate },
        { &line.reorder, &faults.reorder }, { &line.dropKeys, &faults.dropKeys },
        { &line.jitter, &faults.jitter },
    };
    for (const auto &[option, share] : shares) {
        *share = parser.value(*option).toDouble(&ok);
        // The check is written as a negated range, so a NaN fails both comparisons and is refused
        // too.
        if (!ok || !(*share >= 0.0 && *share <= 1.0))
            return usageError(
                QStringLiteral("--%1 wants a share from 0 to 1").arg(option->names().first()));
    }
    faults.keyDelay = parser.value(line.keyDelay).toInt(&ok);
    // The bound comes from FaultyLink::maxKeyDelayFrames, which the error message quotes.
    if (!ok || faults.keyDelay < 0 || faults.keyDelay > FaultyLink::maxKeyDelayFrames)
        return usageError(QStringLiteral("--key-delay wants a number of frames from 0 to %1")
                              .arg(FaultyLink::maxKeyDelayFrames));
    if (parser.isSet(line.faultSeed)) {
        faults.seed = parser.value(line.faultSeed).toULongLong(&ok);
        if (!ok)
            return usageError(QStringLiteral("--fault-seed wants a number from 0 to 2^64 - 1"));
    } else {
        // Derived from the game's seed, so the same --seed gives the same faults unless
        // --fault-seed is given.
        faults.seed = Match::faultSeedFor(settings.seed);
    }
    // An empty player, whoever sends a start packet, may still get faults; only a built-in player
    // is refused.
    if (faults.any() && Match::isBuiltinPlayer(settings.player))
        return usageError(
            QStringLiteral("faults act on the link; the built-in players play without one"));

    settings.deathReelDir = parser.value(line.keepDeaths);

    if (!parser.isSet(line.replay)) {
        // --from and --recorded-engine only mean something with --replay, so they are refused here
        // before choosing PlayGame.
        for (const QCommandLineOption *option : { &line.from, &line.recordedEngine }) {
            if (parser.isSet(*option))
                return usageError(
                    QStringLiteral("--%1 goes with --replay").arg(option->names().first()));
        }
        options.run = Options::PlayGame;
        return options;
    }

    // A replay plays no game: what shapes one has no place in it.
    const QCommandLineOption *gameOnly[]
        = { &line.seed,     &line.revision,  &line.record,   &line.keepDeaths,
            &line.drop,     &line.duplicate, &line.reorder,  &line.dropKeys,
            &line.keyDelay, &line.jitter,    &line.faultSeed };
    for (const QCommandLineOption *option : gameOnly) {
        if (parser.isSet(*option))
            return usageError(QStringLiteral("--%1 shapes a game; it does not go with --replay")
                                  .arg(option->names().first()));
    }
    // An empty player passes: whoever sends the start packet receives the replay.
    if (Match::isBuiltinPlayer(settings.player))
        return usageError(QStringLiteral("--player %1 plays a game; --replay wants a program "
                                         "or whoever sends a start packet")
                              .arg(settings.player));
    // The link's settings of the game's options, the rest from the replay's own.
    Replay::Settings &replay = options.replay;
    replay.path = parser.value(line.replay);
    replay.bindAddress = settings.bindAddress;
    replay.port = settings.port;
    replay.pacing = settings.pacing;
    replay.answerTimeoutMs = settings.answerTimeoutMs;
    // 0 when --frames is absent, so the game's default frame count is not passed to a replay.
    replay.frames = parser.isSet(line.frames) ? settings.frames : 0;
    replay.player = settings.player;
    replay.playerArguments = settings.playerArguments;
    replay.playerLog = settings.playerLog;
    replay.playerScreen = settings.playerScreen;
    replay.progress = settings.progress;
    if (parser.isSet(line.from)) {
        // Frames are counted from 1, the game's first frame, so 0 or a negative number is refused.
        replay.from = parser.value(line.from).toInt(&ok);
        if (!ok || replay.from < 1)
            return usageError(QStringLiteral("--from wants a frame number from 1"));
    }
    // Both replay runs share the same Replay::Settings; --recorded-engine only selects printing
    // the engine instead of playing.
    options.run
        = parser.isSet(line.recordedEngine) ? Options::PrintRecordedEngine : Options::PlayReplay;
    return options;
}

void showHelp(const QStringList &arguments)
{
    // The parser is not kept in Options, so the same options are registered again for Qt to print
    // the same help.
    const CommandLine line;
    QCommandLineParser parser;
    line.addTo(parser);
    parser.process(arguments);
    // The exit keeps the [[noreturn]] promise even if process() were to return.
    std::exit(0); // process() has exited already for help and version
}
