#ifndef AICPU_H
#define AICPU_H

#include <QObject>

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

    // Before the steps of a frame that follows frames the link lost: the emulator
    // played those frames with the keys of the packet sent last, so a turn held
    // there turned the ship once in each of them as well.
    void followLostFrames(int frames);

    // Whether the present heading is at least as close to angle as both of its
    // neighbours. False for an angle that is not a number.
    bool isHeadingBest(double angle) const;
    // Presses one turn step towards angle and returns false; when no step brings
    // the ship closer, returns whether firing may proceed (with verify, only while
    // the drawn ship shows headingIndex or the heading before the last turn).
    bool steerTowards(double angle, bool verify);
    // Releases all keys, then fires at target if the shot makes sense and is
    // allowed, and counts the shot. lockNow serves the target at once.
    void fireAt(TargetObject *target, bool lockNow);

    // The engine's belief of the ship's heading index: +1 per left step, -1 per
    // right step, corrected from the drawn ship.
    quint8 headingIndex = 0;
    // headingIndex before the last turn: the one the engine pressed, or the last of
    // those a turn held through frames the link lost made.
    quint8 previousHeadingIndex = 0;
};

#endif // AICPU_H
