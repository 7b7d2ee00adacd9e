#ifndef MATCH_H
#define MATCH_H

#include "machine/displaylistwriter.h"
#include "machine/game.h"
#include "protocol/protocol.h"
#include "sim/deathreels.h"
#include "sim/faultylink.h"
#include "sim/matchreport.h"
#include "sim/progressline.h"
#include "sim/recordingwriter.h"
#include "sim/simserver.h"
#include "sim/streamsession.h"
#include "sim/timeline.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class Player;

// One game of the stand-in from start to summary: it paces the frames, steps the
// game under the keys of the latest answer, writes each frame's display list and
// sends it, through the faulty link to a player over the network or to a built-in
// player, and records what happened if asked to.
class Match : public StreamSession
{
    Q_OBJECT

public:
    static constexpr int defaultFrames = 5 * 60 * Game::framesPerSecond;
    static constexpr int builtinBatchMs = 20; // lockstep built-in games yield this often
    // The player's memory is read once its first minute is played, and at the end.
    static constexpr int memorySampleFrame = 60 * Game::framesPerSecond;
    static constexpr std::uint64_t faultSeedMix = 0xFA17'5EED'0000'0001ull;

    struct Settings
    {
        QHostAddress bindAddress = QHostAddress(QHostAddress::LocalHost);
        quint16 port = Protocol::emulatorPort;
        std::uint64_t seed = 1;
        Game::Revision revision = Game::defaultRevision;
        int frames = defaultFrames;
        Pacing pacing = Realtime;
        int answerTimeoutMs = defaultAnswerTimeoutMs;
        QString player; // empty: whoever sends a start packet; a built-in player, or a program
        QStringList playerArguments; // the program's own, before --port N and the address
        QString playerLog; // the program's output; empty: PlayerProcess::defaultLogPath()
        bool playerScreen = false; // the program's output on the screen instead
        QString recordPath;
        QString timelinePath; // one CSV line per second of game
        QString deathReelDir; // empty: no death reels
        bool progress = true;
        FaultyLink::Faults faults; // on the link to a player over the network
    };

    explicit Match(const Settings &settings, QObject *parent = nullptr);
    ~Match() override;

    // Opens the recording, starts listening and starts the player program, or the
    // built-in player's game. False, with errorString(), when any of it fails.
    bool start();

    bool gameBegan() const { return m_game != nullptr; }
    const MatchReport &report() const { return m_report; }

    static bool isBuiltinPlayer(const QString &name);
    // The faults' seed when none is given: apart from the game's, yet fixed by it.
    static std::uint64_t faultSeedFor(std::uint64_t gameSeed) { return gameSeed ^ faultSeedMix; }

signals:
    // A frame datagram left for the player (twice for a duplicated frame).
    void frameSent(quint8 frameNumber);

private:
    void beginGame(quint8 startSequence);
    void nextFrame();
    int deliverFrame();
    void sendDatagram(const QByteArray &datagram);
    void samplePlayerMemory(bool atEnd);
    void answerKeys(quint8 keyByte, quint8 sequence);
    void answerTimedOut();
    void realtimeTick();
    void scheduleTick();
    void runBuiltinBatch();
    void endStream() override;
    void closeOutputs() override;
    void showProgress(bool last);

    Settings m_settings;
    MatchReport m_report;
    std::unique_ptr<Game> m_game;
    std::unique_ptr<Player> m_builtin;
    DisplayListWriter m_writer;
    RecordingWriter m_recording;
    Timeline m_timeline;
    DeathReels m_deathReels;
    QByteArray m_datagram;
    QElapsedTimer m_gameClock;
    ProgressLine m_progress;
    QElapsedTimer m_linkClock;
    FaultyLink m_link;
    std::vector<qint64> m_roundTrips; // nanoseconds, frame sent to its first answer
    qint64 m_frameSentAt = 0;
    bool m_timingAnswer = false; // the frame sent last was sent once, on its own
    int m_framesSent = 0;
    quint8 m_keys = 0; // that act in the next frame, as far as known
};

#endif // MATCH_H
