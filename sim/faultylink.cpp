#include "sim/faultylink.h"

#include <utility>

namespace {

// Sets the delay's generator apart from the frames' (the seed) and the key
// packets' (its complement).
constexpr std::uint64_t delaySeedMix = 0x6A09'E667'F3BC'C909ull;

} // namespace

FaultyLink::FaultyLink(const Faults &faults)
    : m_faults(faults), m_frameFaults(faults.seed), m_keyFaults(~faults.seed),
      m_delayFaults(faults.seed ^ delaySeedMix)
{
}

FaultyLink::Fate FaultyLink::frameFate(const QByteArray &datagram)
{
    if (!m_heldBack.isEmpty())
        return SentBeforeHeldBack;
    if (m_faults.drop > 0 && m_frameFaults.chance(m_faults.drop))
        return Dropped;
    if (m_faults.reorder > 0 && m_frameFaults.chance(m_faults.reorder)) {
        // A copy of its own: the caller writes the next frame into the same bytes.
        m_heldBack = QByteArray(datagram.constData(), datagram.size());
        return HeldBack;
    }
    if (m_faults.duplicate > 0 && m_frameFaults.chance(m_faults.duplicate))
        return SentTwice;
    return Sent;
}

QByteArray FaultyLink::takeHeldBack()
{
    return std::exchange(m_heldBack, QByteArray());
}

bool FaultyLink::dropsKeyPacket()
{
    return m_faults.dropKeys > 0 && m_keyFaults.chance(m_faults.dropKeys);
}

void FaultyLink::keysArrived(int newestFrame, std::uint8_t keys)
{
    Arrival &arrival = m_arrivals[std::size_t(newestFrame % arrivalSlots)];
    arrival.frame = newestFrame;
    arrival.keys = keys;
}

bool FaultyLink::keysFor(int frame, std::uint8_t &keys)
{
    if (m_faults.jitter > 0 && m_delayFaults.chance(m_faults.jitter)) {
        m_delayedMore = !m_delayedMore;
        ++m_delayMoves;
    }
    if (m_delayedMore)
        ++m_framesDelayedMore;

    // Each frame of arrivals comes due once; going down a frame, two at once.
    bool due = false;
    for (const int through = frame - 1 - keyDelay(); m_dueThrough < through;) {
        const Arrival &arrival = m_arrivals[std::size_t(++m_dueThrough % arrivalSlots)];
        if (arrival.frame == m_dueThrough) {
            keys = arrival.keys;
            due = true;
        }
    }
    return due;
}

void FaultyLink::startGame()
{
    m_heldBack.clear();
    m_arrivals.fill(Arrival());
    m_dueThrough = -1;
    m_delayedMore = false;
}
