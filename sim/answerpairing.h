#ifndef ANSWERPAIRING_H
#define ANSWERPAIRING_H

#include <bitset>
#include <cstdint>

// Tells which frame datagram a key packet answers. The player answers every frame
// datagram it gets with one key packet and moves the packet's sequence byte on by
// one for each, so the answer to the k-th datagram sent since the start packet
// carries the start packet's sequence byte plus k, modulo 256. A packet is placed
// by the distance of its sequence byte to that of the newest datagram's answer,
// -128 to 127: an answer that comes late is told from the present one, and the
// pairing of later frames does not shift, however many come late.
//
// The datagrams of a frame are those that left when it was sent: one, two for a
// frame sent twice or sent with a held-back one before it, none for a frame the
// link dropped or held back. A frame is over when the next one is sent (or
// closeFrame()); its datagrams not answered by then are overdue, and an answer
// that comes for one of them later is late.
class AnswerPairing
{
public:
    enum Placement {
        Present, // answers a datagram of the frame in flight
        Late, // answers a datagram of a frame that is over
        Stray // answers no datagram waiting: ahead of those sent, from before the
              // first, out of reach (more than 128 behind), or for one answered already
    };

    // A game (or a replay) starts with a start packet carrying this sequence byte.
    void start(std::uint8_t startSequence);
    // The frame in flight is over, and the next one left as this many datagrams.
    void frameSent(int datagrams);
    // The frame in flight is over and no other follows it.
    void closeFrame() { frameSent(0); }

    Placement place(std::uint8_t sequence);
    // Every datagram of the frame in flight is answered (true for one without any).
    bool frameAnswered() const { return m_frameAnswered >= m_frameDatagrams; }

    int answeredInTime() const { return m_inTime; }
    int late() const { return m_late; }
    int stray() const { return m_stray; }
    // Answers owed by the frames that are over that never came.
    int missing() const { return m_overdue - m_late; }

private:
    static constexpr int window = 256; // sequence bytes

    std::uint8_t m_startSequence = 0;
    std::int64_t m_datagrams = 0; // sent since the start: the newest is number m_datagrams
    std::int64_t m_frameFirst = 1; // number of the first datagram of the frame in flight
    int m_frameDatagrams = 0;
    int m_frameAnswered = 0;
    std::bitset<window> m_answered; // by datagram number modulo the window
    int m_inTime = 0;
    int m_late = 0;
    int m_stray = 0;
    int m_overdue = 0;
};

#endif // ANSWERPAIRING_H
