#include "ai/aicpu.h"

#include "app/aicore.h"
#include "state/framestate.h"

#include <QLineF>

// Each shot is classified once: tracking carries the owner to the shot's next
// record, so only shots whose owner is still unknown are looked at.
void AICpu::classifyShots()
{
    // A shot is attributed only while it is this close to its nearer shooter; one
    // first seen after frames the link lost has flown on from its shooter by a
    // shot's step in each of them.
    static constexpr double ownerRadius = 40.0;
    // Stands for the saucer's distance while there is no saucer.
    static constexpr double noSaucer = 10000.0;

    FrameState *frame = aiCore->currentFrame();
    const SaucerObject &saucer = frame->saucer;
    const double reach = ownerRadius + (aiCore->cycle().frameGap - 1) * ShotObject::shotStep;

    for (ShotObject *shot : std::as_const(frame->shots)) {
        if (shot->owner != ShotObject::OwnerUnknown)
            continue;
        const double fromShip = QLineF(QPointF(), shot->position).length();
        const double fromSaucer
            = saucer.present ? QLineF(saucer.position, shot->position).length() : noSaucer;
        const double nearer = std::min(fromShip, fromSaucer);
        if (nearer < reach)
            shot->owner = nearer == fromSaucer ? ShotObject::OwnerSaucer : ShotObject::OwnerShip;
    }
}
