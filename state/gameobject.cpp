/*
 * Carries motion estimates across frames: a linked record copies its predecessor's displacement
 * history, and each new displacement then updates the mean speed and unit direction.
 */
#include "state/gameobject.h"

#include <cmath>

void GameObject::takeHistory(const GameObject *previous)
{
    history = previous->history;
}

void GameObject::addSample(QPointF displacement)
{
    history.append(displacement);
    if (history.size() == 1) {
        tracked = false; // one sample is no estimate yet
        return;
    }

    QPointF sum;
    for (const QPointF &sample : history)
        sum += sample;
    const QPointF mean = sum / double(history.size());

    speed = std::hypot(mean.x(), mean.y());
    // A zero mean keeps the earlier direction.
    if (speed > 0)
        direction = mean / speed;
    tracked = true;
}
