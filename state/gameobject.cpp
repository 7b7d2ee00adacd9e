#include "state/gameobject.h"

#include <cmath>

void GameObject::takeHistory(const GameObject *previous)
{
    history = previous->history; // shared until one of the two appends
}

void GameObject::addSample(QPointF displacement)
{
    history.append(displacement);
    if (history.size() == 1) {
        tracked = false; // one sample is no estimate yet
        return;
    }
    if (history.size() > maxHistory)
        history.removeFirst();

    QPointF sum;
    for (const QPointF &sample : std::as_const(history))
        sum += sample;
    const QPointF mean = sum / double(history.size());

    speed = std::hypot(mean.x(), mean.y());
    if (speed > 0)
        direction = mean / speed;
    tracked = true;
}
