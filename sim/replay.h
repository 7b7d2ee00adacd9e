#ifndef REPLAY_H
#define REPLAY_H

#include "sim/match.h"
#include "sim/progressline.h"
#include "sim/replayreport.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <vector>

class PlayerProcess;
class SimServer;

// arcade-sim --replay: streams the frame datagrams of a recording, byte for byte,
// to whoever sends the start packet, in real time or lockstep, from a chosen game
// frame on. The keys that come back pace lockstep and are otherwise ignored. The
// whole file is read and checked before the socket is opened, so a damaged file
// never starts a stream.
class Replay : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        QString path;
        QHostAddress bindAddress = QHostAddress(QHostAddress::LocalHost);
        quint16 port = SimServer::defaultPort;
        Match::Pacing pacing = Match::Realtime;
        int answerTimeoutMs = Match::defaultAnswerTimeoutMs;
        int from = 0; // the game's frame number to start at; 0: the file's first frame
        int frames = 0; // send at most this many; 0: to the end of the file
        QString player; // empty: whoever sends a start packet; else a program
        QString playerLog; // the program's output; empty shows it on the screen
        bool progress = true;
    };

    // A recording's frames in memory, each with the game's number of it.
    struct Frames
    {
        std::vector<std::uint8_t> datagrams; // back to back, Recording::datagramSize each
        std::vector<int> numbers;
        std::vector<std::uint64_t> seeds; // of the game and reel records, each once
        bool reel = false; // the file starts as a death reel
        int reelLossFrame = 0;
        int reelLossCause = 0;

        int count() const { return int(numbers.size()); }
        const std::uint8_t *datagram(int index) const;
    };

    // Reads and checks the whole file; false, with what is wrong and where in
    // error, for a file that is missing, damaged, cut short or holds no frame.
    static bool load(const QString &path, Frames &frames, QString &error);

    explicit Replay(const Settings &settings, QObject *parent = nullptr);
    ~Replay() override;

    // Loads the recording, starts listening and starts the player program. False,
    // with errorString() naming the file, when any of it fails.
    bool start();
    QString errorString() const { return m_error; }
    quint16 port() const;
    bool failed() const { return !m_error.isEmpty(); }
    bool streamBegan() const { return m_began; }
    const ReplayReport &report() const { return m_report; }

signals:
    // The stream is over and the player program has ended; report() is final.
    void finished();

private:
    void beginStream();
    void sendNext();
    void answerKeys();
    void answerTimedOut();
    void scheduleTick();
    void endStream();
    void finish();
    void fail(const QString &reason);
    void playerEnded();
    void showProgress(bool last);

    Settings m_settings;
    Frames m_frames;
    ReplayReport m_report;
    QString m_error;
    SimServer *m_server = nullptr;
    PlayerProcess *m_process = nullptr;
    QTimer m_answerTimer;
    QTimer m_tickTimer;
    QTimer m_startTimer;
    QElapsedTimer m_streamClock;
    ProgressLine m_progress;
    int m_first = 0; // index of the first frame to send
    int m_end = 0; // index after the last
    int m_next = 0;
    bool m_answeredSinceFrame = false;
    bool m_waitingForAnswer = false;
    bool m_streaming = false;
    bool m_began = false;
    bool m_ended = false;
    bool m_finished = false;
};

#endif // REPLAY_H
