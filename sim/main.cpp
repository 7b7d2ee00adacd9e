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
    std::fprintf(stderr, "arcade-sim: cannot write %s\n", qPrintable(path));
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
    if (!session.start()) {
        std::fprintf(stderr, "arcade-sim: %s\n", qPrintable(session.errorString()));
        return exitFailure;
    }
    if (settings.player.isEmpty() && settings.progress)
        std::fprintf(stderr, "arcade-sim: waiting for a start packet on %s port %d\n",
                     qPrintable(settings.bindAddress.toString()), session.port());
    QObject::connect(&session, &Session::finished, &app, &QCoreApplication::quit);
    app.exec();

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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("arcade-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(AUTOPLAYER_VERSION));

    const Options options = parseOptions(app.arguments());
    if (!options.note.isEmpty())
        std::fprintf(stderr, "arcade-sim: %s\n", qPrintable(options.note));
    switch (options.run) {
    case Options::PlayGame:
        return run<Match>(app, options.game, options.jsonPath);
    case Options::PlayReplay:
        return run<Replay>(app, options.replay, options.jsonPath);
    case Options::ShowHelp:
        showHelp(app.arguments());
    case Options::ListPlayers:
        for (const QString &name : BuiltinPlayers::names())
            std::printf("%s\n", qPrintable(name));
        return 0;
    case Options::Fail:
        break;
    }
    std::fprintf(stderr, "arcade-sim: %s\n", qPrintable(options.error));
    return options.exitCode;
}
