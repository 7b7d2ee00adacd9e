#include "sim/match.h"
#include "testaddress.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

Q_DECLARE_METATYPE(FaultyLink::Faults)

// The real player against the stand-in with faults on the link: it keeps
// answering and playing, and its console names every gap it saw.
class tst_FaultInjection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playerKeepsPlaying_data();
    void playerKeepsPlaying();
    void fewLostFramesCostLittleScore();
    void faultsFollowTheirSeed();

private:
    struct Game
    {
        bool ok = false;
        QString error;
        MatchReport report;
        std::vector<quint8> sent; // frame numbers in the order they left
        QStringList playerLog;
    };
    Game play(const FaultyLink::Faults &faults, int frames, int timeoutMs);

    QTemporaryDir m_dir;
};

namespace {

// Far above any answer time: a game that times out has lost an answer the link
// did not drop.
constexpr int generousTimeoutMs = 2000;
constexpr int gameFrames = 3000;
constexpr int finishMs = 120000;

// The gaps the player reports for the frame numbers it received in this order:
// it expects each one to be the one before plus one, modulo 256, and names the
// signed difference when it is not.
QList<int> expectedGaps(const std::vector<quint8> &received)
{
    QList<int> gaps;
    quint8 previous = 0;
    for (quint8 number : received) {
        const quint8 expected = quint8(previous + 1);
        if (number != expected) {
            int lost = (number - expected) & 0xFF;
            gaps.append(lost > 127 ? lost - 256 : lost);
        }
        previous = number;
    }
    return gaps;
}

QList<int> reportedGaps(const QStringList &log)
{
    static const QRegularExpression line(QStringLiteral("^Frames Lost:\\s+(-?\\d+) $"));
    QList<int> gaps;
    for (const QString &text : log) {
        const QRegularExpressionMatch match = line.match(text);
        if (match.hasMatch())
            gaps.append(match.captured(1).toInt());
    }
    return gaps;
}

} // namespace

void tst_FaultInjection::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

tst_FaultInjection::Game tst_FaultInjection::play(const FaultyLink::Faults &faults, int frames,
                                                  int timeoutMs)
{
    Game game;
    Match::Settings settings;
    settings.seed = 5;
    settings.bindAddress = testEmulatorAddress();
    settings.frames = frames;
    settings.pacing = Match::Lockstep;
    settings.answerTimeoutMs = timeoutMs;
    settings.player = QStringLiteral(AUTOPLAYER_PROGRAM);
    settings.playerLog = m_dir.filePath(QStringLiteral("player.log"));
    settings.progress = false;
    settings.faults = faults;

    Match match(settings);
    connect(&match, &Match::frameSent, this,
            [&game](quint8 frameNumber) { game.sent.push_back(frameNumber); });
    QSignalSpy finished(&match, &Match::finished);
    if (!match.start()) {
        game.error = match.errorString();
        return game;
    }
    if (!finished.wait(finishMs)) {
        game.error = QStringLiteral("the game did not finish");
        return game;
    }
    game.error = match.errorString();
    game.ok = !match.failed();
    game.report = match.report();

    QFile log(settings.playerLog);
    if (log.open(QIODevice::ReadOnly | QIODevice::Text))
        game.playerLog = QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'));
    return game;
}

void tst_FaultInjection::playerKeepsPlaying_data()
{
    QTest::addColumn<FaultyLink::Faults>("faults");

    auto faults = [](double drop, double duplicate, double reorder, double dropKeys) {
        FaultyLink::Faults f;
        f.drop = drop;
        f.duplicate = duplicate;
        f.reorder = reorder;
        f.dropKeys = dropKeys;
        f.seed = 11;
        return f;
    };
    QTest::newRow("dropped frames") << faults(0.05, 0, 0, 0);
    QTest::newRow("duplicated frames") << faults(0, 0.05, 0, 0);
    QTest::newRow("reordered frames") << faults(0, 0, 0.05, 0);
    QTest::newRow("dropped key packets") << faults(0, 0, 0, 0.05);
    QTest::newRow("everything at once") << faults(0.1, 0.1, 0.1, 0.02);
    QTest::newRow("every frame lost") << faults(1, 0, 0, 0);
}

void tst_FaultInjection::playerKeepsPlaying()
{
    QFETCH(FaultyLink::Faults, faults);

    const Game game = play(faults, gameFrames, generousTimeoutMs);
    if (game.error.contains(QStringLiteral("cannot listen")))
        QSKIP(qPrintable(QStringLiteral("UDP port 1979 on %1 is taken by another program")
                             .arg(testEmulatorAddressText())));
    QVERIFY2(game.ok, qPrintable(game.error)); // the player never ended early
    // Without a single frame the player cannot keep the ship alive for long.
    if (faults.drop < 1 || !game.report.gameOver)
        QCOMPARE(game.report.stats.frames, gameFrames);

    // Every frame is accounted for: sent once, sent twice, held back or dropped.
    const MatchReport &report = game.report;
    // A frame held back at the very end is never sent.
    const int unsent = report.stats.frames - report.framesDropped + report.framesDuplicated
        - int(game.sent.size());
    QVERIFY2(unsent == 0 || (unsent == 1 && report.framesReordered > 0),
             qPrintable(QString::number(unsent)));
    QCOMPARE(reportedGaps(game.playerLog), expectedGaps(game.sent));

    if (faults.drop < 1) {
        QVERIFY(report.score > 0); // it kept playing, not just answering
        QVERIFY(report.stats.shotsFired > 0);
    }
    // Every frame it got was answered; a key packet the link lost is not waited
    // for, so a lockstep game never times out.
    QCOMPARE(report.missingAnswers, 0);
    if (faults.dropKeys > 0)
        QVERIFY(report.keyPacketsDropped > 0);
}

void tst_FaultInjection::fewLostFramesCostLittleScore()
{
    constexpr int frames = 2 * gameFrames;
    const Game clean = play({}, frames, generousTimeoutMs);
    if (clean.error.contains(QStringLiteral("cannot listen")))
        QSKIP(qPrintable(QStringLiteral("UDP port 1979 on %1 is taken by another program")
                             .arg(testEmulatorAddressText())));
    QVERIFY2(clean.ok, qPrintable(clean.error));

    FaultyLink::Faults lossy;
    lossy.drop = 0.05;
    lossy.seed = 3;
    const Game lost = play(lossy, frames, generousTimeoutMs);
    QVERIFY2(lost.ok, qPrintable(lost.error));
    QVERIFY(lost.report.framesDropped > 0);
    qInfo("score %d without loss, %d with %d of %d frames dropped", clean.report.score,
          lost.report.score, lost.report.framesDropped, frames);
    QVERIFY(clean.report.score > 0);
    QVERIFY2(lost.report.score * 2 >= clean.report.score, "5 % frame loss halved the score");
}

void tst_FaultInjection::faultsFollowTheirSeed()
{
    FaultyLink::Faults faults;
    faults.drop = 0.1;
    faults.duplicate = 0.1;
    faults.reorder = 0.1;
    faults.seed = 99;
    const Game first = play(faults, 600, generousTimeoutMs);
    if (first.error.contains(QStringLiteral("cannot listen")))
        QSKIP(qPrintable(QStringLiteral("UDP port 1979 on %1 is taken by another program")
                             .arg(testEmulatorAddressText())));
    QVERIFY2(first.ok, qPrintable(first.error));
    const Game second = play(faults, 600, generousTimeoutMs);
    QVERIFY2(second.ok, qPrintable(second.error));
    QCOMPARE(second.sent, first.sent);

    faults.seed = 100;
    const Game other = play(faults, 600, generousTimeoutMs);
    QVERIFY2(other.ok, qPrintable(other.error));
    QVERIFY(other.sent != first.sent);
}

QTEST_GUILESS_MAIN(tst_FaultInjection)
#include "tst_faultinjection.moc"
