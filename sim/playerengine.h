#ifndef PLAYERENGINE_H
#define PLAYERENGINE_H

#include <QString>
#include <QStringList>

// How a player program is told its decision engine, as the autoplayer takes it:
// --engine NAME or --engine=NAME, the last one counting. A replay gives its player
// the engine of the game recorded and nothing else of what was recorded: the
// port, the address and the monitor are the replay's own.
namespace PlayerEngine {

inline const QString option = QStringLiteral("--engine");
inline constexpr int maxNameSize = 64;

// Whether the arguments choose an engine.
bool isChosenIn(const QStringList &arguments);

// The engine that the arguments choose, or empty when they choose none. False,
// with error, when the choice is no engine's name: letters, digits, '.', '_' and
// '-', not '-' first, at most maxNameSize of them. Recorded text reaches a player
// only through this, as one argument, never through a shell.
bool chosenIn(const QStringList &arguments, QString &name, QString &error);

// The arguments that choose the engine of that name.
QStringList argumentsFor(const QString &name);

} // namespace PlayerEngine

#endif // PLAYERENGINE_H
