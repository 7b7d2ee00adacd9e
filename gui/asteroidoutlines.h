#ifndef ASTEROIDOUTLINES_H
#define ASTEROIDOUTLINES_H

#include <QPainterPath>

// The game's four asteroid outlines at full (large) size, shared by every
// asteroid glyph. Built once, before the first asteroid glyph is drawn.
void buildAsteroidOutlines();

// The outline for an asteroid's shape: 1, 2 and 3 select their own, 4 and
// anything else the fourth.
const QPainterPath &asteroidOutline(int shape);

#endif // ASTEROIDOUTLINES_H
