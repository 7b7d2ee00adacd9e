#ifndef LINKFIXTURE_H
#define LINKFIXTURE_H

// The player's link to the emulator under test on loopback, with the emulator's
// end played by the test.

#include "app/socket.h"
#include "testaddress.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QTest>
#include <QUdpSocket>

#include <memory>

// The next datagram that reaches socket within the timeout, with the event loop
// running meanwhile, and where it came from if asked; empty when none arrives.
inline QByteArray waitForDatagram(QUdpSocket &socket, int timeoutMs = 2000,
                                  QHostAddress *sender = nullptr, quint16 *senderPort = nullptr)
{
    QElapsedTimer timer;
    timer.start();
    while (!socket.hasPendingDatagrams() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!socket.hasPendingDatagrams())
        return {};
    QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
    socket.readDatagram(datagram.data(), datagram.size(), sender, senderPort);
    return datagram;
}

// Stands where the emulator would, on its port at the test's own loopback address
// (testEmulatorAddress()), so that whatever a link under test sends lands here and
// nowhere else.
class EmulatorPeer
{
public:
    // False when another program holds the port there.
    bool bind() { return m_socket.bind(testEmulatorAddress(), Socket::emulatorPort); }
    // Gives the port up, with whatever has not been read.
    void close() { m_socket.close(); }

    // Every datagram received so far, without waiting for more.
    QList<QByteArray> takePackets()
    {
        QList<QByteArray> packets;
        while (m_socket.hasPendingDatagrams()) {
            QByteArray packet(int(m_socket.pendingDatagramSize()), '\0');
            m_socket.readDatagram(packet.data(), packet.size());
            packets.append(packet);
        }
        return packets;
    }
    // The next datagram within the timeout; empty when none arrives.
    QByteArray waitForPacket(int timeoutMs = 2000) { return waitForDatagram(m_socket, timeoutMs); }
    void send(const QByteArray &datagram, quint16 linkPort)
    {
        m_socket.writeDatagram(datagram, QHostAddress::LocalHost, linkPort);
    }

    QUdpSocket &socket() { return m_socket; }

private:
    QUdpSocket m_socket;
};

// In a test function, init() or initTestCase(): binds peer to the emulator's port
// at the test's address, or skips what follows, saying which address, while another
// program holds it there.
#define BIND_EMULATOR_PEER_OR_SKIP(peer)                                                           \
    do {                                                                                           \
        if (!(peer).bind())                                                                        \
            QSKIP(qPrintable(QStringLiteral("UDP port 1979 on %1 is taken by another program")     \
                                 .arg(testEmulatorAddressText())));                                \
    } while (false)

// A link to the test's address and the emulator's end of it. Bind emulator first
// (BIND_EMULATOR_PEER_OR_SKIP), then open the link.
struct LinkFixture
{
    EmulatorPeer emulator;
    std::unique_ptr<Socket> link;

    // A new link. Its constructor sends the start packet, which is waiting at the
    // emulator's end when this returns.
    void openLink() { link = std::make_unique<Socket>(testEmulatorAddressText()); }

    // Sends datagram to the link and returns the packet that answers it, or an
    // empty array when none arrives within the timeout.
    QByteArray exchange(const QByteArray &datagram, int timeoutMs = 2000)
    {
        emulator.send(datagram, link->localPort());
        return emulator.waitForPacket(timeoutMs);
    }
};

#endif // LINKFIXTURE_H
