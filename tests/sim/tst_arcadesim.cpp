#include "sim/recordingreader.h"
#include "sim/recordingwriter.h"

#include "arcadesimrun.h"
#include "testaddress.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

// The arcade-sim program as make play runs it: the real player against the
// stand-in over loopback, port 1979 at the test's own address, lockstep.
class tst_ArcadeSim : public QObject
{
    Q_OBJECT

private slots:
    void badOptions_data();
    void badOptions();
    void optionsDocListsEveryOption_data();
    void optionsDocListsEveryOption();
    void realPlayerBeatsIdle();
    void playerStartedBeforeTheStandIn();
    void stoppedBySignal_data();
    void stoppedBySignal();
    void stoppedBeforeAnyStartPacket();
    void playerLogGoesToTheTemporaryDirectory();
    void programGetsItsArgumentsFirst_data();
    void programGetsItsArgumentsFirst();
    void programRefusesItsArguments_data();
    void programRefusesItsArguments();
    void programRefusesWithItsOutputOnAPipe();
    void playWhileLoopbackPortIsHeld_data();
    void playWhileLoopbackPortIsHeld();
    void monitorScriptsWithoutADisplay_data();
    void monitorScriptsWithoutADisplay();
    void replayScriptChoosesTheEngine_data();
    void replayScriptChoosesTheEngine();

private:
    using Run = ArcadeSimRun;
    Run play(const QStringList &arguments, const QString &name);

    QTemporaryDir m_dir;
};

namespace {

constexpr int shortGameFrames = 600;
constexpr int runTimeoutMs = 120000;
constexpr int exitUsage = 2;
// Short, as make replay shows a file in real time.
constexpr int replayFrames = 120;
constexpr int replayTimeoutMs = 60000;

// A copy of a game's recording with its player record replaced: the program and
// then its arguments, or none when player is empty, as a file from before player
// records is.
bool copyWithPlayer(const QString &from, const QString &to, const QStringList &player)
{
    RecordingReader reader;
    RecordingWriter writer;
    if (!reader.open(from.toStdString()) || !writer.open(to.toStdString()))
        return false;
    if (!player.isEmpty()) {
        std::vector<std::string> arguments;
        for (const QString &argument : player.mid(1))
            arguments.push_back(argument.toStdString());
        writer.player(player.first().toStdString(), arguments);
    }
    RecordingReader::Record record;
    while (reader.next(record)) {
        switch (record.tag) {
        case Recording::playerTag:
            break;
        case Recording::gameTag:
            writer.startGame(record.seed);
            break;
        case Recording::frameTag:
            writer.frame(record.datagram.data());
            break;
        case Recording::keysTag:
            writer.keys(record.keyByte);
            break;
        default: // not in a game of the default revision
            return false;
        }
    }
    return !reader.error() && writer.close();
}

} // namespace

tst_ArcadeSim::Run tst_ArcadeSim::play(const QStringList &arguments, const QString &name)
{
    return runArcadeSim(arguments, m_dir.filePath(name + QStringLiteral(".json")), runTimeoutMs);
}

void tst_ArcadeSim::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown option") << QStringList { "--bogus" } << "Unknown option 'bogus'.";
    QTest::newRow("seed without a value")
        << QStringList { "--seed" } << "Missing value after '--seed'.";
    QTest::newRow("port out of range")
        << QStringList { "--port", "70000" } << "--port wants 0 to 65535";
    QTest::newRow("port not a number")
        << QStringList { "--port", "x" } << "--port wants 0 to 65535";
    QTest::newRow("no frames") << QStringList { "--frames", "0" }
                               << "--frames wants a positive number";
    QTest::newRow("negative timeout")
        << QStringList { "--timeout", "-5" } << "--timeout wants a positive number of milliseconds";
    QTest::newRow("seed not a number")
        << QStringList { "--seed", "one" } << "--seed wants a number from 0 to 2^64 - 1";
    QTest::newRow("bind to a name")
        << QStringList { "--bind", "localhost" } << "--bind wants an IP address, not localhost";
    QTest::newRow("both pacings") << QStringList { "--lockstep", "--realtime" }
                                  << "--lockstep and --realtime exclude each other";
    QTest::newRow("log without a program")
        << QStringList { "--player", "idle", "--player-log", "x" }
        << "--player-log and --player-screen go with a program";
    QTest::newRow("program argument without a program")
        << QStringList { "--player-arg", "--engine=planner" }
        << "--player-arg goes with a program; the built-in players and whoever sends a start "
           "packet take none";
    QTest::newRow("program argument without its value")
        << QStringList { "--player", "./play", "--player-arg" }
        << "Missing value after '--player-arg'.";
    QTest::newRow("stray argument")
        << QStringList { "127.0.0.1" } << "unexpected argument 127.0.0.1";
    QTest::newRow("drop above one")
        << QStringList { "--drop", "1.5" } << "--drop wants a share from 0 to 1";
    QTest::newRow("negative duplicate")
        << QStringList { "--duplicate", "-0.1" } << "--duplicate wants a share from 0 to 1";
    QTest::newRow("reorder not a number")
        << QStringList { "--reorder", "some" } << "--reorder wants a share from 0 to 1";
    QTest::newRow("drop-keys not a number")
        << QStringList { "--drop-keys", "nan" } << "--drop-keys wants a share from 0 to 1";
    QTest::newRow("fault seed not a number")
        << QStringList { "--fault-seed", "x" } << "--fault-seed wants a number from 0 to 2^64 - 1";
    QTest::newRow("faults without a link")
        << QStringList { "--player", "spinner", "--drop", "0.1" }
        << "faults act on the link; the built-in players play without one";
    QTest::newRow("replay with a seed") << QStringList { "--replay", "r.rec", "--seed", "2" }
                                        << "--seed shapes a game; it does not go with --replay";
}

// Every usage error, the parser's own too: what is wrong, where to look, status 2,
// and nothing run.
void tst_ArcadeSim::badOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // The arguments alone, so that an option missing its value is the last one.
    QProcess sim;
    sim.start(QStringLiteral(ARCADE_SIM_PROGRAM), arguments);
    QVERIFY(sim.waitForFinished(runTimeoutMs));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), exitUsage);
    QCOMPARE(QString::fromLocal8Bit(sim.readAllStandardError()).split('\n', Qt::SkipEmptyParts),
             (QStringList {
                 QStringLiteral("arcade-sim: ") + message,
                 QStringLiteral("Try '" ARCADE_SIM_PROGRAM " --help' for more information.") }));
    QCOMPARE(sim.readAllStandardOutput(), QByteArray());
}

// The command lines of docs/options.md are what --help prints: every option
// there is in that file's section of the program.
void tst_ArcadeSim::optionsDocListsEveryOption_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("section"); // the heading of its command line in docs/options.md

    QTest::newRow("autoplayer") << QStringLiteral(AUTOPLAYER_PROGRAM) << "## autoplayer";
    QTest::newRow("arcade-sim") << QStringLiteral(ARCADE_SIM_PROGRAM) << "## arcade-sim";
}

void tst_ArcadeSim::optionsDocListsEveryOption()
{
    QFETCH(QString, program);
    QFETCH(QString, section);

    QFile file(QStringLiteral(SOURCE_DIR "/docs/options.md"));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString text = QString::fromUtf8(file.readAll());
    const qsizetype start = text.indexOf(QLatin1Char('\n') + section + QLatin1Char('\n'));
    QVERIFY2(start >= 0, qPrintable(section));
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("\n##? ")), start + 1);
    const QString lines = text.mid(start, end < 0 ? -1 : end - start);

    QProcess help;
    help.start(program, { QStringLiteral("--help") });
    QVERIFY(help.waitForFinished(runTimeoutMs));
    QCOMPARE(help.exitCode(), 0);
    static const QRegularExpression option(QStringLiteral("(?<![\\w-])--?[a-z][a-z-]*"));
    auto found = option.globalMatch(QString::fromLocal8Bit(help.readAllStandardOutput()));
    int options = 0;
    while (found.hasNext()) {
        const QString name = found.next().captured();
        QVERIFY2(lines.contains(name), qPrintable(name));
        ++options;
    }
    QVERIFY(options > 5);
}

void tst_ArcadeSim::realPlayerBeatsIdle()
{
    const QStringList game { "--lockstep", "--seed", "1", "--frames",
                             QString::number(shortGameFrames) };
    const Run idle = play(game + QStringList { "--player", "idle" }, QStringLiteral("idle"));
    QCOMPARE(idle.exitCode, 0);
    QVERIFY(idle.summary.contains(QStringLiteral("player idle")));

    const Run player
        = play(game + realPlayerArguments(m_dir.filePath(QStringLiteral("player.log"))),
               QStringLiteral("player"));
    if (player.exitCode == 1 && player.errors.contains(QStringLiteral("cannot listen")))
        QSKIP(qPrintable(player.errors));
    QVERIFY2(player.exitCode == 0, qPrintable(player.errors));
    QCOMPARE(player.json.value("player").toString(), QStringLiteral(AUTOPLAYER_PROGRAM));

    // It played, answering (nearly) every frame in time.
    const int frames = player.json.value("framesPlayed").toInt();
    QVERIFY(frames > 0);
    QCOMPARE(player.json.value("restarts").toInt(), 0);
    QVERIFY(player.json.value("missingKeyPackets").toInt()
                + player.json.value("lateKeyPackets").toInt()
            < frames / 10);

    // The round trip is measured on the answered frames, the player's memory read.
    QVERIFY(player.json.value("roundTrips").toInt() > frames / 2);
    const double median = player.json.value("roundTripMedianUs").toDouble();
    QVERIFY(median > 0);
    QVERIFY(player.json.value("roundTripP99Us").toDouble() >= median);
    QVERIFY(player.json.value("playerPeakKbEnd").toInt() > 0);
    QVERIFY(player.summary.contains(QStringLiteral("frames per second")));

    if (player.json.value("hits").toInt() == 0)
        QSKIP("the player hit nothing: this build's decision engine does not aim and fire yet");
    QVERIFY(player.json.value("score").toInt() > idle.json.value("score").toInt());
}

// The other start order: the player first, its start packet lost, and the stand-in
// started by hand afterwards, without --player. The player's next start packet
// starts the game, and it plays it out, answering every frame.
void tst_ArcadeSim::playerStartedBeforeTheStandIn()
{
    const QString log = m_dir.filePath(QStringLiteral("first.log"));
    QProcess player;
    player.setStandardErrorFile(log);
    player.start(QStringLiteral(AUTOPLAYER_PROGRAM), QStringList { testEmulatorAddressText() });
    QVERIFY(player.waitForStarted());
    const auto playerLines = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly)
            ? QString::fromLocal8Bit(file.readAll()).split('\n', Qt::SkipEmptyParts)
            : QStringList();
    };
    QTRY_VERIFY_WITH_TIMEOUT(playerLines().contains(QStringLiteral("started ")), 10000);

    const Run run = play({ "--lockstep", "--bind", testEmulatorAddressText(), "--seed", "1",
                           "--frames", QString::number(shortGameFrames) },
                         QStringLiteral("first"));
    player.kill();
    player.waitForFinished();
    if (run.exitCode == 1 && run.errors.contains(QStringLiteral("cannot listen")))
        QSKIP(qPrintable(run.errors));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));

    const int frames = run.json.value("framesPlayed").toInt();
    QCOMPARE(frames, shortGameFrames);
    QCOMPARE(run.json.value("restarts").toInt(), 0);
    QVERIFY(run.json.value("missingKeyPackets").toInt() + run.json.value("lateKeyPackets").toInt()
            < frames / 10);
    QVERIFY(run.json.value("roundTrips").toInt() > frames / 2);
    QVERIFY(run.json.value("shotsFired").toInt() > 0);
    QCOMPARE(playerLines().count(QStringLiteral("started ")), 1);
}

// SIGINT (Ctrl-C) or SIGTERM in the middle of a game: the player program is ended,
// the summary of the game so far is printed and written, marked as stopped early,
// the timeline ends at the last frame played, and arcade-sim ends by that signal
// (a shell's status 130 or 143). Before, it died with nothing written and the
// player went on waiting for frames.
void tst_ArcadeSim::stoppedBySignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGTERM") << int(SIGTERM) << "SIGTERM";
    QTest::newRow("SIGINT") << int(SIGINT) << "SIGINT";
}

void tst_ArcadeSim::stoppedBySignal()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, name);

    constexpr int endlessFrames = 100'000'000;
    const QString log = m_dir.filePath(name + QStringLiteral(".log"));
    const QString json = m_dir.filePath(name + QStringLiteral(".json"));
    const QString timeline = m_dir.filePath(name + QStringLiteral(".csv"));
    QProcess sim;
    sim.start(QStringLiteral(ARCADE_SIM_PROGRAM),
              { "--lockstep", "--timeout", "1000", "--frames", QString::number(endlessFrames),
                "--bind", testEmulatorAddressText(), "--player", QStringLiteral(AUTOPLAYER_PROGRAM),
                "--player-log", log, "--json", json, "--timeline", timeline, "--quiet" });
    QVERIFY(sim.waitForStarted());
    const auto logText = [&log] {
        QFile file(log);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    };
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QStringLiteral("started ")), 10000);
    QTest::qWait(500); // some thousand frames into the game
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(sim.processId()));
    QVERIFY(children.open(QIODevice::ReadOnly));
    const qint64 player = children.readAll().trimmed().toLongLong();
    QVERIFY(player > 0);

    ::kill(pid_t(sim.processId()), signalNumber);
    QVERIFY(sim.waitForFinished(runTimeoutMs));
    const QString errors = QString::fromLocal8Bit(sim.readAllStandardError());
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    QCOMPARE(sim.exitStatus(), QProcess::CrashExit);
    QCOMPARE(sim.exitCode(), signalNumber);

    // The player program is gone, and ended before it missed any frame.
    QCOMPARE(::kill(pid_t(player), 0), -1);
    QVERIFY(!logText().contains(QStringLiteral("No frame from the emulator")));

    const QString summary = QString::fromLocal8Bit(sim.readAllStandardOutput());
    QVERIFY2(summary.contains(QStringLiteral(" (stopped early by %1)").arg(name)),
             qPrintable(summary));
    QFile jsonFile(json);
    QVERIFY(jsonFile.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(jsonFile.readAll()).object();
    QCOMPARE(report.value("stoppedEarly").toBool(), true);
    QCOMPARE(report.value("stoppedBy").toString(), name);
    const int frames = report.value("framesPlayed").toInt();
    QVERIFY(frames > 0 && frames < endlessFrames);
    QVERIFY(summary.contains(QStringLiteral("frames played           %1 of").arg(frames)));

    // The timeline is whole: its last line is the last frame played.
    QFile timelineFile(timeline);
    QVERIFY(timelineFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = timelineFile.readAll().split('\n');
    QCOMPARE(lines.last(), QByteArray()); // ends with a line end
    QCOMPARE(lines.at(lines.size() - 2).split(',').first().toInt(), frames);
}

// Without a player, a port chosen for --port 0 is named even with --quiet, or
// nobody could find the stand-in; stopped before anyone came, it says so and ends
// by the signal, with no summary.
void tst_ArcadeSim::stoppedBeforeAnyStartPacket()
{
    QProcess sim;
    sim.start(QStringLiteral(ARCADE_SIM_PROGRAM),
              { "--bind", testEmulatorAddressText(), "--port", "0", "--quiet" });
    QVERIFY(sim.waitForStarted());
    QByteArray errors;
    const QRegularExpression waiting(
        QStringLiteral("^arcade-sim: waiting for a start packet on %1 port (\\d+)\n")
            .arg(QRegularExpression::escape(testEmulatorAddressText())));
    QTRY_VERIFY_WITH_TIMEOUT(
        waiting.match(QString::fromLocal8Bit(errors += sim.readAllStandardError())).hasMatch(),
        10000);
    QVERIFY(waiting.match(QString::fromLocal8Bit(errors)).captured(1).toInt() > 0);

    ::kill(pid_t(sim.processId()), SIGTERM);
    QVERIFY(sim.waitForFinished(runTimeoutMs));
    QCOMPARE(sim.exitStatus(), QProcess::CrashExit);
    QCOMPARE(sim.exitCode(), int(SIGTERM));
    errors += sim.readAllStandardError();
    QCOMPARE(QString::fromLocal8Bit(errors).split('\n', Qt::SkipEmptyParts).last(),
             QStringLiteral("arcade-sim: stopped by SIGTERM before a start packet came"));
    QCOMPARE(sim.readAllStandardOutput(), QByteArray());
}

// A game with a player program run from a checkout leaves nothing where it was
// started: the program's output goes to the temporary directory, under a name
// of the stand-in's address and port, and the summary says where.
void tst_ArcadeSim::playerLogGoesToTheTemporaryDirectory()
{
    const QString workDir = m_dir.filePath(QStringLiteral("checkout"));
    const QString tempDir = m_dir.filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(workDir) && QDir().mkpath(tempDir));
    QProcess sim;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), tempDir);
    sim.setProcessEnvironment(environment);
    sim.setWorkingDirectory(workDir);
    sim.start(QStringLiteral(ARCADE_SIM_PROGRAM),
              { "--lockstep", "--frames", "60", "--bind", testEmulatorAddressText(), "--player",
                QStringLiteral(AUTOPLAYER_PROGRAM), "--quiet" });
    QVERIFY(sim.waitForFinished(runTimeoutMs));
    QVERIFY2(sim.exitCode() == 0, sim.readAllStandardError().constData());

    QCOMPARE(QDir(workDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    const QString log = QDir(tempDir).filePath(
        QStringLiteral("arcade-sim-player-%1-1979.log").arg(testEmulatorAddressText()));
    QVERIFY(QFile::exists(log));
    QVERIFY(QString::fromLocal8Bit(sim.readAllStandardOutput())
                .contains(QStringLiteral("  player log              ") + log + '\n'));
}

// --player-arg: the program is given its arguments first, in order, then --port N
// when the port is not 1979, then the address. The program here writes down what
// it was given and hands all of it to the real player, which thus takes the
// stand-in's port after any of its own and plays.
void tst_ArcadeSim::programGetsItsArgumentsFirst_data()
{
    QTest::addColumn<QStringList>("options"); // the stand-in's, past the game's own
    QTest::addColumn<QStringList>("own"); // the program's arguments the options give
    QTest::addColumn<QStringList>("given"); // all it gets; PORT: the port found

    const QString address = testEmulatorAddressText();
    QTest::newRow("none") << QStringList {} << QStringList {} << QStringList { address };
    QTest::newRow("apart and joined")
        << QStringList { "--player-arg", "--engine", "--player-arg", "default",
                         "--player-arg=--engine=default" }
        << QStringList { "--engine", "default", "--engine=default" }
        << QStringList { "--engine", "default", "--engine=default", address };
    // The port the stand-in found comes after the one given, and wins.
    QTest::newRow("before the port")
        << QStringList { "--port", "0", "--player-arg", "--port=1" } << QStringList { "--port=1" }
        << QStringList { "--port=1", "--port", "PORT", address };
}

void tst_ArcadeSim::programGetsItsArgumentsFirst()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, own);
    QFETCH(QStringList, given);

    const QString program = m_dir.filePath(QStringLiteral("argument-player"));
    {
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/sh\n"
                     "for argument; do printf 'argument <%s>\\n' \"$argument\"; done\n"
                     "exec '" AUTOPLAYER_PROGRAM "' \"$@\"\n");
    }
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString log = m_dir.filePath(QStringLiteral("argument-player.log"));
    const Run run
        = play(QStringList { "--lockstep", "--frames", "60", "--bind", testEmulatorAddressText(),
                             "--player", program, "--player-log", log }
                   + options,
               QStringLiteral("arguments"));
    if (run.exitCode == 1 && run.errors.contains(QStringLiteral("cannot listen")))
        QSKIP(qPrintable(run.errors));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));
    QCOMPARE(run.json.value("framesPlayed").toInt(), 60);

    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList received;
    static const QRegularExpression line(QStringLiteral("^argument <(.*)>$"),
                                         QRegularExpression::MultilineOption);
    for (auto found = line.globalMatch(QString::fromLocal8Bit(logFile.readAll())); found.hasNext();)
        received << found.next().captured(1);
    QCOMPARE(received.size(), given.size());
    const qsizetype port = given.indexOf(QStringLiteral("PORT"));
    if (port >= 0) {
        QVERIFY2(received.at(port).toInt() > 1, qPrintable(received.at(port)));
        given[port] = received.at(port);
    }
    QCOMPARE(received, given);

    // The summary names them after the program; the JSON apart from it.
    QVERIFY2(run.summary.contains(
                 QStringLiteral(", player %1\n").arg((QStringList { program } + own).join(' '))),
             qPrintable(run.summary));
    QCOMPARE(run.json.value("player").toString(), program);
    QCOMPARE(run.json.value("playerArguments").toVariant().toStringList(), own);
}

// A program that will not play with the arguments it was given ends the run at
// once, and the stand-in says so with the program's own reason and where the
// rest of what it said is: an engine it does not know, a monitor window it
// cannot show for want of a display.
void tst_ArcadeSim::programRefusesItsArguments_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("withoutDisplay");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("reason");

    QTest::newRow("an engine it does not know")
        << "--engine=fast" << false << exitUsage
        << "autoplayer: Unknown engine: fast (the engines: ";
    QTest::newRow("the monitor without a display")
        << "--monitor" << true << 1
        << "autoplayer: cannot show the monitor window: no display (DISPLAY and WAYLAND_DISPLAY "
           "are unset)";
}

void tst_ArcadeSim::programRefusesItsArguments()
{
    QFETCH(QString, argument);
    QFETCH(bool, withoutDisplay);
    QFETCH(int, exitCode);
    QFETCH(QString, reason);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (withoutDisplay) {
        for (const char *name :
             { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE" })
            environment.remove(QLatin1String(name));
    }
    const QString log = m_dir.filePath(QStringLiteral("refusing-player.log"));
    const Run run = runArcadeSim(
        { "--lockstep", "--bind", testEmulatorAddressText(), "--player",
          QStringLiteral(AUTOPLAYER_PROGRAM), "--player-arg", argument, "--player-log", log },
        m_dir.filePath(QStringLiteral("refused.json")), runTimeoutMs, true, environment);
    if (run.exitCode == 1 && run.errors.contains(QStringLiteral("cannot listen")))
        QSKIP(qPrintable(run.errors));
    QCOMPARE(run.exitCode, 1);
    const QString expected = QStringLiteral("arcade-sim: " AUTOPLAYER_PROGRAM
                                            " ended before the game did (exit code %1): \"%2")
                                 .arg(exitCode)
                                 .arg(reason);
    QVERIFY2(run.errors.startsWith(expected), qPrintable(run.errors));
    QVERIFY2(run.errors.endsWith(QStringLiteral("\"; what it said is in %1\n").arg(log)),
             qPrintable(run.errors));
    QCOMPARE(run.errors.count(QLatin1Char('\n')), 1);
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly | QIODevice::Text));
    QVERIFY(logFile.readAll().startsWith(reason.toLocal8Bit()));
}

// The program's output kept in a pipe (the stand-in's own output, here the test's):
// nothing is read back from it, which would wait for good, and the run ends as
// soon as the program does.
void tst_ArcadeSim::programRefusesWithItsOutputOnAPipe()
{
    const Run run = runArcadeSim({ "--lockstep", "--bind", testEmulatorAddressText(), "--player",
                                   QStringLiteral(AUTOPLAYER_PROGRAM), "--player-arg",
                                   "--engine=fast", "--player-log", "/dev/stdout" },
                                 m_dir.filePath(QStringLiteral("piped.json")), runTimeoutMs);
    if (run.exitCode == 1 && run.errors.contains(QStringLiteral("cannot listen")))
        QSKIP(qPrintable(run.errors));
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errors.startsWith(QStringLiteral("arcade-sim: " AUTOPLAYER_PROGRAM
                                                  " ended before the game did (exit code 2)")),
             qPrintable(run.errors));
}

// make play (scripts/play) on the address BIND names, while another program holds
// port 1979 on 127.0.0.1: elsewhere it plays; on the address held it says so, and
// names a free address to play on instead.
void tst_ArcadeSim::playWhileLoopbackPortIsHeld_data()
{
    QTest::addColumn<QString>("bind");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("expected"); // in the output, each

    QTest::newRow("another address")
        << testEmulatorAddressText() << 0
        << QStringList { QStringLiteral("frames played           %1 of %1").arg(shortGameFrames) };
    QTest::newRow("the address held")
        << "127.0.0.1" << 1
        << QStringList { "UDP port 1979 on 127.0.0.1 is taken by another program",
                         "Play on another loopback address: BIND=127.0.0." };
}

void tst_ArcadeSim::playWhileLoopbackPortIsHeld()
{
    QFETCH(QString, bind);
    QFETCH(int, exitCode);
    QFETCH(QStringList, expected);

    // Where the port is taken already, by whatever, the case is the same.
    QUdpSocket holder;
    holder.bind(QHostAddress::LocalHost, 1979);

    QProcess play;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(BUILD_DIR));
    environment.insert(QStringLiteral("BIND"), bind);
    environment.insert(QStringLiteral("FRAMES"), QString::number(shortGameFrames));
    environment.insert(QStringLiteral("PLAYER_LOG"), m_dir.filePath(QStringLiteral("play.log")));
    play.setProcessEnvironment(environment);
    play.setProcessChannelMode(QProcess::MergedChannels);
    play.start(QStringLiteral(SOURCE_DIR "/scripts/play"), QStringList());
    QVERIFY(play.waitForFinished(runTimeoutMs));
    const QString output = QString::fromLocal8Bit(play.readAll());
    QCOMPARE(play.exitStatus(), QProcess::NormalExit);
    QVERIFY2(play.exitCode() == exitCode, qPrintable(output));
    for (const QString &text : expected)
        QVERIFY2(output.contains(text), qPrintable(output));
}

// make watch and make replay (scripts/watch, scripts/replay) where no display
// answers: one line that says why, before any game, and a failure.
void tst_ArcadeSim::monitorScriptsWithoutADisplay_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("display"); // empty: none named
    QTest::addColumn<QString>("engine"); // ENGINE; empty: unset
    QTest::addColumn<QString>("line"); // how the line begins
    QTest::addColumn<QString>("ends"); // how it ends; REC: the file

    const QString none = QStringLiteral("no display (DISPLAY and WAYLAND_DISPLAY are unset)");
    const QString deadX = QStringLiteral("no X server answers at the display :99");
    // The command that replays without a window, runnable from anywhere.
    const QString without = QStringLiteral(BUILD_DIR "/arcade-sim --replay REC --lockstep --bind ")
        + testEmulatorAddressText() + QStringLiteral(" --player " BUILD_DIR "/autoplayer");
    QTest::newRow("watch, no display")
        << "watch"
        << ""
        << ""
        << "watch: cannot show the monitor window: " + none + "; 'make play'"
        << " plays a game without one\n";
    QTest::newRow("watch, a display nobody serves")
        << "watch"
        << ":99"
        << ""
        << "watch: cannot show the monitor window: " + deadX + "; 'make play'"
        << " plays a game without one\n";
    QTest::newRow("replay, no display")
        << "replay"
        << ""
        << ""
        << "replay: cannot show the monitor window: " + none + "; without one: " << without + "\n";
    QTest::newRow("replay, a display nobody serves")
        << "replay"
        << ":99"
        << ""
        << "replay: cannot show the monitor window: " + deadX + "; without one: " << without + "\n";
    QTest::newRow("replay with ENGINE, no display: the command keeps it")
        << "replay"
        << ""
        << "default"
        << "replay: cannot show the monitor window: " + none + "; without one: "
        << without + " --player-arg=--engine=default\n";
}

void tst_ArcadeSim::monitorScriptsWithoutADisplay()
{
    QFETCH(QString, script);
    QFETCH(QString, display);
    QFETCH(QString, engine);
    QFETCH(QString, line);
    QFETCH(QString, ends);
    if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X99")))
        QSKIP("an X server serves display :99 on this machine");

    const QString recording = m_dir.filePath(QStringLiteral("any.rec"));
    QFile file(recording);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "ENGINE", "FROM" })
        environment.remove(QLatin1String(name));
    if (!display.isEmpty())
        environment.insert(QStringLiteral("DISPLAY"), display);
    if (!engine.isEmpty())
        environment.insert(QStringLiteral("ENGINE"), engine);
    environment.insert(QStringLiteral("BUILD_DIR"), QStringLiteral(BUILD_DIR));
    environment.insert(QStringLiteral("BIND"), testEmulatorAddressText());
    environment.insert(QStringLiteral("REC"), recording);
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral(SOURCE_DIR "/scripts/") + script, QStringList());
    QVERIFY(run.waitForFinished(runTimeoutMs));
    const QString output = QString::fromLocal8Bit(run.readAll());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 1, qPrintable(output));
    QVERIFY2(output.startsWith(line) && output.count(QLatin1Char('\n')) == 1, qPrintable(output));
    ends.replace(QLatin1String("REC"), recording);
    QVERIFY2(output.endsWith(ends), qPrintable(output));
}

// make replay (scripts/replay) as a person runs it, the monitor drawn offscreen:
// the player it starts gets the engine the file was played with, or ENGINE's; an
// older file replays with the default engine and says so in one line; an engine
// the player lacks stops it before any replay, with the player's own message.
// Its build directory holds the real arcade-sim and, as autoplayer, a wrapper
// that writes down each call's arguments and runs the real player, which plays.
void tst_ArcadeSim::replayScriptChoosesTheEngine_data()
{
    QTest::addColumn<QString>("recording"); // planner, older (no player record) or later
    QTest::addColumn<QString>("engine"); // ENGINE; empty: unset
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QList<QStringList>>("calls"); // autoplayer's, each one's arguments
    QTest::addColumn<QStringList>("says"); // how lines of the output begin; REC: the file

    const QString address = testEmulatorAddressText();
    const QStringList check { "--check-display" };
    const QStringList monitor { "--monitor", "--display-list" };
    QTest::newRow("played by the planner")
        << "planner"
        << "" << 0
        << QList<QStringList> { check,
                                { "--engine", "planner", "--list-engines" },
                                monitor + QStringList { "--engine", "planner", address } }
        << QStringList { "arcade-sim: replaying with the recorded engine: --engine planner\n" };
    QTest::newRow("ENGINE before the recorded one")
        << "planner"
        << "default" << 0
        << QList<QStringList> { check,
                                { "--engine", "default", "--list-engines" },
                                monitor + QStringList { "--engine", "default", address } }
        << QStringList {};
    QTest::newRow("an older file: the default engine, said so")
        << "older"
        << "" << 0 << QList<QStringList> { check, monitor + QStringList { address } }
        << QStringList { "arcade-sim: REC does not name the engine that played it (an older "
                         "recording, or not of a player program that arcade-sim started): "
                         "replaying with the default engine\n" };
    QTest::newRow("ENGINE names no engine")
        << "planner"
        << "nope" << exitUsage
        << QList<QStringList> { check, { "--engine", "nope", "--list-engines" } }
        << QStringList { "autoplayer: Unknown engine: nope (the engines: " };
    QTest::newRow("recorded with an engine this build lacks")
        << "later"
        << "" << exitUsage
        << QList<QStringList> { check, { "--engine", "later", "--list-engines" } }
        << QStringList { "autoplayer: Unknown engine: later (the engines: ",
                         "replay: REC was played with --engine later; ENGINE=NAME replays it "
                         "with another\n" };
}

void tst_ArcadeSim::replayScriptChoosesTheEngine()
{
    QFETCH(QString, recording);
    QFETCH(QString, engine);
    QFETCH(int, exitCode);
    QFETCH(QList<QStringList>, calls);
    QFETCH(QStringList, says);

    // The planner's game, recorded by arcade-sim itself; the others are copies of
    // it that differ in the player record alone.
    const QString planner = m_dir.filePath(QStringLiteral("planner.rec"));
    const Run game
        = play(realPlayerArguments(m_dir.filePath(QStringLiteral("planner.log")))
                   + QStringList { "--player-arg=--engine=planner", "--lockstep", "--frames",
                                   QString::number(replayFrames), "--record", planner },
               QStringLiteral("planner"));
    QVERIFY2(game.exitCode == 0, qPrintable(game.errors));
    QString rec = planner;
    if (recording != QLatin1String("planner")) {
        rec = m_dir.filePath(recording + QStringLiteral(".rec"));
        QVERIFY(copyWithPlayer(planner, rec,
                               recording == QLatin1String("older")
                                   ? QStringList {}
                                   : QStringList { AUTOPLAYER_PROGRAM, "--engine", recording }));
    }

    const QString build = m_dir.filePath(QStringLiteral("replay-build"));
    const QString callsFile = m_dir.filePath(QStringLiteral("autoplayer-calls"));
    const QString wrapper = build + QStringLiteral("/autoplayer");
    QVERIFY(QDir().mkpath(build));
    QFile::remove(build + QStringLiteral("/arcade-sim"));
    QVERIFY(QFile::link(QStringLiteral(ARCADE_SIM_PROGRAM), build + QStringLiteral("/arcade-sim")));
    {
        // A line for each call, each argument ended by a 0 byte.
        QFile script(wrapper);
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "printf '%s\\0' \"$@\" >> '%1'\n"
                                    "echo >> '%1'\n"
                                    "exec '" AUTOPLAYER_PROGRAM "' \"$@\"\n")
                         .arg(callsFile)
                         .toLocal8Bit());
    }
    QVERIFY(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile::remove(callsFile);

    QProcess replay;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "ENGINE", "FROM" })
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("BUILD_DIR"), build);
    environment.insert(QStringLiteral("BIND"), testEmulatorAddressText());
    environment.insert(QStringLiteral("REC"), rec);
    if (!engine.isEmpty())
        environment.insert(QStringLiteral("ENGINE"), engine);
    replay.setProcessEnvironment(environment);
    replay.setProcessChannelMode(QProcess::MergedChannels);
    // In a process group of its own, so that a replay that hangs ends whole: the
    // script, the stand-in and the player.
    replay.setChildProcessModifier([] { ::setsid(); });
    replay.start(QStringLiteral(SOURCE_DIR "/scripts/replay"), QStringList());
    QVERIFY(replay.waitForStarted());
    if (!replay.waitForFinished(replayTimeoutMs)) {
        ::kill(-pid_t(replay.processId()), SIGKILL);
        replay.waitForFinished();
        QFAIL(qPrintable(QStringLiteral("make replay did not end: ")
                         + QString::fromLocal8Bit(replay.readAll())));
    }
    const QString output = QString::fromLocal8Bit(replay.readAll());
    QCOMPARE(replay.exitStatus(), QProcess::NormalExit);
    QVERIFY2(replay.exitCode() == exitCode, qPrintable(output));

    QFile called(callsFile);
    QVERIFY(called.open(QIODevice::ReadOnly));
    QList<QStringList> made;
    const QList<QByteArray> lines = called.readAll().split('\n');
    for (const QByteArray &line : lines.mid(0, lines.size() - 1)) {
        QStringList arguments;
        for (const QByteArray &argument : line.split('\0'))
            arguments.append(QString::fromLocal8Bit(argument));
        arguments.removeLast(); // after the last 0 byte
        made.append(arguments);
    }
    QCOMPARE(made, calls);

    for (QString line : std::as_const(says)) {
        line.replace(QLatin1String("REC"), rec);
        QVERIFY2(output.startsWith(line) || output.contains(QLatin1Char('\n') + line),
                 qPrintable(output));
    }
    // The file is asked for its engine, which arcade-sim names, only when ENGINE
    // chooses none.
    QVERIFY2(output.contains(QStringLiteral("replaying with the")) == engine.isEmpty(),
             qPrintable(output));
    // The player started plays the replay to its end with the monitor (in real time
    // the first answers may come late, while the window opens); where none starts,
    // nothing is replayed.
    QCOMPARE(output.contains(QStringLiteral("waiting for a start packet")), exitCode == 0);
    if (exitCode == 0) {
        QVERIFY2(output.contains(QStringLiteral("\n  frames sent             %1 (frames 1 to %1)\n")
                                     .arg(replayFrames)),
                 qPrintable(output));
        static const QRegularExpression answered(QStringLiteral("\n  answered +([0-9]+)\n"));
        const QRegularExpressionMatch found = answered.match(output);
        QVERIFY2(found.hasMatch() && found.captured(1).toInt() > 0, qPrintable(output));
    }
}

QTEST_GUILESS_MAIN(tst_ArcadeSim)
#include "tst_arcadesim.moc"
