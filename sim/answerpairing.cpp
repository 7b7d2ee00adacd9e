/*
 * Datagrams are numbered from 1 as frameSent counts them, and answered ones are marked in a
 * 256-bit ring; place sorts each answer by the number it works out.
 */
#include "sim/answerpairing.h"

void AnswerPairing::start(std::uint8_t startSequence)
{
    *this = AnswerPairing();
    m_startSequence = startSequence;
}

void AnswerPairing::frameSent(int datagrams)
{
    m_overdue += m_frameDatagrams - m_frameAnswered;
    m_frameFirst = m_datagrams + 1;
    m_frameDatagrams = datagrams;
    m_frameAnswered = 0;
    for (int i = 0; i < datagrams; ++i)
        m_answered.reset(std::size_t(++m_datagrams % window));
}

AnswerPairing::Placement AnswerPairing::place(std::uint8_t sequence)
{
    // The newest datagram's answer carries the start's sequence byte plus its number.
    const auto newest = std::uint8_t(m_startSequence + std::uint8_t(m_datagrams));
    // Example: with start byte 10 and 5 datagrams sent, newest is 15; sequence 13 gives a distance
    // of -2, so number 3, which is Present only if the frame in flight began at 3 or earlier.
    const std::int64_t number = m_datagrams + std::int8_t(std::uint8_t(sequence - newest));
    if (number < 1 || number > m_datagrams || m_answered.test(std::size_t(number % window))) {
        ++m_stray;
        return Stray;
    }
    m_answered.set(std::size_t(number % window));
    if (number >= m_frameFirst) {
        ++m_frameAnswered;
        ++m_inTime;
        return Present;
    }
    ++m_late;
    return Late;
}
