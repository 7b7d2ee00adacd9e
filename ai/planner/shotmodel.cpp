#include "ai/planner/shotmodel.h"

#include <algorithm>

namespace ShotModel {

namespace {

constexpr int floorDiv(int a, int b)
{
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
constexpr int ceilDiv(int a, int b)
{
    return -floorDiv(-a, b);
}

struct Window
{
    int first = 0;
    int last = -1;
};

// Room for every pass of one axis: a relative travel of at most 68 frames of 142
// units (the fastest shot against the fastest asteroid) is under two screens.
constexpr int maxWindows = 6;

// The frames k in 0 .. kMax at which d0 + k w, moved by a whole number of screens,
// lies in low .. high; into windows, in order. Returns how many.
int axisWindows(int d0, int w, int size, int low, int high, int kMax,
                std::array<Window, maxWindows> &windows)
{
    if (w == 0) {
        const int m = ceilDiv(low - d0, size);
        if (d0 + m * size > high)
            return 0;
        windows[0] = { 0, kMax };
        return 1;
    }
    if (w < 0) {
        d0 = -d0;
        w = -w;
        std::swap(low, high);
        low = -low;
        high = -high;
    }
    int count = 0;
    const int mFirst = ceilDiv(low - d0 - kMax * w, size);
    const int mLast = floorDiv(high - d0, size);
    // Higher m is an earlier pass: collect them earliest first.
    for (int m = mLast; m >= mFirst && count < maxWindows; --m) {
        const int first = std::max(0, ceilDiv(low - m * size - d0, w));
        const int last = std::min(kMax, floorDiv(high - m * size - d0, w));
        if (first <= last)
            windows[count++] = { first, last };
    }
    return count;
}

enum class Ways {
    One, // the shot's position less the body's
    Both // and the body's less the shot's
};

bool hitAt(const Track &shot, int shotDx, int shotDy, const Track &body, int bodyDx, int bodyDy,
           int k, int reach, Ways ways = Ways::One)
{
    const int sx = Machine::wrappedX(shot.x + shotDx + k * shot.vx);
    const int sy = Machine::wrappedY(shot.y + shotDy + k * shot.vy);
    const int bx = Machine::wrappedX(body.x + bodyDx + k * body.vx);
    const int by = Machine::wrappedY(body.y + bodyDy + k * body.vy);
    return ways == Ways::Both ? Machine::collidesBothWays(sx - bx, sy - by, reach)
                              : Machine::collides(sx - bx, sy - by, reach);
}

// The hit holds at frame k wherever in their spans both lie, whichever of the two
// the machine subtracts from the other: the octagon is convex, so its holding at
// the corners of the span of differences is enough.
bool sureAt(const Track &shot, const Track &body, int k, int reach, int growth)
{
    const int g = growth * k;
    for (int cx = 0; cx < 2; ++cx) {
        for (int cy = 0; cy < 2; ++cy) {
            if (!hitAt(shot, cx ? shot.xSpan + g : -g, cy ? shot.ySpan + g : -g, body,
                       cx ? 0 : body.xSpan, cy ? 0 : body.ySpan, k, reach, Ways::Both))
                return false;
        }
    }
    return true;
}

} // namespace

Track advanced(const Track &track, int frames)
{
    Track t = track;
    t.x = Machine::wrappedX(track.x + frames * track.vx);
    t.y = Machine::wrappedY(track.y + frames * track.vy);
    return t;
}

Track launched(int shipX, int shipY, int shipXSpan, int shipYSpan, int shipVxWhole, int shipVyWhole,
               int heading)
{
    const int tx = Machine::directionX(heading);
    const int ty = Machine::directionY(heading);
    Track t;
    t.vx = Machine::shotVelocity(tx, shipVxWhole);
    t.vy = Machine::shotVelocity(ty, shipVyWhole);
    t.x = Machine::wrappedX(shipX + Machine::shotStartOffset(tx) + t.vx);
    t.y = Machine::wrappedY(shipY + Machine::shotStartOffset(ty) + t.vy);
    t.xSpan = shipXSpan;
    t.ySpan = shipYSpan;
    return t;
}

Meeting meet(const Track &shot, const Track &body, int reach, int frames, int growth)
{
    Meeting meeting;
    if (frames <= 0)
        return meeting;
    const int kMax = frames - 1;
    // |delta| of a hit is at most 2 R + 1, one more on the negative side.
    const int box = 2 * reach + 2 + growth * (frames - 1);
    std::array<Window, maxWindows> xs;
    std::array<Window, maxWindows> ys;
    const int nx = axisWindows(shot.x - body.x, shot.vx - body.vx, Machine::widthUnits,
                               -box - shot.xSpan, box + body.xSpan, kMax, xs);
    if (nx == 0)
        return meeting;
    const int ny = axisWindows(shot.y - body.y, shot.vy - body.vy, Machine::heightUnits,
                               -box - shot.ySpan, box + body.ySpan, kMax, ys);
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            const int first = std::max(xs[i].first, ys[j].first);
            const int last = std::min(xs[i].last, ys[j].last);
            for (int k = first; k <= last; ++k) {
                if (meeting.frame < 0 || k < meeting.frame) {
                    if (hitAt(shot, shot.xSpan / 2, shot.ySpan / 2, body, body.xSpan / 2,
                              body.ySpan / 2, k, reach))
                        meeting.frame = meeting.frame < 0 ? k : std::min(meeting.frame, k);
                }
                if (meeting.sureFrame < 0 || k < meeting.sureFrame) {
                    if (sureAt(shot, body, k, reach, growth))
                        meeting.sureFrame
                            = meeting.sureFrame < 0 ? k : std::min(meeting.sureFrame, k);
                }
            }
        }
    }
    // A sure hit is a hit of the centre too.
    if (meeting.sureFrame >= 0 && (meeting.frame < 0 || meeting.sureFrame < meeting.frame))
        meeting.frame = meeting.sureFrame;
    return meeting;
}

} // namespace ShotModel
