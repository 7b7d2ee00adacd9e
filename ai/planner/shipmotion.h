#ifndef SHIPMOTION_H
#define SHIPMOTION_H

#include <array>

// The ship's motion as the machine makes it: a velocity in 256ths of a unit per
// frame, thrust or friction on even frames, a move by the velocity's whole part
// every frame. Which frames are even the frames do not say, so both phases are
// followed. Each phase keeps, per axis, a few slices of the velocities still
// possible, each with the positions it leads to; a beam unit drawn drops the slices
// it rules out, and a phase left without any is the wrong one (or the keys'
// timing is).
class ShipMotion
{
public:
    static constexpr int maxSlices = 16;

    // What an axis may be: velocities in 256ths of a unit per frame, positions in
    // units (unwrapped), both as the lowest and highest over the slices left.
    struct Bounds
    {
        int velocityLow = 0;
        int velocityHigh = 0;
        int positionLow = 0;
        int positionHigh = 0;
    };

    // The ship drawn in a frame after it was not: at rest but for an unknown
    // fraction (the machine clears only the whole parts), in its beam unit.
    void appear(int unitsX, int unitsY);
    // Whether the keys thrust in a frame; Maybe when the link's delay is not one
    // value (the thrusting and the coasting ship both followed, each slice taking
    // in both).
    enum class Thrust {
        Off,
        On,
        Maybe
    };

    // One frame of the machine with the keys' thrust, the direction's components
    // (their lowest and highest over the headings the ship may have) and, when
    // drawn, its beam unit: drawn false for a frame the link lost.
    void step(Thrust thrust, int directionXLow, int directionXHigh, int directionYLow,
              int directionYHigh, bool drawn, int unitsX, int unitsY);

    // The phase the frames agree with best.
    Bounds x() const { return bounds(m_phases[m_best].x); }
    Bounds y() const { return bounds(m_phases[m_best].y); }
    // Whether thrust or friction acted in the last frame stepped, by the phase the
    // frames agree with best; phaseKnown once one phase fits worse than the other.
    bool thrustFrame() const { return (m_frame + m_best) % 2 == 0; }
    bool phaseKnown() const { return m_phases[0].misses != m_phases[1].misses; }
    // Started again from the beam positions alone when both phases failed.
    int restarts() const { return m_restarts; }

private:
    struct Slice
    {
        int velocityLow;
        int velocityHigh;
        int positionLow;
        int positionHigh;
    };
    struct Axis
    {
        std::array<Slice, maxSlices> slices;
        int count = 0;
    };
    struct Phase
    {
        Axis x;
        Axis y;
        double misses = 0; // frames that ruled every slice out, fading
    };

    static Bounds bounds(const Axis &axis);
    static void start(Axis &axis, int velocityLow, int velocityHigh, int units);
    static Slice thrustedSlice(Slice s, int directionLow, int directionHigh);
    static Slice slowedSlice(Slice s);
    static void move(Axis &axis, bool even, Thrust thrust, int directionLow, int directionHigh);
    static bool narrow(Axis &axis, int units, int size);
    static void split(Axis &axis);
    void restart(Axis &axis, int from, long long fromFrame, int now, int size) const;

    std::array<Phase, 2> m_phases;
    int m_best = 0;
    long long m_frame = 0; // frames stepped since the ship appeared
    int m_restarts = 0;
    // The oldest of the recent frames drawn, to restart from.
    static constexpr int restartBaseline = 8; // frames
    std::array<int, restartBaseline> m_seenX {};
    std::array<int, restartBaseline> m_seenY {};
    std::array<long long, restartBaseline> m_seenFrames {};
    int m_seenCount = 0;
};

#endif // SHIPMOTION_H
