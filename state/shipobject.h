#ifndef SHIPOBJECT_H
#define SHIPOBJECT_H

#include "state/gameobject.h"

struct ShipObject : GameObject
{
    // Both offsets from the previous frame's ship must stay below this to link.
    static constexpr double linkWindow = 8;

    ShipObject() { type = ObjShip; }

    ShipObject *last = nullptr;
    double heading = 0.0; // drawn outline direction, degrees in [0, 360)
    QPointF headingVector;
    bool present = false;

    bool trackFrom(ShipObject *previous);
};

#endif // SHIPOBJECT_H
