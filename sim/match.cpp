/*
 * Runs one game from start to summary. start() opens the recording, timeline and death reels, then
 * either queues a built-in player's game or opens the network link. Each accepted start packet
 * goes to beginGame(), which builds a fresh Game and resets the per-game counters. nextFrame()
 * steps the game, writes and stamps the datagram, records it and delivers it. Pacing decides when
 * the next frame comes: a realtime timer, batches for a lockstep built-in player, or, in lockstep
 * with a remote player, the answer or its timeout. endStream() copies everything into the report.
 */
#include "sim/match.h"

#include "machine/game.h"
#include "protocol/protocol.h"
#include "sim/builtinplayers.h"
#include "sim/playerprocess.h"
#include "sim/recording.h"
#include "sim/simserver.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The datagram carries only the low byte of the frame count, so frame 300 is sent as 300 & 0xFF =
// 44.
constexpr int frameNumberMask = 0xFF;
// Caps the up-front reservation at 2^20 samples, so a very long run does not reserve a huge vector
// before a single answer arrives.
constexpr std::size_t roundTripsReserved = 1 << 20;
// Round trips are measured in nanoseconds but reported in microseconds.
constexpr double nanosecondsPerMicrosecond = 1000.0;

// A field of /proc/PID/status in kB ("VmHWM:     1234 kB"), or 0.
long statusKb(qint64 pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// Why the file operation just failed: the file streams leave the reason in errno.
QString systemReason()
{
    // Must be called right after the failing operation, before anything else can change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The value below which the given share of the sorted samples lies.
double percentileUs(std::vector<qint64> &samples, double share)
{
    // The index is share × (n − 1), truncated: with 101 samples, 0.99 picks index 99 and 0.5 picks
    // 50. nth_element reorders the vector in place. Callers pass a non-empty vector, as
    // endStream() does.
    const auto place = samples.begin() + std::ptrdiff_t(share * double(samples.size() - 1));
    std::nth_element(samples.begin(), place, samples.end());
    return double(*place) / nanosecondsPerMicrosecond;
}

} // namespace

Match::Match(const Settings &settings, QObject *parent)
    : StreamSession("game", parent), m_settings(settings), m_link(settings.faults)
{
    // One buffer is sized once and reused for every frame.
    m_datagram = QByteArray(Protocol::datagramSize, '\0');
    m_report.seed = settings.seed;
    m_report.revision = settings.revision;
    m_report.pacing = settings.pacing == Lockstep ? "lockstep" : "realtime";
    m_report.player = settings.player.isEmpty() ? "remote" : settings.player.toStdString();
    for (const QString &argument : settings.playerArguments)
        m_report.playerArguments.push_back(argument.toStdString());
    m_report.framesRequested = settings.frames;
    m_report.faultsInjected = settings.faults.any();
    m_report.faultSeed = settings.faults.seed;
    // Reserves min(frames, 2^20) slots.
    m_roundTrips.reserve(std::min<std::size_t>(std::size_t(settings.frames), roundTripsReserved));

    connect(&m_answerTimer, &QTimer::timeout, this, &Match::answerTimedOut);
    connect(&m_tickTimer, &QTimer::timeout, this, &Match::realtimeTick);
}

Match::~Match() = default;

bool Match::isBuiltinPlayer(const QString &name)
{
    return BuiltinPlayers::contains(name);
}

bool Match::start()
{
    // A player program is named in the recording and the death reels, so that a
    // replay can give its player the same engine.
    const bool program = !m_settings.player.isEmpty() && !isBuiltinPlayer(m_settings.player);
    const std::string playerProgram = program ? m_settings.player.toStdString() : std::string();
    const int playerSize = RecordingWriter::playerSize(playerProgram, m_report.playerArguments);
    const bool recorded = !m_settings.recordPath.isEmpty() || !m_settings.deathReelDir.isEmpty();
    // The size limit matters only when a recording or death reel will hold the name.
    if (program && recorded && playerSize > Recording::maxPlayerSize) {
        m_error = QStringLiteral("the player program and its arguments take %1 bytes, more than "
                                 "the %2 that a recording or death reel holds")
                      .arg(playerSize)
                      .arg(Recording::maxPlayerSize);
        return false;
    }
    if (!m_settings.recordPath.isEmpty()
        && !m_recording.open(m_settings.recordPath.toStdString())) {
        m_error = QStringLiteral("cannot write the recording %1: %2")
                      .arg(m_settings.recordPath, systemReason());
        return false;
    }
    if (program)
        m_recording.player(playerProgram, m_report.playerArguments);
    m_recording.revision(m_settings.revision);
    if (!m_settings.timelinePath.isEmpty()
        && !m_timeline.open(m_settings.timelinePath.toStdString())) {
        m_error = QStringLiteral("cannot write the timeline %1: %2")
                      .arg(m_settings.timelinePath, systemReason());
        return false;
    }
    if (!m_settings.deathReelDir.isEmpty() && !m_deathReels.open(m_settings.deathReelDir)) {
        m_error = m_deathReels.errorString();
        return false;
    }
    if (program)
        m_deathReels.setPlayer(playerProgram, m_report.playerArguments);
    m_deathReels.setRevision(m_settings.revision);

    // A built-in game starts on the next pass of the event loop, with start sequence 0, after
    // start() has returned. No server is opened for it.
    if (isBuiltinPlayer(m_settings.player)) {
        m_builtin = BuiltinPlayers::make(m_settings.player);
        QTimer::singleShot(0, this, [this] { beginGame(0); });
        return true;
    }

    // A false result from openLink passes straight out.
    if (!openLink(m_settings.bindAddress, m_settings.port, m_settings.player,
                  m_settings.playerArguments, m_settings.playerLog, m_settings.playerScreen))
        return false;
    m_report.playerLog = playerLogPath().toStdString();
    connect(m_server, &SimServer::startReceived, this, &Match::beginGame);
    connect(m_server, &SimServer::keysReceived, this, &Match::answerKeys);
    return true;
}

void Match::beginGame(quint8 startSequence)
{
    // A start that is not accepted is ignored. An accepted one replaces any running Game, so a
    // restart begins from the seed again.
    if (!acceptStart(m_report.restarts, startSequence))
        return;
    m_game = std::make_unique<Game>(m_settings.seed, m_settings.revision);
    m_framesSent = 0;
    m_keys = 0;
    m_timingAnswer = false;
    // The link's state and the answer counters are per game. Without resetting them, a restart
    // would carry the old game's numbers into the new one.
    m_link.startGame();
    m_report.missingAnswers = 0;
    m_report.lateAnswers = 0;
    m_report.strayAnswers = 0;
    m_report.framesLeftOut = 0;
    m_phase = Streaming;
    if (m_server)
        m_server->setStreaming(true);
    m_recording.startGame(m_settings.seed);
    m_timeline.startGame();
    m_deathReels.startGame(m_settings.seed);
    m_gameClock.start();
    m_progress.start();
    m_linkClock.start();

    // Realtime pacing applies to built-in and remote players alike. Lockstep runs built-in players
    // in batches, and remote players one frame per answer.
    if (m_settings.pacing == Realtime) {
        realtimeTick();
    } else if (m_builtin) {
        runBuiltinBatch();
    } else {
        nextFrame();
    }
}

void Match::nextFrame()
{
    // The link's keys come due as late as the link delays them; the recording
    // keeps each key byte where it begins to act.
    if (!m_builtin && m_link.keysFor(m_framesSent + 1, m_keys))
        m_recording.keys(m_keys);
    const quint8 keys = m_keys;
    m_game->step(keys);
    ++m_framesSent;
    m_timeline.frame(*m_game);

    auto *bytes = reinterpret_cast<std::uint8_t *>(m_datagram.data());
    // A display list the writer cannot fit is counted in framesLeftOut, but the frame is still
    // numbered, recorded and sent.
    if (!m_writer.write(*m_game, bytes))
        ++m_report.framesLeftOut;
    // The frame number is stamped after the writer fills the buffer, so it overwrites those two
    // bytes.
    bytes[Protocol::frameNumberOffset] = std::uint8_t(m_framesSent & frameNumberMask);
    bytes[Protocol::frameNumberOffset + 1] = 0;
    m_recording.frame(bytes);
    m_deathReels.frame(bytes, keys, m_framesSent, m_game->stats());
    // A built-in game has no server, so nothing is sent and sent stays 0.
    const int sent = m_server ? deliverFrame() : 0;
    m_pairing.frameSent(sent);
    if (m_process && m_framesSent == memorySampleFrame)
        samplePlayerMemory(false);

    if (m_progress.due())
        showProgress(false);

    // The end test comes after delivery, so the final frame is still recorded and sent.
    if (m_game->isOver() || m_framesSent >= m_settings.frames) {
        endStream();
        return;
    }

    if (m_builtin) {
        // The built-in player reads the game after this frame; its keys act in the next one.
        m_keys = Protocol::KeyBase | m_builtin->keysFor(*m_game);
        m_recording.keys(m_keys);
    } else if (m_settings.pacing == Lockstep) {
        if (sent == 0) {
            // A frame the player never got owes no answer. Through the event loop,
            // so that a long run of dropped frames does not nest calls.
            QTimer::singleShot(0, this, [this] {
                if (m_phase == Streaming)
                    nextFrame();
            });
            return;
        }
        // Lockstep waits here until answerKeys() or answerTimedOut() calls nextFrame().
        m_phase = AwaitingAnswer;
        m_answerTimer.start(m_settings.answerTimeoutMs);
    }
}

// Sends the frame just written as the link has it; returns the number of
// datagrams that left. Only a frame sent once on its own times its answer.
int Match::deliverFrame()
{
    // Cleared first, so a dropped, held-back or doubled frame never times an answer.
    m_timingAnswer = false;
    const FaultyLink::Fate fate = m_link.frameFate(m_datagram);
    switch (fate) {
    case FaultyLink::Dropped:
        ++m_report.framesDropped;
        return 0;
    case FaultyLink::HeldBack:
        ++m_report.framesReordered;
        return 0;
    // The current frame leaves first, then the one held back. The two arrive out of order, so
    // neither is timed.
    case FaultyLink::SentBeforeHeldBack:
        sendDatagram(m_datagram);
        sendDatagram(m_link.takeHeldBack());
        return 2;
    case FaultyLink::Sent:
    case FaultyLink::SentTwice:
        break;
    }
    // The timestamp is taken just before the send, so the round trip includes the send itself.
    m_frameSentAt = m_linkClock.nsecsElapsed();
    sendDatagram(m_datagram);
    if (fate == FaultyLink::SentTwice) {
        ++m_report.framesDuplicated;
        sendDatagram(m_datagram);
        return 2;
    }
    m_timingAnswer = true;
    return 1;
}

void Match::sendDatagram(const QByteArray &datagram)
{
    m_server->sendFrame(datagram);
    emit frameSent(quint8(datagram.at(Protocol::frameNumberOffset)));
}

void Match::samplePlayerMemory(bool atEnd)
{
    const qint64 pid = m_process->processId();
    // A non-positive id means there is no process to read.
    if (pid <= 0)
        return;
    if (atEnd) {
        m_report.playerPeakKbEnd = statusKb(pid, "VmHWM");
        m_report.playerResidentKbEnd = statusKb(pid, "VmRSS");
    } else {
        m_report.playerPeakKbEarly = statusKb(pid, "VmHWM");
    }
}

// Every key packet the link lets through becomes the latest keys, whatever it
// answers; only the answers of the frame in flight pace lockstep. A packet the
// link throws away is paired as the answer it was, so that the game does not wait
// for one that is not coming.
void Match::answerKeys(quint8 keyByte, quint8 sequence)
{
    if (!isStreaming())
        return;
    const AnswerPairing::Placement placement = m_pairing.place(sequence);
    if (m_link.dropsKeyPacket()) {
        ++m_report.keyPacketsDropped;
    } else {
        // Only the first answer to a frame sent once is timed; clearing the flag keeps a second
        // answer from adding another sample.
        if (placement == AnswerPairing::Present && m_timingAnswer) {
            m_roundTrips.push_back(m_linkClock.nsecsElapsed() - m_frameSentAt);
            m_timingAnswer = false;
        }
        m_link.keysArrived(m_framesSent, keyByte);
    }
    // Only lockstep's waiting phase advances here. In realtime and batch pacing, keys just update
    // m_keys through the link.
    if (placement == AnswerPairing::Present && m_phase == AwaitingAnswer
        && m_pairing.frameAnswered()) {
        m_phase = Streaming;
        m_answerTimer.stop();
        nextFrame();
    }
}

void Match::answerTimedOut()
{
    // A timeout that fires after the answer has already moved the game on is ignored.
    if (m_phase != AwaitingAnswer)
        return;
    m_phase = Streaming;
    nextFrame();
}

void Match::realtimeTick()
{
    if (!isStreaming())
        return;
    nextFrame();
    // Not rescheduled once nextFrame() has ended the stream.
    if (isStreaming())
        scheduleTick();
}

void Match::scheduleTick()
{
    // Frame n is due n/60 s after the game began, so timer jitter does not add up.
    const qint64 due = qint64(m_framesSent) * 1000 / Game::framesPerSecond;
    m_tickTimer.start(int(qMax<qint64>(0, due - m_gameClock.elapsed())));
}

void Match::runBuiltinBatch()
{
    QElapsedTimer batch;
    batch.start();
    // Frames run back to back until 20 ms have passed in this batch.
    while (isStreaming() && batch.elapsed() < builtinBatchMs)
        nextFrame();
    // Let the event loop breathe between batches.
    if (isStreaming())
        QTimer::singleShot(0, this, &Match::runBuiltinBatch);
}

void Match::endStream()
{
    // Set first, so a pending answerTimedOut(), which acts only in AwaitingAnswer, does nothing
    // after the end.
    m_phase = Ended;
    stopPacing();
    m_report.stoppedBy = stopSignalName();
    m_report.seconds = m_gameClock.elapsed() / 1000.0;
    m_report.score = m_game->score();
    m_report.wave = m_game->wave();
    m_report.livesLeft = m_game->lives();
    m_report.gameOver = m_game->isOver();
    m_report.stats = m_game->stats();
    m_report.missingAnswers = m_pairing.missing();
    m_report.lateAnswers = m_pairing.late();
    m_report.strayAnswers = m_pairing.stray();
    m_report.keyDelay = m_settings.faults.keyDelay;
    m_report.jitter = m_settings.faults.jitter;
    m_report.framesDelayedMore = m_link.framesDelayedMore();
    m_report.delayMoves = m_link.delayMoves();
    m_timeline.endGame(*m_game);
    m_report.roundTrips = int(m_roundTrips.size());
    // With no samples, the percentile fields keep their defaults. The median call reorders the
    // vector, which the p99 selection still handles.
    if (!m_roundTrips.empty()) {
        m_report.roundTripMedianUs = percentileUs(m_roundTrips, 0.5);
        m_report.roundTripP99Us = percentileUs(m_roundTrips, 0.99);
    }
    m_deathReels.finish();
    m_report.deathReelsKept = m_deathReels.isOpen();
    m_report.deathReels = m_deathReels.files();
    // The final memory reading is taken only while the player program is still running.
    if (m_process && m_process->isRunning())
        samplePlayerMemory(true);
    if (m_server) {
        m_server->setStreaming(false);
        m_report.ignoredDatagrams = m_server->ignoredDatagrams();
        m_server->close();
    }
    showProgress(true);
    finish();
}

void Match::closeOutputs()
{
    // Only the first failure is kept. Later ones do not overwrite m_error.
    if (!m_recording.close() && m_error.isEmpty())
        m_error = QStringLiteral("cannot write the recording %1: %2")
                      .arg(m_settings.recordPath, systemReason());
    if (!m_timeline.close() && m_error.isEmpty())
        m_error = QStringLiteral("cannot write the timeline %1: %2")
                      .arg(m_settings.timelinePath, systemReason());
    if (!m_deathReels.errorString().isEmpty() && m_error.isEmpty())
        m_error = m_deathReels.errorString();
}

void Match::showProgress(bool last)
{
    // Nothing is shown before a game has begun.
    if (!m_settings.progress || !m_game)
        return;
    m_progress.show(QStringLiteral("frame %1/%2  score %3  lives %4  wave %5")
                        .arg(m_framesSent)
                        .arg(m_settings.frames)
                        .arg(m_game->score())
                        .arg(m_game->lives())
                        .arg(m_game->wave()),
                    last);
}
