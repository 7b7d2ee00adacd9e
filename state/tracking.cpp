#include "state/framesteps.h"

#include "state/framestate.h"

#include <QVarLengthArray>

namespace {

// Room for as many records as a frame can hold, so that no candidate list allocates.
constexpr int candidatesOnTheStack = FrameState::maxObjects;

} // namespace

void trackObjects(FrameState &current, FrameState &previous, int frames)
{
    current.ship.trackFrom(&previous.ship);
    current.saucer.trackFrom(&previous.saucer, frames);

    // Previous asteroids in order, each taking the first unlinked current one that
    // fits, not the nearest.
    QVarLengthArray<AsteroidObject *, candidatesOnTheStack> asteroids(current.asteroids.cbegin(),
                                                                      current.asteroids.cend());
    for (AsteroidObject *before : std::as_const(previous.asteroids)) {
        for (qsizetype i = 0; i < asteroids.size(); ++i) {
            if (asteroids[i]->trackFrom(before, frames)) {
                asteroids.remove(i);
                break;
            }
        }
    }

    // Current shots in order, each taking the cheapest previous shot still free;
    // equal costs keep the earlier one.
    QVarLengthArray<ShotObject *, candidatesOnTheStack> shots(previous.shots.cbegin(),
                                                              previous.shots.cend());
    for (ShotObject *shot : std::as_const(current.shots)) {
        double best = ShotObject::matchCostLimit;
        qsizetype chosen = -1;
        for (qsizetype i = 0; i < shots.size(); ++i) {
            const double cost = shot->matchCost(shots[i], frames);
            if (cost < best) {
                best = cost;
                chosen = i;
            }
        }
        if (chosen >= 0) {
            shot->trackFrom(shots[chosen]);
            shots.remove(chosen);
        }
    }
}
