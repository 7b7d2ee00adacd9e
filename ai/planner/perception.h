#ifndef PERCEPTION_H
#define PERCEPTION_H

#include "ai/planner/axistrack.h"
#include "ai/planner/framedecoder.h"
#include "ai/planner/machine.h"
#include "ai/planner/shipmotion.h"
#include "ai/planner/world.h"

#include <QByteArray>

#include <array>
#include <bitset>

// Reads frames into the planner's World: decodes the display list itself, follows
// every object in the program's units, and keeps the keys sent to tell the ship's
// heading and the link's delay.
//
// The link's delay is a set of hypotheses, 0 to maxKeyDelay frames, each with its
// own belief of the heading; the frames contradict the wrong ones (a turn that does
// not show in the drawn outline, a shot that comes without its press, a shot's path
// off the heading) and the one contradicted least is the World's. A link whose
// delay changes between two values (jitter) shows both contradicted about as
// often; the heading then follows the one contradicted least lately. A link slower
// than maxKeyDelay contradicts every delay about as often: the World then says so
// (keyDelayBeyond) and takes the longest delay considered, never known.
class Perception
{
public:
    // Frames the estimate considers: two thirds of a second, where the play has
    // long degraded (the foresight sees 80 frames ahead), at a cost of about a
    // tenth of a microsecond a frame for each.
    static constexpr int maxKeyDelay = 40;
    static constexpr int keyHistory = 256; // frames of key bytes kept, a power of 2
    // The longest gap between two frames whose frames are followed across it.
    static constexpr int maxFollowedGap = keyHistory;

    using Headings = std::bitset<Machine::headingSteps>;

    Perception() { reset(); }
    void reset();
    // The frame datagram, frameGap frames after the one before; tracked false when
    // nothing of the frame before continues in it. A datagram that is no display
    // list (no buffer jump in word 0) leaves a world without objects or ship, and
    // every object's following ends; a list cut short or overfull gives what fits
    // (DecodedFrame's capacities). The heading and the key delay carry on. A gap
    // longer than maxFollowedGap ends every following too, the ship's motion's.
    void observe(const QByteArray &datagram, int frameGap, bool tracked);
    // The key byte answered to the frame observed last.
    void keysSent(quint8 keyByte);

    const World &world() const { return m_world; }
    const DecodedFrame &decoded() const { return m_decoded; }

    // The headings outline (0 to 63) may be drawn for: the true heading lies at most
    // 3 steps from the drawn one, rounded towards the x axis.
    static const Headings &outlineHeadings(int outline);
    // The headings a shot leaving with the given whole velocity per axis, less the
    // ship's whole velocity, may have been fired at.
    static Headings headingsOfShotVelocity(int dx, int dy);
    // The key byte acting in frame (the perception's count) if the link holds keys
    // delay frames: the latest answered to a frame at most frame - 1 - delay.
    quint8 actingKeys(long long frame, int delay) const;

private:
    struct Track
    {
        bool active = false;
        bool matched = false;
        WorldObject::Kind kind = WorldObject::Asteroid;
        int size = 0;
        int id = 0;
        AxisTrack x;
        AxisTrack y;
        int framesSeen = 0;
        bool exploding = false;
        int lastBeamX = 0; // units, the lowest of the beam unit last seen
        int lastBeamY = 0;
        long long lastSeen = 0;
        // Shots.
        long long launchFrame = -1; // -1 when it was first seen in flight
        int lastScale = -1;
        long long tickFrame = -1; // a frame its life was counted down in
        int shipWholeXLow = 0; // the ship's whole velocity at the launch, bounds
        int shipWholeXHigh = 0;
        int shipWholeYLow = 0;
        int shipWholeYHigh = 0;
        bool headingRead = false; // its path has told the heading
    };

    struct DelayHypothesis
    {
        Headings headings;
        int contradictions = 0; // in this frame
        double lasting = 0; // fading counts of the frames that contradicted it
        double recent = 0;
        int seen = 0; // events that could have contradicted it
        void contradict() { ++contradictions; }
    };

    void clearTracks();
    void recordAlive(int frameGap);
    void updateShip(int frameGap);
    void updateHeadings(int frameGap);
    Headings turned(Headings headings, int frameGap, int delay) const;
    void matchBodies();
    void matchSaucer();
    void matchDots();
    void readShotHeadings();
    void chooseKeyDelay();
    void fillWorld();

    // On a link whose delay wanders between two, the heading with the delay in
    // force: a weight for each heading and each of the two delays, moved by the
    // keys each delay makes act, passed between the two as the delay moves, and
    // narrowed by the outline, the presses' shots and the shots' paths.
    void wanderTurn(int frameGap);
    void wanderOutline(const Headings &drawn);
    void wanderPress(int delay); // a shot came, or failed to, against this delay
    void wanderPath(const Headings *paths); // per delay, the headings now
    void wanderStart(const Headings &shorter, const Headings &longer);
    void wanderNormalise();
    // The headings before this frame's turn the ship may have had.
    Headings headingsBeforeTurn() const;

    Track *newTrack(WorldObject::Kind kind, int size);
    void startAxes(Track &track, int unitsX, int unitsY);
    bool fits(const Track &track, int unitsX, int unitsY, int slack, long long &distance) const;
    void follow(Track &track, int unitsX, int unitsY);
    bool launchedByShip(int unitsX, int unitsY, int *velocitiesX, int &countX, int *velocitiesY,
                        int &countY) const;
    bool launchedBySaucer(int unitsX, int unitsY) const;
    int turnSteps(long long frame, int delay) const;
    void shotFired(long long frame, bool fired);

    World m_world;
    DecodedFrame m_decoded;
    std::array<Track, World::maxObjects> m_tracks;
    // Track and body pairs that fit, closest first: the matching's scratch space.
    struct Pair
    {
        long long distance;
        int track;
        int body;
    };
    std::array<Pair, World::maxObjects * DecodedFrame::maxAsteroids> m_pairs {};
    // The tracks as they were before the matching gave them a body, those seen in a
    // single frame: what a body left over may continue.
    std::array<Track, 8> m_forks {};
    int m_nextId = 1;

    // The key bytes answered to each frame, and the frame they were answered to.
    std::array<quint8, keyHistory> m_keys {};
    std::array<long long, keyHistory> m_keyFrames {};
    std::array<bool, keyHistory> m_shipAlive {}; // drawn whole in the frame
    std::array<long long, keyHistory> m_aliveFrames {};

    using HeadingWeights = std::array<double, Machine::headingSteps>;
    bool m_wandering = false; // the delay wandered in the frame before
    int m_wanderShortest = 0; // the shorter of the two
    std::array<HeadingWeights, 2> m_wander {}; // the shorter delay in force, the longer
    HeadingWeights m_wanderScratch {};
    HeadingWeights m_wanderTurned {};

    std::array<DelayHypothesis, maxKeyDelay + 1> m_delays;
    int m_delay = 0;
    int m_headingDelay = 0; // whose heading the World gives
    Headings m_headingsBefore; // its belief in the frame before

    // The ship: its motion since it appeared, and the whole velocity it had before
    // this frame's thrust (what a shot fired in this frame takes), bounds.
    ShipMotion m_motion;
    bool m_shipWasAlive = false;
    // A shot's count-down has shown the frame counter's phase: the ship's motion no
    // longer guesses it.
    bool m_counterPhaseSeen = false;
    int m_shipWholeXLow = 0;
    int m_shipWholeXHigh = 0;
    int m_shipWholeYLow = 0;
    int m_shipWholeYHigh = 0;
    int m_shipFromX = 0; // where the ship was before this frame's move, units
    int m_shipFromY = 0;
    int m_previousShipShots = 0; // ship shots drawn in the frame before
    bool m_previousShipAlive = false;
};

#endif // PERCEPTION_H
