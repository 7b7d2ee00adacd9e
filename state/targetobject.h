#ifndef TARGETOBJECT_H
#define TARGETOBJECT_H

#include "state/gameobject.h"

// What asteroids and the saucer share: the things that can be shot at, with their
// firing solution and the shot counters that tracking carries from frame to frame.
struct TargetObject : GameObject
{
    int scale = 0;
    int shotsLeft = 0;
    double distance = 0.0;
    double fireAngle = 0.0;
    double interceptTime = 0.0;
    bool reachable = false;
    double aimCost = 0.0;
    int hitCountdown = 0;
    bool missFlag = false;

    void registerShot(int k);
};

#endif // TARGETOBJECT_H
