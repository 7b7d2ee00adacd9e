#ifndef SHIP_H
#define SHIP_H

#include <QGraphicsItem>
#include <QPainterPath>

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

private:
    ShipObject *m_record = nullptr; // not owned
    QPainterPath m_outline;
};

#endif // SHIP_H
