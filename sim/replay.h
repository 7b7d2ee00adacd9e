#ifndef REPLAY_H
#define REPLAY_H

#include "machine/game.h"
#include "protocol/protocol.h"
#include "sim/progressline.h"
#include "sim/replayreport.h"
#include "sim/streamsession.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// arcade-sim --replay: streams the frame datagrams of a recording, byte for byte,
// to whoever sends the start packet, in real time or lockstep, from a chosen game
// frame on. The answers that come back pace lockstep (each paired with its frame
// by its sequence byte, as in a game) and their keys are ignored. The
// whole file is read and checked before the socket is opened, so a damaged file
// never starts a stream. A player program plays the engine the file names,
// unless its own arguments choose one.
class Replay : public StreamSession
{
    Q_OBJECT

public:
    struct Settings
    {
        QString path;
        QHostAddress bindAddress = QHostAddress(QHostAddress::LocalHost);
        quint16 port = Protocol::emulatorPort;
        Pacing pacing = Realtime;
        int answerTimeoutMs = defaultAnswerTimeoutMs;
        int from = 0; // the game's frame number to start at; 0: the file's first frame
        int frames = 0; // send at most this many; 0: to the end of the file
        QString player; // empty: whoever sends a start packet; else a program
        QStringList playerArguments; // the program's own, before --port N and the address
        QString playerLog; // the program's output; empty: PlayerProcess::defaultLogPath()
        bool playerScreen = false; // the program's output on the screen instead
        bool progress = true;
    };

    // A recording's frames in memory, each with the game's number of it.
    struct Frames
    {
        std::vector<std::uint8_t> datagrams; // back to back, Protocol::datagramSize each
        std::vector<int> numbers;
        std::vector<std::uint64_t> seeds; // of the game and reel records, each once
        bool reel = false; // the file starts as a death reel
        int reelLossFrame = 0;
        int reelLossCause = 0;
        int revision = Game::defaultRevision; // the machine's, from its revision record
        bool playerRecorded = false; // the file names the player program
        QString player; // the program, as --player named it
        QStringList playerArguments; // the program's own, as --player-arg gave them

        int count() const { return int(numbers.size()); }
        const std::uint8_t *datagram(int index) const;
    };

    // Reads and checks the whole file; false, with what is wrong and where in
    // error, for a file that is missing, damaged, cut short or holds no frame.
    static bool load(const QString &path, Frames &frames, QString &error);
    // The engine the recorded player program was given, by name; empty when it was
    // given none or the file names no program. note says which, for the console.
    // False, with error, when the recorded choice is no engine's name.
    static bool recordedEngine(const QString &path, const Frames &frames, QString &name,
                               QString &note, QString &error);

    explicit Replay(const Settings &settings, QObject *parent = nullptr);
    ~Replay() override;

    // Loads the recording, starts listening and starts the player program. False,
    // with errorString() naming the file, when any of it fails.
    bool start();
    bool streamBegan() const { return m_began; }
    const ReplayReport &report() const { return m_report; }

private:
    bool chooseEngine();
    void say(const QString &line) const;
    void beginStream(quint8 startSequence);
    void sayFirstFrame() const;
    void sendNext();
    void answerKeys(quint8 keyByte, quint8 sequence);
    void answerTimedOut();
    void scheduleTick();
    void endStream() override;
    void showProgress(bool last);

    Settings m_settings;
    Frames m_frames;
    ReplayReport m_report;
    QElapsedTimer m_streamClock;
    ProgressLine m_progress;
    int m_first = 0; // index of the first frame to send
    int m_end = 0; // index after the last
    int m_next = 0;
    bool m_began = false;
};

#endif // REPLAY_H
