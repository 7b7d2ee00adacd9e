#ifndef FRAMESUMMARY_H
#define FRAMESUMMARY_H

#include "state/framestate.h"

#include <QList>
#include <QStringList>

// One line per record of a frame's objects list, in decode order.
inline QString describe(const GameObject *object)
{
    const QString at
        = QStringLiteral("(%1,%2)").arg(object->position.x()).arg(object->position.y());
    switch (object->type) {
    case ObjAsteroid: {
        const auto *asteroid = static_cast<const AsteroidObject *>(object);
        return QStringLiteral("asteroid %1 %2 scale %3")
            .arg(asteroid->shape)
            .arg(at)
            .arg(asteroid->scale);
    }
    case ObjSaucer:
        return QStringLiteral("saucer %1 scale %2")
            .arg(at)
            .arg(static_cast<const SaucerObject *>(object)->scale);
    case ObjShip:
        return QStringLiteral("ship %1 heading %2")
            .arg(at)
            .arg(static_cast<const ShipObject *>(object)->heading, 0, 'f', 2);
    case ObjShot:
        return QStringLiteral("shot %1").arg(at);
    }
    return QStringLiteral("type %1").arg(object->type);
}

inline QStringList describeObjects(const FrameState &frame)
{
    QStringList lines;
    for (const GameObject *object : frame.objects)
        lines.append(describe(object));
    return lines;
}

// A history holding these samples, oldest first, as tracking would have left it.
inline MotionHistory historyOf(const QList<QPointF> &samples)
{
    MotionHistory history;
    for (QPointF sample : samples)
        history.append(sample);
    return history;
}

// The samples of a history, oldest first, as a list that a test compares and prints.
inline QList<QPointF> samplesOf(const MotionHistory &history)
{
    return QList<QPointF>(history.begin(), history.end());
}

// Whether shots, asteroids and targets hold exactly the records of their kinds in
// objects, in the same order.
inline bool listsAgree(const FrameState &frame)
{
    QList<const GameObject *> shots, asteroids, targets;
    for (const GameObject *object : frame.objects) {
        if (object->type == ObjShot)
            shots.append(object);
        if (object->type == ObjAsteroid)
            asteroids.append(object);
        if (object->type == ObjAsteroid || object->type == ObjSaucer)
            targets.append(object);
    }
    return QList<const GameObject *>(frame.shots.cbegin(), frame.shots.cend()) == shots
        && QList<const GameObject *>(frame.asteroids.cbegin(), frame.asteroids.cend()) == asteroids
        && QList<const GameObject *>(frame.targets.cbegin(), frame.targets.cend()) == targets
        && frame.dangerousAsteroids.isEmpty() && !frame.shotDanger;
}

#endif // FRAMESUMMARY_H
