#ifndef SAUCER_H
#define SAUCER_H

#include "protocol/protocol.h"

#include <QGraphicsItem>
#include <QPainterPath>

struct SaucerObject;

// The saucer's glyph: its outline, half size for the small saucer, and its
// velocity line.
class Saucer : public QGraphicsItem
{
public:
    // The small saucer's scale; it is drawn at half size, any other at full size.
    static constexpr int smallScale = DisplayList::smallSaucerScale;

    Saucer();
    ~Saucer() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    SaucerObject *record() const { return m_record; }
    void setRecord(SaucerObject *record) { m_record = record; }

private:
    SaucerObject *m_record = nullptr; // not owned
    QPainterPath m_outline;
};

#endif // SAUCER_H
