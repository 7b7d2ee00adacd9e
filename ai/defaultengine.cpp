/*
 * Drives the default engine: each frame it first moves the heading belief on for any frames the
 * link lost, then runs the AICpu steps in their fixed order, keeping the chosen target before
 * aimAndFire takes it.
 */
#include "ai/defaultengine.h"

#include "ai/aicpu.h"
#include "app/aicore.h"

DefaultEngine::DefaultEngine(QObject *parent) : m_cpu(new AICpu(parent)) {}

void DefaultEngine::reset()
{
    m_cpu->reset();
    m_chosenTarget.reset();
}

void DefaultEngine::decide(const QByteArray &, int frameGap, bool)
{
    // A clean link gives frameGap 1, so 0 lost frames are passed and the belief stays as it is.
    m_cpu->followLostFrames(frameGap - 1);

    m_cpu->classifyShots();
    m_cpu->updateVelocities();
    m_cpu->computeFiringSolutions();
    m_cpu->assessThreats();
    m_cpu->selectTarget();
    // aimAndFire() takes the target; the monitor shows the choice.
    m_chosenTarget = aiCore->pendingTarget();
    m_cpu->aimAndFire();
    m_cpu->escapeIfThreatened();
}
