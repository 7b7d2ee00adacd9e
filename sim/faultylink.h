#ifndef FAULTYLINK_H
#define FAULTYLINK_H

#include "machine/splitmix.h"

#include <QByteArray>

#include <array>
#include <cstdint>

// What the link does to the datagrams between the stand-in and its player: frames
// left unsent, sent twice, or held back and sent after the next one; key packets
// thrown away on arrival, or acting frames later than they would. Each fault
// strikes a share of the datagrams, drawn from the faults' seed: the same seed
// gives the same faults, frame for frame. The frames, the key packets and the
// delay's wandering draw from generators of their own, so that what happens to
// the frames does not hang on when answers arrive.
//
// A frame is first dropped or not, then, if not, held back or not, then, if sent,
// duplicated or not; each draw is made only when its share is above 0. A frame
// that follows a held-back one goes out before it, without a draw: with no frame
// dropped, reorder / (1 + reorder) of all frames are held back.
//
// The key packets' delay: a packet that arrives while frame n is the newest sent
// acts from frame n + 1 + d on, d being the delay in that frame, until a newer one
// acts; only the newest packet due acts in a frame. The delay is keyDelay frames,
// or with jitter it wanders between keyDelay and keyDelay + 1: at every frame,
// with the probability jitter, it moves to the other of the two. Going up, a frame
// gets the keys of the frame before again; going down, the newest of the two
// packets that come due at once acts and the other is passed over.
class FaultyLink
{
public:
    static constexpr int maxKeyDelayFrames = 60; // a second: far beyond any link

    // The shares from 0 to 1; keyDelay in frames, 0 to maxKeyDelayFrames.
    struct Faults
    {
        double drop = 0.0;
        double duplicate = 0.0;
        double reorder = 0.0;
        double dropKeys = 0.0;
        int keyDelay = 0;
        double jitter = 0.0;
        std::uint64_t seed = 0;

        bool any() const
        {
            return drop > 0 || duplicate > 0 || reorder > 0 || dropKeys > 0 || keyDelay > 0
                || jitter > 0;
        }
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

    // A key packet (not thrown away) arrived while this frame of the game was the
    // newest sent (0 before the first).
    void keysArrived(int newestFrame, std::uint8_t keys);
    // The keys that act in this frame, the frames taken in order from 1: when a
    // packet comes due, keys becomes its key byte and the result is true; else
    // keys stays as it was, the keys of the frame before.
    bool keysFor(int frame, std::uint8_t &keys);
    // The delay in the frame taken last, in frames.
    int keyDelay() const { return m_faults.keyDelay + (m_delayedMore ? 1 : 0); }
    // Over the run: frames at keyDelay + 1, and moves of the delay either way.
    int framesDelayedMore() const { return m_framesDelayedMore; }
    int delayMoves() const { return m_delayMoves; }

    // A game starts over: a frame held back from the game before is lost, and so
    // are key packets not due yet; the delay starts at keyDelay again. The draws
    // go on where they were.
    void startGame();

private:
    // Packets that arrived in one frame: only the newest can act.
    struct Arrival
    {
        int frame = -1;
        std::uint8_t keys = 0;
    };
    // Room for the packets not due yet: from the frame that came due last to the
    // newest, at most the delay + 1 frames.
    static constexpr int arrivalSlots = maxKeyDelayFrames + 3;

    Faults m_faults;
    SplitMix m_frameFaults;
    SplitMix m_keyFaults;
    SplitMix m_delayFaults;
    QByteArray m_heldBack;
    std::array<Arrival, arrivalSlots> m_arrivals {};
    int m_dueThrough = -1; // the newest arrival frame that has come due
    bool m_delayedMore = false;
    int m_framesDelayedMore = 0;
    int m_delayMoves = 0;
};

#endif // FAULTYLINK_H
