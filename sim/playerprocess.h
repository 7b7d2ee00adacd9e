#ifndef PLAYERPROCESS_H
#define PLAYERPROCESS_H

#include <QHostAddress>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTimer>

// A player program run by the stand-in: started with the emulator's address as its
// one argument, its console output kept in a file or shown on the screen, and
// ended when the game is over.
class PlayerProcess : public QObject
{
    Q_OBJECT

public:
    static constexpr int stopGraceMs = 3000; // after asking it to end, before killing it

    explicit PlayerProcess(QObject *parent = nullptr);

    // The address the program is given for a stand-in listening on listening: that
    // one, or loopback for any address. The program always talks to port 1979.
    static QString addressFor(const QHostAddress &listening);
    ~PlayerProcess() override;

    // An empty logPath shows the output on the screen.
    void start(const QString &program, const QString &address, const QString &logPath);
    void stop();
    bool isRunning() const { return m_process.state() != QProcess::NotRunning; }
    QString program() const { return m_process.program(); }
    qint64 processId() const { return m_process.processId(); }
    QString exitDescription() const;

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
