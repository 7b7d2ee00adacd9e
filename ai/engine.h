#ifndef ENGINE_H
#define ENGINE_H

#include "ai/targetchoice.h"

#include <QByteArray>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class QObject;

// What an engine plans, for the monitor. Positions are the display list's beam
// positions (x 0 to 1023, y 128 to 895), as the frame draws them.
struct EnginePlan
{
    std::optional<QPointF> target; // the object it aims at, where it is now
    std::optional<QPointF> meetingPoint; // where its shot is to meet that object
    std::optional<QPointF> threat; // the object it avoids, where it is now
    int threatFrames = 0; // frames until the threat would reach the ship
};

// What an engine that follows objects of its own knows of one object of the newest
// frame, for the monitor, which draws the frame's glyphs by it. Positions and
// velocities are in the display list's beam units, as EnginePlan's.
struct EngineObject
{
    enum Kind : quint8 {
        Ship,
        Asteroid,
        Saucer,
        Shot
    };
    // Asteroids and saucers; AnySize for a size the engine does not tell.
    enum Size : quint8 {
        AnySize,
        Small,
        Medium,
        Large
    };
    // Shots: who is known to have fired it.
    enum Owner : quint8 {
        NobodyKnown,
        FromShip,
        FromSaucer
    };

    Kind kind = Asteroid;
    Size size = AnySize;
    Owner owner = NobodyKnown;
    bool target = false; // chosen as the target
    bool threat = false; // found to be on its way to hit the ship
    bool shotOnItsWay = false; // a shot in flight is to hit it
    bool shotWillMiss = false; // the shot fired at it is judged to miss
    QPointF position; // where the newest frame draws it
    std::optional<QPointF> velocity; // per frame, once the engine has an estimate
};

// A fixed room, so that asking for them allocates nothing.
struct EngineObjects
{
    static constexpr int capacity = 128;

    // The next free entry, reset; null once all are taken.
    EngineObject *add()
    {
        if (count == capacity)
            return nullptr;
        EngineObject &object = objects[count++];
        object = EngineObject();
        return &object;
    }

    std::array<EngineObject, capacity> objects {};
    int count = 0;
};

// A decision engine: the per-frame cycle asks the one it holds for the keys of
// each new frame, and knows no other. Which one runs is chosen once, at start-up,
// by makeEngine().
class Engine
{
public:
    virtual ~Engine() = default;

    // As before the first frame.
    virtual void reset() = 0;

    // Decides the keys for the newest frame. The cycle has decoded datagram into
    // aiCore->currentFrame() (linked to the frame before when tracked is true) and
    // released every key; the engine presses what it wants held. frameGap is the
    // number of frames the game moved on since the frame before: 1 on a clean link.
    virtual void decide(const QByteArray &datagram, int frameGap, bool tracked) = 0;

    // The target chosen in the newest frame, for the monitor's status bar.
    virtual std::optional<TargetChoice> chosenTarget() const { return std::nullopt; }
    // What the engine plans after the newest frame; null for one that shows nothing.
    virtual const EnginePlan *plan() const { return nullptr; }
    // What the engine knows of the newest frame's objects after its decision: it
    // empties objects and adds them. False, leaving objects alone, for an engine
    // whose steps write what they know into the frame's own records (the default
    // engine), which the monitor then draws from.
    virtual bool describeObjects(EngineObjects &) const { return false; }
};

namespace Engines {

inline const QString defaultName = QStringLiteral("default");

// The names of the engines there are, the default first.
QStringList names();

// The engine of that name, its objects parented to parent; null for an unknown name.
std::unique_ptr<Engine> make(const QString &name, QObject *parent);

} // namespace Engines

#endif // ENGINE_H
