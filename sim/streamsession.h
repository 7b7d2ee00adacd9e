#ifndef STREAMSESSION_H
#define STREAMSESSION_H

#include "sim/answerpairing.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <string>

class PlayerProcess;
class SimServer;

// What a game of arcade-sim and a replay have in common: they listen for a start
// packet, stream frames to its sender, in real time or lockstep, may run the player
// program, and finish once the stream is over and the program has ended. A failure
// ends the stream at once; the first reason is the one kept.
class StreamSession : public QObject
{
    Q_OBJECT

public:
    enum Pacing {
        Lockstep,
        Realtime
    };

    // The phases, in this order. A start packet from a new sender while streaming
    // starts the stream over; a failure before any start ends it at once.
    enum Phase {
        WaitingForStart,
        Streaming,
        AwaitingAnswer, // lockstep: a frame sent is not answered yet
        Ended, // the player program, if any, is being stopped
        Finished // finished() is on its way
    };

    static constexpr int defaultAnswerTimeoutMs = 50;
    static constexpr int startTimeoutMs = 10000; // for the program's start packet

    ~StreamSession() override;

    QString errorString() const { return m_error; }
    bool failed() const { return !m_error.isEmpty(); }
    // The bound port (the one asked for, or the one chosen for port 0).
    quint16 port() const;

    // Ends the run early, for a signal (SIGINT, SIGTERM): a stream under way ends
    // as at its last frame, its summary marked as stopped early and what it writes
    // closed; the player program is ended. finished() follows as always.
    void stop(int signalNumber);
    // The signal stop() was given, 0 without one; and its name ("SIGTERM").
    int stopSignal() const { return m_stopSignal; }
    std::string stopSignalName() const;

signals:
    // The stream is over and the player program has ended; the report is final.
    // Also emitted after a failure once the stream had begun, with errorString()
    // set.
    void finished();

protected:
    // streamName names the stream in messages: "game", "replay".
    StreamSession(const char *streamName, QObject *parent);

    bool isStreaming() const { return m_phase == Streaming || m_phase == AwaitingAnswer; }
    bool hasEnded() const { return m_phase == Ended || m_phase == Finished; }

    // Makes the link's server and starts the player program if one is named, with
    // playerArguments before the address, which then has startTimeoutMs for its
    // start packet. Its output goes to playerLog,
    // to the screen with playerScreen, or else to defaultPlayerLog(). False, with
    // errorString(), when the server cannot listen.
    bool openLink(const QHostAddress &address, quint16 port, const QString &player,
                  const QStringList &playerArguments, const QString &playerLog, bool playerScreen);
    // Where the player program's output went; empty for the screen or no program.
    QString playerLogPath() const { return m_playerLog; }
    // A start packet arrived. False once the stream has ended; one that comes while
    // streaming starts the stream over for its sender and counts in restarts. The
    // answers are paired from its sequence byte on.
    bool acceptStart(int &restarts, quint8 startSequence);
    // The pacing stops: no answer is waited for and no tick is due.
    void stopPacing();

    // Stops the stream and takes its summary; then finish().
    virtual void endStream() = 0;
    // Closes what the run writes beside its stream, each time it finishes; the
    // error of the first that fails is kept.
    virtual void closeOutputs() {}
    // Once the stream is over: stops the player program, and emits finished()
    // when it has ended, or at once without one.
    void finish();
    void fail(const QString &reason);

    Phase m_phase = WaitingForStart;
    QString m_error;
    SimServer *m_server = nullptr;
    PlayerProcess *m_process = nullptr;
    QTimer m_startTimer;
    QTimer m_answerTimer; // lockstep: how long an answer is waited for
    QTimer m_tickTimer; // real time: when the next frame is due
    AnswerPairing m_pairing; // which frame each key packet answers

private:
    bool listen(const QHostAddress &address, quint16 port);
    void startPlayer(const QString &program, const QStringList &arguments,
                     const QHostAddress &listening);
    void playerEnded();

    const char *m_streamName;
    QString m_program;
    QString m_playerLog;
    int m_stopSignal = 0;
};

#endif // STREAMSESSION_H
