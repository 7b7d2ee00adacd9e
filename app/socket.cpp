#include "app/socket.h"

#include "ai/aicpu.h"
#include "app/aicore.h"
#include "app/cyclestate.h"
#include "app/debugline.h"
#include "gui/messanger.h"
#include "state/framestate.h"

namespace {

// Link state for the whole process.
quint8 frameNumber = 0; // the frame number expected next, less one
bool startedShown = false;

const QByteArray startPacket = QByteArrayLiteral("zorbax@0");

// Cycles between two values of the key statistics on the console.
constexpr int statisticsInterval = 3600;

} // namespace

Socket::Socket(const QString &host, QObject *parent) : QUdpSocket(parent)
{
    m_cpu = new AICpu(this);
    m_datagram.resize(datagramSize);

    connect(this, &QUdpSocket::readyRead, this, &Socket::receiveFrame);
    connect(this, &QUdpSocket::connected, this, &Socket::initialSend);

    // For UDP this only fixes the peer. A numeric address reports connected()
    // within this call, so the start packet leaves before the constructor returns.
    connectToHost(host, emulatorPort, QIODevice::ReadWrite);
}

void Socket::initialSend()
{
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
    processDatagram(m_datagram);
}

void Socket::processDatagram(const QByteArray &datagram)
{
    if (runCycle(datagram))
        sendKeyPacket();
}

bool Socket::runCycle(const QByteArray &datagram)
{
    if (datagram.size() != datagramSize)
        return false;

    checkFrameNumber(quint8(datagram.at(frameNumberOffset)));

    // A rejected display list decodes as an empty frame; the cycle goes on.
    decodeFrame(datagram);
    toShipRelative();
    trackObjects();

    aiCore->swapFrames();
    aiCore->resetKeys();

    m_cpu->classifyShots();
    m_cpu->updateVelocities();
    m_cpu->computeFiringSolutions();
    m_cpu->assessThreats();
    m_cpu->selectTarget();
    m_cpu->aimAndFire();
    m_cpu->escapeIfThreatened();

    ++framesProcessed;
    if (dumpObjects)
        printObjectDump();
    updateKeyHistory(aiCore->keyByte());
    if (framesProcessed % statisticsInterval == 0)
        reportTurnsPerShot();
    return true;
}

void Socket::printObjectDump() const
{
    static constexpr char rule[] = "XXXXXXXXXXXXXXXXXXXXXXXXX";

    DebugLine() << rule;
    DebugLine() << rule;
    DebugLine() << "Frame No: " << framesProcessed;
    for (const ShotObject *shot : std::as_const(aiCore->currentFrame()->shots))
        shot->dump();
    DebugLine() << rule;
    DebugLine() << rule;
    for (int i = 0; i < 3; ++i)
        DebugLine() << " ";
}

void Socket::updateKeyHistory(quint8 keyByte)
{
    hyperspaceHeld = keyByte & AICore::KeyHyperspace;
    fireHeld = keyByte & AICore::KeyFire;
    if (fireHeld)
        ++m_fireFrames;
    if (keyByte & (AICore::KeyLeft | AICore::KeyRight))
        ++turnFrames;
}

// Turning frames per firing frame since start; infinite, or not a number, before
// the first shot.
void Socket::reportTurnsPerShot() const
{
    if (Messanger *console = Messanger::instance())
        console->addValue(double(turnFrames) / double(m_fireFrames));
}

void Socket::checkFrameNumber(quint8 received)
{
    ++frameNumber;
    if (received != frameNumber) {
        int lost = (received - frameNumber) & 0xFF;
        if (lost > 127)
            lost -= 256;
        DebugLine() << "Frames Lost: " << lost;
        frameNumber = received;
    }
}

void Socket::sendKeyPacket()
{
    QByteArray &packet = aiCore->keyPacket();
    packet[AICore::sequenceByteOffset] = char(quint8(packet.at(AICore::sequenceByteOffset)) + 1);
    if (write(packet) != packetSize)
        DebugLine() << "Not Send";
}
