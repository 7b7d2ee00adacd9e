#ifndef DEFAULTENGINE_H
#define DEFAULTENGINE_H

#include "ai/engine.h"

class AICpu;

// The engine of the seven decision steps, run in their order on the current frame.
class DefaultEngine : public Engine
{
public:
    explicit DefaultEngine(QObject *parent);

    void reset() override;
    void decide(const QByteArray &datagram, int frameGap, bool tracked) override;
    std::optional<TargetChoice> chosenTarget() const override { return m_chosenTarget; }

    AICpu *cpu() const { return m_cpu; }

private:
    AICpu *m_cpu;
    std::optional<TargetChoice> m_chosenTarget;
};

#endif // DEFAULTENGINE_H
