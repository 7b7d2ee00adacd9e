#include "app/socket.h"

#include "ai/defaultengine.h"
#include "app/aicore.h"
#include "state/debugline.h"
#include "state/framestate.h"
#include "state/framesteps.h"

namespace {

const QByteArray startPacket(Protocol::startPacket, Protocol::packetSize);

// Cycles between two values of the key statistics on the console.
constexpr int statisticsInterval = 3600;

// Frame numbers are 8 bits and wrap every 256 frames, so a frame's place is its
// difference to the newest frame the cycle ran on, from -128 to 127.
constexpr int frameNumberSpan = 256;
constexpr int latestFrameStep = 127;
// A frame that repeats the newest one or lies at most this far behind it is stale:
// sent twice, or held back on the way. 8 frames are 133 ms, longer than a
// datagram lingers in a queue between two machines; a frame further behind is
// taken for one of an emulator that counts from 1 again, which thus loses at most
// its first 9 frames as stale.
constexpr int staleReach = 8;
// Up to this many frames on from the newest one, tracking follows the objects
// across the gap with windows grown by it; beyond, those windows would take in
// neighbours (an asteroid's reaches 40 units at 8 frames), and nothing of the
// frame before is linked to the new one, as after an emulator that restarted.
constexpr int gapReach = 8;

} // namespace

Socket::Socket(const QString &host, quint16 port, QObject *parent)
    : QUdpSocket(parent), m_sentKeyByte(AICore::KeyBase), m_host(host), m_port(port)
{
    m_engine = Engines::make(aiCore->engineName(), this);
    // The name was checked on the command line; a test may set any.
    if (!m_engine)
        m_engine = Engines::make(Engines::defaultName, this);
    m_datagram.resize(datagramSize);

    m_startRepeat.setInterval(startRepeatMs);
    m_waitingNotice.setInterval(waitingNoticeMs);
    m_waitingNotice.setSingleShot(true);
    m_silenceCheck.setInterval(silenceCheckMs);
    connect(&m_startRepeat, &QTimer::timeout, this, &Socket::initialSend);
    connect(&m_waitingNotice, &QTimer::timeout, this, &Socket::reportWaiting);
    connect(&m_silenceCheck, &QTimer::timeout, this, &Socket::checkSilence);

    connect(this, &QUdpSocket::readyRead, this, &Socket::receiveFrame);
    connect(this, &QUdpSocket::connected, this, &Socket::initialSend);
    connect(this, &QUdpSocket::connected, this, &Socket::awaitFirstFrame);
    connect(this, &QUdpSocket::errorOccurred, this, &Socket::reportLinkError);

    // For UDP this only fixes the peer. A numeric address reports connected()
    // within this call, so the start packet leaves before the constructor returns.
    connectToHost(host, port, QIODevice::ReadWrite);
}

AICpu *Socket::cpu() const
{
    const auto *engine = dynamic_cast<const DefaultEngine *>(m_engine.get());
    return engine ? engine->cpu() : nullptr;
}

void Socket::initialSend()
{
    bool &startedShown = aiCore->cycle().startedShown;
    if (write(startPacket) == packetSize && !startedShown) {
        DebugLine() << "started";
        startedShown = true;
    }
}

void Socket::receiveFrame()
{
    // Anything but an exact frame datagram is dropped unread, a larger one too
    // rather than being cut down to size.
    if (pendingDatagramSize() != datagramSize) {
        readDatagram(nullptr, 0);
        return;
    }
    if (readDatagram(m_datagram.data(), datagramSize) != datagramSize)
        return;
    noteFrameArrived();
    processDatagram(m_datagram);
}

// An emulator that is not listening yet never sees the first start packet.
void Socket::awaitFirstFrame()
{
    m_startRepeat.start();
    m_waitingNotice.start();
}

// Nothing here allocates: it runs for every frame.
void Socket::noteFrameArrived()
{
    if (!m_sinceLastFrame.isValid()) {
        // From now on a start packet could be taken for a new game.
        m_startRepeat.stop();
        m_waitingNotice.stop();
    }
    if (!m_silenceCheck.isActive())
        m_silenceCheck.start();
    m_sinceLastFrame.start();
    m_lastFrameNumber = quint8(m_datagram.at(frameNumberOffset));
}

void Socket::reportWaiting()
{
    DebugLine() << "Waiting for the emulator at" << m_host << "on port" << m_port;
}

void Socket::checkSilence()
{
    const qint64 silentMs = m_sinceLastFrame.elapsed();
    if (silentMs < silenceNoticeMs)
        return;
    DebugLine() << "No frame from the emulator since number" << m_lastFrameNumber << "for"
                << int(silentMs / 1000) << "seconds";
    // Once per silence: the next frame starts the watch again.
    m_silenceCheck.stop();
}

// A port that nobody listens on answers by ICMP, which Qt reports as an error of
// the socket; the link stays connected and goes on receiving, so only a host
// that cannot be found ends it.
void Socket::reportLinkError(QAbstractSocket::SocketError error)
{
    if (error != QAbstractSocket::HostNotFoundError)
        return;
    DebugLine() << "Host not found:" << m_host;
    emit hostNotFound();
}

void Socket::processDatagram(const QByteArray &datagram)
{
    if (!runCycle(datagram))
        return;
    sendKeyPacket();
    // After the answer has left, so that what watches the game never delays it.
    if (m_frameOrigin)
        emit frameDecoded(datagram, *m_frameOrigin);
    emit cycleCompleted();
}

bool Socket::runCycle(const QByteArray &datagram)
{
    if (datagram.size() != datagramSize)
        return false;

    m_frameOrigin.reset();
    const int frames = checkFrameNumber(quint8(datagram.at(frameNumberOffset)));
    // A stale frame shows nothing the newest one did not: it is answered with the
    // keys decided for that one and leaves the cycle's state alone.
    if (frames == staleFrame)
        return true;
    CycleState &cycle = aiCore->cycle();
    cycle.frameGap = frames == unknownGap ? 1 : frames;

    // A rejected display list decodes as an empty frame; the cycle goes on.
    decodeFrame(datagram);
    // Where the frame's positions are measured from: the ship's beam position, or
    // the origin in a frame without a ship.
    m_frameOrigin = m_decodedFrame->ship.position;
    toShipRelative();
    if (frames != unknownGap)
        trackObjects();

    aiCore->swapFrames();
    aiCore->resetKeys();
    m_engine->decide(datagram, cycle.frameGap, frames != unknownGap);

    ++cycle.framesProcessed;
    if (cycle.dumpObjects)
        printObjectDump();
    updateKeyHistory(aiCore->keyByte());
    if (cycle.framesProcessed % statisticsInterval == 0)
        reportTurnsPerShot();
    return true;
}

void Socket::resetCycle()
{
    aiCore->cycle().reset();
    for (FrameState *frame : { aiCore->workFrame(), aiCore->currentFrame() }) {
        // The ship's and the saucer's records live on in the buffers, history and all.
        frame->clear();
        frame->ship = ShipObject();
        frame->saucer = SaucerObject();
    }
    m_decodedFrame = nullptr;
    aiCore->resetKeys();
    aiCore->takeTarget();
    m_engine->reset();
    m_framesLost = 0;
}

void Socket::decodeFrame(const QByteArray &datagram)
{
    m_decodedFrame = aiCore->workFrame();
    ::decodeFrame(datagram, *m_decodedFrame);
}

void Socket::toShipRelative()
{
    if (m_decodedFrame)
        ::toShipRelative(*m_decodedFrame);
}

void Socket::trackObjects()
{
    ::trackObjects(*aiCore->workFrame(), *aiCore->currentFrame(), aiCore->cycle().frameGap);
}

void Socket::printObjectDump() const
{
    static constexpr char rule[] = "XXXXXXXXXXXXXXXXXXXXXXXXX";

    DebugLine() << rule;
    DebugLine() << rule;
    DebugLine() << "Frame No: " << aiCore->cycle().framesProcessed;
    for (const ShotObject *shot : std::as_const(aiCore->currentFrame()->shots))
        shot->dump();
    DebugLine() << rule;
    DebugLine() << rule;
    for (int i = 0; i < 3; ++i)
        DebugLine() << " ";
}

void Socket::updateKeyHistory(quint8 keyByte)
{
    CycleState &cycle = aiCore->cycle();
    cycle.hyperspaceHeld = keyByte & AICore::KeyHyperspace;
    cycle.fireHeld = keyByte & AICore::KeyFire;
    if (cycle.fireHeld)
        ++cycle.fireFrames;
    if (keyByte & (AICore::KeyLeft | AICore::KeyRight))
        ++cycle.turnFrames;
    cycle.turnHeld = keyByte & AICore::KeyLeft ? 1 : keyByte & AICore::KeyRight ? -1 : 0;
}

// Turning frames per firing frame since start; infinite, or not a number, before
// the first shot.
void Socket::reportTurnsPerShot()
{
    const CycleState &cycle = aiCore->cycle();
    emit turnsPerShotMeasured(double(cycle.turnFrames) / double(cycle.fireFrames));
}

int Socket::checkFrameNumber(quint8 received)
{
    CycleState &cycle = aiCore->cycle();
    quint8 &frameNumber = cycle.frameNumber;
    int &newestFrame = cycle.newestFrame;
    ++frameNumber;
    if (received != frameNumber) {
        int lost = (received - frameNumber) & 0xFF;
        if (lost > 127)
            lost -= 256;
        DebugLine() << "Frames Lost: " << lost;
        frameNumber = received;
    }

    if (newestFrame < 0) {
        newestFrame = received;
        return 1;
    }
    int step = (received - newestFrame) & (frameNumberSpan - 1);
    if (step > latestFrameStep)
        step -= frameNumberSpan;
    if (step <= 0 && step >= -staleReach)
        return staleFrame;
    newestFrame = received;
    if (step > 1)
        m_framesLost += step - 1;
    return step > 0 && step <= gapReach ? step : unknownGap;
}

void Socket::sendKeyPacket()
{
    QByteArray &packet = aiCore->keyPacket();
    packet[AICore::sequenceByteOffset] = char(quint8(packet.at(AICore::sequenceByteOffset)) + 1);
    if (write(packet) != packetSize) {
        DebugLine() << "Not Send";
        return;
    }
    m_sentKeyByte = quint8(packet.at(AICore::keyByteOffset));
}
