#include "ai/planner/shipmotion.h"

#include "ai/planner/machine.h"

#include <algorithm>

namespace {

// Misses fade with this factor every frame: the phase that missed least lately wins.
constexpr double missFade = 0.99;
// A phase replaces the one in use only when it missed this much less.
constexpr double phaseSwitchMargin = 0.5;
constexpr int beamUnits = Machine::unitsPerBeam;
// Slices narrower than this are not split further, 256ths.
constexpr int finestSlice = 4;

int floorTo(int v, int step)
{
    return v >= 0 ? v / step * step : -((-v + step - 1) / step) * step;
}

} // namespace

ShipMotion::Bounds ShipMotion::bounds(const Axis &axis)
{
    Bounds b;
    if (axis.count == 0)
        return b;
    b = { axis.slices[0].velocityLow, axis.slices[0].velocityHigh, axis.slices[0].positionLow,
          axis.slices[0].positionHigh };
    for (int i = 1; i < axis.count; ++i) {
        const Slice &s = axis.slices[i];
        b.velocityLow = std::min(b.velocityLow, s.velocityLow);
        b.velocityHigh = std::max(b.velocityHigh, s.velocityHigh);
        b.positionLow = std::min(b.positionLow, s.positionLow);
        b.positionHigh = std::max(b.positionHigh, s.positionHigh);
    }
    return b;
}

void ShipMotion::start(Axis &axis, int velocityLow, int velocityHigh, int units)
{
    axis.count = 1;
    axis.slices[0] = { velocityLow, velocityHigh, units, units + beamUnits - 1 };
    split(axis);
}

void ShipMotion::appear(int unitsX, int unitsY)
{
    for (Phase &p : m_phases) {
        p = Phase();
        // The whole parts cleared, the fraction left as it was.
        start(p.x, 0, Machine::velocityFraction - 1, unitsX);
        start(p.y, 0, Machine::velocityFraction - 1, unitsY);
    }
    m_frame = 0;
    m_seenCount = 1;
    m_seenX[0] = unitsX;
    m_seenY[0] = unitsY;
    m_seenFrames[0] = 0;
}

ShipMotion::Slice ShipMotion::thrustedSlice(Slice s, int directionLow, int directionHigh)
{
    s.velocityLow = Machine::thrusted(s.velocityLow, directionLow);
    s.velocityHigh = Machine::thrusted(s.velocityHigh, directionHigh);
    return s;
}

ShipMotion::Slice ShipMotion::slowedSlice(Slice s)
{
    // Friction takes more past each whole unit, so it is not monotonic: the lowest
    // may come from the first whole unit above the low end, the highest from just
    // below the last one under the high end.
    const int low = s.velocityLow;
    const int high = s.velocityHigh;
    int newLow = Machine::slowed(low);
    int newHigh = Machine::slowed(high);
    const int above = floorTo(low, Machine::velocityFraction) + Machine::velocityFraction;
    if (above <= high)
        newLow = std::min(newLow, Machine::slowed(above));
    const int below = floorTo(high, Machine::velocityFraction) - 1;
    if (below >= low)
        newHigh = std::max(newHigh, Machine::slowed(below));
    s.velocityLow = std::min(newLow, newHigh);
    s.velocityHigh = std::max(newLow, newHigh);
    return s;
}

void ShipMotion::move(Axis &axis, bool even, Thrust thrust, int directionLow, int directionHigh)
{
    for (int i = 0; i < axis.count; ++i) {
        Slice &s = axis.slices[i];
        if (even) {
            if (thrust == Thrust::On) {
                s = thrustedSlice(s, directionLow, directionHigh);
            } else if (thrust == Thrust::Off) {
                s = slowedSlice(s);
            } else {
                const Slice on = thrustedSlice(s, directionLow, directionHigh);
                const Slice off = slowedSlice(s);
                s.velocityLow = std::min(on.velocityLow, off.velocityLow);
                s.velocityHigh = std::max(on.velocityHigh, off.velocityHigh);
            }
        }
        s.positionLow += Machine::wholeOf(s.velocityLow);
        s.positionHigh += Machine::wholeOf(s.velocityHigh);
    }
}

bool ShipMotion::narrow(Axis &axis, int units, int size)
{
    if (axis.count == 0)
        return false;
    const Bounds b = bounds(axis);
    const int centre = (b.positionLow + b.positionHigh) / 2;
    int u = units + (centre - units) / size * size;
    while (u - centre > size / 2)
        u -= size;
    while (centre - u > size / 2)
        u += size;
    int kept = 0;
    for (int i = 0; i < axis.count; ++i) {
        Slice s = axis.slices[i];
        s.positionLow = std::max(s.positionLow, u);
        s.positionHigh = std::min(s.positionHigh, u + beamUnits - 1);
        if (s.positionLow <= s.positionHigh)
            axis.slices[kept++] = s;
    }
    if (kept == 0)
        return false;
    axis.count = kept;
    split(axis);
    return true;
}

void ShipMotion::split(Axis &axis)
{
    // First cut slices at whole units: a slice of one whole part moves its positions
    // exactly, so the frames rule it in or out. Then halve the widest while there
    // is room: the frames to come tell the halves apart.
    for (int i = 0; i < axis.count && axis.count < maxSlices; ++i) {
        Slice &s = axis.slices[i];
        const int cut = floorTo(s.velocityHigh, Machine::velocityFraction);
        if (cut > s.velocityLow) {
            Slice upper = s;
            upper.velocityLow = cut;
            s.velocityHigh = cut - 1;
            axis.slices[axis.count++] = upper;
            --i; // the lower part may cross another whole unit
        }
    }
    while (axis.count < maxSlices) {
        int widest = 0;
        for (int i = 1; i < axis.count; ++i) {
            const Slice &a = axis.slices[i];
            const Slice &w = axis.slices[widest];
            if (a.velocityHigh - a.velocityLow > w.velocityHigh - w.velocityLow)
                widest = i;
        }
        Slice &w = axis.slices[widest];
        if (w.velocityHigh - w.velocityLow < finestSlice)
            return;
        const int middle = w.velocityLow + (w.velocityHigh - w.velocityLow) / 2;
        Slice upper = w;
        upper.velocityLow = middle + 1;
        w.velocityHigh = middle;
        axis.slices[axis.count++] = upper;
    }
}

void ShipMotion::restart(Axis &axis, int from, long long fromFrame, int now, int size) const
{
    // The velocity the oldest recent beam unit and this one allow, the position
    // this one's.
    const int dt = int(std::max<long long>(m_frame - fromFrame, 1));
    const int moved = Machine::across(from, now, size);
    start(axis, (moved - (beamUnits - 1)) * Machine::velocityFraction / dt - 1,
          (moved + beamUnits) * Machine::velocityFraction / dt, now);
}

void ShipMotion::step(Thrust thrust, int directionXLow, int directionXHigh, int directionYLow,
                      int directionYHigh, bool drawn, int unitsX, int unitsY)
{
    ++m_frame;
    // Per phase and axis: whether the beam unit drawn kept a slice.
    bool fittedX[2] = { true, true };
    bool fittedY[2] = { true, true };
    for (int i = 0; i < 2; ++i) {
        Phase &p = m_phases[i];
        const bool even = (m_frame + i) % 2 == 0;
        move(p.x, even, thrust, directionXLow, directionXHigh);
        move(p.y, even, thrust, directionYLow, directionYHigh);
        p.misses *= missFade;
        if (drawn) {
            fittedX[i] = narrow(p.x, unitsX, Machine::widthUnits);
            fittedY[i] = narrow(p.y, unitsY, Machine::heightUnits);
            if (!fittedX[i] || !fittedY[i])
                p.misses += 1;
        }
    }
    if (!drawn)
        return;
    // An axis no phase fits starts again from the beam units alone; one that only
    // one phase fits goes on from that phase in the other.
    if (!fittedX[0] && !fittedX[1]) {
        for (Phase &p : m_phases)
            restart(p.x, m_seenX[0], m_seenFrames[0], unitsX, Machine::widthUnits);
        ++m_restarts;
    } else {
        for (int i = 0; i < 2; ++i) {
            if (!fittedX[i])
                m_phases[i].x = m_phases[1 - i].x;
        }
    }
    if (!fittedY[0] && !fittedY[1]) {
        for (Phase &p : m_phases)
            restart(p.y, m_seenY[0], m_seenFrames[0], unitsY, Machine::heightUnits);
        ++m_restarts;
    } else {
        for (int i = 0; i < 2; ++i) {
            if (!fittedY[i])
                m_phases[i].y = m_phases[1 - i].y;
        }
    }
    if (m_phases[1 - m_best].misses + phaseSwitchMargin < m_phases[m_best].misses)
        m_best = 1 - m_best;

    if (m_seenCount == restartBaseline) {
        for (int i = 1; i < restartBaseline; ++i) {
            m_seenX[i - 1] = m_seenX[i];
            m_seenY[i - 1] = m_seenY[i];
            m_seenFrames[i - 1] = m_seenFrames[i];
        }
        --m_seenCount;
    }
    m_seenX[m_seenCount] = unitsX;
    m_seenY[m_seenCount] = unitsY;
    m_seenFrames[m_seenCount] = m_frame;
    ++m_seenCount;
}
