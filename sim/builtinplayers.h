#ifndef BUILTINPLAYERS_H
#define BUILTINPLAYERS_H

#include "sim/player.h"

#include <QString>
#include <QStringList>

#include <memory>

// The players built into the stand-in, chosen by name once, when a game starts.
namespace BuiltinPlayers {

// Their names, the baselines first, then the reference that reads the game's memory.
QStringList names();
bool contains(const QString &name);
// A new player of that name, or none for a name not built in.
std::unique_ptr<Player> make(const QString &name);

} // namespace BuiltinPlayers

#endif // BUILTINPLAYERS_H
