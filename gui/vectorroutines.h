#ifndef VECTORROUTINES_H
#define VECTORROUTINES_H

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

// What the monitor draws for a call of a routine in vector memory. The routines'
// bodies are not in a frame's display list, only the calls, so the monitor keeps
// simple shapes of its own for the addresses the game calls: asteroids, the saucer,
// debris, the reserve ship icon, digits, letters and the space.
//
// A routine's strokes and its end are in beam units at scale 0, from the beam's
// position at the call; the position's scale sizes them as it does vectors.
struct VectorRoutine
{
    // Polylines, each reached by a blank move; a stroke of one point is a dot.
    QList<QPolygonF> strokes;
    // Where the routine leaves the beam: characters and reserve ships end one
    // place to the right, shapes where they began.
    QPointF end;
    // Characters, the space and reserve ships: what the screen shows about the
    // game, the score above all, rather than objects in play.
    bool text = false;
    // The rectangle the strokes lie in; empty for a routine that draws nothing.
    QRectF bounds;
};

// The routine at a word address, or null for one the monitor does not know (the
// copyright line among them, whose text it does not draw).
const VectorRoutine *vectorRoutine(int address);

#endif // VECTORROUTINES_H
