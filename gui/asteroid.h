#ifndef ASTEROID_H
#define ASTEROID_H

#include "gui/glyphpainting.h"

#include <QGraphicsItem>

#include <optional>

struct AsteroidObject;

// An asteroid's glyph: the outline of its shape inside a circle of its hit size,
// red when it is on collision course, and its velocity line; from its record, or
// from the look given for it. A click marks the asteroid green.
class Asteroid : public QGraphicsItem
{
public:
    Asteroid();
    ~Asteroid() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    AsteroidObject *record() const { return m_record; }
    void setRecord(AsteroidObject *record) { m_record = record; }
    // Drawn by look rather than by the record's colour, course and velocity; none
    // for the record's own.
    const std::optional<Glyph::Look> &look() const { return m_look; }
    void setLook(const std::optional<Glyph::Look> &look) { m_look = look; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    AsteroidObject *m_record = nullptr; // not owned
    std::optional<Glyph::Look> m_look;
};

#endif // ASTEROID_H
