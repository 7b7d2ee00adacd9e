/*
 * Runs the evaluation shell script from the source tree as child processes and checks its table,
 * its per-game JSON and CSV files, its charts and its usage errors. start() builds an environment
 * cleared of every setting the script reads, fills in two seeds, short games and the test address,
 * then applies the test's own settings. finish() waits for the process and collects its exit code,
 * its standard output as the table and its standard error as the errors. Keeping start and finish
 * apart lets a test launch two runs before waiting on either. initTestCase skips every test when
 * jq is missing.
 */
#include "testaddress.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// scripts/evaluate as make evaluate runs it, on two seeds of short games: several
// games at once, and two runs at once on one address, come to the same as one
// game after another.
class tst_Evaluation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gamesAtOnceAsOneAfterAnother();
    void chartsIntoDocsOnlyOnRequest_data();
    void chartsIntoDocsOnlyOnRequest();
    void badSettings_data();
    void badSettings();

private:
    // Result of one script run. exitCode stays -1 when the run timed out or did not exit normally;
    // table is all of standard output and errors is all of standard error.
    struct Run
    {
        int exitCode = -1;
        QString table;
        QString errors;
    };
    using Settings = QMap<QString, QString>;
    QProcess *start(const Settings &settings, const QString &script = QString());
    static Run finish(QProcess *script);
    Run evaluate(const Settings &settings, const QString &script = QString());

    QTemporaryDir m_dir;
};

namespace {

// Exactly two seeds: the "Over the 2 games" sums and the two files per seed counted below rely on
// this.
constexpr char seeds[] = "1 2";
constexpr char frames[] = "1000"; // 16 2/3 seconds: the timelines end on a part of one
constexpr int runTimeoutMs = 240000;
// The exit code the script gives for a bad setting, as badSettings expects.
constexpr int exitUsage = 2;
const char *const charts[] = { "evaluation.svg", "score-over-game.svg" };

// Figures of the clock and the machine, not of the game.
const char *const wallClockMembers[]
    = { "seconds",           "roundTrips",      "roundTripMedianUs",  "roundTripP99Us",
        "playerPeakKbEarly", "playerPeakKbEnd", "playerResidentKbEnd" };

// What a user's shell or make may have set that would change the run.
const char *const scriptSettings[] = { "SEEDS",  "FRAMES", "JOBS",   "BIND",   "OUT",
                                       "CHARTS", "DOCS",   "ENGINE", "PLAYER", "REVISION" };

// Returns empty for a file that cannot be opened, so a missing file shows up as empty content in
// the checks.
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// True only when the file opened and every byte was written.
bool writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Sorted by name, so the listings of two output directories can be compared directly as lists.
QStringList gameFiles(const QString &dir)
{
    return QDir(dir).entryList({ QStringLiteral("*.json"), QStringLiteral("*.csv") }, QDir::Files,
                               QDir::Name);
}

// The first column of the table's rows, in order.
QStringList tablePlayers(const QString &table)
{
    QStringList players;
    // Matches rows such as "| default | 12 |": a lowercase name as the first cell, followed by a
    // number cell. Header and separator rows do not match.
    static const QRegularExpression row(QStringLiteral("^\\| ([a-z]+) \\| \\d+ \\|"),
                                        QRegularExpression::MultilineOption);
    for (auto match = row.globalMatch(table); match.hasNext();)
        players << match.next().captured(1);
    return players;
}

bool gnuplotInstalled()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gnuplot")).isEmpty();
}

} // namespace

// Each name in scriptSettings is removed first so nothing from the calling shell leaks in. Then
// the defaults go in, and settings are inserted last so they override SEEDS, FRAMES or BIND. The
// process is a child of this object and runs sh with the script (evaluate by default) and the
// build directory as its argument, from the source directory.
QProcess *tst_Evaluation::start(const Settings &settings, const QString &script)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : scriptSettings)
        environment.remove(QLatin1String(name));
    environment.insert(QStringLiteral("SEEDS"), QLatin1String(seeds));
    environment.insert(QStringLiteral("FRAMES"), QLatin1String(frames));
    environment.insert(QStringLiteral("BIND"), testEmulatorAddressText());
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        environment.insert(it.key(), it.value());
    auto *process = new QProcess(this);
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(QStringLiteral(SOURCE_DIR));
    process->start(QStringLiteral("sh"),
                   { script.isEmpty() ? QStringLiteral("scripts/evaluate") : script,
                     QStringLiteral(BUILD_DIR) });
    return process;
}

// On timeout the script is killed, waited for without a limit, and left with exitCode -1; an
// abnormal exit also gives -1. Output is read after the wait either way, and the process is
// released through deleteLater.
tst_Evaluation::Run tst_Evaluation::finish(QProcess *script)
{
    Run run;
    if (!script->waitForFinished(runTimeoutMs)) {
        script->kill();
        script->waitForFinished();
    } else {
        run.exitCode = script->exitStatus() == QProcess::NormalExit ? script->exitCode() : -1;
    }
    run.table = QString::fromLocal8Bit(script->readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(script->readAllStandardError());
    script->deleteLater();
    return run;
}

tst_Evaluation::Run tst_Evaluation::evaluate(const Settings &settings, const QString &script)
{
    return finish(start(settings, script));
}

void tst_Evaluation::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("jq")).isEmpty())
        QSKIP("jq is missing (scripts/install-deps)");
}

void tst_Evaluation::gamesAtOnceAsOneAfterAnother()
{
    // Both runs at once on the same address, each game on a port of its own; the
    // charts too, into each run's OUT, when gnuplot is there.
    const bool gnuplot = gnuplotInstalled();
    const QString alone = m_dir.filePath(QStringLiteral("alone"));
    const QString atOnce = m_dir.filePath(QStringLiteral("at-once"));
    Settings one { { QStringLiteral("JOBS"), QStringLiteral("1") },
                   { QStringLiteral("OUT"), alone } };
    Settings two { { QStringLiteral("JOBS"), QStringLiteral("2") },
                   { QStringLiteral("OUT"), atOnce } };
    // An empty CHARTS asks the script to draw no charts, as the DOCS=1 usage error below also
    // shows.
    if (!gnuplot) {
        one.insert(QStringLiteral("CHARTS"), QString());
        two.insert(QStringLiteral("CHARTS"), QString());
    }
    // Both processes are started before either is waited on, so the two runs overlap on the same
    // BIND address.
    QProcess *first = start(one);
    QProcess *second = start(two);
    const Run oneRun = finish(first);
    const Run twoRun = finish(second);
    QVERIFY2(oneRun.exitCode == 0, qPrintable(oneRun.errors));
    QVERIFY2(twoRun.exitCode == 0, qPrintable(twoRun.errors));

    // The tables must match character for character, including the order of rows.
    QCOMPARE(twoRun.table, oneRun.table);
    // The player's engines first, the default one named so, then the reference
    // and the baselines.
    const QStringList players = tablePlayers(oneRun.table);
    // At least five players: default and planner, then oracle, idle and spinner as the last three.
    QVERIFY2(players.size() >= 5, qPrintable(oneRun.table));
    QCOMPARE(players.first(), QStringLiteral("default"));
    QCOMPARE(players.mid(players.size() - 3), (QStringList { "oracle", "idle", "spinner" }));
    QVERIFY(players.contains(QStringLiteral("planner")));
    QVERIFY(!oneRun.table.contains(QLatin1String("autoplayer")));

    // A sum for each engine and the reference, its means rounded as the table's.
    static const QRegularExpression sums(QStringLiteral("^Over the 2 games of (.+):"),
                                         QRegularExpression::MultilineOption);
    static const QRegularExpression rounded(
        QStringLiteral("; \\d+ shots fired and wave \\d+\\.\\d reached in a game on average\\.$"));
    QStringList summed;
    for (const QString &line : oneRun.table.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch match = sums.match(line);
        if (!match.hasMatch())
            continue;
        summed << match.captured(1);
        QVERIFY2(rounded.match(line).hasMatch(), qPrintable(line));
    }
    // There are two fewer sums than players: only the engines and the reference are summed, which
    // leaves the two baselines out.
    QCOMPARE(summed.size(), players.size() - 2);
    QCOMPARE(summed.first(), QStringLiteral("the player's default engine"));
    QVERIFY(summed.contains(QStringLiteral("the player's planner engine")));
    QCOMPARE(summed.last(), QStringLiteral("the oracle"));

    // A summary and a timeline for every player and seed.
    const QStringList files = gameFiles(alone);
    // Each player gets two files, a JSON summary and a CSV timeline, for each of the two seeds.
    // With five players that is 5 × 2 × 2 = 20.
    QCOMPARE(files.size(), int(players.size()) * 2 * 2);
    QCOMPARE(gameFiles(atOnce), files);
    for (const QString &name : files) {
        const QByteArray firstFile = contents(QDir(alone).filePath(name));
        const QByteArray secondFile = contents(QDir(atOnce).filePath(name));
        QVERIFY2(!firstFile.isEmpty(), qPrintable(name));
        // Timelines must match byte for byte. The JSON summaries are compared below only after the
        // wall-clock members are removed.
        if (name.endsWith(QLatin1String(".csv"))) {
            QVERIFY2(secondFile == firstFile, qPrintable(name));
            continue;
        }
        QJsonObject a = QJsonDocument::fromJson(firstFile).object();
        QJsonObject b = QJsonDocument::fromJson(secondFile).object();
        QCOMPARE(a.value("framesPlayed").toInt(), QByteArray(frames).toInt());
        // The default engine's games are the player's as it starts, the planner's
        // the player's with that engine.
        if (name.startsWith(QLatin1String("default-")))
            QCOMPARE(a.value("playerArguments").toVariant().toStringList(), QStringList());
        if (name.startsWith(QLatin1String("planner-")))
            QCOMPARE(a.value("playerArguments").toVariant().toStringList(),
                     (QStringList { "--engine", "planner" }));
        // No frame went on without its answer, the one thing a busy machine changes.
        for (const QJsonObject *game : { &a, &b }) {
            QCOMPARE(game->value("missingKeyPackets").toInt(), 0);
            QCOMPARE(game->value("lateKeyPackets").toInt(), 0);
        }
        // Each member must be present in the sequential run's summary. Removing it from both
        // summaries leaves only figures that depend on the game.
        for (const char *member : wallClockMembers) {
            QVERIFY2(a.contains(QLatin1String(member)), member);
            a.remove(QLatin1String(member));
            b.remove(QLatin1String(member));
        }
        QVERIFY2(a == b, qPrintable(name));
    }
    // The player played to the address BIND gave.
    const QByteArray log = contents(QDir(atOnce).filePath(QStringLiteral("planner-1.log")));
    // The address appears in the player log as a quoted string.
    QVERIFY2(log.contains("\"" + testEmulatorAddressText().toLatin1() + "\""), log.constData());

    if (!gnuplot) {
        qInfo("gnuplot is missing: the charts were not drawn");
        return;
    }
    for (const char *chart : charts) {
        const QByteArray svg = contents(QDir(atOnce).filePath(QLatin1String(chart)));
        QVERIFY2(svg.contains("<svg") && svg.contains("</svg>"), chart);
        // Every player named in the table must appear as a text node in each chart.
        for (const QString &player : players)
            QVERIFY2(svg.contains(">" + player.toLatin1() + "<"), chart);
        QVERIFY2(!svg.contains("autoplayer"), chart);
    }
}

// A null docs leaves DOCS unset, which is a different case from DOCS=0, though both must leave
// docs/ untouched.
void tst_Evaluation::chartsIntoDocsOnlyOnRequest_data()
{
    QTest::addColumn<QString>("docs");
    QTest::addColumn<bool>("written");

    QTest::newRow("by default") << QString() << false;
    QTest::newRow("DOCS=0") << QStringLiteral("0") << false;
    QTest::newRow("DOCS=1") << QStringLiteral("1") << true;
}

void tst_Evaluation::chartsIntoDocsOnlyOnRequest()
{
    QFETCH(QString, docs);
    QFETCH(bool, written);
    if (!gnuplotInstalled())
        QSKIP("gnuplot is missing (scripts/install-deps): no charts to place");

    // The scripts in a tree of their own, whose docs/ holds charts to keep or replace.
    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("scripts")));
    QVERIFY(QDir(tree.path()).mkpath(QStringLiteral("docs")));
    for (const char *name :
         { "evaluate", "standin-settings", "evaluation.gp", "score-over-game.gp" })
        QVERIFY(QFile::copy(QStringLiteral(SOURCE_DIR "/scripts/") + QLatin1String(name),
                            tree.filePath(QStringLiteral("scripts/")) + QLatin1String(name)));
    // Placeholder content that DOCS=1 must replace and the other rows must leave as it is.
    const QByteArray old("<svg>the checked-in chart</svg>\n");
    for (const char *chart : charts)
        QVERIFY(writeFile(tree.filePath(QStringLiteral("docs/")) + QLatin1String(chart), old));

    const QString out = tree.filePath(QStringLiteral("out"));
    // One seed of 300 frames with three jobs keeps the run short while still drawing both charts.
    Settings settings { { QStringLiteral("SEEDS"), QStringLiteral("1") },
                        { QStringLiteral("FRAMES"), QStringLiteral("300") },
                        { QStringLiteral("JOBS"), QStringLiteral("3") },
                        { QStringLiteral("OUT"), out } };
    // start() has already removed DOCS from the environment, so skipping this insert leaves it
    // unset.
    if (!docs.isNull())
        settings.insert(QStringLiteral("DOCS"), docs);
    const Run run = evaluate(settings, tree.filePath(QStringLiteral("scripts/evaluate")));
    QVERIFY2(run.exitCode == 0, qPrintable(run.errors));

    for (const char *chart : charts) {
        const QByteArray drawn = contents(QDir(out).filePath(QLatin1String(chart)));
        QVERIFY2(drawn.contains("</svg>"), chart);
        const QByteArray inDocs
            = contents(tree.filePath(QStringLiteral("docs/")) + QLatin1String(chart));
        // With DOCS=1 the copy in docs/ equals the chart freshly drawn in OUT; otherwise it is
        // still the placeholder.
        QCOMPARE(inDocs, written ? drawn : old);
    }
}

void tst_Evaluation::badSettings_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    const QString jobs = QStringLiteral("JOBS must be a number from 1 to 254");
    QTest::newRow("zero jobs") << "JOBS"
                               << "0" << jobs;
    QTest::newRow("jobs not a number") << "JOBS"
                                       << "all" << jobs;
    QTest::newRow("negative jobs") << "JOBS"
                                   << "-2" << jobs;
    QTest::newRow("more than 254 jobs") << "JOBS"
                                        << "255" << jobs;
    QTest::newRow("DOCS not 1") << "DOCS"
                                << "yes"
                                << "DOCS must be 1 (the charts into docs/ too) or empty";
    QTest::newRow("DOCS=1 without charts") << "DOCS"
                                           << "1"
                                           << "DOCS=1 needs the charts, and CHARTS is empty";
    QTest::newRow("BIND not an address")
        << "BIND"
        << "256.1.1.1"
        << "cannot play on BIND=256.1.1.1: --bind wants an IP address, not 256.1.1.1";
    // 192.0.2.0/24 is kept for documentation: no machine has it.
    QTest::newRow("BIND not this machine's")
        << "BIND"
        << "192.0.2.1"
        << "cannot play on BIND=192.0.2.1: cannot listen on 192.0.2.1";
    QTest::newRow("a revision the machine never had")
        << "REVISION"
        << "3"
        << "REVISION=3: --revision wants the machine's revision: 2 or 4, not 3";
}

void tst_Evaluation::badSettings()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(QString, message);

    // All rows share one OUT directory; the check below that it holds no game files relies on no
    // row producing any.
    const QString out = m_dir.filePath(QStringLiteral("bad"));
    Settings settings { { QStringLiteral("OUT"), out }, { name, value } };
    // Emptying CHARTS makes DOCS=1 hit the rule that it needs the charts, whether or not gnuplot
    // is installed.
    if (name == QLatin1String("DOCS") && value == QLatin1String("1"))
        settings.insert(QStringLiteral("CHARTS"), QString());
    const Run run = evaluate(settings);
    QCOMPARE(run.exitCode, exitUsage);
    QVERIFY2(run.errors.contains(QLatin1String("evaluate: ") + message), qPrintable(run.errors));
    // Exactly one newline on standard error: the usage message is the only line printed.
    QCOMPARE(run.errors.count(QLatin1Char('\n')), 1);
    // A rejected setting must stop the script before any game writes a file.
    QVERIFY(gameFiles(out).isEmpty());
}

QTEST_GUILESS_MAIN(tst_Evaluation)
#include "tst_evaluation.moc"
