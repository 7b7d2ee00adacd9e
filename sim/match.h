#ifndef MATCH_H
#define MATCH_H

#include "sim/displaylistwriter.h"
#include "sim/matchreport.h"
#include "sim/recordingwriter.h"
#include "sim/simserver.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class Game;
class Player;
class PlayerProcess;

// One game of the stand-in from start to summary: it paces the frames, steps the
// game under the keys of the latest answer, writes each frame's display list and
// sends it, to a player over the link or to a built-in player, records what
// happened if asked to, and runs the player program if it was given one.
class Match : public QObject
{
    Q_OBJECT

public:
    enum Pacing {
        Lockstep,
        Realtime
    };

    static constexpr int framesPerSecond = 60;
    static constexpr int defaultFrames = 5 * 60 * framesPerSecond;
    static constexpr int defaultAnswerTimeoutMs = 50;
    static constexpr int startTimeoutMs = 10000; // for the program's start packet
    static constexpr int builtinBatchMs = 20; // lockstep built-in games yield this often
    static constexpr int terminalProgressMs = 250;
    static constexpr int logProgressMs = 5000;

    struct Settings
    {
        QHostAddress bindAddress = QHostAddress(QHostAddress::LocalHost);
        quint16 port = SimServer::defaultPort;
        std::uint64_t seed = 1;
        int frames = defaultFrames;
        Pacing pacing = Realtime;
        int answerTimeoutMs = defaultAnswerTimeoutMs;
        QString player; // empty: whoever sends a start packet; "idle", "spinner", or a program
        QString playerLog; // the program's output; empty shows it on the screen
        QString recordPath;
        bool progress = true;
    };

    explicit Match(const Settings &settings, QObject *parent = nullptr);
    ~Match() override;

    // Opens the recording, starts listening and starts the player program, or the
    // built-in player's game. False, with errorString(), when any of it fails.
    bool start();
    QString errorString() const { return m_error; }

    // The bound port (the one asked for, or the one chosen for port 0).
    quint16 port() const;
    bool failed() const { return !m_error.isEmpty(); }
    bool gameBegan() const { return m_game != nullptr; }
    const MatchReport &report() const { return m_report; }

    static bool isBuiltinPlayer(const QString &name);

signals:
    // The game is over and the player program has ended; report() is final. Also
    // emitted after a failure once the game had begun, with errorString() set.
    void finished();

private:
    void beginGame();
    void nextFrame();
    void answerKeys(quint8 keyByte);
    void answerTimedOut();
    void realtimeTick();
    void scheduleTick();
    void runBuiltinBatch();
    void endGame();
    void finish();
    void fail(const QString &reason);
    void playerEnded();
    void showProgress(bool last);

    Settings m_settings;
    MatchReport m_report;
    QString m_error;
    std::unique_ptr<Game> m_game;
    std::unique_ptr<Player> m_builtin;
    SimServer *m_server = nullptr;
    PlayerProcess *m_process = nullptr;
    DisplayListWriter m_writer;
    RecordingWriter m_recording;
    QByteArray m_datagram;
    QTimer m_answerTimer;
    QTimer m_tickTimer;
    QTimer m_startTimer;
    QElapsedTimer m_gameClock;
    QElapsedTimer m_progressClock;
    int m_framesSent = 0;
    quint8 m_latestKeys = 0;
    bool m_streaming = false;
    bool m_waitingForAnswer = false;
    bool m_answeredSinceFrame = false;
    bool m_ended = false;
    bool m_finished = false;
    bool m_progressOnTerminal = false;
};

#endif // MATCH_H
