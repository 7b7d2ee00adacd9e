#include "gui/displaylistwalk.h"

#include "gui/vectorroutines.h"
#include "protocol/protocol.h"
#include "state/playfield.h"

#include <QRectF>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

using namespace DisplayList;

namespace {

// The scale at which a long vector's magnitude is in beam units.
constexpr int fullScale = lastVectorScale;
// A short vector of scale k draws as a long vector of opcode shortVectorOpcode + k
// whose magnitudes are shortVectorMagnitude times its own.
constexpr int shortVectorOpcode = 2;
constexpr int shortVectorMagnitude = 256;
constexpr std::uint16_t shortMagnitudeMask = 0x3;
constexpr int scaleSignBit = 0x8;
constexpr int scaleSteps = 16;

// The view: the playfield around its reference point, and the machine's screen.
constexpr QRectF view(Playfield::left, Playfield::bottom, Playfield::width, Playfield::height);
// A stroke on the view's very edge would be cut along its length: text keeps a
// pixel of the half-size view (two units) from it.
constexpr double textMargin = 2.0;

// The move that brings a rectangle inside the view's margin, none for one there.
QPointF moveInside(const QRectF &area)
{
    constexpr QRectF inside = view.adjusted(textMargin, textMargin, -textMargin, -textMargin);
    auto along = [](double low, double high, double viewLow, double viewHigh) {
        return low < viewLow ? viewLow - low : high > viewHigh ? viewHigh - high : 0.0;
    };
    return { along(area.left(), area.right(), inside.left(), inside.right()),
             along(area.top(), area.bottom(), inside.top(), inside.bottom()) };
}

class Beam
{
public:
    Beam(QPointF origin, BeamSink &sink) : m_origin(origin), m_sink(sink) { position(0, 0, 0); }

    void position(int x, int y, int scale)
    {
        m_at
            = QPointF(Playfield::wrappedX(x - m_origin.x()), Playfield::wrappedY(y - m_origin.y()));
        // Where the machine's screen shows the point, its playfield filling the view.
        const QPointF onScreen(x + Playfield::left, y - Screen::bottom + Playfield::bottom);
        m_toScreen = onScreen - m_at;
        m_onScreen = false;
        m_scale = scale >= scaleSignBit ? scale - scaleSteps : scale;
    }

    // A move by magnitudes in units of a long vector of this opcode.
    void vector(int opcode, int dx, int dy, int brightness)
    {
        const double unit = std::ldexp(1.0, opcode + m_scale - fullScale);
        moveTo(m_at + QPointF(dx, dy) * unit, brightness);
    }

    void call(int address)
    {
        const VectorRoutine *routine = vectorRoutine(address);
        if (!routine)
            return;
        const double size = std::ldexp(1.0, m_scale);
        if (routine->text) {
            // A text goes where the screen has it, from the positioning on, whole.
            if (!m_onScreen)
                m_at += m_toScreen;
            m_onScreen = true;
            const QRectF &bounds = routine->bounds;
            if (!bounds.isNull())
                m_at += moveInside(QRectF(m_at + bounds.topLeft() * size, bounds.size() * size));
        }
        const QPointF start = m_at;
        for (const QPolygonF &stroke : routine->strokes) {
            for (qsizetype i = 0; i < stroke.size(); ++i)
                moveTo(start + stroke.at(i) * size, i == 0 ? 0 : routineBrightness);
            if (stroke.size() == 1)
                m_sink.stroke(QLineF(m_at, m_at), routineBrightness);
        }
        moveTo(start + routine->end * size, 0);
    }

private:
    // The machine's usual brightness, that of the ship's outline.
    static constexpr int routineBrightness = shipBrightness;

    void moveTo(QPointF to, int brightness)
    {
        if (brightness > 0)
            m_sink.stroke(QLineF(m_at, to), brightness);
        m_at = to;
    }

    QPointF m_origin;
    BeamSink &m_sink;
    QPointF m_at;
    // From the positioning's point around the origin to its point on the screen,
    // and whether the beam has moved there, at a text after that positioning.
    QPointF m_toScreen;
    bool m_onScreen = false;
    int m_scale = 0;
};

} // namespace

void walkDisplayList(QByteArrayView list, QPointF origin, BeamSink &sink)
{
    const int count = int(std::min<qsizetype>(wordCount, list.size() / 2));
    const auto *bytes = reinterpret_cast<const uchar *>(list.data());
    auto word
        = [bytes](int place) { return quint16(bytes[2 * place] | bytes[2 * place + 1] << 8); };

    if (count < 1)
        return;
    const int jumpHigh = word(0) >> 8;
    if (jumpHigh != firstHalfJump >> 8 && jumpHigh != secondHalfJump >> 8)
        return;

    Beam beam(origin, sink);
    for (int place = 1; place < count;) {
        const quint16 first = word(place);
        const Opcode opcode = opcodeOf(first);
        const int length = lengthOf(opcode);
        if (place + length > count)
            return; // cut off by the end of the display memory: as if halted
        const quint16 second = length == 2 ? word(place + 1) : 0;

        switch (opcode) {
        case OpPosition:
            beam.position(second & coordinateMask, first & coordinateMask, topNibble(second));
            break;
        case OpVector:
            beam.vector(topNibble(first), signMagnitude(second), signMagnitude(first),
                        topNibble(second));
            break;
        case OpShortVector: {
            const int scale
                = (first & shortScaleHighBit ? 2 : 0) | (first & shortScaleLowBit ? 1 : 0);
            const int dx = (first & shortMagnitudeMask) * (first & shortXSignBit ? -1 : 1);
            const int dy
                = (first >> shortYShift & shortMagnitudeMask) * (first & shortYSignBit ? -1 : 1);
            beam.vector(shortVectorOpcode + scale, dx * shortVectorMagnitude,
                        dy * shortVectorMagnitude, shortBrightness(first));
            break;
        }
        case OpCall:
            beam.call(first & addressMask);
            break;
        case OpHalt:
        case OpReturn:
        case OpJump:
            return;
        }
        place += length;
    }
}
