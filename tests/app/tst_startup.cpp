#include "app/socket.h"
#include "linkfixture.h"
#include "testsupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <csignal>

#include <unistd.h>

namespace {

constexpr int lineTimeoutMs = 10000;
constexpr int exitTimeoutMs = 60000; // a host lookup takes what the resolver takes

// The CPU time a process has used so far, from /proc.
qint64 cpuMs(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the command name, which is in parentheses: utime and stime
    // are the 12th and 13th of them, in clock ticks.
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    const qint64 ticks = fields.at(11).toLongLong() + fields.at(12).toLongLong();
    return ticks * 1000 / sysconf(_SC_CLK_TCK);
}

} // namespace

// The real executable started as a person would start it on a server: no display,
// no XDG_RUNTIME_DIR, and the variables given as NAME=value on top. Collects its
// console lines.
class Program
{
public:
    explicit Program(const QStringList &variables = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("XDG_RUNTIME_DIR");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("XDG_SESSION_TYPE");
        // Where Qt's runtime directory goes, so that the test can look at it.
        environment.insert("TMPDIR", m_tempDir.path());
        for (const QString &variable : variables)
            environment.insert(variable.section('=', 0, 0), variable.section('=', 1));
        m_process.setProcessEnvironment(environment);
    }
    ~Program()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    bool start(const QStringList &arguments)
    {
        m_process.start(QStringLiteral(AUTOPLAYER_PROGRAM), arguments);
        return m_process.waitForStarted();
    }

    // Waits until a line matching the pattern has been printed.
    bool waitForLine(const QRegularExpression &pattern, int timeoutMs = lineTimeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (lines().filter(pattern).isEmpty() && timer.elapsed() < timeoutMs)
            m_process.waitForReadyRead(50);
        return !lines().filter(pattern).isEmpty();
    }
    bool waitForLine(const QString &line, int timeoutMs = lineTimeoutMs)
    {
        return waitForLine(QRegularExpression(QRegularExpression::anchoredPattern(
                               QRegularExpression::escape(line))),
                           timeoutMs);
    }

    bool waitForExit(int timeoutMs = exitTimeoutMs) { return m_process.waitForFinished(timeoutMs); }
    int exitCode() const
    {
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    // The signal that ended the program; 0 when it exited by itself.
    int endingSignal() const
    {
        return m_process.exitStatus() == QProcess::CrashExit ? m_process.exitCode() : 0;
    }
    void sendSignal(int signalNumber) { ::kill(pid_t(m_process.processId()), signalNumber); }
    qint64 cpuMs() const { return ::cpuMs(m_process.processId()); }

    QStringList lines()
    {
        m_output += m_process.readAllStandardError();
        return QString::fromLocal8Bit(m_output).split('\n', Qt::SkipEmptyParts);
    }
    QString tempPath() const { return m_tempDir.path(); }

private:
    QTemporaryDir m_tempDir;
    QProcess m_process;
    QByteArray m_output;
};

// The program's start-up and its link's errors, from the real executable.
class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void addressArgument_data();
    void addressArgument();
    void hostNotFound_data();
    void hostNotFound();
    void lateEmulatorThenSilence();
    void playsWithoutADisplay_data();
    void playsWithoutADisplay();
    void monitorWithoutItsDisplay_data();
    void monitorWithoutItsDisplay();
    void monitorOnAPlatformThatShowsNothing_data();
    void monitorOnAPlatformThatShowsNothing();
    void emulatorOnAnotherPort();
    void endsOnSignal_data();
    void endsOnSignal();

private:
    // An emulator's socket on the test's address at a port of its own, free.
    static bool bindEmulator(QUdpSocket &emulator);
    // Takes the program's start packet and answers it with one frame; true when the
    // program's key packet for it comes back.
    static bool playOneFrame(QUdpSocket &emulator);
};

bool tst_Startup::bindEmulator(QUdpSocket &emulator)
{
    return emulator.bind(testEmulatorAddress(), 0);
}

bool tst_Startup::playOneFrame(QUdpSocket &emulator)
{
    QHostAddress programAddress;
    quint16 programPort = 0;
    if (waitForDatagram(emulator, lineTimeoutMs, &programAddress, &programPort)
        != QByteArray("zorbax@0"))
        return false;
    emulator.writeDatagram(emptyFrame(1), programAddress, programPort);
    return waitForDatagram(emulator, lineTimeoutMs) == QByteArray("zorbax@1");
}

void tst_Startup::addressArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("addressLine");

    QTest::newRow("no argument") << QStringList() << "No address given - using 127.0.0.1 ";
    QTest::newRow("one address") << QStringList { "127.0.0.7" } << "Using  \"127.0.0.7\" ";
    QTest::newRow("two arguments")
        << QStringList { "127.0.0.7", "127.0.0.8" } << "No address given - using 127.0.0.1 ";
    QTest::newRow("a Qt option and its value are taken first")
        << QStringList { "-platform", "offscreen", "127.0.0.7" } << "Using  \"127.0.0.7\" ";
    QTest::newRow("a Qt style option")
        << QStringList { "-style", "fusion", "127.0.0.7" } << "Using  \"127.0.0.7\" ";
    QTest::newRow("Qt options without values")
        << QStringList { "-reverse", "127.0.0.7", "--reverse" } << "Using  \"127.0.0.7\" ";
    QTest::newRow("Qt's window geometry and title")
        << QStringList { "-qwindowgeometry", "90x90", "-qwindowtitle", "t", "127.0.0.7" }
        << "Using  \"127.0.0.7\" ";
    // Options that only X11 takes, here where the program runs offscreen.
    QTest::newRow("X11 geometry off X11")
        << QStringList { "-geometry", "90x90", "127.0.0.7" } << "Using  \"127.0.0.7\" ";
    QTest::newRow("X11 display off X11")
        << QStringList { "-platform", "offscreen", "-display", ":9", "127.0.0.7", "-nograb" }
        << "Using  \"127.0.0.7\" ";
}

// With a numeric address the start packet leaves before the event loop runs. The
// console holds the program's own lines and nothing of Qt's before them.
void tst_Startup::addressArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, addressLine);

    // The start packet goes to a port of the test's own, never to 1979, where it
    // would start a game over for whatever emulator or stand-in listens there; at
    // the default address it lands here.
    QUdpSocket emulator;
    QVERIFY(emulator.bind(QHostAddress::LocalHost, 0));
    const QString port = QStringLiteral("--port=%1").arg(emulator.localPort());

    Program program;
    QVERIFY(program.start(arguments + QStringList { port }));
    QVERIFY(program.waitForLine(QStringLiteral("started ")));
    QCOMPARE(program.lines(), (QStringList { addressLine, "started " }));

    // Qt's runtime directory is where Qt would have made it, for the owner only.
    const QFileInfoList made
        = QDir(program.tempPath())
              .entryInfoList({ "runtime-*" }, QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(made.size(), 1);
    const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(made.first().permissions() & (owner | others), owner);
}

void tst_Startup::hostNotFound_data()
{
    QTest::addColumn<QString>("address");

    QTest::newRow("not an IPv4 address") << "300.1.1.1";
    QTest::newRow("a name that resolves to nothing") << "no.such.host.invalid";
    QTest::newRow("not an IPv6 address") << "fe80::1::2";
    QTest::newRow("empty") << "";
}

void tst_Startup::hostNotFound()
{
    QFETCH(QString, address);

    Program program;
    QVERIFY(program.start({ address }));
    QVERIFY(program.waitForExit());
    QCOMPARE(program.exitCode(), 1);
    const QString quoted = QLatin1Char('"') + address + QLatin1Char('"');
    QCOMPARE(program.lines(),
             (QStringList { "Using  " + quoted + " ", "Host not found: " + quoted + " " }));
}

// Started before the emulator: the start packet goes out every second into a port
// nobody listens on (each answered by "port unreachable"), a line says what the
// program waits for, and the emulator that comes late gets a start packet. After
// its one frame the program sends nothing by itself and reports the silence once.
//
// The emulator is on the test's loopback address, where no other program waits on
// port 1979 while nobody is meant to listen.
void tst_Startup::lateEmulatorThenSilence()
{
    const QHostAddress emulatorAddress = testEmulatorAddress();
    const QString quoted = QLatin1Char('"') + emulatorAddress.toString() + QLatin1Char('"');
    {
        QUdpSocket probe;
        if (!probe.bind(emulatorAddress, Socket::emulatorPort))
            QSKIP(qPrintable(QStringLiteral("UDP port 1979 on %1 is taken by another program")
                                 .arg(emulatorAddress.toString())));
    }

    Program program;
    QVERIFY(program.start({ emulatorAddress.toString() }));
    QVERIFY(program.waitForLine(QStringLiteral("started ")));
    QElapsedTimer waiting;
    waiting.start();
    const qint64 cpuBeforeWaiting = program.cpuMs();
    const QString waitingLine
        = QStringLiteral("Waiting for the emulator at %1 on port 1979 ").arg(quoted);
    QVERIFY(program.waitForLine(waitingLine));
    // Waiting is idle: a fraction of the time on the processor, not a busy loop.
    QVERIFY2(program.cpuMs() - cpuBeforeWaiting < waiting.elapsed() / 3,
             qPrintable(QString::number(program.cpuMs() - cpuBeforeWaiting)));

    QUdpSocket emulator;
    QVERIFY(emulator.bind(emulatorAddress, Socket::emulatorPort));
    QHostAddress programAddress;
    quint16 programPort = 0;
    QCOMPARE(waitForDatagram(emulator, Socket::startRepeatMs + 2000, &programAddress, &programPort),
             QByteArray("zorbax@0"));
    emulator.writeDatagram(emptyFrame(1), programAddress, programPort);
    QCOMPARE(waitForDatagram(emulator, 3000, &programAddress, &programPort),
             QByteArray("zorbax@1"));

    QElapsedTimer silence;
    silence.start();
    const qint64 cpuBeforeSilence = program.cpuMs();
    const QRegularExpression silenceLine(
        QStringLiteral("^No frame from the emulator since number 1 for (\\d+) seconds $"));
    QVERIFY(program.waitForLine(silenceLine));
    QVERIFY(silence.elapsed() >= Socket::silenceNoticeMs - 100);
    QVERIFY2(program.cpuMs() - cpuBeforeSilence < silence.elapsed() / 3,
             qPrintable(QString::number(program.cpuMs() - cpuBeforeSilence)));
    QVERIFY(!emulator.hasPendingDatagrams());

    const QStringList lines = program.lines();
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines.mid(0, 3), (QStringList { "Using  " + quoted + " ", "started ", waitingLine }));
    QVERIFY(silenceLine.match(lines.at(3)).captured(1).toInt() >= Socket::silenceNoticeMs / 1000);
}

// Without --monitor the program shows no window and so needs no display: one that
// nobody serves, whatever the environment names, changes nothing. Before, Qt's
// platform plugin aborted the program on a display that was not there.
void tst_Startup::playsWithoutADisplay_data()
{
    QTest::addColumn<QStringList>("variables");

    QTest::newRow("no display at all") << QStringList {};
    QTest::newRow("an X display nobody serves") << QStringList { "DISPLAY=:99" };
    QTest::newRow("a Wayland display nobody serves")
        << QStringList { "WAYLAND_DISPLAY=wayland-nobody" };
    QTest::newRow("X named as the platform, nobody serving it")
        << QStringList { "DISPLAY=:99", "QT_QPA_PLATFORM=xcb" };
}

void tst_Startup::playsWithoutADisplay()
{
    QFETCH(QStringList, variables);
    if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X99")))
        QSKIP("an X server serves display :99 on this machine");

    QUdpSocket emulator;
    QVERIFY(bindEmulator(emulator));
    Program program(variables);
    QVERIFY(program.start(
        { "--port", QString::number(emulator.localPort()), testEmulatorAddressText() }));
    QVERIFY(playOneFrame(emulator));
    const QString quoted = QLatin1Char('"') + testEmulatorAddressText() + QLatin1Char('"');
    QCOMPARE(program.lines(), (QStringList { "Using  " + quoted + " ", "started " }));
}

void tst_Startup::monitorWithoutItsDisplay_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("reason"); // a pattern, after "cannot show the monitor window: "

    const QString noX = QRegularExpression::escape("no X server answers at the display :99");
    const QString noXNamed
        = QRegularExpression::escape("no X server to connect to (DISPLAY is unset)");
    // Qt's Wayland plugin is a package of its own.
    const QString noWayland = QStringLiteral(
        "(Qt has no platform plugin \"wayland\" here|no Wayland compositor answers at %1)");

    QTest::newRow("no display named")
        << QStringList {} << QStringList {}
        << QRegularExpression::escape("no display (DISPLAY and WAYLAND_DISPLAY are unset)");
    QTest::newRow("DISPLAY names one nobody serves")
        << QStringList { "DISPLAY=:99" } << QStringList {} << noX;
    QTest::newRow("-display names it")
        << QStringList { "DISPLAY=:0" } << QStringList { "-display", ":99" } << noX;
    QTest::newRow("X by QT_QPA_PLATFORM, no DISPLAY")
        << QStringList { "QT_QPA_PLATFORM=xcb" } << QStringList {} << noXNamed;
    QTest::newRow("X by -platform")
        << QStringList { "DISPLAY=:99" } << QStringList { "-platform", "xcb" } << noX;
    QTest::newRow("X with a fallback of one's own")
        << QStringList { "DISPLAY=:99", "QT_QPA_PLATFORM=xcb;offscreen" } << QStringList {} << noX;
    QTest::newRow("Wayland by QT_QPA_PLATFORM")
        << QStringList { "QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-nobody" }
        << QStringList {} << noWayland.arg("wayland-nobody");
    QTest::newRow("a Wayland session, then X, as Qt tries them")
        << QStringList { "XDG_SESSION_TYPE=wayland" } << QStringList {}
        << noWayland.arg("wayland-0") + "; " + noXNamed;
}

// The monitor asked for where no display answers, however Qt's platform was
// chosen: one line that says why, no address and exit status 1, not Qt's abort
// nor a game played with a window nobody sees. A screenshot, which needs no
// screen, is still made.
void tst_Startup::monitorWithoutItsDisplay()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, arguments);
    QFETCH(QString, reason);
    if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X99")))
        QSKIP("an X server serves display :99 on this machine");

    QUdpSocket emulator;
    QVERIFY(bindEmulator(emulator));
    const QStringList link { "--port", QString::number(emulator.localPort()),
                             testEmulatorAddressText() };
    const QRegularExpression line(QRegularExpression::anchoredPattern(
        QStringLiteral("autoplayer: cannot show the monitor window: ") + reason));
    for (const QStringList &asked :
         { QStringList { "--monitor" } + link, QStringList { "--display-list" } + link,
           QStringList { "--check-display" } }) {
        Program monitor(variables);
        QVERIFY(monitor.start(arguments + asked));
        QVERIFY(monitor.waitForExit());
        QCOMPARE(monitor.exitCode(), 1);
        QVERIFY2(monitor.lines().size() == 1 && line.match(monitor.lines().first()).hasMatch(),
                 qPrintable(monitor.lines().join('\n')));
    }
    QVERIFY(!emulator.hasPendingDatagrams());

    Program screenshot(variables);
    const QString picture = screenshot.tempPath() + QStringLiteral("/monitor.png");
    QVERIFY(screenshot.start(
        arguments + QStringList { "--screenshot=" + picture, "--screenshot-frame=1" } + link));
    QVERIFY(playOneFrame(emulator));
    QVERIFY(screenshot.waitForExit());
    QCOMPARE(screenshot.exitCode(), 0);
    QVERIFY(QFile::exists(picture));
}

// A platform that shows nothing by design, asked for by name, is taken as asked:
// the monitor plays with its window drawn and shown nowhere, as the tests' own
// windows are.
void tst_Startup::monitorOnAPlatformThatShowsNothing_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("QT_QPA_PLATFORM=offscreen, no display")
        << QStringList { "QT_QPA_PLATFORM=offscreen" } << QStringList {};
    QTest::newRow("-platform minimal, a display nobody serves")
        << QStringList { "DISPLAY=:99" } << QStringList { "-platform", "minimal" };
}

void tst_Startup::monitorOnAPlatformThatShowsNothing()
{
    QFETCH(QStringList, variables);
    QFETCH(QStringList, arguments);

    QUdpSocket emulator;
    QVERIFY(bindEmulator(emulator));
    Program monitor(variables);
    QVERIFY(
        monitor.start(arguments
                      + QStringList { "--monitor", "--port", QString::number(emulator.localPort()),
                                      testEmulatorAddressText() }));
    QVERIFY(playOneFrame(emulator));
    QVERIFY(monitor.lines().filter(QStringLiteral("cannot show")).isEmpty());

    Program check(variables);
    QVERIFY(check.start(arguments + QStringList { "--check-display" }));
    QVERIFY(check.waitForExit());
    QCOMPARE(check.exitCode(), 0);
    QCOMPARE(check.lines(), QStringList());
}

// --port: the start packet and the key packets go to that port, and the notice
// while waiting names it.
void tst_Startup::emulatorOnAnotherPort()
{
    QUdpSocket emulator;
    QVERIFY(bindEmulator(emulator));
    const QString port = QString::number(emulator.localPort());
    Program program;
    QVERIFY(program.start({ QStringLiteral("--port=") + port, testEmulatorAddressText() }));
    QVERIFY(playOneFrame(emulator));

    // A port nobody listens on, for the notice.
    QUdpSocket silent;
    QVERIFY(bindEmulator(silent));
    const QString silentPort = QString::number(silent.localPort());
    silent.close();
    Program waiting;
    QVERIFY(waiting.start({ "--port", silentPort, testEmulatorAddressText() }));
    QVERIFY(waiting.waitForLine(QStringLiteral("Waiting for the emulator at \"%1\" on port %2 ")
                                    .arg(testEmulatorAddressText(), silentPort)));
}

// Ended by SIGINT or SIGTERM, the program leaves its event loop, says nothing
// more and ends by that signal, as its parent (a shell, the stand-in) expects.
void tst_Startup::endsOnSignal_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
}

void tst_Startup::endsOnSignal()
{
    QFETCH(int, signalNumber);

    QUdpSocket emulator;
    QVERIFY(bindEmulator(emulator));
    Program program;
    QVERIFY(program.start(
        { "--port", QString::number(emulator.localPort()), testEmulatorAddressText() }));
    QVERIFY(playOneFrame(emulator));
    program.sendSignal(signalNumber);
    QVERIFY(program.waitForExit(lineTimeoutMs));
    QCOMPARE(program.endingSignal(), signalNumber);
    QCOMPARE(program.lines().size(), 2); // the address and "started", nothing after
}

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
