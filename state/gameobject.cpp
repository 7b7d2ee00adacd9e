#include "state/gameobject.h"

#include <algorithm>
#include <cmath>

void GameObject::takeHistory(const GameObject *previous)
{
    history = previous->history; // shared until one of the two appends
}

void GameObject::addSample(QPointF displacement)
{
    if (history.size() < maxHistory) {
        history.append(displacement);
    } else {
        // Full: the window moves on in place. Taking the oldest sample off the
        // front instead leaves its room there, and the copy that the next record's
        // append makes keeps that room and adds to it, so the history of a record
        // tracked all game long (the ship) would grow by a sample every frame.
        QPointF *samples = history.data();
        std::move(samples + 1, samples + history.size(), samples);
        history.last() = displacement;
    }
    if (history.size() == 1) {
        tracked = false; // one sample is no estimate yet
        return;
    }

    QPointF sum;
    for (const QPointF &sample : std::as_const(history))
        sum += sample;
    const QPointF mean = sum / double(history.size());

    speed = std::hypot(mean.x(), mean.y());
    if (speed > 0)
        direction = mean / speed;
    tracked = true;
}
