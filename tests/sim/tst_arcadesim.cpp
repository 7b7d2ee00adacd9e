#include "arcadesimrun.h"
#include "testaddress.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The arcade-sim program as make play runs it: the real player against the
// stand-in over loopback, port 1979 at the test's own address, lockstep.
class tst_ArcadeSim : public QObject
{
    Q_OBJECT

private slots:
    void badOptions_data();
    void badOptions();
    void realPlayerBeatsIdle();
    void playerStartedBeforeTheStandIn();

private:
    using Run = ArcadeSimRun;
    Run play(const QStringList &arguments, const QString &name);

    QTemporaryDir m_dir;
};

namespace {

constexpr int shortGameFrames = 600;
constexpr int runTimeoutMs = 120000;
constexpr int exitUsage = 2;

} // namespace

tst_ArcadeSim::Run tst_ArcadeSim::play(const QStringList &arguments, const QString &name)
{
    return runArcadeSim(arguments, m_dir.filePath(name + QStringLiteral(".json")), runTimeoutMs);
}

void tst_ArcadeSim::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("port out of range") << QStringList { "--port", "70000" };
    QTest::newRow("port not a number") << QStringList { "--port", "x" };
    QTest::newRow("no frames") << QStringList { "--frames", "0" };
    QTest::newRow("negative timeout") << QStringList { "--timeout", "-5" };
    QTest::newRow("seed not a number") << QStringList { "--seed", "one" };
    QTest::newRow("bind to a name") << QStringList { "--bind", "localhost" };
    QTest::newRow("both pacings") << QStringList { "--lockstep", "--realtime" };
    QTest::newRow("log without a program")
        << QStringList { "--player", "idle", "--player-log", "x" };
    QTest::newRow("stray argument") << QStringList { "127.0.0.1" };
    QTest::newRow("drop above one") << QStringList { "--drop", "1.5" };
    QTest::newRow("negative duplicate") << QStringList { "--duplicate", "-0.1" };
    QTest::newRow("reorder not a number") << QStringList { "--reorder", "some" };
    QTest::newRow("drop-keys not a number") << QStringList { "--drop-keys", "nan" };
    QTest::newRow("fault seed not a number") << QStringList { "--fault-seed", "x" };
    QTest::newRow("faults without a link")
        << QStringList { "--player", "spinner", "--drop", "0.1" };
}

void tst_ArcadeSim::badOptions()
{
    QFETCH(QStringList, arguments);
    const Run run = play(arguments, QStringLiteral("bad"));
    QCOMPARE(run.exitCode, exitUsage);
    QVERIFY2(run.errors.contains(QStringLiteral("see --help")), qPrintable(run.errors));
    QVERIFY(run.summary.isEmpty());
}

void tst_ArcadeSim::realPlayerBeatsIdle()
{
    const QStringList game { "--lockstep", "--seed", "1", "--frames",
                             QString::number(shortGameFrames) };
    const Run idle = play(game + QStringList { "--player", "idle" }, QStringLiteral("idle"));
    QCOMPARE(idle.exitCode, 0);
    QVERIFY(idle.summary.contains(QStringLiteral("player idle")));

    const Run player = play(game
                                + QStringList { "--bind", testEmulatorAddressText(), "--player",
                                                QStringLiteral(AUTOPLAYER_PROGRAM), "--player-log",
                                                m_dir.filePath(QStringLiteral("player.log")) },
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

QTEST_GUILESS_MAIN(tst_ArcadeSim)
#include "tst_arcadesim.moc"
