#ifndef SHIP_H
#define SHIP_H

#include "gui/glyphpainting.h"

#include <QGraphicsItem>
#include <QPainterPath>

#include <optional>

struct ShipObject;

// The ship's glyph: its outline turned to the heading, and its velocity line.
class Ship : public QGraphicsItem
{
public:
    Ship();
    ~Ship() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    ShipObject *record() const { return m_record; }
    void setRecord(ShipObject *record) { m_record = record; }
    // Drawn with look's motion rather than the record's velocity; none for the
    // record's own.
    const std::optional<Glyph::Look> &look() const { return m_look; }
    void setLook(const std::optional<Glyph::Look> &look) { m_look = look; }

private:
    ShipObject *m_record = nullptr; // not owned
    std::optional<Glyph::Look> m_look;
    QPainterPath m_outline;
};

#endif // SHIP_H
