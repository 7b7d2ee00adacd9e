#ifndef PLANNERENGINE_H
#define PLANNERENGINE_H

#include "ai/engine.h"
#include "ai/planner/perception.h"
#include "ai/planner/planner.h"

// The engine that plays to win: it models the machine from its rules and what the
// frames show, and plans shots, turns and escapes frames ahead.
class PlannerEngine : public Engine
{
public:
    static inline const QString name = QStringLiteral("planner");

    void reset() override;
    void decide(const QByteArray &datagram, int frameGap, bool tracked) override;
    const EnginePlan *plan() const override { return &m_planner.plan(); }
    bool describeObjects(EngineObjects &objects) const override
    {
        m_planner.describe(m_perception.world(), objects);
        return true;
    }

    const World &world() const { return m_perception.world(); }

private:
    Perception m_perception;
    Planner m_planner;
};

#endif // PLANNERENGINE_H
