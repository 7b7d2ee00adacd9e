/*
 * For each frame, the perception takes in the datagram, and the planner decides on its World. Then
 * the keys are set on the core, and the resulting key byte goes back to the perception.
 */
#include "ai/planner/plannerengine.h"

#include "app/aicore.h"

void PlannerEngine::reset()
{
    m_perception.reset();
    m_planner.reset();
}

void PlannerEngine::decide(const QByteArray &datagram, int frameGap, bool tracked)
{
    m_perception.observe(datagram, frameGap, tracked);
    const quint8 keys = m_planner.decide(m_perception.world());
    aiCore->setHyperspace(keys & AICore::KeyHyperspace);
    aiCore->setFire(keys & AICore::KeyFire);
    aiCore->setThrust(keys & AICore::KeyThrust);
    aiCore->setRight(keys & AICore::KeyRight);
    aiCore->setLeft(keys & AICore::KeyLeft);
    m_perception.keysSent(aiCore->keyByte());
}
