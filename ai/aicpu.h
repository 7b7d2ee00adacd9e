#ifndef AICPU_H
#define AICPU_H

#include "ai/headingtable.h"

#include <QObject>

#include <array>
#include <bitset>

struct TargetObject;

// The decision engine: seven steps, run in this order once per frame on the
// current frame, that leave the buttons to hold in the key packet.
class AICpu : public QObject
{
    Q_OBJECT

public:
    explicit AICpu(QObject *parent = nullptr);

    // What the engine believes and has counted, as before the first frame.
    void reset();

    void classifyShots();
    void updateVelocities();
    void computeFiringSolutions();
    void assessThreats();
    void selectTarget();
    void aimAndFire();
    void escapeIfThreatened();

    // Before the steps of every frame: the heading belief takes in what the
    // emulator did since the packet sent last. It played the lostFrames the link
    // lost with the keys of that packet, so a turn held there turned the ship in
    // each of them as well; and a drawn ship that shows a heading neither the
    // belief nor a turn not yet drawn explains is the truth (the emulator never
    // got a key packet and went on with the keys before it), unless the ship came
    // back from away and the belief is not proven yet (headingUnconfirmed).
    void followHeading(int lostFrames);
    // After classifyShots: the packet sent last pressed fire, yet the frame shows no
    // new shot of the ship's. The emulator never got that packet and went on with
    // the keys before it, fire released, so fire may be pressed again at once, and
    // what was counted on that shot is taken back from its targets. Once only: a
    // second press without a shot is released as on a clean link.
    void followFire();

    // Whether the present heading is at least as close to angle as both of its
    // neighbours. False for an angle that is not a number.
    bool isHeadingBest(double angle) const;
    // Presses one turn step towards angle and returns false; when no step brings
    // the ship closer, returns whether firing may proceed (with verify, only once
    // the drawn ship agrees with headingIndex).
    bool steerTowards(double angle, bool verify);
    // Releases all keys, then fires at target if the shot makes sense and is
    // allowed, and counts the shot. lockNow serves the target at once.
    void fireAt(TargetObject *target, bool lockNow);

    // The engine's belief of the ship's heading index: +1 per left step, -1 per
    // right step, corrected from the drawn ship.
    quint8 headingIndex = 0;
    // headingIndex before the last turn the engine pressed.
    quint8 previousHeadingIndex = 0;

    // The ship came back from away (destroyed or in hyperspace) and the belief is
    // not known to be the emulator's heading yet. The machine ignores turns while
    // the ship is away, so the ship comes back drawn at another heading than
    // believed; until the belief is proven, it catches up in steerTowards once no
    // turn is due and shots do not wait for the drawn ship, as on a clean link
    // they never had to. A link seen to be faulty ends it.
    bool headingUnconfirmed = false;
    // While headingUnconfirmed: the heading indices the emulator may hold, given
    // every drawn ship since it came back and the turns sent since.
    std::bitset<HeadingTable::size> possibleHeadings;

private:
    void narrowPossibleHeadings(int drawn);

    // The targets fireAt counted a shot on in the cycle before, as they were.
    struct CountedShot
    {
        const TargetObject *record;
        int shotsLeft;
        int hitCountdown;
        bool missFlag;
    };
    static constexpr int countedShotsKept = 8;
    std::array<CountedShot, countedShotsKept> m_countedShots {};
    int m_countedShotCount = 0;
    bool m_fireRepeated = false; // the packet sent last repeats a press that made no shot
};

#endif // AICPU_H
