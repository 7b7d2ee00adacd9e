#include "protocol/protocol.h"
#include "sim/match.h"
#include "sim/replay.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <limits>
#include <utility>

namespace {

constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
constexpr char defaultPlayerLog[] = "arcade-sim-player.log";

int usageError(const QString &message)
{
    std::fprintf(stderr, "arcade-sim: %s (see --help)\n", qPrintable(message));
    return exitUsage;
}

bool writeJson(const QString &path, const QByteArray &text)
{
    QFile json(path);
    if (json.open(QIODevice::WriteOnly | QIODevice::Truncate) && json.write(text) == text.size())
        return true;
    std::fprintf(stderr, "arcade-sim: cannot write %s\n", qPrintable(path));
    return false;
}

// arcade-sim --replay: the link's settings of the game's options, the rest from
// the replay's own.
int replay(QCoreApplication &app, const Replay::Settings &settings, const QString &jsonPath)
{
    Replay replay(settings);
    if (!replay.start()) {
        std::fprintf(stderr, "arcade-sim: %s\n", qPrintable(replay.errorString()));
        return exitFailure;
    }
    if (settings.player.isEmpty() && settings.progress)
        std::fprintf(stderr, "arcade-sim: waiting for a start packet on %s port %d\n",
                     qPrintable(settings.bindAddress.toString()), replay.port());
    QObject::connect(&replay, &Replay::finished, &app, &QCoreApplication::quit);
    app.exec();

    int status = 0;
    if (replay.streamBegan()) {
        std::fputs(replay.report().text().c_str(), stdout);
        std::fflush(stdout);
        if (!jsonPath.isEmpty() && !writeJson(jsonPath, replay.report().json()))
            status = exitFailure;
    }
    if (replay.failed()) {
        std::fprintf(stderr, "arcade-sim: %s\n", qPrintable(replay.errorString()));
        status = exitFailure;
    }
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("arcade-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AUTOPLAYER_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stand-in emulator: plays the game and streams its vector display list over UDP,\n"
        "one frame datagram per frame, applying the key packets a player answers with."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption bindOption("bind", "Address to listen on (default 127.0.0.1).",
                                        "address", "127.0.0.1");
    const QCommandLineOption portOption(
        "port", "UDP port to listen on (default 1979; 0: any free one, named when waiting).",
        "port", QString::number(Protocol::emulatorPort));
    const QCommandLineOption seedOption("seed", "Seed of the game (default 1).", "n", "1");
    const QCommandLineOption framesOption("frames",
                                          "End after this many frames (default 18000, five "
                                          "minutes); a replay sends at most this many.",
                                          "n", QString::number(Match::defaultFrames));
    const QCommandLineOption lockstepOption(
        "lockstep", "Send the next frame as soon as the previous one is answered.");
    const QCommandLineOption realtimeOption("realtime", "Send 60 frames per second (the default).");
    const QCommandLineOption timeoutOption("timeout",
                                           "Lockstep: wait this long for an answer (default 50).",
                                           "ms", QString::number(Match::defaultAnswerTimeoutMs));
    const QCommandLineOption playerOption(
        "player",
        "Who plays: idle or spinner (built in), or a program to start with the "
        "address as its argument. Without it, whoever sends a start packet.",
        "player");
    const QCommandLineOption playerLogOption(
        "player-log",
        "Keep the program's console output in this file (default "
        "arcade-sim-player.log).",
        "file");
    const QCommandLineOption playerScreenOption(
        "player-screen", "Show the program's console output on the screen instead.");
    const QCommandLineOption recordOption(
        "record", "Record every frame sent and every key byte received.", "file");
    const QCommandLineOption timelineOption(
        "timeline", "Write the game second by second as CSV to this file.", "file");
    const QCommandLineOption jsonOption("json", "Write the summary as JSON to this file.", "file");
    const QCommandLineOption quietOption("quiet", "No progress line.");
    const QCommandLineOption dropOption("drop", "Leave this share (0 to 1) of frames unsent.",
                                        "share", "0");
    const QCommandLineOption duplicateOption("duplicate", "Send this share of frames twice.",
                                             "share", "0");
    const QCommandLineOption reorderOption(
        "reorder", "Send this share of frames after the frame that follows them.", "share", "0");
    const QCommandLineOption dropKeysOption(
        "drop-keys", "Throw away this share of the key packets received.", "share", "0");
    const QCommandLineOption faultSeedOption(
        "fault-seed", "Seed of the faults (default: derived from --seed).", "n");
    const QCommandLineOption keepDeathsOption(
        "keep-deaths",
        "For each life lost, write the ten seconds before it and one after into this "
        "directory as death-seed<seed>-frame<frame>.rec.",
        "dir");
    const QCommandLineOption replayOption(
        "replay",
        "Instead of a game, send the frames of this recording (or death reel) to whoever "
        "sends the start packet; the keys answered only pace --lockstep.",
        "file");
    const QCommandLineOption fromOption(
        "from",
        "Replay from the game's frame N on (the game's first frame is 1; a death reel's "
        "file name holds the frame of the loss). Default: the file's first frame.",
        "n");
    parser.addOptions({ bindOption, portOption, seedOption, framesOption, lockstepOption,
                        realtimeOption, timeoutOption, playerOption, playerLogOption,
                        playerScreenOption, recordOption, timelineOption, jsonOption, quietOption,
                        dropOption, duplicateOption, reorderOption, dropKeysOption,
                        faultSeedOption });
    parser.addOptions({ keepDeathsOption, replayOption, fromOption });
    parser.process(app);

    if (!parser.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));

    Match::Settings settings;
    bool ok = false;
    if (!settings.bindAddress.setAddress(parser.value(bindOption)))
        return usageError(
            QStringLiteral("--bind wants an IP address, not %1").arg(parser.value(bindOption)));
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > std::numeric_limits<quint16>::max())
        return usageError(QStringLiteral("--port wants 0 to 65535"));
    settings.port = quint16(port);
    settings.seed = parser.value(seedOption).toULongLong(&ok);
    if (!ok)
        return usageError(QStringLiteral("--seed wants a number from 0 to 2^64 - 1"));
    settings.frames = parser.value(framesOption).toInt(&ok);
    if (!ok || settings.frames < 1)
        return usageError(QStringLiteral("--frames wants a positive number"));
    settings.answerTimeoutMs = parser.value(timeoutOption).toInt(&ok);
    if (!ok || settings.answerTimeoutMs < 1)
        return usageError(QStringLiteral("--timeout wants a positive number of milliseconds"));
    if (parser.isSet(lockstepOption) && parser.isSet(realtimeOption))
        return usageError(QStringLiteral("--lockstep and --realtime exclude each other"));
    settings.pacing = parser.isSet(lockstepOption) ? Match::Lockstep : Match::Realtime;
    settings.player = parser.value(playerOption);
    const bool program = !settings.player.isEmpty() && !Match::isBuiltinPlayer(settings.player);
    if (!program && (parser.isSet(playerLogOption) || parser.isSet(playerScreenOption)))
        return usageError(QStringLiteral("--player-log and --player-screen go with a program"));
    if (parser.isSet(playerLogOption) && parser.isSet(playerScreenOption))
        return usageError(QStringLiteral("--player-log and --player-screen exclude each other"));
    if (program && !parser.isSet(playerScreenOption))
        settings.playerLog = parser.isSet(playerLogOption) ? parser.value(playerLogOption)
                                                           : QString::fromLatin1(defaultPlayerLog);
    settings.recordPath = parser.value(recordOption);
    settings.timelinePath = parser.value(timelineOption);
    settings.progress = !parser.isSet(quietOption);
    const QString jsonPath = parser.value(jsonOption);

    FaultyLink::Faults &faults = settings.faults;
    const std::pair<const QCommandLineOption *, double *> shares[] = {
        { &dropOption, &faults.drop },
        { &duplicateOption, &faults.duplicate },
        { &reorderOption, &faults.reorder },
        { &dropKeysOption, &faults.dropKeys },
    };
    for (const auto &[option, share] : shares) {
        *share = parser.value(*option).toDouble(&ok);
        if (!ok || !(*share >= 0.0 && *share <= 1.0))
            return usageError(
                QStringLiteral("--%1 wants a share from 0 to 1").arg(option->names().first()));
    }
    if (parser.isSet(faultSeedOption)) {
        faults.seed = parser.value(faultSeedOption).toULongLong(&ok);
        if (!ok)
            return usageError(QStringLiteral("--fault-seed wants a number from 0 to 2^64 - 1"));
    } else {
        faults.seed = Match::faultSeedFor(settings.seed);
    }
    if (faults.any() && Match::isBuiltinPlayer(settings.player))
        return usageError(
            QStringLiteral("faults act on the link; idle and spinner play without one"));

    settings.deathReelDir = parser.value(keepDeathsOption);

    if (parser.isSet(replayOption)) {
        // A replay plays no game: what shapes one has no place in it.
        const QCommandLineOption *gameOnly[]
            = { &seedOption,      &recordOption,  &keepDeathsOption, &dropOption,
                &duplicateOption, &reorderOption, &dropKeysOption,   &faultSeedOption };
        for (const QCommandLineOption *option : gameOnly) {
            if (parser.isSet(*option))
                return usageError(QStringLiteral("--%1 shapes a game; it does not go with --replay")
                                      .arg(option->names().first()));
        }
        if (Match::isBuiltinPlayer(settings.player))
            return usageError(QStringLiteral("--player %1 plays a game; --replay wants a program "
                                             "or whoever sends a start packet")
                                  .arg(settings.player));
        Replay::Settings replaySettings;
        replaySettings.path = parser.value(replayOption);
        replaySettings.bindAddress = settings.bindAddress;
        replaySettings.port = settings.port;
        replaySettings.pacing = settings.pacing;
        replaySettings.answerTimeoutMs = settings.answerTimeoutMs;
        replaySettings.frames = parser.isSet(framesOption) ? settings.frames : 0;
        replaySettings.player = settings.player;
        replaySettings.playerLog = settings.playerLog;
        replaySettings.progress = settings.progress;
        if (parser.isSet(fromOption)) {
            replaySettings.from = parser.value(fromOption).toInt(&ok);
            if (!ok || replaySettings.from < 1)
                return usageError(QStringLiteral("--from wants a frame number from 1"));
        }
        if (program && settings.port != Protocol::emulatorPort)
            std::fprintf(stderr,
                         "arcade-sim: note: the player program connects to port %d, not %d\n",
                         Protocol::emulatorPort, settings.port);
        return replay(app, replaySettings, jsonPath);
    }
    if (parser.isSet(fromOption))
        return usageError(QStringLiteral("--from goes with --replay"));

    if (program && settings.port != Protocol::emulatorPort)
        std::fprintf(stderr, "arcade-sim: note: the player program connects to port %d, not %d\n",
                     Protocol::emulatorPort, settings.port);

    Match match(settings);
    if (!match.start()) {
        std::fprintf(stderr, "arcade-sim: %s\n", qPrintable(match.errorString()));
        return exitFailure;
    }
    if (settings.player.isEmpty() && settings.progress)
        std::fprintf(stderr, "arcade-sim: waiting for a start packet on %s port %d\n",
                     qPrintable(settings.bindAddress.toString()), match.port());
    QObject::connect(&match, &Match::finished, &app, &QCoreApplication::quit);
    app.exec();

    int status = 0;
    if (match.gameBegan()) {
        std::fputs(match.report().text().c_str(), stdout);
        std::fflush(stdout);
        if (!jsonPath.isEmpty()) {
            QFile json(jsonPath);
            const QByteArray text = QByteArray::fromStdString(match.report().json());
            if (!json.open(QIODevice::WriteOnly | QIODevice::Truncate)
                || json.write(text) != text.size()) {
                std::fprintf(stderr, "arcade-sim: cannot write %s\n", qPrintable(jsonPath));
                status = exitFailure;
            }
        }
    }
    if (match.failed()) {
        std::fprintf(stderr, "arcade-sim: %s\n", qPrintable(match.errorString()));
        status = exitFailure;
    }
    return status;
}
