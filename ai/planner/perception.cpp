#include "ai/planner/perception.h"

void Perception::reset()
{
    m_world = World();
}

void Perception::observe(const QByteArray &, int frameGap, bool)
{
    m_world.frame += frameGap;
    m_world.frameGap = frameGap;
}

void Perception::keysSent(quint8) {}
