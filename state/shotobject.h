#ifndef SHOTOBJECT_H
#define SHOTOBJECT_H

#include "state/gameobject.h"

struct ShotObject : GameObject
{
    enum Owner {
        OwnerUnknown = 0,
        OwnerShip = 1,
        OwnerSaucer = 2
    };

    explicit ShotObject(QPointF at)
    {
        type = ObjShot;
        position = at;
    }

    ShotObject *last = nullptr;
    int owner = OwnerUnknown;
    double eval = 2.0; // cost of the latest match tracking tried

    double matchCost(ShotObject *previous);
    bool trackFrom(ShotObject *previous);
    void dump() const;
};

#endif // SHOTOBJECT_H
