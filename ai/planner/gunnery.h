#ifndef GUNNERY_H
#define GUNNERY_H

#include "ai/planner/pilot.h"
#include "ai/planner/shotmodel.h"
#include "ai/planner/world.h"

#include <array>

// What the gunnery wants of the keys after a frame.
struct GunneryDecision
{
    int turn = 0; // +1 left, -1 right, 0 none
    bool fire = false;

    // The target aimed at (its World id, 0 for none) and where the shot is to meet
    // it, units, for the monitor.
    int targetId = 0;
    double meetingX = 0;
    double meetingY = 0;
    int meetingFrame = 0; // frames from the world's frame
    // The target the shot fired now is to hit (its World id), 0 when not firing.
    int shotTargetId = 0;
    // Ship shots taking a slot when the keys answered now act, and whether a press
    // then fires.
    int busySlots = 0;
    bool canFire = false;
    bool followUp = false; // the shot fired now is at a claimed one or its pieces
    int shotFrames = 0; // frames the shot fired now flies to its hit
    bool turnHeld = false; // no turn, for the shot held back to leave next frame
};

// Aims and fires: every frame a press can act it fires if the heading then hits
// something no shot in flight will hit first, and it turns towards the target it
// can hit soonest.
class Gunnery
{
public:
    // The knobs, for comparing settings over many seeds.
    static constexpr double flightWeight = 0.3; // cost of a frame of flight, in frames of aim
    static constexpr double smallSaucerBonus = 40; // frames of aim a saucer is worth
    static constexpr double largeSaucerBonus = 20;
    static constexpr double priorityBonus = 1000;
    static constexpr double keepTargetBonus = 10; // frames of aim
    static constexpr double fragmentPenalty = 4; // aiming at where a claimed one breaks
    static constexpr int fragmentSettleFrames = 2; // frames till fragments can be aimed at
    static constexpr int maxAimFrames = 60; // frames ahead a turn is planned for
    static constexpr int plannedCandidates = 4; // targets planned exactly, cheapest first
    static constexpr int planSlackFrames = 4; // frames past the estimate searched
    static constexpr double unplannedPenalty = 8; // frames of aim
    // The headings that hit a target span the angle of windowShare R (half-units)
    // at its distance either way of its centre's.
    static constexpr double windowShare = 1.6;
    // A second shot through the place a claimed large or medium breaks at, this
    // many frames after the break at most, meets one of its pieces: they start
    // there, at most 62 units apart, and drift at most 16 units a frame from its
    // course.
    static constexpr int followUpFrames = 5;
    static constexpr int maxFollowUps = 1;
    // A claimed target is aimed at again if a shot can get there this many frames
    // before the one claiming it.
    static constexpr int soonerFrames = 25;
    static constexpr bool fireOnlySure = true; // else a hit of the centre will do
    // Shots are spent on an object whose velocity is known to within this many
    // units a frame each way.
    static constexpr int maxVelocitySpread = 2;
    // Frames with targets but no shot after which one is spent on an object whose
    // velocity the frames leave open, at its best guess.
    static constexpr int desperateFrames = 60;
    // Widen the hit test by a unit a frame when the ship's whole velocity is in
    // doubt: it left too few hits sure to be worth it.
    static constexpr bool countShipVelocitySpread = false;
    // On a wandering link, plan for the longer delay when the belief gives it more
    // than this share.
    static constexpr bool useLongerDelay = true;
    static constexpr double lateShare = 0.5;
    // On a wandering link, a shot held back only because the keys before its press
    // turn (a frame late, it would leave turned once more) holds the turn too: the
    // press in the next frame then leaves at the same heading either way.
    static constexpr bool holdTurnForShot = true;
    // A press the frames show no shot for gives its target up.
    static constexpr bool dropUnseenLaunches = true;
    // Claims this few frames apart are taken for one shot's, seen twice.
    static constexpr int sameShotFrames = 1;

    void reset();
    GunneryDecision decide(const World &world, const PilotDecision &pilot);

    // After decide(), for the monitor: whether a shot in flight, or a press the
    // frames do not show yet, is to hit the target of that World id first, or
    // whether the shot fired at it is now judged to miss it (the frames show it
    // meeting something else first, or nothing).
    enum class ShotAtTarget {
        None,
        OnItsWay,
        WillMiss
    };
    ShotAtTarget shotAtTarget(int id) const;

    // A shot fired (or to be fired) by the keys answered so far.
    struct Launch
    {
        bool active = false;
        qint64 frame = 0; // game frame of the launch
        ShotModel::Track track; // frame 0 = the launch frame
        int targetId = 0;
        qint64 hitFrame = 0; // game frame the target is to be hit in
    };
    static constexpr int maxLaunches = 8;

    struct Target
    {
        int id = 0;
        ShotModel::Track track; // at the world's frame
        int reach = 0; // R against a ship shot
        int pieceReach = 0; // the same for its pieces
        bool saucer = false;
        bool small = false; // small saucer
        bool breaks = false; // a large or medium asteroid
        bool firable = false; // its velocity is known well enough to spend shots on it
        int velocitySpread = 0; // units a frame its velocity may be off, each way
        bool claimed = false;
        qint64 claimFrame = 0; // game frame a shot in flight hits it in
        int followUps = 0; // later shots in flight at its place
        int framesSeen = 0;
        // The last game frame it can be hit in: the saucer leaves at the x edge
        // instead of wrapping. Far ahead for asteroids.
        qint64 lastFrame = 0;
    };

private:
    struct Estimate
    {
        bool valid = false;
        int heading = 0;
        double flightFrames = 0;
    };

    struct Candidate
    {
        int target = 0; // index in m_targets
        int earliest = 0; // frames from m_actFrame a shot can be fired in
        bool pieces = false; // aimed at where a claimed one breaks
        int aim = 0; // estimated frames from m_actFrame to the shot
        Estimate estimate;
        double bonus = 0; // frames of aim it is worth
        double cost = 0;
        int turn = 0; // heading steps to turn, the sign is what counts
        double meetingX = 0;
        double meetingY = 0;
        qint64 meetingFrame = 0;
    };

    Estimate estimate(const Target &target, qint64 fireFrame) const;
    void plan(Candidate &candidate, bool exactly) const;
    int aimFrames(const Target &target, int earliest, Estimate &estimate) const;
    ShotModel::Track shotAt(qint64 fireFrame, int heading) const;
    struct Aim
    {
        int target = -1; // index in m_targets
        int frame = -1; // of the shot's track
        bool sure = false;
        bool followUp = false; // at a claimed one, or at its pieces
    };
    // What a shot fired in fireFrame at heading hits first.
    Aim firstMet(qint64 fireFrame, int heading) const;
    // The target's track from frame on, its span widened by what its velocity
    // leaves open meanwhile.
    ShotModel::Track bodyAt(const Target &target, qint64 frame) const;
    int growthOf(const Target &target) const;
    // Of frames frames of a track from frame on, those the target is still there in.
    static int framesThere(const Target &target, qint64 frame, int frames);
    void buildTargets(const World &world);
    void claim(int index, qint64 frame);

    // The planning state of the frame decided now.
    qint64 m_frame = 0; // the world's frame
    qint64 m_actFrame = 0; // the frame the keys answered now act in
    int m_heading = 0; // in m_actFrame, before its turn
    int m_shipX = 0; // the ship in m_actFrame - 1, and its whole velocity
    int m_shipY = 0;
    int m_shipXSpan = 0;
    int m_shipYSpan = 0;
    int m_shipVx = 0;
    int m_shipVy = 0;
    int m_shipVelocitySpread = 0;

    std::array<Target, World::maxObjects> m_targets;
    int m_targetCount = 0;
    std::array<Launch, maxLaunches> m_launches;
    std::array<Candidate, World::maxObjects> m_candidates;
    bool m_firedLast = false; // the keys answered last pressed fire
    int m_lastTargetId = 0; // the target turned towards last
    int m_framesWithoutShot = 0; // frames with targets and no press
    bool m_wandering = false; // the link's delay wanders between two
    bool m_late = false; // planned for the longer of the two
};

#endif // GUNNERY_H
