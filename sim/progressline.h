#ifndef PROGRESSLINE_H
#define PROGRESSLINE_H

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <unistd.h>

// The stand-in's progress on stderr: on a terminal one line rewritten in place four
// times a second, in a log a line every five seconds.
class ProgressLine
{
public:
    static constexpr int terminalIntervalMs = 250;
    static constexpr int logIntervalMs = 5000;

    ProgressLine() : m_onTerminal(isatty(fileno(stderr))) {}

    void start() { m_clock.start(); }
    // Whether a line is due now; the next one is then due an interval later.
    bool due()
    {
        if (m_clock.elapsed() < (m_onTerminal ? terminalIntervalMs : logIntervalMs))
            return false;
        m_clock.restart();
        return true;
    }
    // The last line ends the one rewritten in place.
    void show(const QString &line, bool last) const
    {
        if (m_onTerminal)
            std::fprintf(stderr, "\r%s\033[K%s", qPrintable(line), last ? "\n" : "");
        else
            std::fprintf(stderr, "%s\n", qPrintable(line));
        std::fflush(stderr);
    }

private:
    QElapsedTimer m_clock;
    bool m_onTerminal;
};

#endif // PROGRESSLINE_H
