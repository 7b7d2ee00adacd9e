/*
 * Drives a session through its phases. openLink() binds the server and may launch the player
 * program with a start-packet deadline. acceptStart() begins or restarts answer pairing. stop(),
 * fail() and playerEnded() all go to endStream() while streaming, or to finish() otherwise.
 * finish() closes outputs and, while the player program runs, stops it and waits for playerEnded()
 * to call finish() again; only then is finished() queued, exactly once. The first error recorded
 * is the one kept.
 */
#include "sim/streamsession.h"

#include "protocol/stopsignals.h"
#include "sim/playerprocess.h"
#include "sim/simserver.h"

#include <csignal>

StreamSession::StreamSession(const char *streamName, QObject *parent)
    : QObject(parent), m_streamName(streamName)
{
    m_startTimer.setSingleShot(true);
    m_answerTimer.setSingleShot(true);
    m_tickTimer.setSingleShot(true);
    // Real-time pacing relies on this timer, so it asks Qt for precise timing.
    m_tickTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_startTimer, &QTimer::timeout, this, [this] {
        // Integer division: the 10000 ms default reads "10 s".
        fail(QStringLiteral("no start packet from %1 within %2 s")
                 .arg(m_program)
                 .arg(startTimeoutMs / 1000));
    });
}

StreamSession::~StreamSession() = default;

quint16 StreamSession::port() const
{
    // Zero before listen() has created a server.
    return m_server ? m_server->port() : 0;
}

bool StreamSession::openLink(const QHostAddress &address, quint16 port, const QString &player,
                             const QStringList &playerArguments, const QString &playerLog,
                             bool playerScreen)
{
    if (!listen(address, port))
        return false;
    // Without a player program no start timer runs, so the link waits for a start packet
    // indefinitely.
    if (player.isEmpty())
        return true;
    // With playerScreen, the log path stays empty; playerEnded() then omits the log from its
    // message and playerLogPath() reports empty.
    if (!playerScreen)
        m_playerLog = playerLog.isEmpty() ? PlayerProcess::defaultLogPath(address, m_server->port())
                                          : playerLog;
    startPlayer(player, playerArguments, address);
    return true;
}

bool StreamSession::acceptStart(int &restarts, quint8 startSequence)
{
    if (hasEnded())
        return false;
    m_startTimer.stop();
    // A restart is counted only when a stream was under way; its timers are stopped so no tick or
    // answer timeout from the old stream fires into the new one.
    if (isStreaming()) {
        ++restarts;
        stopPacing();
    }
    // Later key packets are paired counting on from this sequence byte.
    m_pairing.start(startSequence);
    return true;
}

void StreamSession::stopPacing()
{
    m_answerTimer.stop();
    m_tickTimer.stop();
}

bool StreamSession::listen(const QHostAddress &address, quint16 port)
{
    // The server is parented to the session, so Qt deletes it with the session.
    m_server = new SimServer(this);
    if (m_server->listen(address, port))
        return true;
    m_error = QStringLiteral("cannot listen on %1 port %2: %3")
                  .arg(address.toString())
                  .arg(port)
                  .arg(m_server->errorString());
    if (m_server->addressInUse())
        m_error += QStringLiteral(" (another program holds it; --bind another address, such as "
                                  "127.0.0.2, or make's BIND=127.0.0.2)");
    return false;
}

void StreamSession::startPlayer(const QString &program, const QStringList &arguments,
                                const QHostAddress &listening)
{
    m_program = program;
    m_process = new PlayerProcess(this);
    connect(m_process, &PlayerProcess::failedToStart, this, [this](const QString &reason) {
        fail(QStringLiteral("cannot start %1: %2").arg(m_program, reason));
    });
    connect(m_process, &PlayerProcess::ended, this, &StreamSession::playerEnded);
    // The player program is given the bound port, which matters when port 0 let the system choose
    // one.
    m_process->start(program, arguments, PlayerProcess::addressFor(listening), m_server->port(),
                     m_playerLog);
    // Started after the launch; acceptStart() stops it, and on expiry fail() reports the missing
    // start packet.
    m_startTimer.start(startTimeoutMs);
}

void StreamSession::stop(int signalNumber)
{
    if (hasEnded())
        return;
    // Recorded first so endStream() can mark the summary with stopSignalName().
    m_stopSignal = signalNumber;
    m_startTimer.stop();
    if (isStreaming()) {
        endStream();
    } else {
        m_phase = Ended;
        finish();
    }
}

std::string StreamSession::stopSignalName() const
{
    switch (m_stopSignal) {
    case 0:
        return {};
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        // Any other number is reported as "signal " plus its number, such as "signal 1".
        return "signal " + std::to_string(m_stopSignal);
    }
}

void StreamSession::finish()
{
    // This runs on both passes through finish(), before and after the player program ends.
    closeOutputs();
    if (m_process && m_process->isRunning()) {
        m_process->stop(); // playerEnded() follows
        return;
    }
    // Ensures finished() is queued only once; the zero-delay timer delivers it from the event loop
    // rather than inside this call.
    if (m_phase != Finished) {
        m_phase = Finished;
        QTimer::singleShot(0, this, &StreamSession::finished);
    }
}

void StreamSession::fail(const QString &reason)
{
    // Later reasons are dropped, so the message names the first cause, not its consequences.
    if (m_error.isEmpty())
        m_error = reason;
    m_startTimer.stop();
    if (isStreaming()) {
        endStream();
    } else {
        // Only a session still waiting moves to Ended here; one already Ended keeps its phase and
        // just proceeds to finish().
        if (m_phase == WaitingForStart)
            m_phase = Ended;
        finish();
    }
}

void StreamSession::playerEnded()
{
    // Ctrl-C reaches the player program too, and its end may be seen before the
    // signal that came with it: that is a stop, not a failure.
    if (!hasEnded() && StopSignals::received() != 0) {
        // Checked before the failure path so an interrupted run reports a stop, not "ended
        // before".
        stop(StopSignals::received());
        return;
    }
    if (!hasEnded()) {
        // Why it ended is in what it said, which the summary would have named; its
        // own last word on it, when it gave one, goes with the reason.
        QString said;
        if (!m_playerLog.isEmpty()) {
            const QString last = m_process->lastOwnLine(m_playerLog);
            if (!last.isEmpty())
                said = QStringLiteral(": \"%1\"").arg(last);
            said += QStringLiteral("; what it said is in %1").arg(m_playerLog);
        }
        // The message names the program, the stream ("game" or "replay"), how it exited, and, when
        // logged, its last own line and the log path.
        fail(QStringLiteral("%1 ended before the %2 did (%3)%4")
                 .arg(m_program, QLatin1String(m_streamName), m_process->exitDescription(), said));
        return;
    }
    // The end that finish() asked for: this second call finds no running program and emits
    // finished().
    finish();
}
