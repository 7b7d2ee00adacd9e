#include "ai/aicpu.h"

#include "app/aicore.h"
#include "state/framestate.h"
#include "state/legend.h"

namespace {

// The asteroid of the list that costs the least turn among those a shot reaches
// within timeLimit frames and that have no shot on its way; the earliest of equal
// costs. A cost or time that is not a finite number never wins.
AsteroidObject *cheapestAsteroid(const QList<AsteroidObject *> &asteroids, double timeLimit,
                                 double bestCost)
{
    AsteroidObject *cheapest = nullptr;
    for (AsteroidObject *asteroid : asteroids) {
        if (asteroid->aimCost < bestCost && asteroid->hitCountdown == 0 && asteroid->reachable
            && asteroid->interceptTime < timeLimit) {
            cheapest = asteroid;
            bestCost = asteroid->aimCost;
        }
    }
    return cheapest;
}

} // namespace

// One target per frame: the saucer while no shot is on its way to it, else the
// cheapest asteroid about to hit the ship, else the cheapest asteroid a shot
// reaches in reasonable time, else the first asteroid.
void AICpu::selectTarget()
{
    static constexpr double urgentTimeLimit = 40.0;
    static constexpr double ordinaryTimeLimit = 75.0;
    // Above any aim cost, so that the first qualifying asteroid becomes the candidate.
    static constexpr double firstSearchStart = 10000000.0;
    static constexpr double secondSearchStart = 100000.0;

    // A choice left over from an earlier frame would point at records since freed.
    aiCore->takeTarget();

    FrameState *frame = aiCore->currentFrame();
    if (!frame->ship.present)
        return;

    if (frame->saucer.present && frame->saucer.hitCountdown == 0) {
        aiCore->setTarget(TargetChoice { true, &frame->saucer });
        return;
    }

    if (AsteroidObject *threat
        = cheapestAsteroid(frame->dangerousAsteroids, urgentTimeLimit, firstSearchStart)) {
        aiCore->setTarget(TargetChoice { true, threat });
        return;
    }

    AsteroidObject *chosen
        = cheapestAsteroid(frame->asteroids, ordinaryTimeLimit, secondSearchStart);
    if (!chosen && !frame->asteroids.isEmpty() && frame->asteroids.first()->reachable)
        chosen = frame->asteroids.first();
    if (chosen) {
        chosen->color = Legend::chosen;
        aiCore->setTarget(TargetChoice { false, chosen });
    }
}
