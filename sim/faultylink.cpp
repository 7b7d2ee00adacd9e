#include "sim/faultylink.h"

#include <utility>

FaultyLink::FaultyLink(const Faults &faults)
    : m_faults(faults), m_frameFaults(faults.seed), m_keyFaults(~faults.seed)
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
