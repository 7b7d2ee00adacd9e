#include "ai/aicpu.h"
#include "app/aicore.h"
#include "app/socket.h"
#include "testsupport.h"

#include <QTest>
#include <QUdpSocket>

#include <memory>

// The link against a fake emulator bound to the emulator's port on loopback.
class tst_Socket : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Declaration order matters: the link's frame counter and its "started"
    // flag live for the whole process.
    void startPacketLeavesWithinTheConstructor();
    void startedIsPrintedOnce();
    void firstFrameNumberOneIsInOrder();
    void sequenceBytesCountUpAcrossTheWrap();
    void wrongSizesAreDropped_data();
    void wrongSizesAreDropped();
    void framesLost_data();
    void framesLost();
    void foreignSenderIsIgnored();
    void burstOfFramesIsAnsweredOneByOne();

private:
    // Sends a datagram to the link and returns the key packet it answers with,
    // or an empty array when none arrives within the timeout.
    QByteArray exchange(const QByteArray &datagram, int timeoutMs = 2000);
    QByteArray readAnswer(int timeoutMs);

    std::unique_ptr<QUdpSocket> m_emulator;
    std::unique_ptr<Socket> m_link;
    std::unique_ptr<MessageCapture> m_capture;
    int m_startedLines = 0;
};

void tst_Socket::init()
{
    m_emulator = std::make_unique<QUdpSocket>();
    if (!m_emulator->bind(QHostAddress::LocalHost, Socket::emulatorPort))
        QSKIP("UDP port 1979 on 127.0.0.1 is taken by another program");
    m_capture = std::make_unique<MessageCapture>();
    m_link = std::make_unique<Socket>(QStringLiteral("127.0.0.1"));
    QVERIFY(m_emulator->hasPendingDatagrams());
    QCOMPARE(readAnswer(1000), QByteArray("zorbax@0"));
    m_startedLines += int(m_capture->lines().count(QStringLiteral("started ")));
    m_capture->clear();
}

void tst_Socket::cleanup()
{
    m_link.reset();
    m_emulator.reset();
    m_capture.reset();
}

QByteArray tst_Socket::readAnswer(int timeoutMs)
{
    return waitForDatagram(*m_emulator, timeoutMs);
}

QByteArray tst_Socket::exchange(const QByteArray &datagram, int timeoutMs)
{
    m_emulator->writeDatagram(datagram, QHostAddress::LocalHost, m_link->localPort());
    return readAnswer(timeoutMs);
}

void tst_Socket::startPacketLeavesWithinTheConstructor()
{
    // init() has already seen the start packet without running the event loop;
    // here a second link shows it again, together with its single "started".
    cleanup();
    m_emulator = std::make_unique<QUdpSocket>();
    QVERIFY(m_emulator->bind(QHostAddress::LocalHost, Socket::emulatorPort));
    MessageCapture capture;
    Socket link(QStringLiteral("127.0.0.1"));
    QCOMPARE(link.metaObject()->className(), "Socket");
    QCOMPARE(link.cpu()->parent(), &link);
    QVERIFY(m_emulator->hasPendingDatagrams());
    QByteArray packet(8, '\0');
    QHostAddress sender;
    quint16 senderPort = 0;
    QCOMPARE(m_emulator->readDatagram(packet.data(), 8, &sender, &senderPort), 8);
    QCOMPARE(packet, QByteArray("zorbax@0"));
    QCOMPARE(senderPort, link.localPort());
    // "started" was printed by the first link of this process, not again.
    QCOMPARE(m_startedLines, 1);
    QVERIFY(capture.lines().isEmpty());
}

void tst_Socket::startedIsPrintedOnce()
{
    m_link->initialSend();
    QCOMPARE(readAnswer(1000), QByteArray("zorbax@0"));
    QVERIFY(m_capture->lines().isEmpty());
    QCOMPARE(m_startedLines, 1);
}

void tst_Socket::firstFrameNumberOneIsInOrder()
{
    QCOMPARE(exchange(emptyFrame(1)), QByteArray("zorbax@1"));
    QVERIFY(m_capture->lines().isEmpty());
}

void tst_Socket::sequenceBytesCountUpAcrossTheWrap()
{
    QByteArray previous = exchange(emptyFrame(2));
    QCOMPARE(previous.size(), 8);
    for (int frame = 3; frame < 3 + 300; ++frame) {
        const QByteArray answer = exchange(emptyFrame(quint8(frame)));
        QCOMPARE(answer.size(), 8);
        QCOMPARE(answer.left(7), QByteArray("zorbax@"));
        QCOMPARE(quint8(answer.at(7)), quint8(quint8(previous.at(7)) + 1));
        previous = answer;
    }
    QVERIFY(m_capture->lines().isEmpty());
}

void tst_Socket::wrongSizesAreDropped_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("a key packet") << 8;
    QTest::newRow("1000") << 1000;
    QTest::newRow("one byte short") << 1025;
    QTest::newRow("one byte long") << 1027;
    QTest::newRow("twice the size") << 2052;
}

void tst_Socket::wrongSizesAreDropped()
{
    QFETCH(int, size);

    const QByteArray before = exchange(emptyFrame(100));
    QCOMPARE(before.size(), 8);
    m_capture->clear();

    QByteArray wrong = emptyFrame(101).leftJustified(size, '\0', true);
    QCOMPARE(exchange(wrong, 200), QByteArray());

    // The dropped datagram used up neither a frame number nor a sequence byte.
    const QByteArray after = exchange(emptyFrame(101));
    QCOMPARE(quint8(after.at(7)), quint8(quint8(before.at(7)) + 1));
    QVERIFY(m_capture->lines().isEmpty());
}

void tst_Socket::framesLost_data()
{
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("received");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("in order") << 30 << 31 << QStringList();
    QTest::newRow("three skipped") << 10 << 14 << QStringList { "Frames Lost:  3 " };
    QTest::newRow("in order across the wrap") << 255 << 0 << QStringList();
    QTest::newRow("skipped across the wrap") << 254 << 2 << QStringList { "Frames Lost:  3 " };
    QTest::newRow("127 to 129") << 126 << 129 << QStringList { "Frames Lost:  2 " };
    QTest::newRow("repeated") << 20 << 20 << QStringList { "Frames Lost:  -1 " };
    QTest::newRow("far behind") << 200 << 73 << QStringList { "Frames Lost:  -128 " };
    QTest::newRow("far ahead") << 0 << 128 << QStringList { "Frames Lost:  127 " };
}

void tst_Socket::framesLost()
{
    QFETCH(int, previous);
    QFETCH(int, received);
    QFETCH(QStringList, lines);

    QVERIFY(!exchange(emptyFrame(quint8(previous))).isEmpty());
    m_capture->clear();
    QVERIFY(!exchange(emptyFrame(quint8(received))).isEmpty());
    QCOMPARE(m_capture->lines(), lines);

    // The link has resynchronised to the number received.
    m_capture->clear();
    QVERIFY(!exchange(emptyFrame(quint8(received + 1))).isEmpty());
    QVERIFY(m_capture->lines().isEmpty());
}

void tst_Socket::foreignSenderIsIgnored()
{
    const QByteArray before = exchange(emptyFrame(40));
    m_capture->clear();

    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress::LocalHost, 0));
    stranger.writeDatagram(emptyFrame(41), QHostAddress::LocalHost, m_link->localPort());
    QTest::qWait(200);
    QVERIFY(!stranger.hasPendingDatagrams());
    QVERIFY(!m_emulator->hasPendingDatagrams());

    const QByteArray after = exchange(emptyFrame(41));
    QCOMPARE(quint8(after.at(7)), quint8(quint8(before.at(7)) + 1));
    QVERIFY(m_capture->lines().isEmpty());
}

void tst_Socket::burstOfFramesIsAnsweredOneByOne()
{
    QVERIFY(!exchange(emptyFrame(50)).isEmpty());
    m_capture->clear();
    for (int frame = 51; frame <= 55; ++frame)
        m_emulator->writeDatagram(emptyFrame(quint8(frame)), QHostAddress::LocalHost,
                                  m_link->localPort());
    int answers = 0;
    while (answers < 5 && !readAnswer(2000).isEmpty())
        ++answers;
    QCOMPARE(answers, 5);
    QVERIFY(readAnswer(200).isEmpty());
    QVERIFY(m_capture->lines().isEmpty());
}

AUTOPLAYER_TEST_MAIN(tst_Socket)
#include "tst_socket.moc"
