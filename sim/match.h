#ifndef MATCH_H
#define MATCH_H

#include "sim/deathreels.h"
#include "sim/displaylistwriter.h"
#include "sim/matchreport.h"
#include "sim/progressline.h"
#include "sim/recordingwriter.h"
#include "sim/simserver.h"
#include "sim/splitmix.h"
#include "sim/timeline.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <vector>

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
    // The player's memory is read once its first minute is played, and at the end.
    static constexpr int memorySampleFrame = 60 * framesPerSecond;
    static constexpr std::uint64_t faultSeedMix = 0xFA17'5EED'0000'0001ull;

    // What the link does to the datagrams, each a share from 0 to 1: frames not
    // sent, sent twice, or held back and sent after the next one; key packets
    // thrown away on arrival.
    struct Faults
    {
        double drop = 0.0;
        double duplicate = 0.0;
        double reorder = 0.0;
        double dropKeys = 0.0;
        std::uint64_t seed = 0;

        bool any() const { return drop > 0 || duplicate > 0 || reorder > 0 || dropKeys > 0; }
    };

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
        QString timelinePath; // one CSV line per second of game
        QString deathReelDir; // empty: no death reels
        bool progress = true;
        Faults faults;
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
    // The faults' seed when none is given: apart from the game's, yet fixed by it.
    static std::uint64_t faultSeedFor(std::uint64_t gameSeed) { return gameSeed ^ faultSeedMix; }

signals:
    // The game is over and the player program has ended; report() is final. Also
    // emitted after a failure once the game had begun, with errorString() set.
    void finished();
    // A frame datagram left for the player (twice for a duplicated frame).
    void frameSent(quint8 frameNumber);

private:
    void beginGame();
    void nextFrame();
    int deliverFrame();
    void sendDatagram(const QByteArray &datagram);
    void samplePlayerMemory(bool atEnd);
    void answerKeys(quint8 keyByte);
    void settleAnswer();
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
    Timeline m_timeline;
    DeathReels m_deathReels;
    QByteArray m_datagram;
    QTimer m_answerTimer;
    QTimer m_tickTimer;
    QTimer m_startTimer;
    QElapsedTimer m_gameClock;
    ProgressLine m_progress;
    QElapsedTimer m_linkClock;
    // Apart, so that what happens to the frames does not hang on when answers arrive.
    SplitMix m_frameFaults { 0 };
    SplitMix m_keyFaults { 0 };
    QByteArray m_heldBack; // a reordered frame, sent after the next one
    std::vector<qint64> m_roundTrips; // nanoseconds, frame sent to its first answer
    qint64 m_frameSentAt = 0;
    bool m_timingAnswer = false;
    int m_answersOwed = 0; // lockstep: datagrams of the present frame not yet answered
    int m_framesSent = 0;
    quint8 m_latestKeys = 0;
    bool m_streaming = false;
    bool m_waitingForAnswer = false;
    bool m_answeredSinceFrame = false;
    bool m_ended = false;
    bool m_finished = false;
};

#endif // MATCH_H
