#ifndef FAULTYLINK_H
#define FAULTYLINK_H

#include "sim/splitmix.h"

#include <QByteArray>

#include <cstdint>

// What the link does to the datagrams between the stand-in and its player: frames
// left unsent, sent twice, or held back and sent after the next one; key packets
// thrown away on arrival. Each fault strikes a share of the datagrams, drawn from
// the faults' seed: the same seed gives the same faults, frame for frame. The
// frames and the key packets draw from generators of their own, so that what
// happens to the frames does not hang on when answers arrive.
//
// A frame is first dropped or not, then, if not, held back or not, then, if sent,
// duplicated or not; each draw is made only when its share is above 0. A frame
// that follows a held-back one goes out before it, without a draw: with no frame
// dropped, reorder / (1 + reorder) of all frames are held back.
class FaultyLink
{
public:
    // Each a share from 0 to 1.
    struct Faults
    {
        double drop = 0.0;
        double duplicate = 0.0;
        double reorder = 0.0;
        double dropKeys = 0.0;
        std::uint64_t seed = 0;

        bool any() const { return drop > 0 || duplicate > 0 || reorder > 0 || dropKeys > 0; }
    };

    // What becomes of a frame.
    enum Fate {
        Sent,
        SentTwice,
        Dropped,
        HeldBack, // a copy is kept, to follow the next frame
        SentBeforeHeldBack // then takeHeldBack() follows it
    };

    explicit FaultyLink(const Faults &faults);

    Fate frameFate(const QByteArray &datagram);
    // The frame held back, which the link forgets.
    QByteArray takeHeldBack();
    bool dropsKeyPacket();

    // A game starts over: a frame held back from the game before is lost. The
    // draws go on where they were.
    void startGame() { m_heldBack.clear(); }

private:
    Faults m_faults;
    SplitMix m_frameFaults;
    SplitMix m_keyFaults;
    QByteArray m_heldBack;
};

#endif // FAULTYLINK_H
