#include "state/shotobject.h"

#include "app/debugline.h"

void ShotObject::dump() const
{
    DebugLine() << "Tracked: " << tracked << "Speed: " << speed;
    if (last)
        DebugLine() << "last: " << static_cast<const void *>(last)
                    << "Position: " << last->position;
    DebugLine() << "this: " << static_cast<const void *>(this) << "Position: " << position;
    DebugLine() << "Eval: " << eval;
}
