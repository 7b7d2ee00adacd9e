#ifndef SOCKET_H
#define SOCKET_H

#include "ai/engine.h"
#include "ai/targetchoice.h"
#include "protocol/protocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QUdpSocket>

#include <memory>
#include <optional>

class AICpu;
class FrameState;

// The link to the emulator: sends the start packet, reads one frame datagram per
// readyRead(), runs the per-frame cycle on it and answers with one key packet.
// Until the first frame arrives it repeats the start packet; once frames have come,
// it reports a silence, and sends a start packet only when asked to.
class Socket : public QUdpSocket
{
    Q_OBJECT

public:
    static constexpr quint16 emulatorPort = Protocol::emulatorPort;
    static constexpr int datagramSize = Protocol::datagramSize;
    static constexpr int frameNumberOffset = Protocol::frameNumberOffset;
    static constexpr int packetSize = Protocol::packetSize;

    // Before the first frame: the start packet again every startRepeatMs, and one
    // line saying what the link waits for once waitingNoticeMs have passed.
    static constexpr int startRepeatMs = 1000;
    static constexpr int waitingNoticeMs = 3000;
    // After frames have come: one line once none has come for silenceNoticeMs,
    // looked at every silenceCheckMs.
    static constexpr int silenceNoticeMs = 3000;
    static constexpr int silenceCheckMs = 1000;

    // The emulator at host, on its UDP port: the protocol's unless told otherwise.
    Socket(const QString &host, quint16 port, QObject *parent = nullptr);
    explicit Socket(const QString &host, QObject *parent = nullptr)
        : Socket(host, emulatorPort, parent)
    {
    }

    // The engine the cycle asks for its keys: the one aiCore->engineName() names,
    // made when the link is.
    Engine *engine() const { return m_engine.get(); }
    // The default engine's steps; null under another engine.
    AICpu *cpu() const;

    // What the link has seen, for the monitor's status bar.
    // Frames the emulator numbered that never reached the cycle: the frames between
    // the newest one it ran on and the next. On a link that only loses frames this
    // is the sum of the "Frames Lost: " lines; a frame sent twice adds nothing, and
    // one that comes after its successor counts as lost once: the cycle skips it.
    int framesLost() const { return m_framesLost; }
    // The key byte of the key packet sent last; KeyBase before the first.
    quint8 sentKeyByte() const { return m_sentKeyByte; }
    // The target the newest cycle chose, none when it chose none. Its record is
    // one of the current frame's, valid until the next cycle.
    std::optional<TargetChoice> chosenTarget() const { return m_engine->chosenTarget(); }

    // The cycle on one accepted datagram of datagramSize bytes, from the frame
    // number check to the key packet; receiveFrame() calls it.
    // A datagram of any other size is ignored and gets no answer.
    void processDatagram(const QByteArray &datagram);

    // The same cycle up to the key byte, without sending the key packet; for
    // benchmarks and the fuzzer, which run it without an emulator. Returns false,
    // having done nothing, for a datagram that is not datagramSize bytes. A stale
    // frame (one that repeats the newest frame or lies a little behind it) gets
    // no cycle: it is to be answered with the keys decided for the newest frame.
    bool runCycle(const QByteArray &datagram);

    // The cycle from its first frame again, as for a new link: the process's cycle
    // state, both frame buffers with the ship's and the saucer's records, the keys,
    // the pending target and the engine's heading belief. For tests, benchmarks and
    // the fuzzer, which run many games in one process.
    void resetCycle();

    // The game-state steps of the cycle, in the order the cycle runs them, on the
    // frame buffer being filled (decodedFrame() once decoded) and the current one.
    void decodeFrame(const QByteArray &datagram);
    void toShipRelative();
    void trackObjects();
    FrameState *decodedFrame() const { return m_decodedFrame; }

    // The key statistics of the cycle, from the key byte about to be sent: the
    // held flags for the next cycle and the fire and turn counts.
    void updateKeyHistory(quint8 keyByte);

signals:
    // The host name did not resolve; the link can do nothing more.
    void hostNotFound();
    // A frame datagram has been answered: after the cycle on it and its key packet,
    // or after the answer to a stale frame. What watches the game follows this.
    void cycleCompleted();
    // The cycle has made datagram's display list the current frame, its positions
    // relative to origin (beam units), and its key packet has left. Not for a stale
    // frame, which changes nothing. The datagram is the caller's: a receiver keeps a copy.
    void frameDecoded(const QByteArray &datagram, QPointF origin);
    // The key statistics, every few thousand cycles: turning frames per firing
    // frame since start.
    void turnsPerShotMeasured(double turnsPerShot);

public slots:
    void initialSend();

private slots:
    void receiveFrame();
    void awaitFirstFrame();
    void reportWaiting();
    void checkSilence();
    void reportLinkError(QAbstractSocket::SocketError error);

private:
    // What checkFrameNumber() returns besides the frames the game moved on since
    // the newest frame the cycle ran on.
    static constexpr int staleFrame = 0;
    static constexpr int unknownGap = -1; // a jump too large either way

    // Reports lost frames on the console and tells how far this frame is from the
    // newest one.
    int checkFrameNumber(quint8 received);
    void printObjectDump() const;
    void reportTurnsPerShot();
    void sendKeyPacket();

    std::unique_ptr<Engine> m_engine;
    FrameState *m_decodedFrame = nullptr;
    QByteArray m_datagram;
    int m_framesLost = 0;
    quint8 m_sentKeyByte;
    // Where the positions of the frame the cycle last ran on are measured from;
    // none after a datagram that ran no cycle (a stale frame).
    std::optional<QPointF> m_frameOrigin;

    // The link's watch on the emulator, apart from the cycle.
    void noteFrameArrived();

    QString m_host;
    quint16 m_port;
    QTimer m_startRepeat;
    QTimer m_waitingNotice;
    QTimer m_silenceCheck;
    QElapsedTimer m_sinceLastFrame; // invalid until the first frame
    int m_lastFrameNumber = 0;
};

#endif // SOCKET_H
