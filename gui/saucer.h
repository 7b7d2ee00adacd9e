#ifndef SAUCER_H
#define SAUCER_H

#include "gui/glyphpainting.h"
#include "protocol/protocol.h"

#include <QGraphicsItem>
#include <QPainterPath>

#include <optional>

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
    // Drawn with look's motion rather than the record's velocity; none for the
    // record's own.
    const std::optional<Glyph::Look> &look() const { return m_look; }
    void setLook(const std::optional<Glyph::Look> &look) { m_look = look; }

private:
    SaucerObject *m_record = nullptr; // not owned
    std::optional<Glyph::Look> m_look;
    QPainterPath m_outline;
};

#endif // SAUCER_H
