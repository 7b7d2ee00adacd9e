/*
 * Keeps the four asteroid outlines as paths in this file, filled by buildAsteroidOutlines and
 * handed out by reference through asteroidOutline. Until the build has run, every path is empty,
 * so a glyph would draw only its hit circle.
 */
#include "gui/asteroidoutlines.h"

#include "gui/glyphpainting.h"

namespace {

QPainterPath asteroidOutline1;
QPainterPath asteroidOutline2;
QPainterPath asteroidOutline3;
QPainterPath asteroidOutline4;

// Builds a fresh path from the points, so each outline starts with its own move.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    Glyph::addPolyline(path, points);
    return path;
}

} // namespace

// Each point list ends on its first point, which closes the outline as one polyline with no
// separate close.
void buildAsteroidOutlines()
{
    // clang-format off
    asteroidOutline1 = polyline({ { 28, 1 }, { 36, 21 }, { 9, 40 }, { -22, 40 }, { -40, 21 },
                                  { -40, -17 }, { -21, -36 }, { -3, -17 }, { 17, -36 },
                                  { 36, -17 }, { 28, 1 } });
    asteroidOutline2 = polyline({ { 2, -28 }, { 21, -36 }, { 40, -17 }, { 22, -7 }, { 40, 11 },
                                  { 21, 39 }, { -6, 31 }, { -17, 39 }, { -36, 20 }, { -31, 2 },
                                  { -36, -17 }, { -17, -36 }, { 2, -28 } });
    asteroidOutline3 = polyline({ { -9, -42 }, { 20, -42 }, { 39, -15 }, { 39, -6 }, { 20, 33 },
                                  { 1, 33 }, { 1, 6 }, { -18, 33 }, { -37, 5 }, { -19, -5 },
                                  { -37, -14 }, { -9, -42 } });
    asteroidOutline4 = polyline({ { 7, -37 }, { 35, -19 }, { 35, -8 }, { 8, 1 }, { 35, 20 },
                                  { 16, 38 }, { 6, 30 }, { -21, 38 }, { -41, 11 }, { -41, -18 },
                                  { -14, -18 }, { -22, -37 }, { 7, -37 } });
    // clang-format on
}

// The reference stays valid for the program's run because the paths live in this file; assigning
// them again by rebuilding changes what earlier callers see.
const QPainterPath &asteroidOutline(int shape)
{
    switch (shape) {
    case 1:
        return asteroidOutline1;
    case 2:
        return asteroidOutline2;
    case 3:
        return asteroidOutline3;
    // Shape 0, a negative shape or anything above 3 falls here and gets the fourth outline.
    default:
        return asteroidOutline4;
    }
}
