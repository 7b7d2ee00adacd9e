#ifndef GAMEOBJECT_H
#define GAMEOBJECT_H

#include <QList>
#include <QPointF>

enum ObjectType {
    ObjAsteroid = 0,
    ObjSaucer = 1,
    ObjShip = 2,
    ObjShot = 3
};

// Displacement samples kept per object.
inline constexpr int maxHistory = 20;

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
    QList<QPointF> history;

    void takeHistory(const GameObject *previous);
    void addSample(QPointF displacement);
};

#endif // GAMEOBJECT_H
