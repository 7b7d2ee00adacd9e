#include "sim/displaylistwriter.h"
#include "sim/game.h"
#include "sim/match.h"
#include "sim/recordingreader.h"
#include "sim/simserver.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <memory>

namespace {

constexpr int datagramSize = 1026;
constexpr int frameNumberOffset = 1024;
constexpr int waitMs = 5000;
constexpr char keyBase = 0x40;

// A player at the far end of the link, on a port of its own.
class Client
{
public:
    explicit Client(quint16 serverPort) : m_serverPort(serverPort)
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
    }

    void send(const QByteArray &datagram)
    {
        m_socket.writeDatagram(datagram, QHostAddress::LocalHost, m_serverPort);
    }
    void start() { send("zorbax@0"); }
    void answer(char keys)
    {
        ++m_sequence;
        send(QByteArray("zorbax") + char(keyBase | keys) + char('0' + m_sequence));
    }

    // The next frame datagram, or an empty array when none comes in time.
    QByteArray frame(int timeoutMs = waitMs)
    {
        if (!QTest::qWaitFor([this] { return m_socket.hasPendingDatagrams(); }, timeoutMs))
            return {};
        QByteArray datagram(int(m_socket.pendingDatagramSize()), '\0');
        m_socket.readDatagram(datagram.data(), datagram.size());
        return datagram;
    }
    bool quiet(int ms)
    {
        QTest::qWait(ms);
        return !m_socket.hasPendingDatagrams();
    }

private:
    QUdpSocket m_socket;
    quint16 m_serverPort;
    quint8 m_sequence = 0;
};

int frameNumber(const QByteArray &frame)
{
    return quint8(frame.at(frameNumberOffset));
}

Match::Settings onOwnPort(int frames, Match::Pacing pacing = Match::Lockstep)
{
    Match::Settings settings;
    settings.port = 0; // any free port
    settings.frames = frames;
    settings.pacing = pacing;
    settings.answerTimeoutMs = waitMs;
    settings.progress = false;
    return settings;
}

} // namespace

class tst_Match : public QObject
{
    Q_OBJECT

private slots:
    void classify_data();
    void classify();
    void lockstepGameOverTheLink();
    void unansweredFramesTimeOut();
    void newSenderRestartsTheGame();
    void realtimeKeepsTheFrameRate();
    void recordingReplaysTheGame();
    void damagedRecording_data();
    void damagedRecording();
    void startFailures_data();
    void startFailures();
    void playerProgramThatFails_data();
    void playerProgramThatFails();
};

void tst_Match::classify_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<bool>("fromStreamingPeer");
    QTest::addColumn<int>("kind");

    QTest::newRow("start packet") << QByteArray("zorbax@0") << false << int(SimServer::StartPacket);
    QTest::newRow("start with any key and sequence byte")
        << QByteArray("zorbaxQ\xff") << false << int(SimServer::StartPacket);
    QTest::newRow("zorbax@0 while streaming to its sender is keys")
        << QByteArray("zorbax@0") << true << int(SimServer::KeyPacket);
    QTest::newRow("keys") << QByteArray("zorbaxB7") << true << int(SimServer::KeyPacket);
    QTest::newRow("seven bytes") << QByteArray("zorbax@") << true << int(SimServer::Ignored);
    QTest::newRow("nine bytes") << QByteArray("zorbax@01") << false << int(SimServer::Ignored);
    QTest::newRow("other word") << QByteArray("zorbaz@0") << true << int(SimServer::Ignored);
    QTest::newRow("empty") << QByteArray() << false << int(SimServer::Ignored);
}

void tst_Match::classify()
{
    QFETCH(QByteArray, packet);
    QFETCH(bool, fromStreamingPeer);
    QFETCH(int, kind);
    QCOMPARE(int(SimServer::classify(packet.constData(), packet.size(), fromStreamingPeer)), kind);
}

void tst_Match::lockstepGameOverTheLink()
{
    // Longer than 256 frames: the 256th answer without keys reads "zorbax@0".
    constexpr int frames = 300;
    Match match(onOwnPort(frames));
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    Client client(match.port());

    QVERIFY(client.quiet(50)); // nothing before a start packet
    client.start();
    for (int n = 1; n <= frames; ++n) {
        const QByteArray frame = client.frame();
        QCOMPARE(frame.size(), datagramSize);
        QCOMPARE(frameNumber(frame), n % 256);
        QCOMPARE(int(frame.at(frameNumberOffset + 1)), 0);
        if (n % 50 == 0)
            QVERIFY(client.quiet(20)); // lockstep: waits for the answer
        if (n == 100) {
            client.send("zorb");
            client.send(QByteArray(datagramSize, 'z'));
        }
        // Tap fire on odd frames; answer 256 has no keys and sequence byte '0'.
        client.answer(n % 2 && n != 256 ? Game::KeyFire : 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QVERIFY(client.quiet(50)); // nothing after the end

    const MatchReport &report = match.report();
    QCOMPARE(report.stats.frames, frames);
    QCOMPARE(report.restarts, 0);
    QCOMPARE(report.missingAnswers, 0);
    QCOMPARE(report.ignoredDatagrams, 2);
    QVERIFY(report.stats.shotsFired > 0); // the keys were applied
}

void tst_Match::unansweredFramesTimeOut()
{
    constexpr int frames = 10;
    Match::Settings settings = onOwnPort(frames);
    settings.answerTimeoutMs = 10;
    Match match(settings);
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    Client client(match.port());
    client.start();
    for (int n = 1; n <= frames; ++n)
        QCOMPARE(frameNumber(client.frame()), n);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(match.report().stats.frames, frames);
    QCOMPARE(match.report().missingAnswers, frames - 1); // the last frame is not waited for
}

void tst_Match::newSenderRestartsTheGame()
{
    constexpr int frames = 20;
    Match match(onOwnPort(frames));
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    Client first(match.port());
    Client second(match.port());

    first.start();
    QByteArray firstFrame;
    for (int n = 1; n <= 5; ++n) {
        const QByteArray frame = first.frame();
        QCOMPARE(frameNumber(frame), n);
        if (n == 1)
            firstFrame = frame;
        first.answer(Game::KeyLeft);
    }
    QCOMPARE(frameNumber(first.frame()), 6);

    second.start();
    const QByteArray restarted = second.frame();
    QCOMPARE(restarted, firstFrame); // the same game from its first frame
    for (int n = 2; n <= frames; ++n) {
        second.answer(0);
        QCOMPARE(frameNumber(second.frame()), n);
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QVERIFY(first.quiet(20));
    QCOMPARE(match.report().restarts, 1);
    QCOMPARE(match.report().stats.frames, frames);
}

void tst_Match::realtimeKeepsTheFrameRate()
{
    constexpr int frames = 30;
    Match match(onOwnPort(frames, Match::Realtime));
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    Client client(match.port());
    QElapsedTimer clock;
    clock.start();
    client.start();
    // No answers at all: the frames come anyway, each counted as unanswered.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    const qint64 elapsed = clock.elapsed();
    QVERIFY2(elapsed >= (frames - 1) * 1000 / Match::framesPerSecond - 5,
             qPrintable(QString::number(elapsed)));
    QCOMPARE(match.report().stats.frames, frames);
    QCOMPARE(match.report().missingAnswers, frames - 1);
    int received = 0;
    while (!client.frame(0).isEmpty())
        ++received;
    QCOMPARE(received, frames);
}

void tst_Match::recordingReplaysTheGame()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Match::Settings settings = onOwnPort(600);
    settings.player = QStringLiteral("spinner");
    settings.seed = 77;
    settings.recordPath = dir.filePath(QStringLiteral("game.rec"));
    Match match(settings);
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QVERIFY(!match.failed());

    RecordingReader reader;
    QVERIFY(reader.open(settings.recordPath.toStdString()));
    RecordingReader::Record record;
    QVERIFY(reader.next(record));
    QCOMPARE(record.tag, Recording::gameTag);
    QCOMPARE(record.seed, settings.seed);

    // Replaying the seed under the recorded keys gives the recorded frames.
    Game game(record.seed);
    DisplayListWriter writer;
    std::array<std::uint8_t, DisplayListWriter::listBytes> list;
    std::uint8_t keys = 0;
    int frames = 0;
    while (reader.next(record)) {
        if (record.tag == Recording::keysTag) {
            keys = record.keyByte;
            continue;
        }
        QCOMPARE(record.tag, Recording::frameTag);
        game.step(keys);
        ++frames;
        writer.write(game, list.data());
        QVERIFY(std::equal(list.begin(), list.end(), record.datagram.begin()));
        QCOMPARE(int(record.datagram[frameNumberOffset]), frames % 256);
    }
    QVERIFY(!reader.error());
    QCOMPARE(frames, match.report().stats.frames);
    QCOMPARE(game.score(), match.report().score);

    // The summary as JSON says the same.
    const QJsonObject json
        = QJsonDocument::fromJson(QByteArray::fromStdString(match.report().json())).object();
    QCOMPARE(json.value("player").toString(), QStringLiteral("spinner"));
    QCOMPARE(json.value("seed").toInt(), 77);
    QCOMPARE(json.value("score").toInt(), game.score());
    QCOMPARE(json.value("framesPlayed").toInt(), frames);
    QCOMPARE(json.value("shotsFired").toInt(), game.stats().shotsFired);
    QCOMPARE(json.value("hits").toInt(), game.stats().hits);
    QVERIFY(game.stats().shotsFired > 0);
}

void tst_Match::damagedRecording_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("goodRecords");

    const QByteArray magic("ARCSIMR1");
    const QByteArray game = QByteArray("G") + QByteArray(8, '\1');
    QTest::newRow("empty file") << QByteArray() << false << 0;
    QTest::newRow("wrong magic") << QByteArray("ARCSIMR2") << false << 0;
    QTest::newRow("magic only") << magic << true << 0;
    QTest::newRow("seed cut short") << magic + "G\1\1" << true << 0;
    QTest::newRow("frame cut short") << magic + game + "F" + QByteArray(1000, '\0') << true << 1;
    QTest::newRow("keys without a byte") << magic + game + "K" << true << 1;
    QTest::newRow("unknown tag") << magic + game + "X" << true << 1;
}

void tst_Match::damagedRecording()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, opens);
    QFETCH(int, goodRecords);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.rec"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    RecordingReader reader;
    QCOMPARE(reader.open(path.toStdString()), opens);
    if (!opens) {
        QVERIFY(reader.error());
        return;
    }
    RecordingReader::Record record;
    int good = 0;
    while (reader.next(record))
        ++good;
    QCOMPARE(good, goodRecords);
    QCOMPARE(reader.error(), content.size() > 8);
}

void tst_Match::startFailures_data()
{
    QTest::addColumn<bool>("portTaken");
    QTest::addColumn<QString>("recordPath");
    QTest::addColumn<QString>("error");

    QTest::newRow("port taken") << true << QString() << QStringLiteral("cannot listen");
    QTest::newRow("recording not writable")
        << false << QStringLiteral("/nonexistent/dir/game.rec")
        << QStringLiteral("cannot write the recording /nonexistent/dir/game.rec");
}

void tst_Match::startFailures()
{
    QFETCH(bool, portTaken);
    QFETCH(QString, recordPath);
    QFETCH(QString, error);

    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
    Match::Settings settings = onOwnPort(10);
    if (portTaken)
        settings.port = holder.localPort();
    settings.recordPath = recordPath;
    Match match(settings);
    QVERIFY(!match.start());
    QVERIFY2(match.errorString().startsWith(error), qPrintable(match.errorString()));
}

void tst_Match::playerProgramThatFails_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("error");

    QTest::newRow("missing") << QStringLiteral("/nonexistent/player")
                             << QStringLiteral("cannot start");
    QTest::newRow("ends at once") << QStringLiteral("true") << QStringLiteral("ended before");
}

void tst_Match::playerProgramThatFails()
{
    QFETCH(QString, program);
    QFETCH(QString, error);

    QTemporaryDir dir;
    Match::Settings settings = onOwnPort(100);
    settings.player = program;
    settings.playerLog = dir.filePath(QStringLiteral("player.log"));
    Match match(settings);
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QVERIFY(match.failed());
    QVERIFY2(match.errorString().contains(error), qPrintable(match.errorString()));
    QVERIFY(!match.gameBegan());
}

QTEST_GUILESS_MAIN(tst_Match)
#include "tst_match.moc"
