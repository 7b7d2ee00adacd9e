/*
 * Tests arcade-sim's replay of recordings and its death reels, both in process through Match and
 * Replay and as a child program. initTestCase plays one idle game of quickLossSeed with a full
 * recording and death reels, and most later tests replay those files, so it must run first. Client
 * acts as the player at the other end of the UDP link. readRecording turns a file back into
 * parallel lists of frames, game frame numbers and keys, and lossesIn re-steps a Game under those
 * keys to find each lost life, the reference that reels and replay reports are checked against.
 * Other tests hand-build damaged or player-named recordings to check exact error messages and
 * which engine a replay passes its player.
 */
#include "machine/displaylistwriter.h"
#include "machine/game.h"
#include "protocol/protocol.h"
#include "sim/deathreels.h"
#include "sim/match.h"
#include "sim/recordingreader.h"
#include "sim/recordingwriter.h"
#include "sim/replay.h"

#include "arcadesimrun.h"
#include "testaddress.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <array>

namespace {

// The wait allowed for a datagram, a signal or the port line to appear; it also serves as the
// replay's answer timeout.
constexpr int waitMs = 5000;
constexpr int runTimeoutMs = 60000;
// 1 for a run that failed, and 2 for a command-line error, which badOptions also expects to end
// with a pointer to --help.
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;
// A key byte is keyBase with some of keyBits set; Client::answer builds its keys this way.
constexpr char keyBase = 0x40;
constexpr char keyBits = 0x1F; // hyperspace, fire, thrust, right, left
// The idle player's game of this seed loses its first life within ten seconds
// (frame 535), its second at 2267 and its last at 4278, before game over.
constexpr std::uint64_t quickLossSeed = 3;

// A player at the far end of the link, on a port of its own: sends the start
// packet and answers every frame, pressing one key or another, which a replay
// ignores. Waiting for a datagram from a
// stand-in in this process runs the event loop; from another process, it blocks.
class Client
{
public:
    enum Server {
        InProcess,
        OtherProcess
    };

    // Binds an ephemeral loopback port, so each Client is a distinct sender;
    // newSenderStartsTheReplayOver depends on two Clients differing.
    Client(quint16 serverPort, Server server) : m_serverPort(serverPort), m_server(server)
    {
        m_socket.bind(QHostAddress::LocalHost, 0);
    }

    // Has the same layout as an answer at sequence 0: '@' is 0x40, keyBase with no key bit,
    // followed by the character '0'.
    void start() { send("zorbax@0"); }
    void answer()
    {
        // Incremented first, so the first answer carries 1; as a quint8 the sequence wraps to 0
        // after 255.
        ++m_sequence;
        // The key character is keyBase with the sequence's low five bits: sequence 1 gives 0x41,
        // and 33 gives 0x41 again. The last character is '0' plus the sequence.
        send(QByteArray("zorbax") + char(keyBase | (m_sequence & keyBits))
             + char('0' + m_sequence));
    }
    // The next datagram, or an empty array when none comes in time.
    QByteArray frame(int timeoutMs = waitMs)
    {
        // In process, the replay runs only while the event loop does, so qWaitFor spins that loop.
        // For another process a blocking wait is enough, but a datagram already queued is taken
        // first, because waitForReadyRead may not signal again for it.
        const bool arrived = m_server == InProcess
            ? QTest::qWaitFor([this] { return m_socket.hasPendingDatagrams(); }, timeoutMs)
            : m_socket.hasPendingDatagrams() || m_socket.waitForReadyRead(timeoutMs);
        if (!arrived)
            return {};
        // Sized from the pending datagram so the whole of it is read in one call.
        QByteArray datagram(int(m_socket.pendingDatagramSize()), '\0');
        m_socket.readDatagram(datagram.data(), datagram.size());
        return datagram;
    }
    // Every frame until none comes for a while, each answered.
    QList<QByteArray> frames(int quietMs = 500)
    {
        QList<QByteArray> received;
        // The first frame may take waitMs, each later one only quietMs. The first gap that long
        // ends the list, so a slow start is not mistaken for the end.
        for (QByteArray datagram = frame(); !datagram.isEmpty(); datagram = frame(quietMs)) {
            received.append(datagram);
            // Each frame is answered before the next wait, because in lockstep the replay waits
            // for that answer before sending the next frame.
            answer();
        }
        return received;
    }

private:
    void send(const QByteArray &datagram)
    {
        m_socket.writeDatagram(datagram, QHostAddress::LocalHost, m_serverPort);
    }

    QUdpSocket m_socket;
    quint16 m_serverPort;
    Server m_server;
    // Counts answers only; start does not advance it.
    quint8 m_sequence = 0;
};

// A recording read back whole: each frame with the keys that made it and the
// game's number of it.
struct Recorded
{
    // frames, numbers and keys run in parallel, one entry per frame record in file order.
    QList<QByteArray> frames;
    QList<int> numbers;
    QList<quint8> keys;
    QList<RecordingReader::Record> headers; // game and reel records
    QList<RecordingReader::Record> players; // player records
    // Set when the file cannot be opened or the reader stops on a damaged record.
    bool error = false;
};

Recorded readRecording(const QString &path)
{
    Recorded recorded;
    RecordingReader reader;
    if (!reader.open(path.toStdString())) {
        recorded.error = true;
        return recorded;
    }
    RecordingReader::Record record;
    quint8 keys = 0;
    // Frame numbers start at 1 after a game record, or at a reel record's firstFrame, and rise by
    // one per frame record.
    int number = 1;
    while (reader.next(record)) {
        switch (record.tag) {
        case Recording::gameTag:
            // A game record starts over with no keys pressed and numbering from 1.
            keys = 0;
            number = 1;
            recorded.headers.append(record);
            break;
        case Recording::reelTag:
            number = int(record.firstFrame);
            recorded.headers.append(record);
            break;
        case Recording::playerTag:
            recorded.players.append(record);
            break;
        case Recording::keysTag:
            // A keys record holds for every frame after it until the next keys record.
            keys = record.keyByte;
            break;
        case Recording::frameTag:
            recorded.frames.append(
                QByteArray(reinterpret_cast<const char *>(record.datagram.data()),
                           int(record.datagram.size())));
            recorded.numbers.append(number++);
            recorded.keys.append(keys);
            break;
        }
    }
    // Checked after the loop to tell a clean end from a damaged file; what was read before the
    // error is still returned.
    recorded.error = reader.error();
    return recorded;
}

struct Loss
{
    // frame is the game's frame number of the loss, and cause an index below Game::lossCauseCount.
    int frame = 0;
    int cause = 0;
};

// The lives lost in a recorded game, found by playing its seed again under its keys.
QList<Loss> lossesIn(const Recorded &game)
{
    // Steps from the seed's first frame, so it needs a whole game's recording with at least one
    // header; every call here passes a full recording, never a reel.
    Game replayed(game.headers.first().seed);
    QList<Loss> losses;
    Game::Stats before = replayed.stats();
    for (int i = 0; i < game.frames.size(); ++i) {
        replayed.step(game.keys[i]);
        const Game::Stats &after = replayed.stats();
        // A frame whose livesLost count changed is a loss, recorded under that frame's game
        // number.
        if (after.livesLost != before.livesLost) {
            Loss loss { game.numbers[i], 0 };
            // If more than one cause count changed in the frame, the highest changed cause index
            // wins.
            for (int cause = 0; cause < Game::lossCauseCount; ++cause) {
                if (after.lossesBy[std::size_t(cause)] != before.lossesBy[std::size_t(cause)])
                    loss.cause = cause;
            }
            losses.append(loss);
        }
        before = after;
    }
    return losses;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

std::vector<std::string> stdStrings(const QStringList &list)
{
    std::vector<std::string> strings;
    for (const QString &text : list)
        strings.push_back(text.toStdString());
    return strings;
}

QStringList qStrings(const std::vector<std::string> &strings)
{
    QStringList list;
    for (const std::string &text : strings)
        list.append(QString::fromStdString(text));
    return list;
}

// A recording of a game's frames as RecordingWriter writes it, named as played by
// player: the program and then its arguments; without a player record when
// player is empty, as an older file or one of a built-in player is.
void writeRecording(const QString &path, const QStringList &player, const QList<QByteArray> &frames)
{
    RecordingWriter writer;
    QVERIFY(writer.open(path.toStdString()));
    // The player record has to come before the game record; damagedRecording shows the reader
    // refusing one after it.
    if (!player.isEmpty())
        writer.player(player.first().toStdString(), stdStrings(player.mid(1)));
    // Always quickLossSeed, whichever game the frames came from; the tests that use these files
    // check that seed.
    writer.startGame(quickLossSeed);
    for (const QByteArray &frame : frames)
        writer.frame(reinterpret_cast<const std::uint8_t *>(frame.constData()));
    // close reports whether everything reached the file.
    QVERIFY(writer.close());
}

// Reads what the wrapper's printf wrote: each argument followed by a 0 byte. A missing file gives
// an empty list.
QStringList argumentsIn(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList arguments;
    for (const QByteArray &argument : file.readAll().split('\0'))
        arguments.append(QString::fromUtf8(argument));
    arguments.removeLast(); // after the last 0 byte
    return arguments;
}

} // namespace

// arcade-sim --replay and --keep-deaths: the death reels of a game against the
// game's full recording, replays compared datagram by datagram with the file, the
// player record and the engine a replay gives its player, and the command line's
// errors.
class tst_Replay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deathReelsOfAGame_data();
    void deathReelsOfAGame();
    void replaySendsTheFileByteForByte_data();
    void replaySendsTheFileByteForByte();
    void newSenderStartsTheReplayOver();
    void replayedByTheProgram_data();
    void replayedByTheProgram();
    void delayedGameOfTheProgram();
    void playerProgramThatFails_data();
    void playerProgramThatFails();
    void damagedRecording_data();
    void damagedRecording();
    void playerRecordWrittenAndRead_data();
    void playerRecordWrittenAndRead();
    void replayChoosesTheRecordedEngine_data();
    void replayChoosesTheRecordedEngine();
    void playerTooLongToRecord_data();
    void playerTooLongToRecord();
    void badOptions_data();
    void badOptions();
    void deathReelDirectoryNotWritable_data();
    void deathReelDirectoryNotWritable();

private:
    using Run = ArcadeSimRun;
    // Every run writes the same run.json, so each result's JSON must be used before the next run
    // replaces it.
    Run run(const QStringList &arguments, bool quiet = true);

    QTemporaryDir m_dir;
    QString m_fullRecording;
    QString m_reelDir;
    // m_fullRecording, m_reelDir and m_gameJson are set by initTestCase and read by the tests
    // after it.
    QJsonObject m_gameJson;
};

tst_Replay::Run tst_Replay::run(const QStringList &arguments, bool quiet)
{
    return runArcadeSim(arguments, m_dir.filePath(QStringLiteral("run.json")), runTimeoutMs, quiet);
}

// One game of the idle player through the program itself, recorded whole and
// with its death reels: the files the replays below play.
void tst_Replay::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_fullRecording = m_dir.filePath(QStringLiteral("full.rec"));
    // A nested directory that does not yet exist in the fresh temporary directory, so the program
    // has to make it.
    m_reelDir = m_dir.filePath(QStringLiteral("reels/made"));
    const Run game
        = run({ "--player", "idle", "--lockstep", "--seed", QString::number(quickLossSeed),
                "--record", m_fullRecording, "--keep-deaths", m_reelDir });
    QVERIFY2(game.exitCode == 0, qPrintable(game.errors));
    m_gameJson = game.json;

    // The summary names the reels, one per life lost, as the JSON does.
    const QJsonArray reels = game.json.value("deathReels").toArray();
    // One reel per life lost, and more than one, so the rows that replay reel index 1 have one to
    // replay.
    QCOMPARE(reels.size(), game.json.value("livesLost").toInt());
    QVERIFY(reels.size() > 1);
    for (const QJsonValue &reel : reels) {
        QVERIFY2(QFile::exists(reel.toString()), qPrintable(reel.toString()));
        QVERIFY(game.summary.contains(reel.toString()));
    }
    QVERIFY(game.summary.contains(QStringLiteral("death reels ")));
}

void tst_Replay::deathReelsOfAGame_data()
{
    QTest::addColumn<int>("frames");

    // By the loss frames of quickLossSeed: 2300 ends 33 frames after the loss at 2267, 2267 ends
    // on that loss, and 300 ends before the first loss at 535.
    QTest::newRow("to game over, the first loss within ten seconds") << Match::defaultFrames;
    QTest::newRow("ended 33 frames after a loss: its reel ends with the game") << 2300;
    QTest::newRow("ended in the frame of a loss") << 2267;
    QTest::newRow("no life lost") << 300;
}

// The reels of a game played in process, each checked against the game's full
// recording: one per life lost, named and headed by the seed and the frame of
// the loss, holding the frames before it and a second after, byte for byte, and
// each replayed in full.
void tst_Replay::deathReelsOfAGame()
{
    QFETCH(int, frames);

    QTemporaryDir dir;
    Match::Settings settings;
    settings.player = QStringLiteral("idle");
    settings.pacing = Match::Lockstep;
    settings.seed = quickLossSeed;
    settings.frames = frames;
    settings.progress = false;
    // Both output paths sit in a per-row directory, so rows never see each other's reels.
    settings.recordPath = dir.filePath(QStringLiteral("full.rec"));
    settings.deathReelDir = dir.filePath(QStringLiteral("reels"));
    Match match(settings);
    QVERIFY(match.start());
    QSignalSpy finished(&match, &Match::finished);
    // The in-process game runs on the event loop, which QTRY spins while it waits.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    QVERIFY2(!match.failed(), qPrintable(match.errorString()));

    const Recorded game = readRecording(settings.recordPath);
    QVERIFY(!game.error);
    const QList<Loss> losses = lossesIn(game);
    const MatchReport &report = match.report();
    // The losses found by re-stepping must match the report's count; the reels are then matched to
    // the losses in order.
    QCOMPARE(losses.size(), report.stats.livesLost);
    QVERIFY(report.deathReelsKept);
    QCOMPARE(int(report.deathReels.size()), losses.size());
    const QString text = QString::fromStdString(report.text());
    // With no loss, the text still has a death reels line, and it says none.
    if (losses.isEmpty())
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("death reels +none\n"))),
                 qPrintable(text));
    // In every row the JSON carries a deathReels array, empty when no life was lost.
    QVERIFY(QJsonDocument::fromJson(QByteArray::fromStdString(report.json()))
                .object()
                .value("deathReels")
                .isArray());

    for (int i = 0; i < losses.size(); ++i) {
        const Loss loss = losses[i];
        const QString path = QString::fromStdString(report.deathReels[std::size_t(i)]);
        // The name holds the seed, then the loss frame padded with zeros to six digits: the loss
        // at 535 gives death-seed3-frame000535.rec.
        QCOMPARE(QFileInfo(path).fileName(),
                 QStringLiteral("death-seed%1-frame%2.rec")
                     .arg(quickLossSeed)
                     .arg(loss.frame, 6, 10, QLatin1Char('0')));
        QVERIFY(text.contains(path));

        const Recorded reel = readRecording(path);
        QVERIFY(!reel.error);
        QCOMPARE(reel.headers.size(), 1);
        const RecordingReader::Record &header = reel.headers.first();
        QCOMPARE(header.tag, Recording::reelTag);
        QCOMPARE(header.seed, quickLossSeed);
        // first is the start of framesBeforeLoss frames ending at the loss, clamped to frame 1.
        // last is framesAfterLoss frames after it, clamped to the game's last frame, so in the
        // 2267-frame row last is the loss frame itself.
        const int first = std::max(1, loss.frame - DeathReels::framesBeforeLoss + 1);
        const int last = std::min(loss.frame + DeathReels::framesAfterLoss, game.numbers.last());
        QCOMPARE(int(header.firstFrame), first);
        QCOMPARE(int(header.lossFrame), loss.frame);
        QCOMPARE(int(header.lossCause), loss.cause);

        // The game's own frames, with the keys that made them.
        QCOMPARE(reel.frames.size(), last - first + 1);
        QCOMPARE(reel.numbers.first(), first);
        for (int k = 0; k < reel.frames.size(); ++k) {
            // Game numbers start at 1, so game frame n sits at index n - 1 of the full recording.
            const int inGame = first - 1 + k;
            QCOMPARE(reel.frames[k], game.frames[inGame]);
            QCOMPARE(reel.keys[k], game.keys[inGame]);
        }

        // A reel is a recording to replay.
        Replay::Settings replaySettings;
        replaySettings.path = path;
        // Port 0 lets the system choose a port; the client reads the chosen one back through
        // replay.port().
        replaySettings.port = 0;
        replaySettings.pacing = Match::Lockstep;
        replaySettings.answerTimeoutMs = waitMs;
        replaySettings.progress = false;
        Replay replay(replaySettings);
        QVERIFY2(replay.start(), qPrintable(replay.errorString()));
        QSignalSpy replayed(&replay, &Replay::finished);
        Client client(replay.port(), Client::InProcess);
        client.start();
        // The client must receive exactly the reel's frames, in order, and answer each one.
        QCOMPARE(client.frames(), reel.frames);
        QTRY_COMPARE_WITH_TIMEOUT(replayed.count(), 1, waitMs);
        QVERIFY(replay.report().reel);
        // The loss frame and the sent range are reported as game frame numbers, not as the
        // player's count from 1.
        QCOMPARE(replay.report().reelLossFrame, loss.frame);
        QCOMPARE(replay.report().firstFrameSent, first);
        QCOMPARE(replay.report().lastFrameSent, last);
    }
}

void tst_Replay::replaySendsTheFileByteForByte_data()
{
    QTest::addColumn<QString>("file"); // "full" or the reel's index
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("from"); // the game's frame the stream starts at
    QTest::addColumn<int>("frames"); // sent; 0: to the end

    QTest::newRow("whole game, lockstep") << "full" << QStringList { "--lockstep" } << 1 << 0;
    QTest::newRow("from frame 4000 of the game")
        << "full" << QStringList { "--lockstep", "--from", "4000" } << 4000 << 0;
    QTest::newRow("from a frame with the wrapped number 0")
        << "full" << QStringList { "--lockstep", "--from", "256", "--frames", "300" } << 256 << 300;
    // In these rows, from 0 stands for the file's first frame and -1 for the reel's loss frame;
    // the test resolves both from the file.
    QTest::newRow("second death reel, lockstep") << "1" << QStringList { "--lockstep" } << 0 << 0;
    QTest::newRow("death reel from its loss frame")
        << "1" << QStringList { "--lockstep", "--from", "loss" } << -1 << 0;
    QTest::newRow("death reel, 100 frames before its loss")
        << "1" << QStringList { "--lockstep", "--frames", "100" } << 0 << 100;
    QTest::newRow("real time, 90 frames")
        << "full" << QStringList { "--realtime", "--frames", "90" } << 1 << 90;
}

// The program streams the file's frame records to a socket that plays the
// player's part; every datagram is compared with the file. It says which game
// frame the player's first is, and which of the player's frames a reel's loss is.
void tst_Replay::replaySendsTheFileByteForByte()
{
    QFETCH(QString, file);
    QFETCH(QStringList, options);
    QFETCH(int, from);
    QFETCH(int, frames);

    const QJsonArray reels = m_gameJson.value("deathReels").toArray();
    const QString path
        = file == QLatin1String("full") ? m_fullRecording : reels.at(file.toInt()).toString();
    const Recorded recorded = readRecording(path);
    QVERIFY(!recorded.error);
    // 0 becomes the first number in the file: 1 for the full game, or the reel's firstFrame.
    if (from == 0)
        from = recorded.numbers.first();
    if (from < 0) {
        // -1 becomes the reel's loss frame, and that number replaces the word loss in the options,
        // so the program receives a number after --from.
        from = int(recorded.headers.first().lossFrame);
        options.replaceInStrings(QStringLiteral("loss"), QString::number(from));
    }
    // The index of the start frame in the file; it must be one of the file's numbers.
    const int first = int(recorded.numbers.indexOf(from));
    QVERIFY(first >= 0);
    // With frames 0 the length asked for is the whole file, which mid clamps to the frames left
    // after first.
    const QList<QByteArray> expected
        = recorded.frames.mid(first, frames > 0 ? frames : recorded.frames.size());

    const QString json = m_dir.filePath(QStringLiteral("replay.json"));
    QProcess sim;
    sim.start(QStringLiteral(ARCADE_SIM_PROGRAM),
              QStringList { "--replay", path, "--port", "0", "--timeout", QString::number(waitMs),
                            "--json", json }
                  + options);
    QVERIFY(sim.waitForStarted());
    // The chosen port is in the line that says it waits.
    const QRegularExpression waiting(
        QStringLiteral("waiting for a start packet on \\S+ port (\\d+)"));
    QString errors;
    QRegularExpressionMatch port;
    // Adds each poll's standard error to errors, so the whole stream is still there for the
    // message check after the replay.
    const auto portNamed = [&] {
        errors += QString::fromLocal8Bit(sim.readAllStandardError());
        port = waiting.match(errors);
        return port.hasMatch();
    };
    QTRY_VERIFY_WITH_TIMEOUT(portNamed(), waitMs);

    // Another process runs the replay, so the client blocks on its socket while the program runs
    // on its own.
    Client client(quint16(port.captured(1).toUInt()), Client::OtherProcess);
    client.start();
    const QList<QByteArray> received = client.frames();
    // Often over already: the events processed while waiting for frames saw it end.
    QVERIFY(sim.state() == QProcess::NotRunning || sim.waitForFinished(waitMs));
    QCOMPARE(sim.exitCode(), 0);
    QCOMPARE(received.size(), expected.size());
    for (int i = 0; i < received.size(); ++i)
        QVERIFY2(received[i] == expected[i], qPrintable(QStringLiteral("datagram %1").arg(i)));

    errors += QString::fromLocal8Bit(sim.readAllStandardError());
    QString firstFrame
        = QStringLiteral("arcade-sim: replaying from game frame %1 (the player's frame 1)")
              .arg(from);
    const RecordingReader::Record &header = recorded.headers.first();
    const int loss = int(header.lossFrame);
    // The loss is named only for a reel whose loss frame falls among the frames sent. It is the
    // player's frame loss - from + 1, so a replay that starts at the loss puts it at the player's
    // frame 1.
    if (header.tag == Recording::reelTag && loss >= from && loss < from + int(expected.size()))
        firstFrame += QStringLiteral("; the life was lost in game frame %1 (the player's frame %2)")
                          .arg(loss)
                          .arg(loss - from + 1);
    // Matched together with its newline, so a line carrying more text after it does not pass.
    QVERIFY2(errors.contains(firstFrame + QLatin1Char('\n')), qPrintable(errors));

    QFile jsonFile(json);
    QVERIFY(jsonFile.open(QIODevice::ReadOnly));
    const QJsonObject summary = QJsonDocument::fromJson(jsonFile.readAll()).object();
    QCOMPARE(summary.value("replay").toString(), path);
    const QJsonArray seeds = summary.value("seeds").toArray();
    QCOMPARE(seeds.size(), 1);
    QCOMPARE(seeds.first().toString(), QString::number(quickLossSeed));
    QCOMPARE(summary.value("framesSent").toInt(), expected.size());
    QCOMPARE(summary.value("firstFrameSent").toInt(), from);
    QCOMPARE(summary.value("lastFrameSent").toInt(), from + int(expected.size()) - 1);
    // Every frame answered in time, late or never.
    QCOMPARE(summary.value("framesAnswered").toInt() + summary.value("lateKeyPackets").toInt()
                 + summary.value("missingKeyPackets").toInt(),
             expected.size());
    // In lockstep no frame may go unanswered; in real time some may.
    if (options.contains(QStringLiteral("--lockstep")))
        QCOMPARE(summary.value("missingKeyPackets").toInt(), 0);
    const QString text = QString::fromLocal8Bit(sim.readAllStandardOutput());
    QVERIFY2(text.startsWith(QStringLiteral("arcade-sim: replay of %1").arg(path)),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("recorded seeds          %1").arg(quickLossSeed)));
}

void tst_Replay::newSenderStartsTheReplayOver()
{
    Replay::Settings settings;
    settings.path = m_fullRecording;
    settings.port = 0;
    settings.pacing = Match::Lockstep;
    settings.answerTimeoutMs = waitMs;
    // from 100 is index 99, because the full recording's numbers start at 1.
    settings.from = 100;
    settings.frames = 20;
    settings.progress = false;
    Replay replay(settings);
    QVERIFY2(replay.start(), qPrintable(replay.errorString()));
    QSignalSpy finished(&replay, &Replay::finished);
    const Recorded recorded = readRecording(m_fullRecording);

    Client first(replay.port(), Client::InProcess);
    first.start();
    for (int i = 0; i < 5; ++i) {
        // The first client takes frames 100 to 104 and answers each one.
        QCOMPARE(first.frame(), recorded.frames[99 + i]);
        first.answer();
    }
    Client second(replay.port(), Client::InProcess);
    // A start packet from a new sender begins the stream again at frame 100, and the second client
    // receives all 20 frames.
    second.start();
    QCOMPARE(second.frames(), recorded.frames.mid(99, 20));
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    // framesSent and framesAnswered count only the restarted stream: 20, not the 25 sent in all.
    QCOMPARE(replay.report().restarts, 1);
    QCOMPARE(replay.report().framesSent, 20);
    QCOMPARE(replay.report().framesAnswered, 20);
}

void tst_Replay::playerProgramThatFails_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("error");

    QTest::newRow("missing") << QStringLiteral("/nonexistent/player")
                             << QStringLiteral("cannot start /nonexistent/player: ");
    QTest::newRow("ends at once") << QStringLiteral(
        "true") << QStringLiteral("true ended before the replay did (exit code 0)");
}

// The replay fails once, with the first reason, and finishes without a stream.
void tst_Replay::playerProgramThatFails()
{
    QFETCH(QString, program);
    QFETCH(QString, error);

    Replay::Settings settings;
    settings.path = m_fullRecording;
    settings.port = 0;
    // Each row's program fails before any frame is sent: one cannot start, the other exits at
    // once.
    settings.player = program;
    settings.playerLog = m_dir.filePath(QStringLiteral("failing-player.log"));
    settings.progress = false;
    Replay replay(settings);
    QVERIFY2(replay.start(), qPrintable(replay.errorString()));
    QSignalSpy finished(&replay, &Replay::finished);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, waitMs);
    // startsWith, because the missing program's message goes on with the system's reason.
    QVERIFY2(replay.errorString().startsWith(error), qPrintable(replay.errorString()));
    QVERIFY(!replay.streamBegan());
    // A second finished signal within 100 ms would mean the failure was reported twice.
    QTest::qWait(100);
    QCOMPARE(finished.count(), 1);
}

void tst_Replay::replayedByTheProgram_data()
{
    QTest::addColumn<QString>("pacing");
    QTest::addColumn<int>("frames"); // 0: the whole reel

    QTest::newRow("lockstep, the whole reel") << QStringLiteral("--lockstep") << 0;
    QTest::newRow("real time, two seconds") << QStringLiteral("--realtime") << 120;
}

// --player PROGRAM starts the player against the replay, on port 1979 at the
// test's own address; it answers the replayed frames as it would a game's.
void tst_Replay::replayedByTheProgram()
{
    QFETCH(QString, pacing);
    QFETCH(int, frames);

    // The first death reel of initTestCase's game.
    const QString reel = m_gameJson.value("deathReels").toArray().first().toString();
    QStringList arguments { "--replay", reel, pacing };
    arguments += realPlayerArguments(m_dir.filePath(QStringLiteral("player.log")));
    if (frames > 0)
        arguments << "--frames" << QString::number(frames);
    const Run replay = run(arguments);
    // Skipped when the player's port cannot be bound at the test's address.
    if (replay.exitCode == exitFailure && replay.errors.contains(QStringLiteral("cannot listen")))
        QSKIP(qPrintable(replay.errors));
    QVERIFY2(replay.exitCode == 0, qPrintable(replay.errors));
    QCOMPARE(replay.json.value("player").toString(), QStringLiteral(AUTOPLAYER_PROGRAM));
    const int sent = replay.json.value("framesSent").toInt();
    QCOMPARE(sent, frames > 0 ? frames : readRecording(reel).frames.size());
    // Lockstep waits for the answers; in real time a loaded machine's player misses
    // some (as in a game), so that only shows that it answered.
    const int answered = replay.json.value("framesAnswered").toInt();
    QCOMPARE(answered + replay.json.value("lateKeyPackets").toInt()
                 + replay.json.value("missingKeyPackets").toInt(),
             sent);
    QCOMPARE(replay.json.value("strayKeyPackets").toInt(), 0);
    // Lockstep must answer more than nine tenths of the frames sent, so 200 frames need more than
    // 180 answers; in real time any answer at all is enough.
    QVERIFY(answered > (pacing == QLatin1String("--lockstep") ? sent * 9 / 10 : 0));
    // No second start packet arrived during the replay.
    QCOMPARE(replay.json.value("restarts").toInt(), 0);
}

// The program's game, at the test's own address, through a link whose key packets
// act 3 or 4 frames late: its recording keeps each key byte where it acted, so the
// seed under its keys gives every frame again, and its death reels hold the
// game's frames with the keys that made them.
void tst_Replay::delayedGameOfTheProgram()
{
    const QString recording = m_dir.filePath(QStringLiteral("delayed.rec"));
    const QString reelDir = m_dir.filePath(QStringLiteral("reels/delayed"));
    const Run game = run({ "--bind",
                           testEmulatorAddressText(),
                           "--player",
                           QStringLiteral(AUTOPLAYER_PROGRAM),
                           "--player-arg",
                           "--engine=default",
                           "--player-log",
                           m_dir.filePath(QStringLiteral("delayed.log")),
                           "--lockstep",
                           "--timeout",
                           "2000",
                           "--seed",
                           "1",
                           "--key-delay",
                           "3",
                           "--jitter",
                           "0.05",
                           "--record",
                           recording,
                           "--keep-deaths",
                           reelDir });
    if (game.exitCode == exitFailure && game.errors.contains(QStringLiteral("cannot listen")))
        QSKIP(qPrintable(game.errors));
    QVERIFY2(game.exitCode == 0, qPrintable(game.errors));
    QCOMPARE(game.json.value("keyDelayFrames").toInt(), 3);
    QVERIFY(game.json.value("delayMoves").toInt() > 0);
    QVERIFY(game.summary.contains(QStringLiteral("key delay 3 or 4 frames")));

    const Recorded full = readRecording(recording);
    QVERIFY(!full.error);
    // One frame record per frame played.
    QCOMPARE(full.frames.size(), game.json.value("framesPlayed").toInt());
    // The recording and each reel name the program and its arguments, first.
    const auto namesThePlayer = [](const Recorded &file) {
        return file.players.size() == 1 && file.players.first().player == AUTOPLAYER_PROGRAM
            && qStrings(file.players.first().playerArguments)
            == QStringList { QStringLiteral("--engine=default") };
    };
    QVERIFY(namesThePlayer(full));
    // Re-stepping the seed under each recorded key byte and rendering it with DisplayListWriter
    // must reproduce every recorded datagram. That only holds if each key byte sits at the frame
    // where it acted, not where it arrived.
    Game replayed(full.headers.first().seed);
    DisplayListWriter writer;
    std::array<std::uint8_t, Protocol::displayListBytes> list;
    for (int i = 0; i < full.frames.size(); ++i) {
        replayed.step(full.keys[i]);
        writer.write(replayed, list.data());
        // Compares displayListBytes from the start of each recorded frame.
        QVERIFY2(std::equal(list.begin(), list.end(),
                            reinterpret_cast<const std::uint8_t *>(full.frames[i].constData())),
                 qPrintable(QStringLiteral("frame %1").arg(i + 1)));
    }
    QCOMPARE(replayed.score(), game.json.value("score").toInt());

    const QJsonArray reels = game.json.value("deathReels").toArray();
    // One reel for each loss found by re-stepping the full recording.
    QCOMPARE(reels.size(), lossesIn(full).size());
    QVERIFY(!reels.isEmpty()); // a player this late loses lives
    for (const QJsonValue &path : reels) {
        const Recorded reel = readRecording(path.toString());
        QVERIFY(!reel.error);
        QVERIFY(namesThePlayer(reel));
        // The reel's frame k is at index firstFrame - 1 + k of the full recording.
        const int first = int(reel.headers.first().firstFrame);
        for (int k = 0; k < reel.frames.size(); ++k) {
            QCOMPARE(reel.frames[k], full.frames[first - 1 + k]);
            QCOMPARE(reel.keys[k], full.keys[first - 1 + k]);
        }
    }
    // What make replay asks of a reel before it starts its player.
    const Run asked = run({ "--replay", reels.first().toString(), "--recorded-engine" });
    QVERIFY2(asked.exitCode == 0, qPrintable(asked.errors));
    // Only the engine's name goes to standard output: the player was given --engine=default.
    QCOMPARE(asked.summary, QStringLiteral("default\n"));
}

void tst_Replay::damagedRecording_data()
{
    QTest::addColumn<QByteArray>("content"); // empty with fileMissing
    QTest::addColumn<bool>("fileMissing");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("error");

    // The byte offsets in the messages below follow from these sizes: 8 for the magic, 9 for a
    // game record, 1027 for a frame record and 18 for a reel record.
    const QByteArray magic("ARCSIMR1");
    const QByteArray game = QByteArray("G") + QByteArray(8, '\1');
    const QByteArray frame = QByteArray("F") + QByteArray(1026, '\0');
    const QByteArray reel = QByteArray("D") + QByteArray(17, '\0');
    const QStringList none;

    QTest::newRow("file missing") << QByteArray() << true << none
                                  << QStringLiteral("cannot open it: No such file or directory");
    QTest::newRow("empty file") << QByteArray() << false << none
                                << QStringLiteral("the file is empty");
    QTest::newRow("bad magic") << QByteArray("ARCSIMR2") + game + frame << false << none
                               << QStringLiteral(
                                      "not a recording: it does not start with ARCSIMR1");
    QTest::newRow("magic cut short")
        << QByteArray("ARCS") << false << none
        << QStringLiteral("not a recording: it does not start with ARCSIMR1");
    QTest::newRow("magic only") << magic << false << none << QStringLiteral("no frame in it");
    QTest::newRow("a game and keys, no frame")
        << magic + game + "K\x42" << false << none << QStringLiteral("no frame in it");
    // Offsets are 8 + 9 = 17 for the first frame, 1044 for the second and 2071 for X; records
    // count from 0 at the game record, so X is record 3.
    QTest::newRow("unknown tag after two frames")
        << magic + game + frame + frame + "X" << false << none
        << QStringLiteral("unknown record tag 'X' (0x58) at byte 2071 (record 3)");
    QTest::newRow("unprintable tag")
        << magic + game + QByteArray(1, '\0') << false << none
        << QStringLiteral("unknown record tag 0x00 at byte 17 (record 1)");
    // The second frame starts at 8 + 9 + 1027 = 1044 and has only 1000 of its 1026 bytes.
    QTest::newRow("last frame cut short")
        << magic + game + frame + "F" + QByteArray(1000, '\0') << false << none
        << QStringLiteral("frame record cut short: 1000 of 1026 bytes at byte 1044 (record 2)");
    // The game tag at byte 8 is followed by only 2 of its 8 seed bytes.
    QTest::newRow("seed cut short")
        << magic + "G\1\1" << false << none
        << QStringLiteral("game record cut short: 2 of 8 bytes at byte 8 (record 0)");
    // left(11) keeps the tag and 10 of the 17 header bytes.
    QTest::newRow("reel header cut short")
        << magic + reel.left(11) << false << none
        << QStringLiteral("death reel record cut short: 10 of 17 bytes at byte 8 (record 0)");
    // The keys tag sits at 8 + 18 + 1027 = 1053, with the reel record counted as record 0.
    QTest::newRow("keys without a byte")
        << magic + reel + frame + "K" << false << none
        << QStringLiteral("keys record cut short: 0 of 1 bytes at byte 1053 (record 2)");
    // A player record: its size, then texts each ended by a 0 byte.
    const QByteArray player("P\x02\x00p\x00", 5);
    // Only one of the size's two bytes follows the tag.
    QTest::newRow("player record's size cut short")
        << magic + "P\x05" << false << none
        << QStringLiteral("player record cut short: 1 of 2 bytes at byte 8 (record 0)");
    // The size is read low byte first, so 0x10 then 0x00 is 16, and only 3 bytes follow.
    QTest::newRow("player record's texts cut short")
        << magic + QByteArray("P\x10\x00", 3) + "abc" << false << none
        << QStringLiteral("player record cut short: 3 of 16 bytes at byte 8 (record 0)");
    // 0xFF 0xFF reads as 65535, over the 4096-byte limit, and is refused before the 70000 bytes
    // after it are read.
    QTest::newRow("player record of more than 4096 bytes")
        << magic + "P\xFF\xFF" + QByteArray(70000, 'a') << false << none
        << QStringLiteral(
               "player record too long: 65535 bytes (at most 4096) at byte 8 (record 0)");
    QTest::newRow("player record without its last 0 byte")
        << magic + QByteArray("P\x03\x00", 3) + "abc" + game + frame << false << none
        << QStringLiteral(
               "player record damaged: it does not end with a 0 byte at byte 8 (record 0)");
    // A size of 0 fails the same check as texts without their closing 0 byte.
    QTest::newRow("empty player record")
        << magic + QByteArray("P\x00\x00", 3) + game + frame << false << none
        << QStringLiteral(
               "player record damaged: it does not end with a 0 byte at byte 8 (record 0)");
    // The second player record is record 1.
    QTest::newRow("two player records")
        << magic + player + player + game + frame << false << none
        << QStringLiteral(
               "player record out of place (record 1): there is one at most, before the game");
    QTest::newRow("player record after the game began")
        << magic + game + player + frame << false << none
        << QStringLiteral(
               "player record out of place (record 1): there is one at most, before the game");
    // A revision record: one byte, a revision the machine had.
    QTest::newRow("revision record without its byte")
        << magic + "R" << false << none
        << QStringLiteral("revision record cut short: 0 of 1 bytes at byte 8 (record 0)");
    QTest::newRow("a revision the machine never had")
        << magic + "R\x03" + game + frame << false << none
        << QStringLiteral(
               "revision record damaged: the machine has no revision 3 at byte 8 (record 0)");
    QTest::newRow("revision record after the game began")
        << magic + game + "R\x02" + frame << false << none
        << QStringLiteral(
               "revision record out of place (record 1): there is one at most, before the game");
    // Counting from the player record as record 0, the second revision record is record 2.
    QTest::newRow("two revision records")
        << magic + player + "R\x02" + "R\x02" + game + frame << false << none
        << QStringLiteral(
               "revision record out of place (record 2): there is one at most, before the game");
    // Three frames, numbered 1 to 3, so --from 4 starts past the last one.
    QTest::newRow("--from past the end")
        << magic + game + frame + frame + frame << false << QStringList { "--from", "4" }
        << QStringLiteral("--from 4 is past the end: its last frame is 3");
}

// Checked whole before the socket opens: a clear message naming the file, and
// exit status 1 with nothing sent (without --port 0 a bound socket would say so).
void tst_Replay::damagedRecording()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, fileMissing);
    QFETCH(QStringList, options);
    QFETCH(QString, error);

    const QString path = m_dir.filePath(QStringLiteral("damaged.rec"));
    // Removed first so the missing-file row cannot find a file left by an earlier row.
    QFile::remove(path);
    if (!fileMissing)
        writeFile(path, content);
    const Run replay = run(QStringList { "--replay", path, "--lockstep", "--port", "0" } + options);
    QCOMPARE(replay.exitCode, exitFailure);
    // All of standard error is this one line: the program's name, the path, then the reason.
    QCOMPARE(replay.errors, QStringLiteral("arcade-sim: %1: %2\n").arg(path, error));
    QVERIFY(replay.summary.isEmpty());
    QVERIFY(replay.json.isEmpty());
}

void tst_Replay::playerRecordWrittenAndRead_data()
{
    QTest::addColumn<QStringList>("player"); // the program, then its arguments
    QTest::addColumn<bool>("fits");

    // The program's name and each argument take their bytes and a 0 byte.
    const int room = Recording::maxPlayerSize - 2;
    QTest::newRow("a program alone") << QStringList { "build/autoplayer" } << true;
    QTest::newRow("an engine, the monitor and a port")
        << QStringList { "build/autoplayer", "--engine", "planner", "--monitor", "--port", "1980" }
        << true;
    QTest::newRow("an empty argument and one in UTF-8")
        << QStringList { "/usr/bin/player", "", QStringLiteral("--name=Zo\u00eb") } << true;
    // p takes 2 bytes and room - 1 a's plus their 0 byte take room, which totals maxPlayerSize
    // exactly. One more a goes one byte over.
    QTest::newRow("the record filled to its last byte")
        << QStringList { "p", QString(room - 1, QLatin1Char('a')) } << true;
    QTest::newRow("a byte more than a record holds: none written")
        << QStringList { "p", QString(room, QLatin1Char('a')) } << false;
}

// RecordingWriter writes the player record before the game, RecordingReader and
// Replay::load read it back as it was given; one too long is not written.
void tst_Replay::playerRecordWrittenAndRead()
{
    QFETCH(QStringList, player);
    QFETCH(bool, fits);

    const std::string program = player.first().toStdString();
    const std::vector<std::string> arguments = stdStrings(player.mid(1));
    // playerSize must agree with fits before anything is written.
    QCOMPARE(RecordingWriter::playerSize(program, arguments) <= Recording::maxPlayerSize, fits);
    const QString path = m_dir.filePath(QStringLiteral("player.rec"));
    const Recorded game = readRecording(m_fullRecording);
    // Three frames of the real game after the row's player record. The writer drops a player
    // record that does not fit, as the first record read then shows.
    writeRecording(path, player, game.frames.mid(0, 3));

    RecordingReader reader;
    QVERIFY(reader.open(path.toStdString()));
    RecordingReader::Record record;
    QVERIFY(reader.next(record));
    // When the record did not fit, the first record read is the game record itself.
    if (fits) {
        QCOMPARE(record.tag, Recording::playerTag);
        QCOMPARE(record.player, program);
        QCOMPARE(qStrings(record.playerArguments), player.mid(1));
        QVERIFY(reader.next(record));
    }
    QCOMPARE(record.tag, Recording::gameTag);
    QCOMPARE(record.seed, quickLossSeed);

    Replay::Frames frames;
    QString error;
    QVERIFY2(Replay::load(path, frames, error), qPrintable(error));
    QCOMPARE(frames.playerRecorded, fits);
    QCOMPARE(frames.player, fits ? player.first() : QString());
    QCOMPARE(frames.playerArguments, fits ? player.mid(1) : QStringList());
    QCOMPARE(frames.count(), 3);
    // The frames are numbered from 1 after a game record.
    QCOMPARE(frames.numbers.front(), 1);
}

void tst_Replay::replayChoosesTheRecordedEngine_data()
{
    QTest::addColumn<QStringList>("recorded"); // program and arguments; empty: no player record
    QTest::addColumn<QStringList>("given"); // --player-arg of the replay
    QTest::addColumn<bool>("starts"); // the player program is started
    QTest::addColumn<QStringList>("gets"); // its arguments before the address
    QTest::addColumn<QString>("name"); // what --recorded-engine prints
    QTest::addColumn<QString>("says"); // of the recorded engine, or what is wrong with it
    QTest::addColumn<QString>("failure"); // the replay's, or empty

    const QString autoplayer = QStringLiteral("build/autoplayer");
    const QStringList none;
    const QString recordedPlanner
        = QStringLiteral("replaying with the recorded engine: --engine planner");
    const QString chooses
        = QStringLiteral("; --player-arg --engine=NAME chooses the player's engine");

    QTest::newRow("recorded --engine planner")
        << QStringList { autoplayer, "--engine", "planner" } << none << true
        << QStringList { "--engine", "planner" } << "planner" << recordedPlanner << QString();
    // Every other recorded argument is dropped, including the port, the platform and the address;
    // only --engine=planner passes, as --engine planner.
    QTest::newRow("of what was recorded, the engine alone")
        << QStringList { autoplayer,  "--monitor", "--display-list",   "--port",  "1980",
                         "-platform", "xcb",       "--engine=planner", "10.0.0.9" }
        << none << true << QStringList { "--engine", "planner" } << "planner" << recordedPlanner
        << QString();
    QTest::newRow("control characters elsewhere: passed over, shown as such")
        << QStringList { autoplayer, "--engine", "planner", "-title", "\x1b]0;owned\x07" } << none
        << true << QStringList { "--engine", "planner" } << "planner" << recordedPlanner
        << QString();
    QTest::newRow("the last --engine counts")
        << QStringList { autoplayer, "--engine", "planner", "--engine=default" } << none << true
        << QStringList { "--engine", "default" } << "default"
        << "replaying with the recorded engine: --engine default" << QString();
    QTest::newRow("recorded without --engine: the default engine")
        << QStringList { autoplayer, "--monitor" } << none << true << none << QString()
        << "replaying with the default engine: the recorded player was given no --engine"
        << QString();
    QTest::newRow("an older file: the default engine, said so")
        << none << none << true << none << QString()
        << "REC does not name the engine that played it (an older recording, or not of a player "
           "program that arcade-sim started): replaying with the default engine"
        << QString();
    // The given --player-arg replaces the recorded engine for the player, but --recorded-engine
    // still prints planner.
    QTest::newRow("the replay's own --engine before the recorded one")
        << QStringList { autoplayer, "--engine", "planner" } << QStringList { "--engine=default" }
        << true << QStringList { "--engine=default" } << "planner" << recordedPlanner << QString();
    // mcts passes the name check, so the player starts, then ends with exit code 2 and fails the
    // replay.
    QTest::newRow("an engine this player does not have")
        << QStringList { autoplayer, "--engine", "mcts" } << none << true
        << QStringList { "--engine", "mcts" } << "mcts"
        << "replaying with the recorded engine: --engine mcts"
        << "ended before the replay did (exit code 2)";
    // A name that cannot be an engine's is refused before any player starts, and the chooses hint
    // is added to the message.
    QTest::newRow("shell words are no engine's name")
        << QStringList { autoplayer, "--engine", "x; rm -rf ~" } << none << false << none
        << QString()
        << "REC: its player was given --engine \"x; rm -rf ~\", which is no engine's name"
        << chooses;
    QTest::newRow("control characters shown as such")
        << QStringList { autoplayer, "--engine=\x1b[2Jplanner" } << none << false << none
        << QString()
        << "REC: its player was given --engine \"\\x1B[2Jplanner\", which is no engine's name"
        << chooses;
    QTest::newRow("a name that begins with -")
        << QStringList { autoplayer, "--engine", "--monitor" } << none << false << none << QString()
        << "REC: its player was given --engine \"--monitor\", which is no engine's name" << chooses;
    QTest::newRow("--engine without a name")
        << QStringList { autoplayer, "--engine" } << none << false << none << QString()
        << "REC: its player was given --engine without a name" << chooses;
}

// A player program started by the replay gets the recorded engine, and nothing
// else that was recorded, unless --player-arg chooses one; it really plays the
// replay with it (the real player, behind a wrapper that keeps its arguments).
// --recorded-engine prints the recorded engine's name, as make replay uses it.
// A bad recorded name stops both with a clear message, before any player starts.
void tst_Replay::replayChoosesTheRecordedEngine()
{
    QFETCH(QStringList, recorded);
    QFETCH(QStringList, given);
    QFETCH(bool, starts);
    QFETCH(QStringList, gets);
    QFETCH(QString, name);
    QFETCH(QString, says);
    QFETCH(QString, failure);

    const QString path = m_dir.filePath(QStringLiteral("engine.rec"));
    // REC in the expected message is replaced by this row's path.
    says.replace(QLatin1String("REC"), path);
    // Thirty frames of the full game, after the row's player record or without one.
    writeRecording(path, recorded, readRecording(m_fullRecording).frames.mid(0, 30));
    const QString wrapper = m_dir.filePath(QStringLiteral("wrapped-player"));
    const QString argumentsFile = wrapper + QStringLiteral(".arguments");
    const QString log = m_dir.filePath(QStringLiteral("wrapped-player.log"));
    // The wrapper saves its arguments, each followed by a 0 byte, then execs the real player with
    // them, so the test sees exactly what the replay passed.
    writeFile(wrapper,
              QStringLiteral("#!/bin/sh\nprintf '%s\\0' \"$@\" > '%1'\nexec '%2' \"$@\"\n")
                  .arg(argumentsFile, QStringLiteral(AUTOPLAYER_PROGRAM))
                  .toUtf8());
    // Owner read, write and execute, since the file was written without execute permission.
    QVERIFY(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Removed so that its presence later shows whether this row's player started.
    QFile::remove(argumentsFile);

    // What make replay asks before it starts its player.
    const Run asked = run({ "--replay", path, "--recorded-engine" }, false);
    // Exit 1 when the recorded name is refused. Standard output holds the name and a newline, or
    // nothing when no engine was named.
    QCOMPARE(asked.exitCode, starts ? 0 : exitFailure);
    QCOMPARE(asked.errors, QStringLiteral("arcade-sim: %1\n").arg(says));
    QCOMPARE(asked.summary, name.isEmpty() ? QString() : name + QLatin1Char('\n'));

    // Lockstep waits for each answer however slow the player's start (a sanitizer's
    // build): every frame is answered in time.
    QStringList arguments { "--replay",
                            path,
                            "--lockstep",
                            "--timeout",
                            "5000",
                            "--bind",
                            testEmulatorAddressText(),
                            "--player",
                            wrapper,
                            "--player-log",
                            log };
    // Each given argument is passed as one --player-arg=VALUE.
    for (const QString &argument : std::as_const(given))
        arguments << QStringLiteral("--player-arg=%1").arg(argument);
    const Run replay = run(arguments, false);
    if (replay.exitCode == exitFailure && replay.errors.contains(QStringLiteral("cannot listen")))
        QSKIP(qPrintable(replay.errors));
    // The arguments file exists only if the wrapper ran.
    QCOMPARE(QFile::exists(argumentsFile), starts);
    if (!starts) {
        QCOMPARE(replay.exitCode, exitFailure);
        // A refused name gives one line: the message, then the chooses hint.
        QCOMPARE(replay.errors, QStringLiteral("arcade-sim: %1%2\n").arg(says, failure));
        return;
    }
    // Said of the recorded engine only when it is the one played.
    QVERIFY2(replay.errors.contains(QStringLiteral("arcade-sim: %1\n").arg(says))
                 == given.isEmpty(),
             qPrintable(replay.errors));
    // The player receives the chosen engine's arguments, with the bind address last.
    QCOMPARE(argumentsIn(argumentsFile), gets + QStringList { testEmulatorAddressText() });
    if (failure.isEmpty()) {
        QVERIFY2(replay.exitCode == 0, qPrintable(replay.errors));
        // All 30 frames of the file are answered.
        QCOMPARE(replay.json.value("framesAnswered").toInt(), 30);
        QCOMPARE(replay.json.value("playerArguments").toVariant().toStringList(), gets);
        QCOMPARE(replay.json.contains("recordedPlayer"), !recorded.isEmpty());
        // Control characters as \xNN, so that a file cannot drive the terminal.
        QString shown
            = recorded.isEmpty() ? QStringLiteral("none named") : recorded.join(QLatin1Char(' '));
        // Control characters are shown as \x and two hex digits: BEL as \x07 and ESC as \x1B.
        shown.replace(QLatin1Char('\x07'), QLatin1String("\\x07"));
        shown.replace(QLatin1Char('\x1b'), QLatin1String("\\x1B"));
        QVERIFY2(
            replay.summary.contains(QStringLiteral("\n  recorded player         %1\n").arg(shown)),
            qPrintable(replay.summary));
    } else {
        QCOMPARE(replay.exitCode, exitFailure);
        QVERIFY2(replay.errors.contains(failure), qPrintable(replay.errors));
        QVERIFY(replay.summary.isEmpty());
    }
    // The mcts row: the player's own log names the engines it does have.
    if (failure.contains(QLatin1String("exit code 2"))) {
        QFile said(log);
        QVERIFY(said.open(QIODevice::ReadOnly));
        QVERIFY(said.readAll().contains("Unknown engine: mcts (the engines: default, planner)"));
    }
}

void tst_Replay::playerTooLongToRecord_data()
{
    QTest::addColumn<QString>("option");

    QTest::newRow("recording") << QStringLiteral("--record");
    QTest::newRow("death reels") << QStringLiteral("--keep-deaths");
}

// Found out at the start, before the player program starts or a file is written.
void tst_Replay::playerTooLongToRecord()
{
    QFETCH(QString, option);

    const QString path = m_dir.filePath(QStringLiteral("too-long"));
    // true and its 0 byte take 5 bytes, and the 5000 a's with their 0 byte take 5001: 5006 in all,
    // over 4096.
    const Run game = run(
        { "--player", "true", "--player-arg", QString(5000, QLatin1Char('a')), option, path });
    QCOMPARE(game.exitCode, exitFailure);
    QCOMPARE(game.errors,
             QStringLiteral("arcade-sim: the player program and its arguments take 5006 bytes, "
                            "more than the 4096 that a recording or death reel holds\n"));
    // Nothing was written at the recording or reel path.
    QVERIFY(!QFile::exists(path));
}

void tst_Replay::badOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");

    // The file need not exist, because these options are refused before it is read.
    const QString rec = QStringLiteral("game.rec");
    QTest::newRow("seed") << QStringList { "--replay", rec, "--seed", "2" }
                          << QStringLiteral("--seed shapes a game");
    QTest::newRow("record") << QStringList { "--replay", rec, "--record", "x.rec" }
                            << QStringLiteral("--record shapes a game");
    QTest::newRow("keep-deaths") << QStringList { "--replay", rec, "--keep-deaths", "d" }
                                 << QStringLiteral("--keep-deaths shapes a game");
    QTest::newRow("drop") << QStringList { "--replay", rec, "--drop", "0.1" }
                          << QStringLiteral("--drop shapes a game");
    QTest::newRow("drop-keys") << QStringList { "--replay", rec, "--drop-keys", "0.1" }
                               << QStringLiteral("--drop-keys shapes a game");
    QTest::newRow("fault seed") << QStringList { "--replay", rec, "--fault-seed", "4" }
                                << QStringLiteral("--fault-seed shapes a game");
    QTest::newRow("idle player") << QStringList { "--replay", rec, "--player", "idle" }
                                 << QStringLiteral("--player idle plays a game");
    QTest::newRow("spinner player") << QStringList { "--replay", rec, "--player", "spinner" }
                                    << QStringLiteral("--player spinner plays a game");
    QTest::newRow("recorded engine without replay")
        << QStringList { "--recorded-engine" }
        << QStringLiteral("--recorded-engine goes with --replay");
    QTest::newRow("from without replay")
        << QStringList { "--from", "10" } << QStringLiteral("--from goes with --replay");
    // Both 0 and a word give the same message.
    QTest::newRow("from zero") << QStringList { "--replay", rec, "--from", "0" }
                               << QStringLiteral("--from wants a frame number from 1");
    QTest::newRow("from not a number") << QStringList { "--replay", rec, "--from", "end" }
                                       << QStringLiteral("--from wants a frame number from 1");
}

void tst_Replay::badOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Run replay = run(arguments);
    // Usage errors exit 2, end with the pointer to --help and print no summary.
    QCOMPARE(replay.exitCode, exitUsage);
    QVERIFY2(replay.errors.startsWith(QStringLiteral("arcade-sim: ") + error),
             qPrintable(replay.errors));
    QVERIFY(replay.errors.endsWith(QStringLiteral(" --help' for more information.\n")));
    QVERIFY(replay.summary.isEmpty());
}

void tst_Replay::deathReelDirectoryNotWritable_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("error");

    // plain is a regular file written by the test, so neither plain nor plain/reels can be made
    // into a directory.
    QTest::newRow("under a file") << QStringLiteral("plain/reels")
                                  << QStringLiteral("cannot make the directory");
    QTest::newRow("a file") << QStringLiteral("plain")
                            << QStringLiteral("cannot make the directory");
    // A directory there, in which not even root makes a file: proc's top.
    QTest::newRow("takes no file")
        << QStringLiteral("/proc") << QStringLiteral("cannot write death reels in");
}

// Found out at the start, before the game: exit status 1 and no summary. No
// account can write any of these, root included.
void tst_Replay::deathReelDirectoryNotWritable()
{
    QFETCH(QString, dir);
    QFETCH(QString, error);

    // Written for every row, because the rows under plain need it to be a file.
    writeFile(m_dir.filePath(QStringLiteral("plain")), "not a directory");

    const QString path = QDir(m_dir.path()).filePath(dir); // an absolute dir as it is
    const Run game = run({ "--player", "idle", "--lockstep", "--keep-deaths", path });
    QCOMPARE(game.exitCode, exitFailure);
    // The message starts with the reason, followed by the path.
    QVERIFY2(game.errors.startsWith(QStringLiteral("arcade-sim: %1 %2").arg(error, path)),
             qPrintable(game.errors));
    QVERIFY(game.summary.isEmpty());
}

QTEST_GUILESS_MAIN(tst_Replay)
#include "tst_replay.moc"
