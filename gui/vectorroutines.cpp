#include "gui/vectorroutines.h"

#include "protocol/protocol.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <vector>

using namespace DisplayList;

namespace {

using Points = std::initializer_list<QPointF>;

// A closed outline: the first point again at the end.
QPolygonF closed(Points points)
{
    QPolygonF outline(points);
    outline.append(outline.first());
    return outline;
}

// Asteroids about 64 beam units across, the saucer 80 wide: at their scales (0,
// 15 and 14 for asteroids; 15 and 14 for the saucer) the sizes the machine draws.
VectorRoutine asteroid(Points outline)
{
    return { { closed(outline) }, {}, false, {} };
}

// clang-format off
const Points asteroidOutlines[] = {
    { { -8, 32 }, { 16, 32 }, { 32, 12 }, { 24, -4 }, { 32, -20 }, { 12, -32 }, { -4, -24 },
      { -16, -32 }, { -32, -16 }, { -24, 4 }, { -32, 16 } },
    { { 0, 24 }, { 16, 32 }, { 32, 16 }, { 20, 0 }, { 32, -16 }, { 16, -32 }, { -8, -28 },
      { -24, -32 }, { -32, -12 }, { -32, 12 }, { -16, 32 } },
    { { -16, 32 }, { 8, 32 }, { 32, 20 }, { 32, -8 }, { 16, -32 }, { 0, -20 }, { -16, -32 },
      { -32, -16 }, { -24, 0 }, { -32, 16 } },
    { { -12, 32 }, { 20, 28 }, { 32, 4 }, { 28, -20 }, { 8, -32 }, { -20, -28 }, { -32, -8 },
      { -20, 4 }, { -28, 20 } },
};
// clang-format on

VectorRoutine saucer()
{
    // clang-format off
    return { { QPolygonF({ { -40, 0 }, { -16, 12 }, { 16, 12 }, { 40, 0 }, { 16, -12 },
                           { -16, -12 }, { -40, 0 }, { 40, 0 } }),
               QPolygonF({ { -16, 12 }, { -8, 24 }, { 8, 24 }, { 16, 12 } }) },
             {}, false, {} };
    // clang-format on
}

// Dots scattered up to 40 beam units out; the explosion's scale grows the cloud.
VectorRoutine debris(Points dots)
{
    VectorRoutine routine;
    for (const QPointF &dot : dots)
        routine.strokes.append(QPolygonF({ dot }));
    return routine;
}

// clang-format off
const Points debrisDots[] = {
    { { -32, 24 }, { 8, 36 }, { 36, 12 }, { 24, -24 }, { -8, -36 }, { -36, -8 }, { 0, 8 },
      { 16, -4 } },
    { { -24, 32 }, { 24, 32 }, { 40, -4 }, { 12, -28 }, { -20, -24 }, { -40, 4 }, { -4, -8 },
      { 12, 12 } },
    { { -36, 16 }, { -4, 40 }, { 32, 24 }, { 36, -16 }, { 4, -40 }, { -28, -28 }, { -12, 4 },
      { 20, 0 } },
    { { -16, 36 }, { 20, 20 }, { 40, 8 }, { 28, -32 }, { -4, -24 }, { -32, -20 }, { -28, 8 },
      { 4, -4 } },
};
// clang-format on

// A ship pointing up, an arrowhead, drawn at the reserve ships' scale 14 (a
// quarter): 13 beam units high, one every 12.
VectorRoutine reserveShip()
{
    return { { closed({ { 0, 28 }, { 16, -24 }, { 0, -12 }, { -16, -24 } }) }, { 48, 0 }, true, {} };
}

// Characters on a grid 4 wide and 6 high from the beam's position at their lower
// left corner, 2 beam units a step at scale 0, the next one 6 steps on: text at
// scale 1 stands 24 beam units high. A glyph is its strokes, each a run of points
// written as two digits, x and y, the strokes apart by a blank.
constexpr double fontStep = 2.0;
constexpr double characterAdvance = 6 * fontStep;

VectorRoutine character(const char *glyph)
{
    VectorRoutine routine { {}, { characterAdvance, 0 }, true, {} };
    QPolygonF stroke;
    for (const char *c = glyph;; c += 2) {
        if (*c == ' ' || *c == '\0') {
            routine.strokes.append(stroke);
            stroke.clear();
            if (*c == '\0')
                break;
            --c; // the blank is one character, not two
            continue;
        }
        stroke.append(QPointF(c[0] - '0', c[1] - '0') * fontStep);
    }
    return routine;
}

// clang-format off
const char *const digitGlyphs[] = {
    "0040460600 0446", "2026 1526", "064643030040", "06464000 0343", "060343 4640",    // 0-4
    "4606043443413000", "0600404303", "064640", "0040460600 0343", "4303064640",      // 5-9
};

const char *const letterGlyphs[] = {
    "0004264440 0343", "00063645443303 3342413000", "40000646", "00063645413000",     // A-D
    "40000646 0333", "000646 0333", "45460600404222", "0006 4046 0343",               // E-H
    "0646 2026 0040", "46400002", "0006 460340", "060040",                            // I-L
    "0006244640", "00064046", "0040460600", "0006464303",                             // M-P
    "0040460600 2240", "0006464303 2340", "460603434000", "0646 2620",                // Q-T
    "06004046", "062046", "0610223046", "0046 0640",                                  // U-X
    "062346 2320", "06460040",                                                        // Y-Z
};
// clang-format on
static_assert(std::size(letterGlyphs) == letterCount);

// Dots count: a polygon's own bounds would give one no size, and a union drop it.
QRectF boundsOf(const QList<QPolygonF> &strokes)
{
    bool any = false;
    QPointF low, high;
    for (const QPolygonF &stroke : strokes) {
        for (const QPointF &point : stroke) {
            low = any ? QPointF(std::min(low.x(), point.x()), std::min(low.y(), point.y())) : point;
            high = any ? QPointF(std::max(high.x(), point.x()), std::max(high.y(), point.y()))
                       : point;
            any = true;
        }
    }
    return any ? QRectF(low, high) : QRectF();
}

constexpr int addressCount = addressMask + 1;
constexpr qint16 noRoutine = -1;

struct RoutineTable
{
    std::vector<VectorRoutine> routines;
    std::array<qint16, addressCount> index;

    RoutineTable()
    {
        index.fill(noRoutine);
        for (int shape = 0; shape < int(std::size(asteroidRoutines)); ++shape)
            add(asteroidRoutines[shape], asteroid(asteroidOutlines[shape]));
        add(saucerRoutine, saucer());
        for (int pattern = 0; pattern < int(std::size(debrisRoutines)); ++pattern)
            add(debrisRoutines[pattern], debris(debrisDots[pattern]));
        add(reserveShipRoutine, reserveShip());
        add(spaceRoutine, { {}, { characterAdvance, 0 }, true, {} });
        for (int digit = 0; digit < int(std::size(digitRoutines)); ++digit)
            add(digitRoutines[digit], character(digitGlyphs[digit]));
        for (int letter = 0; letter < letterCount; ++letter)
            add(firstLetterRoutine + letterRoutineStride * letter, character(letterGlyphs[letter]));
    }

    void add(int address, VectorRoutine routine)
    {
        routine.bounds = boundsOf(routine.strokes);
        index[address] = qint16(routines.size());
        routines.push_back(std::move(routine));
    }
};

} // namespace

const VectorRoutine *vectorRoutine(int address)
{
    static const RoutineTable table;
    if (address < 0 || address >= addressCount || table.index[address] == noRoutine)
        return nullptr;
    return &table.routines[table.index[address]];
}
