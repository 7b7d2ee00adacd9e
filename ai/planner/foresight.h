#ifndef FORESIGHT_H
#define FORESIGHT_H

#include "ai/planner/machine.h"
#include "ai/planner/world.h"

#include <array>

// Where the ship goes in the frames ahead when the keys that have not acted yet
// act, and then a manoeuvre: a turn held for some frames (with thrust held through
// it when thrustWhileTurning), then thrust held for some frames, then nothing. The
// manoeuvre starts in the first frame the keys answered now act in,
// world.frame + 1 + world.keyDelay.
struct Manoeuvre
{
    int turn = 0; // +1 left, -1 right
    int turnFrames = 0;
    int thrustFrames = 0;
    bool thrustWhileTurning = false;
};

// The turn a key byte makes: +1 left (it wins when both are held), -1 right, 0.
int turnOfKeys(quint8 keys);
// The key byte acting in frame world.frame + k: for k up to the link's delay, the
// keys sent and not yet acted (none where the World holds fewer); past it the last
// of them, as a late byte leaves the one before in force.
quint8 pendingKeysIn(const World &world, int k);
// The heading in the first frame the keys answered now act in: the pending turns
// made.
int headingWhenKeysAct(const World &world);

// The ship as the machine moves it, a frame at a time, from the World's estimate:
// place in units, velocity in 256ths of a unit per frame.
struct ShipStep
{
    explicit ShipStep(const World &world);
    // One frame: the turn (+1 left, -1 right), then thrust or friction when they
    // act in it, then the move by the velocity's whole part, wrapped.
    void step(int turn, bool thrust, bool thrustActs);

    int x = 0;
    int y = 0;
    int vx256 = 0;
    int vy256 = 0;
    int heading = 0;
};

// In the header: the foresight takes this step for every frame of every manoeuvre.
inline void ShipStep::step(int turn, bool thrust, bool thrustActs)
{
    heading = Machine::heading(heading + turn * Machine::turnStepsPerFrame);
    if (thrustActs) {
        if (thrust) {
            vx256 = Machine::thrusted(vx256, Machine::directionX(heading));
            vy256 = Machine::thrusted(vy256, Machine::directionY(heading));
        } else {
            vx256 = Machine::slowed(vx256);
            vy256 = Machine::slowed(vy256);
        }
    }
    x = Machine::wrappedX(x + Machine::wholeOf(vx256));
    y = Machine::wrappedY(y + Machine::wholeOf(vy256));
}

struct ShipCourse
{
    static constexpr int maxFrames = 96;

    // The ship's lowest position (as ShipState's) in frame world.frame + k, index k;
    // 1 .. frames are filled.
    std::array<int, maxFrames + 1> x {};
    std::array<int, maxFrames + 1> y {};
    int frames = 0;
    // The velocity after the last frame, 256ths of a unit per frame.
    int vx256 = 0;
    int vy256 = 0;
    // The most the ship moves in a frame of the course on either axis, units.
    int fastestWhole = 0;
    // True when a key not yet acted sends the ship into hyperspace: it is away.
    bool jumps = false;
};

// The first frame something would hit the ship.
struct ForeseenHit
{
    int frames = 0; // frames after world.frame; 0 for none within the course
    int index = -1; // index in world.objects
    explicit operator bool() const { return frames > 0; }
};

// Foresees, from the World, what would hit the ship: each object moves on at its
// velocity (the saucer leaves at the edge, shots end with their life or in what
// they hit first), and in each frame, after both moved, the machine's octagon test
// with the pair's reach decides, never across the wrap. Uncertain places count
// as near as their spans allow.
class Foresight
{
public:
    static constexpr int horizonFrames = 80;

    // The objects' courses for the frames ahead of world; call once a frame.
    void prepare(const World &world);

    // The ship's course over horizonFrames under the keys pending, then manoeuvre;
    // lateFrames more frames before it when the link delays the keys that much more
    // than world.keyDelay (the byte before stays in force).
    void plot(const World &world, const Manoeuvre &manoeuvre, ShipCourse &course,
              int lateFrames = 0) const;

    // Where an object (and the ship) is taken to lie within its spans.
    enum Spans {
        SpanNearest, // as near to the other as the spans allow: no hit goes unseen
        SpanMiddle, // in the middle: the likely hits
    };

    // The first hit on course from frame fromFrame on, each pair's reach widened by
    // marginHalfUnits (the test's half units) and by growthSixteenths / 16 more for
    // each frame ahead: an estimate's error grows with the time it is carried.
    ForeseenHit firstHit(const ShipCourse &course, int marginHalfUnits, int growthSixteenths = 0,
                         int fromFrame = 1, Spans spans = SpanNearest) const;
    // The same when the first hit comes after frame afterFrame; when something hits
    // by then, some hit by then, found with an early exit: for the pilot, which only
    // needs the frame of a hit later than any it knows.
    ForeseenHit firstHitAfter(const ShipCourse &course, int afterFrame, int marginHalfUnits,
                              int growthSixteenths = 0, int fromFrame = 1) const;

    // The last frame (after world.frame) an object can hit the ship in, 0 for never
    // (exploding, or ended by a shot in flight before that).
    int lastFrame(int index) const;
    // The first frame a shot in flight destroys the object in, 0 for none foreseen.
    int claimedIn(int index) const;

private:
    struct Course
    {
        int index = 0; // in world.objects
        int x = 0;
        int y = 0;
        int vx = 0;
        int vy = 0;
        int xSpan = 0;
        int ySpan = 0;
        int reach = 0; // against the ship, half units
        int lastFrame = 0;
    };
    void claimByShots(const World &world);
    ForeseenHit scan(const ShipCourse &course, int marginHalfUnits, int growthSixteenths,
                     int fromFrame, int afterFrame, Spans spans, int firstCourse) const;

    std::array<Course, World::maxObjects> m_courses;
    int m_courseCount = 0;
    // Where firstHitAfter's last early exit found its hit (a hint, no result).
    mutable int m_lastHitCourse = 0;
    std::array<int, World::maxObjects> m_lastFrame {};
    std::array<int, World::maxObjects> m_claimedIn {};
    int m_shipXSpan = 0;
    int m_shipYSpan = 0;
};

#endif // FORESIGHT_H
