#ifndef KNOWNOBJECTS_H
#define KNOWNOBJECTS_H

#include "ai/engine.h"
#include "gui/glyphpainting.h"

#include <QColor>
#include <QPointF>

#include <optional>

// What an engine that follows objects of its own knows of the current frame
// (Engine::describeObjects), for the glyphs: each record of the frame is drawn by
// the engine's object of its kind and size at its place, as the default engine's
// records are drawn by what its steps wrote into them. An engine that keeps no
// objects of its own leaves the records to draw themselves.
class KnownObjects
{
public:
    // The engine's object stands for a record this many beam units away at most on
    // each axis: the two read the same display list, so they differ by the part of
    // a beam unit the engine's estimate adds.
    static constexpr double matchReach = 3.0;

    // Asks engine what it knows after the frame whose positions are measured from
    // origin (beam units, as the link's frameDecoded gives it), and keeps it with
    // its positions relative to origin, folded into the playfield around it. A null
    // engine, or one that keeps no objects, leaves nothing kept.
    void take(const Engine *engine, QPointF origin);
    // Whether the engine keeps objects of its own: the records are then drawn by them.
    bool kept() const { return m_kept; }
    const EngineObjects &objects() const { return m_objects; }

    // The engine's object of that kind nearest to a record's ship-relative
    // position, within matchReach, of the record's size or of one the engine does
    // not tell; null for none.
    const EngineObject *at(EngineObject::Kind kind, EngineObject::Size size,
                           QPointF position) const;
    static EngineObject::Size asteroidSize(int scale);
    static EngineObject::Size saucerSize(int scale);

    // How the glyph of a record is drawn from the engine's object there: an
    // object the engine does not know is plain and shows no motion.
    static Glyph::Look look(const EngineObject *object);
    static QColor shotColour(const EngineObject *object);

private:
    EngineObjects m_objects;
    bool m_kept = false;
};

#endif // KNOWNOBJECTS_H
