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

    // A shot without a motion estimate is expected shotStep units a frame from where
    // it was, give or take shotTolerance a frame; one with an estimate near its
    // predicted position, nearer the fewer frames it was predicted over. A link
    // needs a cost below matchCostLimit.
    static constexpr double shotStep = 8;
    static constexpr double shotTolerance = 5;
    static constexpr double predictionWeight = 0.5;
    static constexpr double matchCostLimit = 1.0;

    explicit ShotObject(QPointF at)
    {
        type = ObjShot;
        position = at;
    }

    ShotObject *last = nullptr;
    int owner = OwnerUnknown;
    double eval = 2.0; // cost of the latest match tracking tried

    // previous is the record of a frame that many frames earlier.
    double matchCost(ShotObject *previous, int frames = 1);
    bool trackFrom(ShotObject *previous);
    void dump() const;
};

#endif // SHOTOBJECT_H
