#ifndef TARGETOBJECT_H
#define TARGETOBJECT_H

#include "state/gameobject.h"
#include "state/playfield.h"

// What asteroids and the saucer share: the things that can be shot at, with their
// firing solution and the shot counters that tracking carries from frame to frame.
struct TargetObject : GameObject
{
    // Saucer and asteroids link to a record nearer than nearWindow on both axes, or
    // farther than a wrap jump on one: the same object come round the wrap. Both
    // are for one frame; over several the object may have come that much farther.
    static constexpr double nearWindow = 5;
    static constexpr double wrapJumpX = 1018;
    static constexpr double wrapJumpY = 762;

    bool isNearOrAcrossWrap(const TargetObject &previous, int frames = 1) const
    {
        const QPointF d = position - previous.position;
        const double near = nearWindow * frames;
        const double jumpX = Playfield::width - (Playfield::width - wrapJumpX) * frames;
        const double jumpY = Playfield::height - (Playfield::height - wrapJumpY) * frames;
        return (qAbs(d.x()) < near && qAbs(d.y()) < near) || qAbs(d.x()) > jumpX
            || qAbs(d.y()) > jumpY;
    }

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
