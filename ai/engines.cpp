/*
 * Maps engine names to engines: names() lists the default first, and make() builds the engine of a
 * known name or returns null for any other.
 */
#include "ai/defaultengine.h"
#include "ai/planner/plannerengine.h"

namespace Engines {

QStringList names()
{
    return { defaultName, PlannerEngine::name };
}

std::unique_ptr<Engine> make(const QString &name, QObject *parent)
{
    if (name == defaultName)
        return std::make_unique<DefaultEngine>(parent);
    // The planner engine is built without the parent.
    if (name == PlannerEngine::name)
        return std::make_unique<PlannerEngine>();
    return nullptr;
}

} // namespace Engines
