#ifndef DISPLAYLISTPAINTER_H
#define DISPLAYLISTPAINTER_H

#include "gui/displaylistwalk.h"
#include "protocol/protocol.h"

#include <QByteArray>
#include <QColor>
#include <QLineF>
#include <QPointF>

#include <array>
#include <vector>

class QPainter;

// Draws a frame's display list as the machine's beam draws it, in the scene's
// ship-relative units. It keeps a copy of the list it was given, so that the
// frame is walked only when the view paints.
class DisplayListPainter : private BeamSink
{
public:
    static constexpr int brightnessLevels = 16;

    // Keeps a copy of datagram's display list, whose positions are relative to
    // origin (beam units); a datagram too short for a list is as none.
    void take(const QByteArray &datagram, QPointF origin);
    void forget() { m_held = false; }
    bool holdsList() const { return m_held; }

    // The colour of a stroke at a brightness (1 to 15).
    static QColor colour(int brightness);

    void paint(QPainter *painter);

private:
    void stroke(const QLineF &line, int brightness) override;

    std::array<char, Protocol::displayListBytes> m_list {};
    QPointF m_origin;
    bool m_held = false;
    // What one walk draws, by brightness; kept between paints, so that painting
    // allocates only when a frame draws more than any before it.
    std::array<std::vector<QLineF>, brightnessLevels> m_lines;
    std::array<std::vector<QPointF>, brightnessLevels> m_dots;
};

#endif // DISPLAYLISTPAINTER_H
