#include "gui/displaylistpainter.h"

#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstring>

void DisplayListPainter::take(const QByteArray &datagram, QPointF origin)
{
    m_held = datagram.size() >= qsizetype(m_list.size());
    if (!m_held)
        return;
    std::memcpy(m_list.data(), datagram.constData(), m_list.size());
    m_origin = origin;
}

QColor DisplayListPainter::colour(int brightness)
{
    // A dim blue-white under the glyphs' pure colours, as bright as the beam was.
    static constexpr int fullRed = 150;
    static constexpr int fullGreen = 180;
    static constexpr int fullBlue = 255;
    static constexpr int fullBrightness = brightnessLevels - 1;
    const int level = std::clamp(brightness, 0, fullBrightness);
    return QColor(fullRed * level / fullBrightness, fullGreen * level / fullBrightness,
                  fullBlue * level / fullBrightness);
}

void DisplayListPainter::paint(QPainter *painter)
{
    // A dot the beam rests on is drawn as a small disc, two pixels across.
    static constexpr double dotWidth = 2.0;

    if (!m_held)
        return;
    for (auto &lines : m_lines)
        lines.clear();
    for (auto &dots : m_dots)
        dots.clear();
    walkDisplayList(QByteArrayView(m_list.data(), m_list.size()), m_origin, *this);

    painter->save();
    for (int brightness = 1; brightness < brightnessLevels; ++brightness) {
        const QColor shade = colour(brightness);
        if (!m_lines[brightness].empty()) {
            // A zero width is what makes a pen cosmetic: one pixel whatever the scale.
            painter->setPen(QPen(shade, 0));
            painter->drawLines(m_lines[brightness].data(), int(m_lines[brightness].size()));
        }
        if (!m_dots[brightness].empty()) {
            QPen pen(shade, dotWidth);
            pen.setCosmetic(true);
            pen.setCapStyle(Qt::RoundCap);
            painter->setPen(pen);
            painter->drawPoints(m_dots[brightness].data(), int(m_dots[brightness].size()));
        }
    }
    painter->restore();
}

void DisplayListPainter::stroke(const QLineF &line, int brightness)
{
    if (line.p1() == line.p2())
        m_dots[brightness].push_back(line.p1());
    else
        m_lines[brightness].push_back(line);
}
