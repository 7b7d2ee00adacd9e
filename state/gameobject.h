#ifndef GAMEOBJECT_H
#define GAMEOBJECT_H

#include <QPointF>

#include <algorithm>
#include <array>

enum ObjectType {
    ObjAsteroid = 0,
    ObjSaucer = 1,
    ObjShip = 2,
    ObjShot = 3
};

// Displacement samples kept per object.
inline constexpr int maxHistory = 20;

// An object's latest per-frame displacements, oldest first, in room for maxHistory
// of them inside the record: once full, each new sample pushes the oldest out. A
// copy holds samples of its own, so a record takes over its predecessor's history
// without touching the heap.
class MotionHistory
{
public:
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const QPointF &operator[](qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < m_size);
        return m_samples[i];
    }
    const QPointF &first() const { return (*this)[0]; }
    const QPointF &last() const { return (*this)[m_size - 1]; }
    const QPointF *begin() const { return m_samples.data(); }
    const QPointF *end() const { return m_samples.data() + m_size; }

    void append(QPointF sample)
    {
        if (m_size == maxHistory)
            std::copy(m_samples.begin() + 1, m_samples.end(), m_samples.begin());
        else
            ++m_size;
        m_samples[m_size - 1] = sample;
    }

private:
    std::array<QPointF, maxHistory> m_samples;
    int m_size = 0;
};

// The head every object record begins with. Records are plain structures without
// virtual functions, so a pointer to any of them can stand in a list of GameObject*;
// a record's kind is its type field.
struct GameObject
{
    QPointF position;
    QPointF direction;
    double speed = 0.0;
    bool tracked = false;
    int type = ObjAsteroid;
    MotionHistory history;

    void takeHistory(const GameObject *previous);
    void addSample(QPointF displacement);
};

#endif // GAMEOBJECT_H
