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

    bool trackFrom(SaucerObject *previous);
};

#endif // SAUCEROBJECT_H
