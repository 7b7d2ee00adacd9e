#include "protocol/stopsignals.h"
#include "sim/builtinplayers.h"
#include "sim/match.h"
#include "sim/options.h"
#include "sim/replay.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <string>

namespace {

constexpr int exitFailure = 1;

bool writeJson(const QString &path, const QByteArray &text)
{
    QFile json(path);
    if (json.open(QIODevice::WriteOnly | QIODevice::Truncate) && json.write(text) == text.size())
        return true;
    std::fprintf(stderr, "arcade-sim: cannot write %s: %s\n", qPrintable(path),
                 qPrintable(json.errorString()));
    return false;
}

QByteArray jsonText(const std::string &json)
{
    return QByteArray::fromStdString(json);
}

QByteArray jsonText(const QByteArray &json)
{
    return json;
}

bool began(const Match &match)
{
    return match.gameBegan();
}

bool began(const Replay &replay)
{
    return replay.streamBegan();
}

// Runs a game or a replay to its end; then its summary on the console and, if
// asked for, as JSON. Returns the exit code.
template <typename Session, typename Settings>
int run(QCoreApplication &app, const Settings &settings, const QString &jsonPath)
{
    Session session(settings);
    // Before the player program starts, so that a signal never finds it alone.
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &session, &Session::stop);
    if (!session.start()) {
        std::fprintf(stderr, "arcade-sim: %s\n", qPrintable(session.errorString()));
        return exitFailure;
    }
    // A port chosen for --port 0 is named even with --quiet: nobody could find it.
    if (settings.player.isEmpty() && (settings.progress || settings.port == 0))
        std::fprintf(stderr, "arcade-sim: waiting for a start packet on %s port %d\n",
                     qPrintable(settings.bindAddress.toString()), session.port());
    QObject::connect(&session, &Session::finished, &app, &QCoreApplication::quit);
    app.exec();
    if (session.stopSignal() != 0 && !began(session))
        std::fprintf(stderr, "arcade-sim: stopped by %s before a start packet came\n",
                     session.stopSignalName().c_str());

    int status = 0;
    if (began(session)) {
        std::fputs(session.report().text().c_str(), stdout);
        std::fflush(stdout);
        if (!jsonPath.isEmpty() && !writeJson(jsonPath, jsonText(session.report().json())))
            status = exitFailure;
    }
    if (session.failed()) {
        std::fprintf(stderr, "arcade-sim: %s\n", qPrintable(session.errorString()));
        status = exitFailure;
    }
    return status;
}

// --replay FILE --recorded-engine: the engine's name on stdout, what it means on
// stderr (without --quiet).
int printRecordedEngine(const Replay::Settings &settings)
{
    Replay::Frames frames;
    QString name;
    QString note;
    QString error;
    if (!Replay::load(settings.path, frames, error)
        || !Replay::recordedEngine(settings.path, frames, name, note, error)) {
        std::fprintf(stderr, "arcade-sim: %s\n", qPrintable(error));
        return exitFailure;
    }
    if (settings.progress)
        std::fprintf(stderr, "arcade-sim: %s\n", qPrintable(note));
    if (!name.isEmpty())
        std::printf("%s\n", qPrintable(name));
    return 0;
}

int dispatch(QCoreApplication &app)
{
    const Options options = parseOptions(app.arguments());
    switch (options.run) {
    case Options::PlayGame:
        return run<Match>(app, options.game, options.jsonPath);
    case Options::PlayReplay:
        return run<Replay>(app, options.replay, options.jsonPath);
    case Options::PrintRecordedEngine:
        return printRecordedEngine(options.replay);
    case Options::ShowHelp:
        showHelp(app.arguments());
    case Options::ListPlayers:
        for (const QString &name : BuiltinPlayers::names())
            std::printf("%s\n", qPrintable(name));
        return 0;
    case Options::Fail:
        break;
    }
    std::fprintf(stderr, "arcade-sim: %s\nTry '%s --help' for more information.\n",
                 qPrintable(options.error), qPrintable(app.arguments().first()));
    return options.exitCode;
}

} // namespace

int main(int argc, char *argv[])
{
    int status = 0;
    {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("arcade-sim"));
        QCoreApplication::setApplicationVersion(QStringLiteral(AUTOPLAYER_VERSION));
        status = dispatch(app);
    }
    // Stopped by a signal, the summary is out and every file closed: now end as
    // that signal ends a process.
    StopSignals::endByReceivedSignal();
    return status;
}
