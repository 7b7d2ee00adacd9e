#include "state/targetobject.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TargetObject::registerShot(int k)
{
    --shotsLeft;
    if (shotsLeft > 0 && k != 1)
        return;

    // Served: left alone until the last shot arrives. A shot that never arrives
    // (no finite meeting time) locks nothing.
    static constexpr double longestCountdown = std::numeric_limits<int>::max();
    hitCountdown = std::isfinite(interceptTime)
        ? int(std::clamp(std::trunc(interceptTime), 0.0, longestCountdown))
        : 0;
    shotsLeft = 1;
}
