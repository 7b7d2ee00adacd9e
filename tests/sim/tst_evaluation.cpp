#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// scripts/evaluate as make evaluate runs it, on two seeds of short games: several
// games at once come to the same as one after another.
class tst_Evaluation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gamesAtOnceAsOneAfterAnother();
    void badJobs_data();
    void badJobs();

private:
    struct Run
    {
        int exitCode = -1;
        QString table;
        QString errors;
    };
    Run evaluate(const QString &jobs, const QString &out, const QString &charts);

    QTemporaryDir m_dir;
};

namespace {

constexpr char seeds[] = "1 2";
constexpr char frames[] = "1000"; // 16 2/3 seconds: the timelines end on a part of one
constexpr int runTimeoutMs = 240000;
constexpr int exitUsage = 2;

// Figures of the clock and the machine, not of the game.
const char *const wallClockMembers[]
    = { "seconds",           "roundTrips",      "roundTripMedianUs",  "roundTripP99Us",
        "playerPeakKbEarly", "playerPeakKbEnd", "playerResidentKbEnd" };

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList gameFiles(const QString &dir)
{
    return QDir(dir).entryList({ QStringLiteral("*.json"), QStringLiteral("*.csv") }, QDir::Files,
                               QDir::Name);
}

} // namespace

tst_Evaluation::Run tst_Evaluation::evaluate(const QString &jobs, const QString &out,
                                             const QString &charts)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("SEEDS"), QLatin1String(seeds));
    environment.insert(QStringLiteral("FRAMES"), QLatin1String(frames));
    environment.insert(QStringLiteral("JOBS"), jobs);
    environment.insert(QStringLiteral("OUT"), out);
    environment.insert(QStringLiteral("CHARTS"), charts);
    QProcess script;
    script.setProcessEnvironment(environment);
    script.setWorkingDirectory(QStringLiteral(SOURCE_DIR));
    script.start(QStringLiteral("sh"),
                 { QStringLiteral("scripts/evaluate"), QStringLiteral(BUILD_DIR) });
    Run run;
    if (!script.waitForFinished(runTimeoutMs)) {
        script.kill();
        script.waitForFinished();
        return run;
    }
    run.exitCode = script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    run.table = QString::fromLocal8Bit(script.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(script.readAllStandardError());
    return run;
}

void tst_Evaluation::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("jq")).isEmpty())
        QSKIP("jq is missing (scripts/install-deps)");
}

void tst_Evaluation::gamesAtOnceAsOneAfterAnother()
{
    // The charts too, from the run with games at once, when gnuplot is there.
    const bool gnuplot = !QStandardPaths::findExecutable(QStringLiteral("gnuplot")).isEmpty();
    const QString charts = gnuplot ? m_dir.filePath(QStringLiteral("charts")) : QString();
    const QString alone = m_dir.filePath(QStringLiteral("alone"));
    const QString atOnce = m_dir.filePath(QStringLiteral("at-once"));
    const Run one = evaluate(QStringLiteral("1"), alone, QString());
    QVERIFY2(one.exitCode == 0, qPrintable(one.errors));
    const Run two = evaluate(QStringLiteral("2"), atOnce, charts);
    QVERIFY2(two.exitCode == 0, qPrintable(two.errors));

    QCOMPARE(two.table, one.table);
    // Both of the player's engines have their rows.
    QVERIFY(one.table.contains(QLatin1String("| autoplayer | 2 |")));
    QVERIFY(one.table.contains(QLatin1String("| planner | 2 |")));
    QVERIFY(one.table.contains(QLatin1String("games of the player's planner engine")));

    // Five players, two seeds, a summary and a timeline each.
    const QStringList files = gameFiles(alone);
    QCOMPARE(files.size(), 5 * 2 * 2);
    QCOMPARE(gameFiles(atOnce), files);
    for (const QString &name : files) {
        const QByteArray first = contents(QDir(alone).filePath(name));
        const QByteArray second = contents(QDir(atOnce).filePath(name));
        QVERIFY2(!first.isEmpty(), qPrintable(name));
        if (name.endsWith(QLatin1String(".csv"))) {
            QVERIFY2(second == first, qPrintable(name));
            continue;
        }
        QJsonObject a = QJsonDocument::fromJson(first).object();
        QJsonObject b = QJsonDocument::fromJson(second).object();
        QCOMPARE(a.value("framesPlayed").toInt(), QByteArray(frames).toInt());
        // The planner's games are the player's with that engine.
        if (name.startsWith(QLatin1String("planner-")))
            QCOMPARE(a.value("playerArguments").toVariant().toStringList(),
                     (QStringList { "--engine", "planner" }));
        // No frame went on without its answer, the one thing a busy machine changes.
        for (const QJsonObject *game : { &a, &b }) {
            QCOMPARE(game->value("missingKeyPackets").toInt(), 0);
            QCOMPARE(game->value("lateKeyPackets").toInt(), 0);
        }
        for (const char *member : wallClockMembers) {
            QVERIFY2(a.contains(QLatin1String(member)), member);
            a.remove(QLatin1String(member));
            b.remove(QLatin1String(member));
        }
        QVERIFY2(a == b, qPrintable(name));
    }

    if (!gnuplot) {
        qInfo("gnuplot is missing: the charts were not drawn");
        return;
    }
    for (const char *chart : { "evaluation.svg", "score-over-game.svg" }) {
        const QByteArray svg = contents(QDir(charts).filePath(QLatin1String(chart)));
        QVERIFY2(svg.contains("<svg") && svg.contains("</svg>"), chart);
        for (const char *player : { "autoplayer", "planner", "oracle", "idle", "spinner" })
            QVERIFY2(svg.contains(player), chart);
    }
}

void tst_Evaluation::badJobs_data()
{
    QTest::addColumn<QString>("jobs");

    QTest::newRow("zero") << QStringLiteral("0");
    QTest::newRow("not a number") << QStringLiteral("all");
    QTest::newRow("negative") << QStringLiteral("-2");
    QTest::newRow("more than addresses") << QStringLiteral("255");
}

void tst_Evaluation::badJobs()
{
    QFETCH(QString, jobs);

    const Run run = evaluate(jobs, m_dir.filePath(QStringLiteral("bad")), QString());
    QCOMPARE(run.exitCode, exitUsage);
    QVERIFY2(run.errors.contains(QLatin1String("JOBS must be a number from 1 to 254")),
             qPrintable(run.errors));
    QVERIFY(gameFiles(m_dir.filePath(QStringLiteral("bad"))).isEmpty());
}

QTEST_GUILESS_MAIN(tst_Evaluation)
#include "tst_evaluation.moc"
