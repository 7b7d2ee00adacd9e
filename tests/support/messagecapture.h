/*
 * Collects Qt debug messages while an instance lives: the constructor points the static list
 * pointer at its own list and installs the static handler, and the destructor restores the
 * previous handler and clears the pointer, so instances must not overlap.
 */
#ifndef MESSAGECAPTURE_H
#define MESSAGECAPTURE_H

#include <QStringList>
#include <QtGlobal>

// Collects the debug lines the program prints while an instance is alive.
class MessageCapture
{
public:
    MessageCapture()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler(&MessageCapture::handler);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }

    QStringList lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        // Warnings and other non-debug messages are dropped here, not passed on to the previous
        // handler.
        if (type == QtDebugMsg && s_lines)
            s_lines->append(message);
    }

    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
    static inline QStringList *s_lines = nullptr;
};

#endif // MESSAGECAPTURE_H
