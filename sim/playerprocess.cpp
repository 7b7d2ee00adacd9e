/*
 * Runs a player program as a child process and reports when it fails to start or ends. The
 * constructor wires the signals: finished stops the kill timer and emits ended, and only
 * FailedToStart among the process errors is passed on. stop() asks the program to end and arms a
 * single-shot timer that kills it if it is still running after stopGraceMs. Output goes to the
 * screen or to a log file, and lastOwnLine reads that file back for the program's last message.
 */
#include "sim/playerprocess.h"

#include "protocol/protocol.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

PlayerProcess::PlayerProcess(QObject *parent) : QObject(parent)
{
    m_killTimer.setSingleShot(true);
    m_killTimer.setInterval(stopGraceMs);
    connect(&m_killTimer, &QTimer::timeout, &m_process, &QProcess::kill);
    connect(&m_process, &QProcess::errorOccurred, this, &PlayerProcess::handleError);
    // Stopping the timer here keeps it from firing a kill after the program has already ended.
    connect(&m_process, &QProcess::finished, this, [this] {
        m_killTimer.stop();
        emit ended();
    });
}

QString PlayerProcess::addressFor(const QHostAddress &listening)
{
    // Any of the three wildcard forms, IPv6 included, becomes IPv4 loopback; any other address is
    // passed on as its text.
    const bool any = listening == QHostAddress::Any || listening == QHostAddress::AnyIPv4
        || listening == QHostAddress::AnyIPv6;
    return any ? QStringLiteral("127.0.0.1") : listening.toString();
}

QStringList PlayerProcess::argumentsFor(const QStringList &own, const QString &address,
                                        quint16 port)
{
    QStringList arguments = own;
    // "--port N" is added only for a non-default port; the address always goes last.
    if (port != Protocol::emulatorPort)
        arguments << QStringLiteral("--port") << QString::number(port);
    arguments << address;
    return arguments;
}

QString PlayerProcess::defaultLogPath(const QHostAddress &listening, quint16 port)
{
    return QDir::temp().filePath(
        QStringLiteral("arcade-sim-player-%1-%2.log").arg(listening.toString()).arg(port));
}

PlayerProcess::~PlayerProcess()
{
    // Never leave the player running behind us.
    if (isRunning()) {
        // Killed straight away rather than terminated, then waited for at most stopGraceMs.
        m_process.kill();
        m_process.waitForFinished(stopGraceMs);
    }
}

void PlayerProcess::start(const QString &program, const QStringList &arguments,
                          const QString &address, quint16 port, const QString &logPath)
{
    if (logPath.isEmpty()) {
        m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    } else {
        // Merged, so the program's stderr lands in the same file as its stdout; Truncate starts
        // each run's log empty.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.setStandardOutputFile(logPath, QIODevice::Truncate);
    }
    // Standard input is the null device, so the program can never read from or wait on the
    // terminal.
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.start(program, argumentsFor(arguments, address, port));
}

void PlayerProcess::stop()
{
    // m_stopping makes a repeated stop() call do nothing, so the grace timer is not restarted.
    if (!isRunning() || m_stopping)
        return;
    m_stopping = true;
    m_process.terminate();
    m_killTimer.start();
}

QString PlayerProcess::exitDescription() const
{
    if (m_process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("crashed");
    return QStringLiteral("exit code %1").arg(m_process.exitCode());
}

QString PlayerProcess::lastOwnLine(const QString &logPath) const
{
    // Far more than the few lines a program prints as it ends.
    static constexpr qint64 tailBytes = 16 * 1024;

    // Only a file: a pipe, a terminal or a FIFO as the log would block the read.
    if (!QFileInfo(logPath).isFile())
        return {};
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return {};
    if (log.size() > tailBytes)
        log.seek(log.size() - tailBytes);
    // The prefix is the program's file name without directories: "/usr/bin/autoplayer" gives
    // "autoplayer: ".
    const QString prefix = QFileInfo(m_process.program()).fileName() + QLatin1String(": ");
    const QStringList lines = QString::fromLocal8Bit(log.readAll()).split(QLatin1Char('\n'));
    // Scanning from the end returns the latest matching line.
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        if (line->startsWith(prefix))
            return line->trimmed();
    }
    return {};
}

void PlayerProcess::handleError(QProcess::ProcessError error)
{
    // Other errors are not reported here; a crash also ends in finished, and exitDescription tells
    // it apart.
    if (error == QProcess::FailedToStart)
        emit failedToStart(m_process.errorString());
}
