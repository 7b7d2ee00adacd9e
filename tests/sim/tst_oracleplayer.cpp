/*
 * Runs the arcade-sim program as a child process to test its built-in oracle player from outside.
 * It checks the player list and help text, the refusal of link faults for a built-in player,
 * byte-identical recordings from one seed, keys that replay into the same game, and a score above
 * the real player's on one seed. Each run has a time limit. play passes runArcadeSim a JSON path
 * named per run in the shared temporary directory. recordingOf adds --record and returns the
 * file's path, or an empty string when the run fails, so callers check it before opening the file.
 */
#include "arcadesimrun.h"
#include "testaddress.h"

#include "protocol/protocol.h"
#include "machine/game.h"
#include "sim/recording.h"
#include "sim/recordingreader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The reference player built into arcade-sim, through the program itself: how it
// is chosen, that a seed gives one game, that its keys are a player's keys, and
// that it plays above the real player.
class tst_OraclePlayer : public QObject
{
    Q_OBJECT

private slots:
    void listedAndNamedInTheHelp();
    void aSeedGivesOneRecording();
    void recordedKeysReplayTheGame();
    void beatsThePlayer();

private:
    using Run = ArcadeSimRun;
    // Gives runArcadeSim the path name.json in m_dir, so two runs in one test need different names
    // or the second overwrites the first's summary.
    Run play(const QStringList &arguments, const QString &name);
    QString recordingOf(int seed, const QString &name);

    // Holds every run's files for the whole suite, since it lives as long as the test object.
    QTemporaryDir m_dir;
};

namespace {

// Two minutes for any one run. programOutput kills a run that goes past it and reports exit code
// -1; play hands the same limit to runArcadeSim.
constexpr int runTimeoutMs = 120000;
// Short games keep the suite quick: the first waves and a saucer or two.
constexpr int shortGameFrames = 1500;
// The length of beatsThePlayer's game, which both the real player and the oracle play from seed 1.
constexpr int playerGameFrames = 4000;
// aSeedGivesOneRecording and recordedKeysReplayTheGame compare runs, so each run they compare uses
// this one seed.
constexpr int recordedSeed = 3;

// Returns standard output, read only once the program has ended. exitCode receives the program's
// exit code, or -1 for a crash or a timeout; on a timeout the output is empty.
QString programOutput(const QStringList &arguments, int *exitCode)
{
    QProcess sim;
    sim.start(QStringLiteral(ARCADE_SIM_PROGRAM), arguments);
    if (!sim.waitForFinished(runTimeoutMs)) {
        // Killed and then waited for, so the process is reaped before the QProcess object goes
        // away.
        sim.kill();
        sim.waitForFinished();
        *exitCode = -1;
        return {};
    }
    *exitCode = sim.exitStatus() == QProcess::NormalExit ? sim.exitCode() : -1;
    return QString::fromLocal8Bit(sim.readAllStandardOutput());
}

} // namespace

tst_OraclePlayer::Run tst_OraclePlayer::play(const QStringList &arguments, const QString &name)
{
    return runArcadeSim(arguments, m_dir.filePath(name + QStringLiteral(".json")), runTimeoutMs);
}

QString tst_OraclePlayer::recordingOf(int seed, const QString &name)
{
    // The .rec file and the .json summary share the run's name.
    const QString path = m_dir.filePath(name + QStringLiteral(".rec"));
    const Run run = play({ "--lockstep", "--player", "oracle", "--seed", QString::number(seed),
                           "--frames", QString::number(shortGameFrames), "--record", path },
                         name);
    // An empty path is the failure signal; every caller checks isEmpty before opening the file.
    if (run.exitCode != 0)
        return {};
    return path;
}

void tst_OraclePlayer::listedAndNamedInTheHelp()
{
    int exitCode = 0;
    const QString list = programOutput({ "--list-players" }, &exitCode);
    QCOMPARE(exitCode, 0);
    // An exact match: the three built-in players in this order, one per line, and nothing else.
    QCOMPARE(list, QStringLiteral("idle\nspinner\noracle\n"));

    const QString help = programOutput({ "--help" }, &exitCode);
    QCOMPARE(exitCode, 0);
    QVERIFY2(help.contains(QStringLiteral("idle, spinner, oracle")), qPrintable(help));
    QVERIFY(help.contains(QStringLiteral("--list-players")));

    // A built-in player plays without the link, so it takes no link fault either.
    const Run faulty = play({ "--player", "oracle", "--drop", "0.1" }, QStringLiteral("faulty"));
    // Exit code 2 marks a command-line error, so the link fault is refused among the options.
    QCOMPARE(faulty.exitCode, 2);
    QVERIFY2(faulty.errors.contains(QStringLiteral("built-in players play without one")),
             qPrintable(faulty.errors));
}

void tst_OraclePlayer::aSeedGivesOneRecording()
{
    const QString first = recordingOf(recordedSeed, QStringLiteral("first"));
    const QString second = recordingOf(recordedSeed, QStringLiteral("second"));
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QFile a(first);
    QFile b(second);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray bytes = a.readAll();
    // More bytes than one datagram per frame, so the file holds every frame's datagram plus its
    // other records.
    QVERIFY(bytes.size() > shortGameFrames * Protocol::datagramSize);
    // Whole-file equality: the same seed must give every byte the same, keys included.
    QVERIFY2(bytes == b.readAll(), "two games of one seed differ");
}

// The recording holds a key byte a frame; played into the game from the seed they
// make the same game, so the player pressed nothing a player over the link could
// not. It does press every kind of key it has.
void tst_OraclePlayer::recordedKeysReplayTheGame()
{
    const QString path = recordingOf(recordedSeed, QStringLiteral("replayed"));
    QVERIFY(!path.isEmpty());
    // A second run of the same seed without --record. The keys read from the file must reproduce
    // its summary, which also shows that recording does not change the game.
    const QJsonObject summary
        = play({ "--lockstep", "--player", "oracle", "--seed", QString::number(recordedSeed),
                 "--frames", QString::number(shortGameFrames) },
               QStringLiteral("summary"))
              .json;

    RecordingReader reader;
    QVERIFY(reader.open(path.toStdString()));
    RecordingReader::Record record;
    QVERIFY(reader.next(record));
    QCOMPARE(record.tag, Recording::gameTag);
    // The first record must be the game record; its seed starts a fresh Game in this process.
    Game game(record.seed);
    std::uint8_t keys = 0;
    std::uint8_t pressed = 0;
    int frames = 0;
    // The five key bits. Any other bit of a key byte must match KeyBase exactly.
    constexpr std::uint8_t keyBits = Protocol::KeyHyperspace | Protocol::KeyFire
        | Protocol::KeyThrust | Protocol::KeyRight | Protocol::KeyLeft;
    while (reader.next(record)) {
        if (record.tag == Recording::keysTag) {
            // A byte with a bit set outside KeyBase and the five key bits is something a player
            // over the link could not send.
            QCOMPARE(record.keyByte & ~keyBits, int(Protocol::KeyBase));
            keys = record.keyByte;
            pressed |= keys;
        } else if (record.tag == Recording::frameTag) {
            // Each frame record is one step under the most recent keys record, matching how the
            // program stepped its game.
            game.step(keys);
            ++frames;
        }
    }
    QVERIFY2(!reader.error(), reader.errorString().c_str());
    QCOMPARE(frames, summary.value("framesPlayed").toInt());
    QCOMPARE(game.score(), summary.value("score").toInt());
    QCOMPARE(game.stats().shotsFired, summary.value("shotsFired").toInt());
    // A positive score shows that more than an untouched game was matched.
    QVERIFY(game.score() > 0);
    // Fire and both turns must each appear at least once; thrust and hyperspace are not required.
    QCOMPARE(pressed & (Protocol::KeyFire | Protocol::KeyLeft | Protocol::KeyRight),
             Protocol::KeyFire | Protocol::KeyLeft | Protocol::KeyRight);
}

void tst_OraclePlayer::beatsThePlayer()
{
    const QStringList game { "--lockstep",
                             "--timeout",
                             "1000",
                             "--seed",
                             "1",
                             "--frames",
                             QString::number(playerGameFrames) };
    const Run player
        = play(game + realPlayerArguments(m_dir.filePath(QStringLiteral("player.log"))),
               QStringLiteral("player"));
    // Skipped rather than failed when the real player's socket cannot be bound on this machine.
    if (player.exitCode == 1 && player.errors.contains(QStringLiteral("cannot listen")))
        QSKIP(qPrintable(player.errors));
    QVERIFY2(player.exitCode == 0, qPrintable(player.errors));
    const Run oracle = play(game + QStringList { "--player", "oracle" }, QStringLiteral("oracle"));
    QVERIFY2(oracle.exitCode == 0, qPrintable(oracle.errors));
    // The oracle must play every frame, so its score does not come from a shorter game.
    QCOMPARE(oracle.json.value("framesPlayed").toInt(), playerGameFrames);

    const int playerScore = player.json.value("score").toInt();
    const int oracleScore = oracle.json.value("score").toInt();
    // The oracle's score must be strictly higher than the player's on the same seed, frame count
    // and lockstep pacing.
    QVERIFY2(oracleScore > playerScore,
             qPrintable(QStringLiteral("oracle %1, player %2").arg(oracleScore).arg(playerScore)));
}

QTEST_GUILESS_MAIN(tst_OraclePlayer)
#include "tst_oracleplayer.moc"
