#ifndef PLANNERENGINE_H
#define PLANNERENGINE_H

#include "ai/engine.h"

// The engine that plays to win: it models the machine from its rules and what the
// frames show, and plans shots, turns and escapes frames ahead.
class PlannerEngine : public Engine
{
public:
    static inline const QString name = QStringLiteral("planner");

    PlannerEngine();

    void reset() override;
    void decide(const QByteArray &datagram, int frameGap, bool tracked) override;
    const EnginePlan *plan() const override { return &m_plan; }

private:
    EnginePlan m_plan;
};

#endif // PLANNERENGINE_H
