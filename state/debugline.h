#ifndef DEBUGLINE_H
#define DEBUGLINE_H

#include <QDebug>
#include <QString>

// One console line built item by item through QDebug, with a blank after every
// item, the last one included: "Frames Lost: " << 3 gives "Frames Lost:  3 ".
// Qt 6's qDebug() drops the final blank of a line, so the line is composed here
// and handed to qDebug() whole. Usage: DebugLine() << "Using " << address;
class DebugLine
{
public:
    DebugLine() : m_stream(&m_text) {}
    ~DebugLine() { qDebug().noquote() << m_text; }
    DebugLine(const DebugLine &) = delete;
    DebugLine &operator=(const DebugLine &) = delete;

    template <typename T>
    DebugLine &operator<<(const T &item)
    {
        m_stream << item;
        return *this;
    }

private:
    QString m_text;
    QDebug m_stream;
};

#endif // DEBUGLINE_H
