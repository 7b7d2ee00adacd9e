#ifndef PLAYERPROCESS_H
#define PLAYERPROCESS_H

#include <QHostAddress>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

// A player program run by the stand-in: started with the arguments it is given
// (--player-arg), then "--port N" when the port is not the protocol's, then the
// emulator's address last, where a player looks for it; its console output kept
// in a file or shown on the screen, and ended when the game is over.
class PlayerProcess : public QObject
{
    Q_OBJECT

public:
    static constexpr int stopGraceMs = 3000; // after asking it to end, before killing it

    explicit PlayerProcess(QObject *parent = nullptr);

    // The address the program is given for a stand-in listening on listening: that
    // one, or loopback for any address.
    static QString addressFor(const QHostAddress &listening);
    // The program's arguments for a stand-in at address and port, after its own.
    static QStringList argumentsFor(const QStringList &own, const QString &address, quint16 port);
    // Where the program's output goes unless told otherwise: a file in the
    // temporary directory named after the stand-in's address and port, so that
    // no run leaves a file where it was started and two runs at once keep apart.
    static QString defaultLogPath(const QHostAddress &listening, quint16 port);
    ~PlayerProcess() override;

    // An empty logPath shows the output on the screen.
    void start(const QString &program, const QStringList &arguments, const QString &address,
               quint16 port, const QString &logPath);
    void stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QString program() const { return m_process.program(); }
    qint64 processId() const { return m_process.processId(); }
    QString exitDescription() const;
    // The last line of the program's output in the file at logPath that begins with
    // its name and a colon ("autoplayer: cannot show the monitor window: ..."), the
    // way a program says why it ends; empty when there is none. Only the end of a
    // long file is read.
    QString lastOwnLine(const QString &logPath) const;

signals:
    // The program could not be started.
    void failedToStart(const QString &reason);
    // The program has ended, by itself or because stop() ended it.
    void ended();

private:
    void handleError(QProcess::ProcessError error);

    QProcess m_process;
    QTimer m_killTimer;
    bool m_stopping = false;
};

#endif // PLAYERPROCESS_H
