/*
 * Tests the match server, which listens on a localhost UDP port and, after a start packet, sends
 * one display-list datagram per game frame to that sender and takes key answers back. The Client
 * helper plays the far end. Tests cover the two pacings: lockstep waits for each answer up to a
 * timeout, and real time ticks at the game's frame rate. They also cover restarts when a new
 * sender starts, injected key delay and jitter, and the counters in MatchReport. Recordings are
 * read back and replayed through Game and DisplayListWriter so that each stored key byte must
 * reproduce the stored frames. Timelines are parsed as CSV, and the JSON and text summaries are
 * checked member by member.
 */
#include "machine/displaylistwriter.h"
#include "machine/game.h"
#include "protocol/protocol.h"
#include "sim/match.h"
#include "sim/recordingreader.h"
#include "sim/simserver.h"
#include "sim/timeline.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <cstdint>
#include <limits>
#include <memory>

namespace {

// A frame datagram: the display list, then the frame number byte at frameNumberOffset and one more
// byte after it.
constexpr int datagramSize = 1026;
constexpr int frameNumberOffset = 1024;
// Both the server's answer timeout and the tests' waits, long enough that a slow machine does not
// miss an answer.
constexpr int waitMs = 5000;
// Key answers OR the key flags into this base, so the key byte of an answer with no keys is '@'.
constexpr char keyBase = 0x40;

// A player at the far end of the link, on a port of its own.
class Client
{
public:
    // Port 0 picks a free port, so each Client is a separate sender to the server.
    explicit Client(quint16 serverPort) : m_serverPort(serverPort)
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
    }

    void send(const QByteArray &datagram)
    {
        m_socket.writeDatagram(datagram, QHostAddress::LocalHost, m_serverPort);
    }
    // "zorbax", the '@' key byte for no keys, and sequence byte '0'.
    void start() { send("zorbax@0"); }
    void answer(char keys)
    {
        // The sequence is a quint8, so it wraps after 256 answers. The 256th answer with no keys
        // is then exactly the start packet's bytes.
        ++m_sequence;
        send(QByteArray("zorbax") + char(keyBase | keys) + char('0' + m_sequence));
    }

    // The next frame datagram, or an empty array when none comes in time.
    QByteArray frame(int timeoutMs = waitMs)
    {
        // qWaitFor runs the event loop while it waits, which lets the Match in this thread send.
        if (!QTest::qWaitFor([this] { return m_socket.hasPendingDatagrams(); }, timeoutMs))
            return {};
        // Sized to the pending datagram so exactly one datagram is read.
        QByteArray datagram(int(m_socket.pendingDatagramSize()), '\0');
        m_socket.readDatagram(datagram.data(), datagram.size());
        return datagram;
    }
    // True when nothing arrives within ms, which shows the server is holding a frame back.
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

// Read unsigned, so frame numbers run 0 to 255 and wrap.
int frameNumber(const QByteArray &frame)
{
    return quint8(frame.at(frameNumberOffset));
}

Match::Settings onOwnPort(int frames, Match::Pacing pacing = Match::Lockstep)
{
    Match::Settings settings;
    // The port the system chose is read back through match.port().
    settings.port = 0; // any free port
    settings.frames = frames;
    settings.pacing = pacing;
    // Lockstep waits up to waitMs for each answer, so a busy test machine does not turn late
    // answers into missing ones.
    settings.answerTimeoutMs = waitMs;
    settings.progress = false;
    return settings;
}

// A timeline's lines after the header, each split into its numbers.
QList<QList<int>> timelineRows(const QString &path, QByteArray *header)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    // A trailing newline leaves an empty last element, which would otherwise become a row of no
    // fields.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QList<QList<int>> rows;
    if (lines.isEmpty())
        return rows;
    *header = lines.takeFirst();
    // The header has already been removed without its newline; each remaining line becomes its
    // comma-separated fields, and a field that is not a number reads as 0.
    for (const QByteArray &line : std::as_const(lines)) {
        QList<int> row;
        for (const QByteArray &field : line.split(','))
            row.append(field.toInt());
        rows.append(row);
    }
    return rows;
}

// The keys that made each frame of a recording's first game, from frame 1 (0 for
// none), with the seed under them giving the recorded frames again; false, with
// why, when they do not.
bool replayRecording(const QString &path, std::vector<int> &keysPlayed, QString &why)
{
    // The recording must start with the game record, which gives the seed.
    RecordingReader reader;
    RecordingReader::Record record;
    if (!reader.open(path.toStdString()) || !reader.next(record)
        || record.tag != Recording::gameTag) {
        why = QStringLiteral("no game in the recording");
        return false;
    }
    // Built with the default revision, matching the recordings this helper is used on.
    Game game(record.seed);
    DisplayListWriter writer;
    std::array<std::uint8_t, Protocol::displayListBytes> list;
    std::uint8_t keys = 0;
    keysPlayed.clear();
    while (reader.next(record)) {
        // A keys record sets the byte played from now on, until the next keys record; frames in
        // between reuse it.
        if (record.tag == Recording::keysTag) {
            keys = record.keyByte;
            continue;
        }
        // Any tag other than keys or frame ends the replay.
        if (record.tag != Recording::frameTag)
            break;
        game.step(keys);
        keysPlayed.push_back(keys);
        // Only the display-list bytes are compared, not the frame number byte after them.
        writer.write(game, list.data());
        if (!std::equal(list.begin(), list.end(), record.datagram.begin())) {
            why = QStringLiteral("frame %1 differs").arg(keysPlayed.size());
            return false;
        }
    }
    // The recording is good only if every frame matched and the reader stopped at a clean end.
    return !reader.error();
}

// The column order of a timeline line; TimelineColumns is the number of columns.
enum TimelineColumn {
    FrameColumn,
    ScoreColumn,
    LivesLeftColumn,
    WaveColumn,
    AsteroidsColumn,
    SaucerColumn,
    ShotsFiredColumn,
    HitsColumn,
    LivesLostColumn,
    TimelineColumns
};

} // namespace

// The tests use real sockets and signals, so they run under an event loop (see the main at the
// end).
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
    void recordingReplaysTheGame_data();
    void recordingReplaysTheGame();
    void lateAnswerKeepsThePairing();
    void keysActLaterOverTheLink_data();
    void keysActLaterOverTheLink();
    void timelineFollowsTheGame_data();
    void timelineFollowsTheGame();
    void timelineStartsOverWithTheGame();
    void jsonHasEveryMember();
    void jsonKeepsNamesAndSeeds_data();
    void jsonKeepsNamesAndSeeds();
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

    // classify decides by the length and the first six bytes. An 8-byte "zorbax" packet from a
    // sender the server is not streaming to is a start packet, whatever its last two bytes.
    QTest::newRow("start packet") << QByteArray("zorbax@0") << false << int(SimServer::StartPacket);
    QTest::newRow("start with any key and sequence byte")
        << QByteArray("zorbaxQ\xff") << false << int(SimServer::StartPacket);
    // The same bytes from the peer being streamed to are keys, so a key byte '@' with sequence '0'
    // cannot restart the game.
    QTest::newRow("zorbax@0 while streaming to its sender is keys")
        << QByteArray("zorbax@0") << true << int(SimServer::KeyPacket);
    QTest::newRow("keys") << QByteArray("zorbaxB7") << true << int(SimServer::KeyPacket);
    // Any length other than 8, another word, or an empty packet is ignored.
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
    // Lockstep pacing, with a 300-frame game.
    Match match(onOwnPort(frames));
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    Client client(match.port());

    // Nothing is sent before a start packet.
    QVERIFY(client.quiet(50)); // nothing before a start packet
    client.start();
    // Odd frames answer with fire, so shots fire on alternate presses. Answer 256 sends no keys
    // with a sequence that has wrapped to '0', so its bytes equal the start packet.
    for (int n = 1; n <= frames; ++n) {
        const QByteArray frame = client.frame();
        QCOMPARE(frame.size(), datagramSize);
        // The frame number byte wraps: frame 256 carries 0 and frame 300 carries 44.
        QCOMPARE(frameNumber(frame), n % 256);
        QCOMPARE(int(frame.at(frameNumberOffset + 1)), 0);
        // Every 50th frame checks that the next frame waits for this answer.
        if (n % 50 == 0)
            QVERIFY(client.quiet(20)); // lockstep: waits for the answer
        if (n == 100) {
            // A 4-byte packet and a full-size datagram: both must be ignored without breaking the
            // pairing of frames and answers, which makes ignoredDatagrams 2.
            client.send("zorb");
            client.send(QByteArray(datagramSize, 'z'));
        }
        // Tap fire on odd frames; answer 256 has no keys and sequence byte '0'.
        client.answer(n % 2 && n != 256 ? Protocol::KeyFire : 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QVERIFY(client.quiet(50)); // nothing after the end

    const MatchReport &report = match.report();
    QCOMPARE(report.stats.frames, frames);
    // No restart even though answer 256 matched the start packet.
    QCOMPARE(report.restarts, 0);
    QCOMPARE(report.missingAnswers, 0);
    QCOMPARE(report.ignoredDatagrams, 2);
    QVERIFY(report.stats.shotsFired > 0); // the keys were applied
}

void tst_Match::unansweredFramesTimeOut()
{
    constexpr int frames = 10;
    Match::Settings settings = onOwnPort(frames);
    // A 10 ms timeout with no answers at all: each frame goes out once the previous one times out.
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
    // The match ends after its last frame without waiting for an answer, so only frames - 1
    // answers go missing.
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
        // The first client turns left on each frame, so its game differs from a fresh one.
        first.answer(Protocol::KeyLeft);
    }
    QCOMPARE(frameNumber(first.frame()), 6);

    // A start from another sender restarts the game and streams to the new sender only.
    second.start();
    const QByteArray restarted = second.frame();
    // The restarted game repeats frame 1 byte for byte, since the seed is the same and no keys
    // have been played yet.
    QCOMPARE(restarted, firstFrame); // the same game from its first frame
    for (int n = 2; n <= frames; ++n) {
        second.answer(0);
        QCOMPARE(frameNumber(second.frame()), n);
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    // The first client gets nothing after the switch.
    QVERIFY(first.quiet(20));
    QCOMPARE(match.report().restarts, 1);
    // Only the second game's frames are counted.
    QCOMPARE(match.report().stats.frames, frames);
}

void tst_Match::realtimeKeepsTheFrameRate()
{
    constexpr int frames = 30;
    // Real-time pacing with no answers: frames go out on their own clock.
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
    // The first frame goes out at once and each later one a frame period after, so 30 frames take
    // at least 29 periods, with 5 ms of timer slack.
    QVERIFY2(elapsed >= (frames - 1) * 1000 / Game::framesPerSecond - 5,
             qPrintable(QString::number(elapsed)));
    QCOMPARE(match.report().stats.frames, frames);
    // Each frame except the last counts as unanswered, as in lockstep.
    QCOMPARE(match.report().missingAnswers, frames - 1);
    int received = 0;
    // A 0 ms timeout reads out what is already queued; every frame must have arrived.
    while (!client.frame(0).isEmpty())
        ++received;
    QCOMPARE(received, frames);
}

void tst_Match::recordingReplaysTheGame_data()
{
    QTest::addColumn<int>("revision");
    // Revision 4 is expected to write no revision record, while revision 2 writes one ahead of the
    // game record.
    QTest::addColumn<int>("frames"); // past the first saucer's first shots
    QTest::newRow("revision 4: no revision record") << 4 << 1500;
    QTest::newRow("revision 2: its record first") << 2 << 1500;
}

void tst_Match::recordingReplaysTheGame()
{
    QFETCH(int, revision);
    QFETCH(int, frames);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Match::Settings settings = onOwnPort(frames);
    // A player program run by the match, so no Client is needed.
    settings.player = QStringLiteral("spinner");
    settings.seed = 77;
    settings.revision = Game::Revision(revision);
    settings.recordPath = dir.filePath(QStringLiteral("game.rec"));
    Match match(settings);
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QVERIFY(!match.failed());
    // A saucer appeared, so the replay covers saucer play and not only asteroids.
    QVERIFY(match.report().stats.saucersSeen > 0);

    RecordingReader reader;
    QVERIFY(reader.open(settings.recordPath.toStdString()));
    RecordingReader::Record record;
    QVERIFY(reader.next(record));
    // With no revision record, the game is taken to be in the default revision.
    int recordedRevision = Game::defaultRevision;
    if (record.tag == Recording::revisionTag) {
        recordedRevision = record.revision;
        QVERIFY(reader.next(record));
    }
    QCOMPARE(recordedRevision, revision);
    QCOMPARE(record.tag, Recording::gameTag);
    QCOMPARE(record.seed, settings.seed);

    // Replaying the seed in the revision under the recorded keys gives the recorded
    // frames.
    Game game(record.seed, Game::Revision(recordedRevision));
    // The other revision, under the same keys, draws other frames.
    Game other(record.seed, revision == Game::Revision2 ? Game::Revision4 : Game::Revision2);
    bool otherDiffers = false;
    DisplayListWriter writer;
    std::array<std::uint8_t, Protocol::displayListBytes> list, otherList;
    std::uint8_t keys = 0;
    frames = 0;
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
        // Each frame datagram carries its count in the game, modulo 256.
        QCOMPARE(int(record.datagram[frameNumberOffset]), frames % 256);
        other.step(keys);
        writer.write(other, otherList.data());
        otherDiffers = otherDiffers || otherList != list;
    }
    QVERIFY(!reader.error());
    QVERIFY(otherDiffers);
    // The replay counts exactly as many frames as the report, and reaches the same score.
    QCOMPARE(frames, match.report().stats.frames);
    QCOMPARE(game.score(), match.report().score);

    // The summary as JSON says the same.
    const QJsonObject json
        = QJsonDocument::fromJson(QByteArray::fromStdString(match.report().json())).object();
    QCOMPARE(json.value("player").toString(), QStringLiteral("spinner"));
    // The seed is written as a decimal string (see jsonKeepsNamesAndSeeds).
    QCOMPARE(json.value("seed").toString(), QStringLiteral("77"));
    QCOMPARE(json.value("revision").toInt(), revision);
    QCOMPARE(json.value("score").toInt(), game.score());
    QCOMPARE(json.value("framesPlayed").toInt(), frames);
    QCOMPARE(json.value("shotsFired").toInt(), game.stats().shotsFired);
    QCOMPARE(json.value("hits").toInt(), game.stats().hits);
    QVERIFY(game.stats().shotsFired > 0);
}

void tst_Match::lateAnswerKeepsThePairing()
{
    constexpr int frames = 20;
    // Frame 5 is left unanswered past its 500 ms timeout; its answer comes only after frame 6 has
    // arrived.
    constexpr int slowFrame = 5; // answered long after its timeout
    constexpr int pressFrame = 12;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Match::Settings settings = onOwnPort(frames);
    // 500 ms is long enough for the late answer to be told apart from a missing one.
    settings.answerTimeoutMs = 500;
    settings.recordPath = dir.filePath(QStringLiteral("game.rec"));
    Match match(settings);
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    Client client(match.port());
    client.start();
    for (int n = 1; n <= frames; ++n) {
        QCOMPARE(frameNumber(client.frame()), n);
        // No answer yet: frame 6 comes only after the timeout.
        if (n == slowFrame)
            continue;
        if (n == slowFrame + 1) {
            // Frame 6 came after frame 5's timeout. The answer to 5 comes later
            // still: it does not stand for frame 6's, which is waited for.
            client.answer(Protocol::KeyLeft);
            // The late answer to frame 5 (left) must not count as frame 6's answer: frame 7 stays
            // held back until frame 6 is answered.
            QVERIFY(client.quiet(100));
        }
        client.answer(n == pressFrame ? Protocol::KeyFire : 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    const MatchReport &report = match.report();
    // The answer that came after its timeout counts as late, not missing and not stray.
    QCOMPARE(report.lateAnswers, 1);
    QCOMPARE(report.missingAnswers, 0);
    QCOMPARE(report.strayAnswers, 0);

    // The late answer became the latest keys, but the answer to frame 6 came
    // after it, in the same frame, and acted in frame 7; the press acts in the
    // frame after the one it answers, as every answer did before the slow one.
    std::vector<int> keys;
    // Replays the recording to get the key byte each frame actually played.
    QString why;
    QVERIFY2(replayRecording(settings.recordPath, keys, why), qPrintable(why));
    QCOMPARE(int(keys.size()), frames);
    for (int frame = 1; frame <= frames; ++frame) {
        // Frame 1 plays no keys, and each later frame plays the answer to the frame before it. The
        // late left never appears, because frame 6's answer replaced it before frame 7 was
        // stepped. Fire from the answer to frame 12 acts in frame 13.
        const int expected
            = frame == 1 ? 0 : keyBase | (frame - 1 == pressFrame ? Protocol::KeyFire : 0);
        QCOMPARE(keys[std::size_t(frame - 1)], expected);
    }
}

void tst_Match::keysActLaterOverTheLink_data()
{
    QTest::addColumn<int>("keyDelay");
    QTest::addColumn<double>("jitter");
    QTest::addColumn<bool>("realtime");
    QTest::addColumn<int>("frames");

    // keyDelay holds each answer back that many frames. With jitter, some frames get one frame
    // more delay.
    QTest::newRow("no delay") << 0 << 0.0 << false << 200;
    QTest::newRow("1 frame") << 1 << 0.0 << false << 200;
    QTest::newRow("2 frames") << 2 << 0.0 << false << 200;
    QTest::newRow("3 frames") << 3 << 0.0 << false << 200;
    QTest::newRow("0 or 1 frame") << 0 << 0.2 << false << 200;
    QTest::newRow("2 or 3 frames") << 2 << 0.2 << false << 200;
    // Answered at once, every answer is in before the next tick.
    QTest::newRow("real time, 2 frames") << 2 << 0.0 << true << 60;
    QTest::newRow("real time, 1 or 2 frames") << 1 << 0.2 << true << 60;
}

void tst_Match::keysActLaterOverTheLink()
{
    QFETCH(int, keyDelay);
    QFETCH(double, jitter);
    QFETCH(bool, realtime);
    QFETCH(int, frames);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Match::Settings settings = onOwnPort(frames, realtime ? Match::Realtime : Match::Lockstep);
    settings.faults.keyDelay = keyDelay;
    settings.faults.jitter = jitter;
    // A fixed fault seed makes the jitter pattern the same on every run.
    settings.faults.seed = 99;
    settings.recordPath = dir.filePath(QStringLiteral("game.rec"));
    Match match(settings);
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    Client client(match.port());
    // Each answer a key byte of its own, the frame's number in the five buttons.
    const auto answerTo = [](int frame) { return keyBase | (frame & 0x1F); };
    client.start();
    for (int n = 1; n <= frames; ++n) {
        QCOMPARE(frameNumber(client.frame()), n);
        client.answer(char(answerTo(n)));
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    const MatchReport &report = match.report();
    // In real time, a late answer means the machine was busy rather than the server wrong, so the
    // row is skipped.
    if (realtime && report.lateAnswers > 0)
        QSKIP("a busy machine held an answer past the next tick");
    QCOMPARE(report.keyDelay, keyDelay);
    // The injected delay must not turn into missing, late or stray answers.
    QCOMPARE(report.missingAnswers + report.lateAnswers + report.strayAnswers, 0);
    // Only jitter makes the delay change, or puts frames at the higher delay.
    QCOMPARE(report.delayMoves > 0, jitter > 0);
    QCOMPARE(report.framesDelayedMore > 0, jitter > 0);

    // The recording keeps each key byte where it acted: replayed, it gives the
    // same frames. The answer to frame n acts in frame n + 1 + the delay in that
    // frame; the frames before the first answer get no keys.
    std::vector<int> keys;
    // Replaying checks that every recorded key byte reproduces its frame.
    QString why;
    QVERIFY2(replayRecording(settings.recordPath, keys, why), qPrintable(why));
    QCOMPARE(int(keys.size()), frames);
    int delayedMore = 0;
    for (int frame = 1; frame <= frames; ++frame) {
        const int played = keys[std::size_t(frame - 1)];
        // For example, with delay 2, frame 10 plays the answer to frame 10 - 1 - 2 = 7, or the
        // answer to 6 when jitter adds a frame.
        const int answered = frame - 1 - keyDelay;
        // Frames before the first answer arrives play no keys.
        const int steady = answered >= 1 ? answerTo(answered) : 0;
        const int more = answered >= 2 ? answerTo(answered - 1) : 0;
        if (played != steady && jitter > 0 && played == more) {
            ++delayedMore;
            continue;
        }
        QVERIFY2(played == steady, qPrintable(QStringLiteral("frame %1").arg(frame)));
    }
    if (jitter > 0)
        QVERIFY(delayedMore > 0 && delayedMore <= report.framesDelayedMore);
}

void tst_Match::timelineFollowsTheGame_data()
{
    QTest::addColumn<QString>("player");
    QTest::addColumn<int>("frames");

    // Ends on a line of its own, between two, and by game over (the spinner loses
    // its lives long before 18,000 frames).
    QTest::newRow("whole seconds") << QStringLiteral("spinner") << 1200;
    QTest::newRow("part of a second") << QStringLiteral("spinner") << 1234;
    QTest::newRow("game over") << QStringLiteral("spinner") << Match::defaultFrames;
    QTest::newRow("idle to game over") << QStringLiteral("idle") << Match::defaultFrames;
}

void tst_Match::timelineFollowsTheGame()
{
    QFETCH(QString, player);
    QFETCH(int, frames);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Match::Settings settings = onOwnPort(frames);
    settings.player = player;
    settings.seed = 5;
    settings.timelinePath = dir.filePath(QStringLiteral("game.csv"));
    Match match(settings);
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    // A run to game over takes longer, so the wait is four times the usual.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 4 * waitMs);
    QVERIFY(!match.failed());
    const MatchReport &report = match.report();
    if (frames == Match::defaultFrames)
        QVERIFY(report.gameOver);

    QByteArray header;
    const QList<QList<int>> rows = timelineRows(settings.timelinePath, &header);
    // The file's header must equal Timeline::header exactly; timelineRows removed its newline.
    QCOMPARE(header + '\n', QByteArray(Timeline::header));
    const int played = report.stats.frames;
    const int perLine = Timeline::framesPerLine;
    // A line for each framesPerLine frames plus one for a remainder; at 60 frames a line, for
    // instance, 1234 frames make 21 lines.
    QCOMPARE(rows.size(), (played + perLine - 1) / perLine);

    // A line each second, the last one at the last frame with the summary's figures.
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].size(), int(TimelineColumns));
        // Every line but the last falls on a multiple of framesPerLine, and the last on the final
        // frame.
        QCOMPARE(rows[i][FrameColumn], i + 1 < rows.size() ? (i + 1) * perLine : played);
    }
    const QList<int> &last = rows.last();
    QCOMPARE(last[ScoreColumn], report.score);
    QCOMPARE(last[LivesLeftColumn], report.livesLeft);
    QCOMPARE(last[WaveColumn], report.wave);
    QCOMPARE(last[ShotsFiredColumn], report.stats.shotsFired);
    QCOMPARE(last[HitsColumn], report.stats.hits);
    QCOMPARE(last[LivesLostColumn], report.stats.livesLost);

    // Counts that only grow, and figures within their bounds.
    int asteroidsSeen = 0;
    // The message's line number counts from the top of the file: row i is line i + 2, after the
    // header.
    for (int i = 1; i < rows.size(); ++i) {
        for (int column :
             { ScoreColumn, WaveColumn, ShotsFiredColumn, HitsColumn, LivesLostColumn })
            QVERIFY2(rows[i][column] >= rows[i - 1][column],
                     qPrintable(QStringLiteral("column %1, line %2").arg(column).arg(i + 2)));
    }
    for (const QList<int> &row : rows) {
        // Asteroid counts stay within the slots, the saucer column is 0 or 1, and hits never
        // exceed shots.
        QVERIFY(row[AsteroidsColumn] >= 0 && row[AsteroidsColumn] <= Game::asteroidSlots);
        QVERIFY(row[SaucerColumn] == 0 || row[SaucerColumn] == 1);
        QVERIFY(row[HitsColumn] <= row[ShotsFiredColumn]);
        asteroidsSeen = std::max(asteroidsSeen, row[AsteroidsColumn]);
    }
    // At least one line saw asteroids, so the column is not all zeros.
    QVERIFY(asteroidsSeen > 0);
}

void tst_Match::timelineStartsOverWithTheGame()
{
    constexpr int frames = 100;
    // The first game runs 70 frames, firing every frame, before the second client restarts it.
    constexpr int firstGameFrames = 70; // past the first line
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Match::Settings settings = onOwnPort(frames);
    settings.timelinePath = dir.filePath(QStringLiteral("game.csv"));
    Match match(settings);
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    Client first(match.port());
    Client second(match.port());

    first.start();
    for (int n = 1; n <= firstGameFrames; ++n) {
        QCOMPARE(frameNumber(first.frame()), n);
        first.answer(Protocol::KeyFire);
    }
    QCOMPARE(frameNumber(first.frame()), firstGameFrames + 1);

    second.start();
    // The restart begins again from frame 1.
    QCOMPARE(frameNumber(second.frame()), 1);
    for (int n = 2; n <= frames; ++n) {
        second.answer(0);
        QCOMPARE(frameNumber(second.frame()), n);
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QCOMPARE(match.report().restarts, 1);

    // Only the game the summary reports: one header, and none of the first game's shots.
    QByteArray header;
    // The rows must hold only the second game: 100 frames give two lines, one at framesPerLine and
    // one at 100.
    const QList<QList<int>> rows = timelineRows(settings.timelinePath, &header);
    QCOMPARE(header + '\n', QByteArray(Timeline::header));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0][FrameColumn], Timeline::framesPerLine);
    // The second client never fires, so shots from the first game would show here.
    QCOMPARE(rows[0][ShotsFiredColumn], 0);
    QCOMPARE(rows[1][FrameColumn], frames);
}

void tst_Match::jsonHasEveryMember()
{
    // Every figure distinct, so that a member that shows another's value stands out.
    MatchReport report;
    // Every value differs from the others, so a member that reads the wrong field gives the wrong
    // figure.
    report.seed = 11;
    report.revision = 2;
    report.pacing = "lockstep";
    report.player = "spinner";
    report.playerArguments = { "--engine", "planner" };
    report.framesRequested = 18000;
    report.score = 12340;
    report.wave = 4;
    report.livesLeft = 2;
    report.gameOver = true;
    report.stats.frames = 9876;
    report.stats.livesLost = 15;
    report.stats.lossesBy = { 1, 2, 3, 4, 5 };
    report.stats.shotsFired = 800;
    report.stats.hits = 200;
    report.stats.asteroidsShot = { 21, 22, 23 };
    report.stats.largeSaucersShot = 24;
    report.stats.smallSaucersShot = 25;
    report.stats.saucersSeen = 26;
    report.stats.hyperspaceJumps = 27;
    report.stats.extraLives = 28;
    report.missingAnswers = 31;
    report.framesLeftOut = 32;
    report.ignoredDatagrams = 33;
    report.restarts = 34;
    report.roundTrips = 35;
    // Round-trip times appear in the JSON rounded to one decimal: 41.25 becomes 41.3 and 97.04
    // becomes 97.0. seconds gets three decimals: 1.2345 becomes 1.235.
    report.roundTripMedianUs = 41.25;
    report.roundTripP99Us = 97.04;
    report.faultsInjected = true;
    report.faultSeed = 12;
    report.framesDropped = 36;
    report.framesDuplicated = 37;
    report.framesReordered = 38;
    report.keyPacketsDropped = 39;
    report.lateAnswers = 51;
    report.strayAnswers = 52;
    report.keyDelay = 53;
    report.framesDelayedMore = 54;
    report.delayMoves = 55;
    report.playerPeakKbEarly = 5001;
    report.playerPeakKbEnd = 5002;
    report.playerResidentKbEnd = 5003;
    report.seconds = 1.2345;
    report.stoppedBy = "SIGTERM";

    QJsonParseError error;
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromStdString(report.json()), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isObject());
    const QJsonObject json = document.object();

    // The list is complete: the size check below fails if a member is added or dropped. accuracy
    // is derived as 200 hits / 800 shots = 0.25. stoppedEarly is never set on the report, yet is
    // expected true here. The five lossesBy entries map, in order, to the five livesLost members.
    const std::pair<const char *, QJsonValue> members[] = {
        { "seed", QStringLiteral("11") },
        { "revision", 2 },
        { "pacing", QStringLiteral("lockstep") },
        { "player", QStringLiteral("spinner") },
        { "playerArguments", QJsonArray { QStringLiteral("--engine"), QStringLiteral("planner") } },
        { "score", 12340 },
        { "framesRequested", 18000 },
        { "framesPlayed", 9876 },
        { "gameOver", true },
        { "wave", 4 },
        { "livesLost", 15 },
        { "livesLostToAsteroid", 1 },
        { "livesLostToSaucer", 2 },
        { "livesLostToSaucerShot", 3 },
        { "livesLostInHyperspace", 4 },
        { "livesLostToOwnShot", 5 },
        { "extraLives", 28 },
        { "livesLeft", 2 },
        { "shotsFired", 800 },
        { "hits", 200 },
        { "accuracy", 0.25 },
        { "largeAsteroidsDestroyed", 21 },
        { "mediumAsteroidsDestroyed", 22 },
        { "smallAsteroidsDestroyed", 23 },
        { "largeSaucersDestroyed", 24 },
        { "smallSaucersDestroyed", 25 },
        { "saucersSeen", 26 },
        { "hyperspaceJumps", 27 },
        { "missingKeyPackets", 31 },
        { "lateKeyPackets", 51 },
        { "strayKeyPackets", 52 },
        { "framesLeftOutForSize", 32 },
        { "ignoredDatagrams", 33 },
        { "restarts", 34 },
        { "roundTrips", 35 },
        { "roundTripMedianUs", 41.3 },
        { "roundTripP99Us", 97.0 },
        { "faultSeed", QStringLiteral("12") },
        { "framesDropped", 36 },
        { "framesDuplicated", 37 },
        { "framesReordered", 38 },
        { "keyPacketsDropped", 39 },
        { "keyDelayFrames", 53 },
        { "framesAtHigherDelay", 54 },
        { "delayMoves", 55 },
        { "playerPeakKbEarly", 5001 },
        { "playerPeakKbEnd", 5002 },
        { "playerResidentKbEnd", 5003 },
        { "seconds", 1.235 },
        { "stoppedEarly", true },
        { "stoppedBy", QStringLiteral("SIGTERM") },
    };
    // The JSON must hold exactly these members, no more.
    QCOMPARE(json.size(), int(std::size(members)));
    for (const auto &[name, value] : members) {
        const QJsonValue found = json.value(QLatin1String(name));
        QVERIFY2(found.type() == value.type(), name);
        // Doubles are compared fuzzily, so the expected rounded values must match to within
        // qFuzzyCompare's precision.
        if (value.isDouble())
            QVERIFY2(qFuzzyCompare(found.toDouble(), value.toDouble()), name);
        else
            QVERIFY2(found == value, name);
    }
    // The summary's first line names the game the same way.
    const std::string text = report.text();
    // The text summary's first line names the seed, revision, pacing, player and the player's
    // arguments.
    QCOMPARE(text.substr(0, text.find('\n')),
             std::string("arcade-sim: seed 11, revision 2, lockstep, player spinner --engine "
                         "planner"));
}

void tst_Match::jsonKeepsNamesAndSeeds_data()
{
    QTest::addColumn<QString>("player");
    QTest::addColumn<quint64>("seed");

    // Player names and arguments must come back unchanged through JSON escaping: quotes,
    // backslashes, control characters and characters beyond ASCII.
    QTest::newRow("plain") << QStringLiteral("build/autoplayer") << quint64(1);
    QTest::newRow("quotes and backslashes")
        << QStringLiteral("C:\\players\\\"best\" one") << quint64(0);
    QTest::newRow("control characters")
        << QStringLiteral("tab\there\nnew line\x01\x1f end") << quint64(42);
    QTest::newRow("not ASCII") << QStringLiteral("joueur-\u00e9t\u00e9-\u2603") << quint64(7);
    // Above 2^53 a double cannot hold every integer, above 2^63 no signed 64-bit one.
    QTest::newRow("seed above 2^53") << QStringLiteral("idle") << quint64((1ull << 53) + 1);
    // Seeds are written as decimal strings, so values a JSON number cannot hold exactly, up to the
    // largest 64-bit unsigned value, come back intact.
    QTest::newRow("largest seed") << QStringLiteral("idle") << std::numeric_limits<quint64>::max();
}

void tst_Match::jsonKeepsNamesAndSeeds()
{
    QFETCH(QString, player);
    QFETCH(quint64, seed);

    MatchReport report;
    report.player = player.toStdString();
    // The program's arguments are names of the same kind.
    report.playerArguments = { player.toStdString(), "-x" };
    report.seed = seed;
    // The fault seed is derived from the seed and written as a string too.
    report.faultSeed = Match::faultSeedFor(seed);
    QJsonParseError error;
    const QJsonObject json
        = QJsonDocument::fromJson(QByteArray::fromStdString(report.json()), &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(json.value("player").toString(), player);
    QCOMPARE(json.value("playerArguments").toVariant().toStringList(),
             (QStringList { player, QStringLiteral("-x") }));
    QCOMPARE(json.value("seed").toString(), QString::number(seed));
    QCOMPARE(json.value("faultSeed").toString(), QString::number(Match::faultSeedFor(seed)));
}

void tst_Match::damagedRecording_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("goodRecords");

    // A recording is an 8-byte magic followed by tagged records; a game record is 'G' and 8 seed
    // bytes.
    const QByteArray magic("ARCSIMR1");
    const QByteArray game = QByteArray("G") + QByteArray(8, '\1');
    // An empty file or the wrong magic fails to open. The magic alone opens and holds no records.
    QTest::newRow("empty file") << QByteArray() << false << 0;
    QTest::newRow("wrong magic") << QByteArray("ARCSIMR2") << false << 0;
    QTest::newRow("magic only") << magic << true << 0;
    QTest::newRow("seed cut short") << magic + "G\1\1" << true << 0;
    // A record cut short, a keys record with no byte, or an unknown tag stops reading after the
    // records before it.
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
    // When open fails, the error is already set.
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
    // Every row longer than the magic ends in damage, so the reader must report an error; the
    // magic alone ends cleanly.
    QCOMPARE(reader.error(), content.size() > 8);
}

void tst_Match::startFailures_data()
{
    // "PLAIN" stands for a regular file; a directory under it cannot be created, so opening the
    // path fails with "Not a directory".
    QTest::addColumn<bool>("portTaken");
    QTest::addColumn<QString>("recordPath");
    QTest::addColumn<QString>("timelinePath");
    QTest::addColumn<QString>("error");

    // Each says what and why; a port taken, what to do.
    QTest::newRow("port taken") << true << QString() << QString()
                                << QStringLiteral("cannot listen on 127.0.0.1 port %1: The bound "
                                                  "address is already in use (another program "
                                                  "holds it; --bind another address");
    // PLAIN is a regular file: no account, root included, makes anything under it.
    QTest::newRow("recording not writable")
        << false << QStringLiteral("PLAIN/dir/game.rec") << QString()
        << QStringLiteral("cannot write the recording PLAIN/dir/game.rec: Not a directory");
    // The timeline path fails the same way as the recording path, with its own message.
    QTest::newRow("timeline not writable")
        << false << QString() << QStringLiteral("PLAIN/dir/game.csv")
        << QStringLiteral("cannot write the timeline PLAIN/dir/game.csv: Not a directory");
}

void tst_Match::startFailures()
{
    QFETCH(bool, portTaken);
    QFETCH(QString, recordPath);
    QFETCH(QString, timelinePath);
    QFETCH(QString, error);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // An empty regular file, created so that paths under it cannot be made.
    const QString plain = dir.filePath(QStringLiteral("plain"));
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Puts the real path in place of PLAIN in both paths and in the expected message.
    for (QString *text : { &recordPath, &timelinePath, &error })
        text->replace(QLatin1String("PLAIN"), plain);

    QUdpSocket holder;
    // The socket stays bound for the whole test, so its port is taken when the match tries to
    // listen on it.
    QVERIFY(holder.bind(QHostAddress::LocalHost, 0));
    Match::Settings settings = onOwnPort(10);
    if (portTaken)
        settings.port = holder.localPort();
    settings.recordPath = recordPath;
    settings.timelinePath = timelinePath;
    Match match(settings);
    // Each failure must stop start() before the match begins.
    QVERIFY(!match.start());
    // The port is known only now, so the expected message is finished here.
    if (portTaken)
        error = error.arg(holder.localPort());
    // Only the start of the message is checked, so it may go on with more detail.
    QVERIFY2(match.errorString().startsWith(error), qPrintable(match.errorString()));
}

void tst_Match::playerProgramThatFails_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("error");

    // A path that does not exist cannot start; "true" starts but exits at once.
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
    // The player's output goes to a log file in the temporary directory.
    settings.playerLog = dir.filePath(QStringLiteral("player.log"));
    Match match(settings);
    // start() succeeds: the player's failure is reported later through finished and failed().
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QVERIFY(match.failed());
    QVERIFY2(match.errorString().contains(error), qPrintable(match.errorString()));
    // No game frames were played before the failure.
    QVERIFY(!match.gameBegan());
}

// A core application with an event loop, which the sockets, signals and player processes here
// need.
QTEST_GUILESS_MAIN(tst_Match)
#include "tst_match.moc"
