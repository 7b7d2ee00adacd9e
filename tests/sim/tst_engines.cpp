/*
 * Plays each data seed twice through arcade-sim in lockstep: once with the player as it starts,
 * and once with the planner engine passed through --player-arg. It then requires the planner's
 * score in its JSON report to be higher than the default's. play() names each report after its
 * engine inside one temporary directory, so the two runs of a seed keep separate reports while
 * sharing one player log path. The default run goes first, and a failure to listen there skips the
 * test before the planner is tried.
 */
#include "arcadesimrun.h"
#include "testaddress.h"

#include <QTemporaryDir>
#include <QtTest>

// The player's two engines against each other through arcade-sim: whole lockstep
// games, the same seed for both.
class tst_Engines : public QObject
{
    Q_OBJECT

private slots:
    void plannerBeatsTheDefaultEngine_data();
    void plannerBeatsTheDefaultEngine();

private:
    // Runs arcade-sim with these arguments and a report path of <name>.json in m_dir, so the
    // default and planner runs each get a report of their own.
    ArcadeSimRun play(const QStringList &arguments, const QString &name);

    QTemporaryDir m_dir;
};

namespace {

// Each of the two runs gets this limit separately, in milliseconds.
constexpr int runTimeoutMs = 120000;
// Five minutes of play: the length the engines are compared over.
constexpr int gameFrames = 18000;

} // namespace

ArcadeSimRun tst_Engines::play(const QStringList &arguments, const QString &name)
{
    return runArcadeSim(arguments, m_dir.filePath(name + QStringLiteral(".json")), runTimeoutMs);
}

void tst_Engines::plannerBeatsTheDefaultEngine_data()
{
    QTest::addColumn<int>("seed");
    QTest::newRow("seed 4") << 4;
    QTest::newRow("seed 17") << 17;
}

// An order, not a figure: the planner scores more than the default engine.
void tst_Engines::plannerBeatsTheDefaultEngine()
{
    QFETCH(int, seed);
    const QStringList game { "--lockstep",
                             "--timeout",
                             "1000",
                             "--seed",
                             QString::number(seed),
                             "--frames",
                             QString::number(gameFrames) };
    const QString log = m_dir.filePath(QStringLiteral("player.log"));

    const ArcadeSimRun standard = play(game + realPlayerArguments(log), QStringLiteral("default"));
    // An exit code of 1 whose errors mention "cannot listen" is a skip, not a failure: the run
    // could not listen on the test address.
    if (standard.exitCode == 1 && standard.errors.contains(QStringLiteral("cannot listen")))
        QSKIP(qPrintable(standard.errors));
    QVERIFY2(standard.exitCode == 0, qPrintable(standard.errors));
    const ArcadeSimRun planner
        = play(game + realPlayerArguments(log)
                   + QStringList { QStringLiteral("--player-arg"), QStringLiteral("--engine"),
                                   QStringLiteral("--player-arg"), QStringLiteral("planner") },
               QStringLiteral("planner"));
    QVERIFY2(planner.exitCode == 0, qPrintable(planner.errors));
    // Only the default run's frame count is checked against gameFrames, though both runs were
    // given the same --frames.
    QCOMPARE(standard.json.value("framesPlayed").toInt(), gameFrames);

    const int standardScore = standard.json.value("score").toInt();
    const int plannerScore = planner.json.value("score").toInt();
    QVERIFY2(
        plannerScore > standardScore,
        qPrintable(
            QStringLiteral("planner %1, default engine %2").arg(plannerScore).arg(standardScore)));
}

QTEST_GUILESS_MAIN(tst_Engines)
#include "tst_engines.moc"
