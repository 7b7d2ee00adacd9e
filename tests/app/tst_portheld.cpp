#include "app/socket.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>

// The suites that play the emulator's end, run while another program holds the
// emulator's port on 127.0.0.1: each listens on an address of its own, so every
// case runs and passes, none is skipped.
class tst_PortHeld : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void suitePassesWithoutSkipping_data();
    void suitePassesWithoutSkipping();

private:
    QUdpSocket m_holder;
};

namespace {

constexpr int suiteTimeoutMs = 120000;

} // namespace

void tst_PortHeld::initTestCase()
{
    // Where the port is taken already, by whatever, the case is the same.
    m_holder.bind(QHostAddress::LocalHost, Socket::emulatorPort);
}

void tst_PortHeld::suitePassesWithoutSkipping_data()
{
    QTest::addColumn<QString>("suite");

    QTest::newRow("the link") << QStringLiteral(SOCKET_SUITE);
    QTest::newRow("the cycle") << QStringLiteral(CYCLE_SUITE);
    QTest::newRow("the engine's scenes") << QStringLiteral(ENGINE_SCENES_SUITE);
    QTest::newRow("the monitor window") << QStringLiteral(MAIN_WINDOW_SUITE);
}

void tst_PortHeld::suitePassesWithoutSkipping()
{
    QFETCH(QString, suite);

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(suite, QStringList());
    QVERIFY(process.waitForFinished(suiteTimeoutMs));
    const QString output = QString::fromLocal8Bit(process.readAll());
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
             qPrintable(output));
    static const QRegularExpression totals(
        QStringLiteral("Totals: (\\d+) passed, 0 failed, (\\d+) skipped"));
    const QRegularExpressionMatch match = totals.match(output);
    QVERIFY2(match.hasMatch(), qPrintable(output));
    QCOMPARE(match.captured(2).toInt(), 0);
    QVERIFY(match.captured(1).toInt() > 2);
}

QTEST_GUILESS_MAIN(tst_PortHeld)
#include "tst_portheld.moc"
