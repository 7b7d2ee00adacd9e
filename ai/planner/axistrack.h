#ifndef AXISTRACK_H
#define AXISTRACK_H

#include "ai/planner/machine.h"

#include <array>

// One axis of an object that moves a whole number of units every frame: the
// velocities the beam positions seen so far allow, and for each the interval of
// positions it leaves. A beam unit stands for 8 units, so a run of frames pins the
// velocity and, as the object crosses beam units, where it lies inside its unit.
//
// Positions are kept unwrapped, counted from the first frame seen; an observation is
// unwrapped towards the prediction. Frames are the perception's running count.
class AxisTrack
{
public:
    static constexpr int maxCandidates = 24;
    static constexpr int beamUnits = Machine::unitsPerBeam; // units a beam unit stands for

    // The velocities an object may have on this axis: |v| from minSpeed to maxSpeed,
    // and only multiples of step.
    struct Speeds
    {
        int minSpeed = 0;
        int maxSpeed = 0;
        int step = 1;
        bool allows(int v) const
        {
            const int a = v < 0 ? -v : v;
            return a >= minSpeed && a <= maxSpeed && v % step == 0;
        }
    };

    // Starts the axis at the lowest position of a beam unit, in units, in frame.
    void start(int units, long long frame, int size, Speeds speeds)
    {
        m_size = size;
        m_speeds = speeds;
        m_firstFrame = frame;
        m_first = units;
        m_lastFrame = frame;
        m_last = units;
        m_count = 0;
        m_seeded = false;
    }

    // Starts with the velocity known to lie in the given list (a launch whose
    // direction is known): the position interval stays the beam unit's.
    void startWith(int units, long long frame, int size, Speeds speeds, const int *velocities,
                   int velocityCount)
    {
        start(units, frame, size, speeds);
        for (int i = 0; i < velocityCount && m_count < maxCandidates; ++i)
            m_candidates[m_count++] = { velocities[i], units, units + beamUnits - 1 };
        m_seeded = m_count > 0;
    }

    // The beam unit's lowest position, wrapped, seen in frame. False when no velocity
    // fits the frames any more: the axis starts again, from its last two frames or
    // from this one alone.
    bool observe(int units, long long frame)
    {
        int u = unwrapped(units, frame);
        bool fitted = true;
        if (!m_seeded) {
            seed(u, int(frame - m_firstFrame));
        } else {
            narrow(u, int(frame - m_firstFrame));
            if (m_count == 0) {
                // Again from the last two frames: the older ones are what no
                // velocity fits (a course changed, two objects taken for each
                // other, or a fragment whose first frame is off its line). An axis
                // started from this frame alone would take whatever lies nearest
                // its last place next, as often a sibling fragment close behind as
                // its own object.
                fitted = false;
                start(m_last, m_lastFrame, m_size, m_speeds);
                u = unwrapped(units, frame);
                seed(u, int(frame - m_firstFrame));
            }
        }
        if (m_seeded && m_count == 0) {
            // No velocity fits even two frames: from this one alone.
            fitted = false;
            start(u, frame, m_size, m_speeds);
        }
        m_last = u;
        m_lastFrame = frame;
        return fitted;
    }

    // Where the object may lie in frame, unwrapped: lowest and highest.
    void interval(long long frame, int &lowest, int &highest) const
    {
        const int dt = int(frame - m_firstFrame);
        if (!m_seeded) {
            const int away = int(frame - m_lastFrame) * m_speeds.maxSpeed;
            lowest = m_last - away;
            highest = m_last + beamUnits - 1 + away;
            return;
        }
        lowest = m_candidates[0].lowest + m_candidates[0].velocity * dt;
        highest = m_candidates[0].highest + m_candidates[0].velocity * dt;
        for (int i = 1; i < m_count; ++i) {
            const Candidate &c = m_candidates[i];
            lowest = lowest < c.lowest + c.velocity * dt ? lowest : c.lowest + c.velocity * dt;
            highest = highest > c.highest + c.velocity * dt ? highest : c.highest + c.velocity * dt;
        }
    }
    int centre(long long frame) const
    {
        int lowest = 0;
        int highest = 0;
        interval(frame, lowest, highest);
        return (lowest + highest) / 2;
    }

    bool velocityKnown() const { return m_seeded && m_count == 1; }
    int velocityLowest() const { return extremeVelocity(false); }
    int velocityHighest() const { return extremeVelocity(true); }
    // The velocity the frames favour: the middle of those left; 0 before two frames.
    int velocity() const
    {
        if (!m_seeded)
            return 0;
        return m_candidates[m_count / 2].velocity;
    }
    int candidateCount() const { return m_seeded ? m_count : 0; }
    long long lastFrame() const { return m_lastFrame; }
    int last() const { return m_last; }

    // Unwrapped, the observation nearest the prediction for frame.
    int unwrapped(int units, long long frame) const
    {
        if (m_size <= 0)
            return units;
        const int expected = centre(frame);
        int u = units + (expected - units) / m_size * m_size;
        while (u - expected > m_size / 2)
            u -= m_size;
        while (expected - u > m_size / 2)
            u += m_size;
        return u;
    }

private:
    struct Candidate
    {
        int velocity;
        int lowest; // positions in the first frame
        int highest;
    };

    void seed(int u, int dt)
    {
        m_count = 0;
        m_seeded = true;
        if (dt <= 0) {
            m_seeded = false;
            return;
        }
        // v dt must carry [first, first + 7] onto [u, u + 7].
        const int low = floorDiv(u - (m_first + beamUnits - 1), dt);
        const int high = -floorDiv(-(u + beamUnits - 1 - m_first), dt);
        for (int v = low; v <= high && m_count < maxCandidates; ++v) {
            if (!m_speeds.allows(v))
                continue;
            const int lowest = max(m_first, u - v * dt);
            const int highest = min(m_first + beamUnits - 1, u + beamUnits - 1 - v * dt);
            if (lowest <= highest)
                m_candidates[m_count++] = { v, lowest, highest };
        }
    }

    void narrow(int u, int dt)
    {
        int kept = 0;
        for (int i = 0; i < m_count; ++i) {
            Candidate c = m_candidates[i];
            c.lowest = max(c.lowest, u - c.velocity * dt);
            c.highest = min(c.highest, u + beamUnits - 1 - c.velocity * dt);
            if (c.lowest <= c.highest)
                m_candidates[kept++] = c;
        }
        m_count = kept;
    }

    int extremeVelocity(bool highest) const
    {
        if (!m_seeded)
            return highest ? m_speeds.maxSpeed : -m_speeds.maxSpeed;
        int v = m_candidates[0].velocity;
        for (int i = 1; i < m_count; ++i)
            v = highest ? max(v, m_candidates[i].velocity) : min(v, m_candidates[i].velocity);
        return v;
    }

    static int floorDiv(int a, int b)
    {
        const int q = a / b;
        return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
    }
    static int max(int a, int b) { return a > b ? a : b; }
    static int min(int a, int b) { return a < b ? a : b; }

    std::array<Candidate, maxCandidates> m_candidates {};
    int m_count = 0;
    bool m_seeded = false;
    int m_size = 0; // the wrap, units; 0 for none
    Speeds m_speeds;
    long long m_firstFrame = 0;
    int m_first = 0; // the first beam unit's lowest position, unwrapped
    long long m_lastFrame = 0;
    int m_last = 0;
};

#endif // AXISTRACK_H
