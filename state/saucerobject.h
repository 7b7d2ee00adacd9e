#ifndef SAUCEROBJECT_H
#define SAUCEROBJECT_H

#include "state/targetobject.h"

struct SaucerObject : TargetObject
{
    static constexpr int initialScale = 13;

    SaucerObject()
    {
        type = ObjSaucer;
        scale = initialScale;
        shotsLeft = 1;
    }

    SaucerObject *last = nullptr;
    bool present = false;

    // previous is the record of a frame that many frames earlier.
    bool trackFrom(SaucerObject *previous, int frames = 1);
};

#endif // SAUCEROBJECT_H
