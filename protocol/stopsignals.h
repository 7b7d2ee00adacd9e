#ifndef STOPSIGNALS_H
#define STOPSIGNALS_H

#include <QObject>
#include <QSocketNotifier>

// SIGINT and SIGTERM as a Qt signal in the event loop. The handler only writes the
// signal's number into a socket pair, whose other end a notifier reads, so nothing
// that is unsafe in a handler runs there. A second signal while the first is being
// handled ends the process at once. One instance at a time.
class StopSignals : public QObject
{
    Q_OBJECT

public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override; // the default actions again

    // The signal that asked the program to stop; 0 before any.
    static int received();

    // After the program has cleaned up: ends it by that signal with its default
    // action, so that its parent sees how it ended (a shell: status 128 + the
    // number). Returns only when no signal was received.
    static void endByReceivedSignal();

signals:
    void stopRequested(int signalNumber);

private:
    void readSignal();

    QSocketNotifier *m_notifier = nullptr;
};

#endif // STOPSIGNALS_H
