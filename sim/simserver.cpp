/*
 * Receives datagrams on a UDP socket and sorts each one, by size, leading word and sender, into
 * ignored, start or key packets, turning the last two into signals. sendFrame() writes to
 * whichever sender the latest start packet came from. The caller must set the streaming flag while
 * a game streams, because that flag decides whether the peer's packets count as keys or as new
 * starts.
 */
#include "sim/simserver.h"

#include "protocol/protocol.h"

#include <cstring>

SimServer::PacketKind SimServer::classify(const char *data, qint64 size, bool fromStreamingPeer)
{
    // Only an exact packetSize datagram is considered; any other length is ignored whatever its
    // content.
    if (size != Protocol::packetSize
        || std::memcmp(data, Protocol::packetWord, Protocol::packetWordSize) != 0)
        return Ignored;
    return fromStreamingPeer ? KeyPacket : StartPacket;
}

SimServer::SimServer(QObject *parent) : QObject(parent)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &SimServer::readDatagrams);
}

bool SimServer::listen(const QHostAddress &address, quint16 port)
{
    return m_socket.bind(address, port);
}

bool SimServer::sendFrame(const QByteArray &datagram)
{
    return m_socket.writeDatagram(datagram, m_peerAddress, m_peerPort) == datagram.size();
}

void SimServer::readDatagrams()
{
    // A game can end, and the socket close, while this runs.
    while (m_socket.state() == QAbstractSocket::BoundState && m_socket.hasPendingDatagrams()) {
        // The length is read before readDatagram() consumes the datagram; the true length, which
        // may exceed the buffer, is what lets classify() reject longer datagrams.
        const qint64 size = m_socket.pendingDatagramSize();
        // Reading into a packet-sized buffer discards the rest of a longer datagram.
        char data[Protocol::packetSize] = {};
        QHostAddress sender;
        quint16 senderPort = 0;
        // A failed read still consumes the datagram's slot and is counted as ignored.
        if (m_socket.readDatagram(data, sizeof data, &sender, &senderPort) < 0) {
            ++m_ignored;
            continue;
        }
        // A start-form packet from any other sender while streaming stays a StartPacket and
        // re-targets the peer.
        const bool fromPeer
            = m_streaming && sender.isEqual(m_peerAddress) && senderPort == m_peerPort;
        switch (classify(data, size, fromPeer)) {
        case Ignored:
            ++m_ignored;
            break;
        case StartPacket:
            // The peer is replaced before emitting, so handlers of startReceived already see the
            // new sender through peerAddress().
            m_peerAddress = sender;
            m_peerPort = senderPort;
            emit startReceived(quint8(data[Protocol::sequenceByteOffset]));
            break;
        case KeyPacket:
            emit keysReceived(quint8(data[Protocol::keyByteOffset]),
                              quint8(data[Protocol::sequenceByteOffset]));
            break;
        }
    }
}
