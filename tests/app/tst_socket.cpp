#include "ai/aicpu.h"
#include "app/aicore.h"
#include "app/socket.h"
#include "linkfixture.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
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
    void portUnreachableLeavesTheLinkReceiving();
    void startAfterFramesSendsOnePacket();
    void silenceIsReportedOncePerSilence();

private:
    // The lines printed so far, once there are at least count of them or the
    // timeout has passed.
    QStringList waitForLines(int count, int timeoutMs);

    LinkFixture m_fixture;
    std::unique_ptr<MessageCapture> m_capture;
    int m_startedLines = 0;
};

void tst_Socket::init()
{
    BIND_EMULATOR_PEER_OR_SKIP(m_fixture.emulator);
    m_capture = std::make_unique<MessageCapture>();
    m_fixture.openLink();
    QVERIFY(m_fixture.emulator.socket().hasPendingDatagrams());
    QCOMPARE(m_fixture.emulator.waitForPacket(1000), QByteArray("zorbax@0"));
    m_startedLines += int(m_capture->lines().count(QStringLiteral("started ")));
    m_capture->clear();
}

void tst_Socket::cleanup()
{
    m_fixture.link.reset();
    m_fixture.emulator.close();
    m_capture.reset();
}

QStringList tst_Socket::waitForLines(int count, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (m_capture->lines().size() < count && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return m_capture->lines();
}

void tst_Socket::startPacketLeavesWithinTheConstructor()
{
    // init() has already seen the start packet without running the event loop;
    // here a second link shows it again, together with its single "started".
    cleanup();
    QVERIFY(m_fixture.emulator.bind());
    MessageCapture capture;
    Socket link(testEmulatorAddressText());
    QCOMPARE(link.cpu()->parent(), &link);
    QVERIFY(m_fixture.emulator.socket().hasPendingDatagrams());
    QByteArray packet(8, '\0');
    QHostAddress sender;
    quint16 senderPort = 0;
    QCOMPARE(m_fixture.emulator.socket().readDatagram(packet.data(), 8, &sender, &senderPort), 8);
    QCOMPARE(packet, QByteArray("zorbax@0"));
    QCOMPARE(senderPort, link.localPort());
    // "started" was printed by the first link of this process, not again.
    QCOMPARE(m_startedLines, 1);
    QVERIFY(capture.lines().isEmpty());
}

void tst_Socket::startedIsPrintedOnce()
{
    m_fixture.link->initialSend();
    QCOMPARE(m_fixture.emulator.waitForPacket(1000), QByteArray("zorbax@0"));
    QVERIFY(m_capture->lines().isEmpty());
    QCOMPARE(m_startedLines, 1);
}

void tst_Socket::firstFrameNumberOneIsInOrder()
{
    QCOMPARE(m_fixture.exchange(emptyFrame(1)), QByteArray("zorbax@1"));
    QVERIFY(m_capture->lines().isEmpty());
}

void tst_Socket::sequenceBytesCountUpAcrossTheWrap()
{
    QByteArray previous = m_fixture.exchange(emptyFrame(2));
    QCOMPARE(previous.size(), 8);
    for (int frame = 3; frame < 3 + 300; ++frame) {
        const QByteArray answer = m_fixture.exchange(emptyFrame(quint8(frame)));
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

    const QByteArray before = m_fixture.exchange(emptyFrame(100));
    QCOMPARE(before.size(), 8);
    m_capture->clear();

    QByteArray wrong = emptyFrame(101).leftJustified(size, '\0', true);
    QCOMPARE(m_fixture.exchange(wrong, 200), QByteArray());

    // The dropped datagram used up neither a frame number nor a sequence byte.
    const QByteArray after = m_fixture.exchange(emptyFrame(101));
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

    QVERIFY(!m_fixture.exchange(emptyFrame(quint8(previous))).isEmpty());
    m_capture->clear();
    QVERIFY(!m_fixture.exchange(emptyFrame(quint8(received))).isEmpty());
    QCOMPARE(m_capture->lines(), lines);

    // The link has resynchronised to the number received.
    m_capture->clear();
    QVERIFY(!m_fixture.exchange(emptyFrame(quint8(received + 1))).isEmpty());
    QVERIFY(m_capture->lines().isEmpty());
}

void tst_Socket::foreignSenderIsIgnored()
{
    const QByteArray before = m_fixture.exchange(emptyFrame(40));
    m_capture->clear();

    QUdpSocket stranger;
    QVERIFY(stranger.bind(QHostAddress::LocalHost, 0));
    stranger.writeDatagram(emptyFrame(41), QHostAddress::LocalHost, m_fixture.link->localPort());
    QTest::qWait(200);
    QVERIFY(!stranger.hasPendingDatagrams());
    QVERIFY(!m_fixture.emulator.socket().hasPendingDatagrams());

    const QByteArray after = m_fixture.exchange(emptyFrame(41));
    QCOMPARE(quint8(after.at(7)), quint8(quint8(before.at(7)) + 1));
    QVERIFY(m_capture->lines().isEmpty());
}

void tst_Socket::burstOfFramesIsAnsweredOneByOne()
{
    QVERIFY(!m_fixture.exchange(emptyFrame(50)).isEmpty());
    m_capture->clear();
    for (int frame = 51; frame <= 55; ++frame)
        m_fixture.emulator.send(emptyFrame(quint8(frame)), m_fixture.link->localPort());
    int answers = 0;
    while (answers < 5 && !m_fixture.emulator.waitForPacket(2000).isEmpty())
        ++answers;
    QCOMPARE(answers, 5);
    QVERIFY(m_fixture.emulator.waitForPacket(200).isEmpty());
    QVERIFY(m_capture->lines().isEmpty());
}

// The emulator goes away mid-game and comes back on the same port. Meanwhile what
// the link sends is answered by ICMP "port unreachable", which the socket reports
// as an error; the link stays connected and answers the next frame.
void tst_Socket::portUnreachableLeavesTheLinkReceiving()
{
    const QByteArray before = m_fixture.exchange(emptyFrame(60));
    QCOMPARE(before.size(), 8);
    m_capture->clear();
    QSignalSpy errors(m_fixture.link.get(), &QAbstractSocket::errorOccurred);

    // The key packet answering frame 61 finds nobody; the refusal is read from the
    // socket. Then two start packets, the second written while the refusal of the
    // first is still pending, which fails that write instead.
    m_fixture.emulator.send(emptyFrame(61), m_fixture.link->localPort());
    m_fixture.emulator.close();
    QTest::qWait(200);
    QVERIFY(!errors.isEmpty());
    m_fixture.link->initialSend();
    QThread::msleep(50);
    m_fixture.link->initialSend();
    QTest::qWait(200);
    QCOMPARE(m_fixture.link->state(), QAbstractSocket::ConnectedState);

    if (!m_fixture.emulator.bind())
        QSKIP(
            qPrintable(QStringLiteral("UDP port 1979 on %1 was taken by another program meanwhile")
                           .arg(testEmulatorAddressText())));
    const QByteArray after = m_fixture.exchange(emptyFrame(62));
    QCOMPARE(after.size(), 8);
    QCOMPARE(quint8(after.at(7)), quint8(quint8(before.at(7)) + 2));
    QVERIFY(m_capture->lines().isEmpty());
}

// Once frames have come, a start packet leaves only when asked for (File, Start):
// an emulator may take one for a new game.
void tst_Socket::startAfterFramesSendsOnePacket()
{
    QVERIFY(!m_fixture.exchange(emptyFrame(80)).isEmpty());
    m_fixture.link->initialSend();
    QCOMPARE(m_fixture.emulator.waitForPacket(1000), QByteArray("zorbax@0"));
    QCOMPARE(m_fixture.emulator.waitForPacket(Socket::startRepeatMs + 500), QByteArray());
}

void tst_Socket::silenceIsReportedOncePerSilence()
{
    const QRegularExpression silence(
        QStringLiteral("^No frame from the emulator since number (\\d+) for (\\d+) seconds $"));
    const int noticeTimeoutMs = Socket::silenceNoticeMs + 2 * Socket::silenceCheckMs + 1000;

    QVERIFY(!m_fixture.exchange(emptyFrame(90)).isEmpty());
    m_capture->clear();
    QStringList lines = waitForLines(1, noticeTimeoutMs);
    QCOMPARE(lines.size(), 1);
    QRegularExpressionMatch match = silence.match(lines.at(0));
    QVERIFY2(match.hasMatch(), qPrintable(lines.at(0)));
    QCOMPARE(match.captured(1), QStringLiteral("90"));
    QVERIFY(match.captured(2).toInt() >= Socket::silenceNoticeMs / 1000);

    // The same silence goes on without another line.
    QCOMPARE(waitForLines(2, 2 * Socket::silenceCheckMs).size(), 1);

    // Frames again, then the next silence: one more line.
    QVERIFY(!m_fixture.exchange(emptyFrame(91)).isEmpty());
    lines = waitForLines(2, noticeTimeoutMs);
    QCOMPARE(lines.size(), 2);
    match = silence.match(lines.at(1));
    QVERIFY2(match.hasMatch(), qPrintable(lines.at(1)));
    QCOMPARE(match.captured(1), QStringLiteral("91"));
}

AUTOPLAYER_TEST_MAIN(tst_Socket)
#include "tst_socket.moc"
