#ifndef TESTSUPPORT_H
#define TESTSUPPORT_H

#include "app/aicore.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <QUdpSocket>

#include <vector>

// Collects the debug lines the program prints while an instance is alive.
class MessageCapture
{
public:
    MessageCapture()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }

    QStringList lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtDebugMsg && s_lines)
            s_lines->append(message);
    }

    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
    static inline QStringList *s_lines = nullptr;
};

// A test main with the application object. AICore takes a lone argument as the
// emulator address, so it is given the program name only; QTest gets the rest.
#define AUTOPLAYER_TEST_MAIN(TestClass)                                                            \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        int coreArgc = 1;                                                                          \
        char *coreArgv[] = { argv[0], nullptr };                                                   \
        AICore core(coreArgc, coreArgv);                                                           \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

// A frame datagram: display-list words (the rest zero) and the frame number.
inline QByteArray frameDatagram(const std::vector<quint16> &words, quint8 frameNumber)
{
    QByteArray datagram(1026, '\0');
    for (size_t i = 0; i < words.size() && i < 512; ++i) {
        datagram[int(2 * i)] = char(words[i] & 0xFF);
        datagram[int(2 * i + 1)] = char(words[i] >> 8);
    }
    datagram[1024] = char(frameNumber);
    return datagram;
}

// An empty but valid frame: a jump in word 0, a halt in word 1.
inline QByteArray emptyFrame(quint8 frameNumber)
{
    return frameDatagram({ 0xE001, 0xB000 }, frameNumber);
}

// The next datagram that reaches socket within the timeout, with the event loop
// running meanwhile; empty when none arrives.
inline QByteArray waitForDatagram(QUdpSocket &socket, int timeoutMs = 2000)
{
    QElapsedTimer timer;
    timer.start();
    while (!socket.hasPendingDatagrams() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!socket.hasPendingDatagrams())
        return {};
    QByteArray datagram(int(socket.pendingDatagramSize()), '\0');
    socket.readDatagram(datagram.data(), datagram.size());
    return datagram;
}

#endif // TESTSUPPORT_H
