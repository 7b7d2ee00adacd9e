/*
 * Replays a recording to a player over the stream link. load reads the whole file into Frames
 * through RecordingReader, numbering each frame as the game did and checking where the player and
 * revision records sit. start then turns --from and --frames into first and end indices, may put
 * the recorded engine choice in front of the player program's arguments, and opens the link. A
 * start packet calls beginStream, and sendNext then sends one frame at a time, driven by the tick
 * timer in real time, or by an answer or its timeout in lockstep, until endStream fills in the
 * report.
 */
#include "sim/replay.h"

#include "machine/game.h"
#include "sim/playerengine.h"
#include "sim/recording.h"
#include "sim/recordingreader.h"
#include "sim/simserver.h"

#include <QByteArray>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <utility>

const std::uint8_t *Replay::Frames::datagram(int index) const
{
    // index counts the file's frames from 0 and is not the game's number; index 2 starts at byte 2
    // * 1026.
    return datagrams.data() + std::size_t(index) * Protocol::datagramSize;
}

bool Replay::load(const QString &path, Frames &frames, QString &error)
{
    // Starts from empty Frames so nothing of an earlier load is kept.
    frames = Frames();
    RecordingReader reader;
    const auto failed = [&](const std::string &what) {
        error = QStringLiteral("%1: %2").arg(path, QString::fromStdString(what));
        return false;
    };
    if (!reader.open(path.toStdString()))
        return failed(reader.errorString());

    // Room for the frames at once: a recording is mostly frame records.
    frames.datagrams.reserve(std::size_t(QFileInfo(path).size()));
    RecordingReader::Record record;
    int number = 1; // of the next frame: the game counts from 1
    const auto addSeed = [&frames](std::uint64_t seed) {
        // A seed that is recorded again, as after a restart with the same seed, is listed once.
        if (std::find(frames.seeds.begin(), frames.seeds.end(), seed) == frames.seeds.end())
            frames.seeds.push_back(seed);
    };
    bool begun = false; // a record other than the player's or the revision's came
    bool revisionRecorded = false;
    // The player's and the revision's record come once at most, before the game.
    const auto outOfPlace = [&reader](const char *what) {
        // next has already counted the record, so one less gives its number from 0, the same
        // numbering the reader's own messages use.
        return std::string(what) + " record out of place (record "
            + std::to_string(reader.records() - 1) + "): there is one at most, before the game";
    };
    while (reader.next(record)) {
        // Computed before begun is updated, so the first record other than P or R is still
        // leading: in P, R, D the reel record leads, and any reel after it does not.
        const bool leading = !begun; // nothing but the player and revision records before it
        begun
            = begun || (record.tag != Recording::playerTag && record.tag != Recording::revisionTag);
        switch (record.tag) {
        case Recording::playerTag:
            // A second player record, or one after any game, reel, frame or keys record, is
            // rejected.
            if (!leading || frames.playerRecorded)
                return failed(outOfPlace("player"));
            frames.playerRecorded = true;
            frames.player = QString::fromStdString(record.player);
            for (const std::string &argument : record.playerArguments)
                frames.playerArguments.append(QString::fromStdString(argument));
            break;
        case Recording::revisionTag:
            if (!leading || revisionRecorded)
                return failed(outOfPlace("revision"));
            revisionRecorded = true;
            frames.revision = record.revision;
            break;
        case Recording::gameTag:
            addSeed(record.seed);
            number = 1;
            break;
        case Recording::reelTag:
            addSeed(record.seed);
            // The frames after a reel header count from its firstFrame: firstFrame 500 numbers
            // them 500, 501 and so on.
            number = int(record.firstFrame);
            // Only a reel that opens the file makes the file a reel; later reels still renumber
            // the frames and add their seeds.
            if (leading) {
                frames.reel = true;
                frames.reelLossFrame = int(record.lossFrame);
                frames.reelLossCause = record.lossCause;
            }
            break;
        case Recording::frameTag:
            frames.datagrams.insert(frames.datagrams.end(), record.datagram.begin(),
                                    record.datagram.end());
            frames.numbers.push_back(number++);
            break;
        // Only keys records get here, because an unknown tag already stopped the reader with an
        // error.
        default: // keys: the replay ignores them
            break;
        }
    }
    // The loop ends both at the end of the file and at a damaged record; error() tells which.
    if (reader.error())
        return failed(reader.errorString());
    if (frames.numbers.empty())
        return failed("no frame in it");
    return true;
}

bool Replay::recordedEngine(const QString &path, const Frames &frames, QString &name, QString &note,
                            QString &error)
{
    name.clear();
    // With no player record there is no engine to pass on; returning true with an empty name lets
    // the player use its default.
    if (!frames.playerRecorded) {
        note = QStringLiteral("%1 does not name the engine that played it (an older recording, "
                              "or not of a player program that arcade-sim started): replaying "
                              "with the default engine")
                   .arg(path);
        return true;
    }
    QString why;
    // chosenIn looks for the engine option among the recorded arguments; why explains a choice
    // that names no engine.
    if (!PlayerEngine::chosenIn(frames.playerArguments, name, why)) {
        error = QStringLiteral("%1: its player was given %2").arg(path, why);
        return false;
    }
    note = name.isEmpty()
        ? QStringLiteral("replaying with the default engine: the recorded player was given no %1")
              .arg(PlayerEngine::option)
        : QStringLiteral("replaying with the recorded engine: %1")
              .arg(PlayerEngine::argumentsFor(name).join(QLatin1Char(' ')));
    return true;
}

Replay::Replay(const Settings &settings, QObject *parent)
    : StreamSession("replay", parent), m_settings(settings)
{
    m_report.file = settings.path.toStdString();
    m_report.pacing = settings.pacing == Lockstep ? "lockstep" : "realtime";
    m_report.player = settings.player.isEmpty() ? "remote" : settings.player.toStdString();

    connect(&m_answerTimer, &QTimer::timeout, this, &Replay::answerTimedOut);
    connect(&m_tickTimer, &QTimer::timeout, this, &Replay::sendNext);
}

Replay::~Replay() = default;

bool Replay::start()
{
    // The file is loaded and checked before openLink, so a damaged recording fails before any
    // socket opens.
    if (!load(m_settings.path, m_frames, m_error))
        return false;
    const std::vector<int> &numbers = m_frames.numbers;
    m_report.seeds = m_frames.seeds;
    m_report.revision = m_frames.revision;
    m_report.framesInFile = m_frames.count();
    // A successful load leaves at least one number, so front and back have an entry to read.
    m_report.firstFrameInFile = numbers.front();
    m_report.lastFrameInFile = numbers.back();
    m_report.reel = m_frames.reel;
    m_report.reelLossFrame = m_frames.reelLossFrame;
    m_report.reelLossCause = m_frames.reelLossCause;
    m_report.playerRecorded = m_frames.playerRecorded;
    m_report.recordedPlayer = m_frames.player.toStdString();
    for (const QString &argument : std::as_const(m_frames.playerArguments))
        m_report.recordedPlayerArguments.push_back(argument.toStdString());
    // The engine is chosen only for a player program started here; a remote player chooses its
    // own.
    if (!m_settings.player.isEmpty() && !chooseEngine())
        return false;
    // Reported after chooseEngine, so the list includes any engine choice put in front.
    for (const QString &argument : std::as_const(m_settings.playerArguments))
        m_report.playerArguments.push_back(argument.toStdString());

    // The first frame numbered N or later; a recording with restarts counts anew
    // after each, and the first game to reach N is the one.
    const auto from = std::find_if(numbers.begin(), numbers.end(),
                                   [this](int number) { return number >= m_settings.from; });
    // When no frame reaches --from, the message gives the largest number, not the last one,
    // because restarts count again from 1; with games of 300 and then 120 frames, --from 250
    // starts at the first game's index 249.
    if (from == numbers.end()) {
        m_error = QStringLiteral("%1: --from %2 is past the end: its last frame is %3")
                      .arg(m_settings.path)
                      .arg(m_settings.from)
                      .arg(*std::max_element(numbers.begin(), numbers.end()));
        return false;
    }
    m_first = int(from - numbers.begin());
    // Clamped to the file: 1000 frames, m_first 990 and --frames 50 give m_end 1000.
    m_end = m_settings.frames > 0 ? std::min(m_frames.count(), m_first + m_settings.frames)
                                  : m_frames.count();

    if (!openLink(m_settings.bindAddress, m_settings.port, m_settings.player,
                  m_settings.playerArguments, m_settings.playerLog, m_settings.playerScreen))
        return false;
    m_report.playerLog = playerLogPath().toStdString();
    // Nothing is sent until a start packet arrives.
    connect(m_server, &SimServer::startReceived, this, &Replay::beginStream);
    connect(m_server, &SimServer::keysReceived, this, &Replay::answerKeys);
    return true;
}

// The player program plays the recorded engine unless its own arguments choose
// one; of the recorded arguments, only that choice is passed on.
bool Replay::chooseEngine()
{
    // A player whose own arguments choose an engine keeps them unchanged, and the recorded choice
    // is not even checked.
    if (PlayerEngine::isChosenIn(m_settings.playerArguments))
        return true;
    QString name;
    QString note;
    if (!recordedEngine(m_settings.path, m_frames, name, note, m_error)) {
        m_error += QStringLiteral("; --player-arg %1=NAME chooses the player's engine")
                       .arg(PlayerEngine::option);
        return false;
    }
    // Put in front so the player's own arguments follow the recorded choice.
    if (!name.isEmpty())
        m_settings.playerArguments = PlayerEngine::argumentsFor(name) + m_settings.playerArguments;
    say(note);
    return true;
}

void Replay::say(const QString &line) const
{
    if (!m_settings.progress)
        return;
    std::fprintf(stderr, "arcade-sim: %s\n", qPrintable(line));
    std::fflush(stderr);
}

void Replay::beginStream(quint8 startSequence)
{
    // When acceptStart refuses this start packet, the stream state stays as it is.
    if (!acceptStart(m_report.restarts, startSequence))
        return;
    m_began = true;
    m_phase = Streaming;
    m_server->setStreaming(true);
    // Each accepted start resets the index and the counters, so a restart sends again from the
    // first chosen frame.
    m_next = m_first;
    m_report.framesSent = 0;
    m_report.framesAnswered = 0;
    m_report.missingAnswers = 0;
    m_report.lateAnswers = 0;
    m_report.strayAnswers = 0;
    m_report.firstFrameSent = m_frames.numbers[std::size_t(m_first)];
    sayFirstFrame();
    // Started just before the first send, so the first frame is due at 0 ms.
    m_streamClock.start();
    m_progress.start();
    sendNext();
}

// Sends the next frame, or ends the stream after the last; the frame sent before
// is over either way.
void Replay::sendNext()
{
    if (!isStreaming())
        return;
    // This check comes after the previous frame's wait, so the last frame's answer still gets its
    // tick or timeout before closeFrame ends the pairing.
    if (m_next >= m_end) {
        m_pairing.closeFrame();
        endStream();
        return;
    }
    const auto *bytes = reinterpret_cast<const char *>(m_frames.datagram(m_next));
    m_server->sendFrame(QByteArray::fromRawData(bytes, Protocol::datagramSize));
    m_pairing.frameSent(1);
    m_report.lastFrameSent = m_frames.numbers[std::size_t(m_next)];
    ++m_report.framesSent;
    ++m_next;

    if (m_progress.due())
        showProgress(false);
    if (m_settings.pacing == Lockstep) {
        m_phase = AwaitingAnswer;
        // Lockstep stays here until the frame's answer or the timeout calls sendNext.
        m_answerTimer.start(m_settings.answerTimeoutMs);
    } else {
        scheduleTick();
    }
}

// The player counts the frames it receives from 1 (the monitor's "Frame N"); this
// says which game frame that is, and for a reel which of its frames is the loss.
void Replay::sayFirstFrame() const
{
    QString line = QStringLiteral("replaying from game frame %1 (the player's frame 1)")
                       .arg(m_report.firstFrameSent);
    if (m_frames.reel) {
        const auto begin = m_frames.numbers.begin() + m_first;
        const auto end = m_frames.numbers.begin() + m_end;
        // Searched only among the frames to be sent, so a --from or --frames that leaves out the
        // loss adds nothing; with the first game frame 500 and the loss in 560, it is the player's
        // frame 61.
        const auto loss = std::find(begin, end, m_frames.reelLossFrame);
        if (loss != end)
            line += QStringLiteral("; the life was lost in game frame %1 (the player's frame %2)")
                        .arg(m_frames.reelLossFrame)
                        .arg(loss - begin + 1);
    }
    say(line);
}

void Replay::scheduleTick()
{
    // Frame n is due n/60 s after the stream began, so timer jitter does not add up;
    // after the last, its answer has one frame's time.
    const qint64 due = qint64(m_report.framesSent) * 1000 / Game::framesPerSecond;
    m_tickTimer.start(int(qMax<qint64>(0, due - m_streamClock.elapsed())));
}

void Replay::answerKeys(quint8, quint8 sequence)
{
    if (!isStreaming())
        return;
    // Only an answer that the pairing places as present ends a lockstep wait at once; other
    // answers are merely counted by the pairing.
    if (m_pairing.place(sequence) == AnswerPairing::Present && m_phase == AwaitingAnswer) {
        m_phase = Streaming;
        m_answerTimer.stop();
        sendNext();
    }
}

void Replay::answerTimedOut()
{
    // A timeout that fires after an answer has already moved the stream on is ignored.
    if (m_phase != AwaitingAnswer)
        return;
    m_phase = Streaming;
    sendNext();
}

void Replay::endStream()
{
    // Set first, so a timeout that fires now is ignored by answerTimedOut.
    m_phase = Ended;
    stopPacing();
    m_report.stoppedBy = stopSignalName();
    m_report.seconds = m_streamClock.elapsed() / 1000.0;
    // The pairing's counts are final here because sendNext closed the last frame before calling
    // this.
    m_report.framesAnswered = m_pairing.answeredInTime();
    m_report.missingAnswers = m_pairing.missing();
    m_report.lateAnswers = m_pairing.late();
    m_report.strayAnswers = m_pairing.stray();
    m_server->setStreaming(false);
    m_report.ignoredDatagrams = m_server->ignoredDatagrams();
    m_server->close();
    showProgress(true);
    finish();
}

void Replay::showProgress(bool last)
{
    // Before the first accepted start packet there is no frame to report.
    if (!m_settings.progress || !m_began)
        return;
    m_progress.show(QStringLiteral("replay frame %1  (%2 of %3 sent)")
                        .arg(m_report.lastFrameSent)
                        .arg(m_report.framesSent)
                        .arg(m_end - m_first),
                    last);
}
