/*
 * Turns SIGINT and SIGTERM into the stopRequested Qt signal. The constructor makes a UNIX socket
 * pair, watches its reading end with a notifier and installs handleStopSignal for both signals.
 * The handler records the number and writes it as one byte, and readSignal reads that byte in the
 * event loop and emits it. The destructor puts the default actions back before closing the pair.
 */
#include "protocol/stopsignals.h"

#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int stopSignals[] = { SIGINT, SIGTERM };

int signalPair[2] = { -1, -1 }; // the handler writes to [0], the notifier reads [1]
volatile std::sig_atomic_t receivedSignal = 0;

void handleStopSignal(int signalNumber)
{
    // receivedSignal is never cleared, so every signal after the first restores the default action
    // and raises itself again, which ends the process at once.
    if (receivedSignal != 0) {
        std::signal(signalNumber, SIG_DFL);
        std::raise(signalNumber);
        return;
    }
    receivedSignal = signalNumber;
    // The code the signal interrupted may be about to read errno.
    const int savedErrno = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPair[0], &byte, 1);
    errno = savedErrno;
}

void setAction(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes calls that the handler interrupts resume rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPair) != 0)
        return; // the default actions stay
    m_notifier = new QSocketNotifier(signalPair[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readSignal);
    for (const int signalNumber : stopSignals)
        setAction(signalNumber, handleStopSignal);
}

StopSignals::~StopSignals()
{
    if (!m_notifier)
        return;
    for (const int signalNumber : stopSignals)
        setAction(signalNumber, SIG_DFL);
    delete m_notifier;
    ::close(signalPair[0]);
    ::close(signalPair[1]);
    signalPair[0] = signalPair[1] = -1;
}

int StopSignals::received()
{
    return receivedSignal;
}

void StopSignals::endByReceivedSignal()
{
    const int signalNumber = receivedSignal;
    if (signalNumber == 0)
        return;
    setAction(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

void StopSignals::readSignal()
{
    char byte = 0;
    if (::read(signalPair[1], &byte, 1) == 1)
        emit stopRequested(int(byte));
}
