#ifndef SIMSERVER_H
#define SIMSERVER_H

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

// The stand-in's end of the link: waits for a start packet, remembers who sent it,
// sends that sender the frame datagrams and hands on the key bytes it answers with.
class SimServer : public QObject
{
    Q_OBJECT

public:
    enum PacketKind {
        Ignored,
        StartPacket,
        KeyPacket
    };

    // Every 8-byte packet beginning with the word is a start packet, except while a
    // game streams to its sender: then it is that game's key packet, even when it
    // reads "zorbax@0" (the 256th key packet without keys does, byte for byte).
    static PacketKind classify(const char *data, qint64 size, bool fromStreamingPeer);

    explicit SimServer(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port);
    QString errorString() const { return m_socket.errorString(); }
    quint16 port() const { return m_socket.localPort(); }
    void close() { m_socket.close(); }

    // Whether a game is streaming to the peer.
    void setStreaming(bool streaming) { m_streaming = streaming; }
    bool sendFrame(const QByteArray &datagram);

    QHostAddress peerAddress() const { return m_peerAddress; }
    quint16 peerPort() const { return m_peerPort; }
    int ignoredDatagrams() const { return m_ignored; }

signals:
    // A start packet arrived; its sender is the peer from now on. The sequence
    // byte is the one the answers count on from (see AnswerPairing).
    void startReceived(quint8 sequence);
    void keysReceived(quint8 keyByte, quint8 sequence);

private:
    void readDatagrams();

    QUdpSocket m_socket;
    QHostAddress m_peerAddress;
    quint16 m_peerPort = 0;
    bool m_streaming = false;
    int m_ignored = 0;
};

#endif // SIMSERVER_H
