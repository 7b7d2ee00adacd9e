#include "app/socket.h"

#include "ai/aicpu.h"
#include "app/aicore.h"
#include "app/debugline.h"

namespace {

// Link state for the whole process.
quint8 frameNumber = 0; // the frame number expected next, less one
bool startedShown = false;

const QByteArray startPacket = QByteArrayLiteral("zorbax@0");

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
    checkFrameNumber(quint8(datagram.at(frameNumberOffset)));
    aiCore->resetKeys();
    sendKeyPacket();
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
