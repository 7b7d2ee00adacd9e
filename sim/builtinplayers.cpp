/*
 * A static table pairs each name with a factory for its player type. names lists the names in
 * table order, contains searches that list, and make calls the first factory whose name matches,
 * returning null when none does.
 */
#include "sim/builtinplayers.h"

#include "sim/idleplayer.h"
#include "sim/oracleplayer.h"
#include "sim/spinnerplayer.h"

namespace {

struct Entry
{
    const char *name;
    std::unique_ptr<Player> (*make)();
};

template <typename P>
std::unique_ptr<Player> makePlayer()
{
    return std::make_unique<P>();
}

const Entry players[] = {
    { "idle", makePlayer<IdlePlayer> },
    { "spinner", makePlayer<SpinnerPlayer> },
    { "oracle", makePlayer<OraclePlayer> },
};

} // namespace

QStringList BuiltinPlayers::names()
{
    QStringList list;
    for (const Entry &entry : players)
        list << QLatin1String(entry.name);
    return list;
}

bool BuiltinPlayers::contains(const QString &name)
{
    // Builds the whole list on each call.
    return names().contains(name);
}

std::unique_ptr<Player> BuiltinPlayers::make(const QString &name)
{
    for (const Entry &entry : players) {
        if (name == QLatin1String(entry.name))
            return entry.make();
    }
    return nullptr;
}
