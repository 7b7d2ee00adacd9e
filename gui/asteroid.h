#ifndef ASTEROID_H
#define ASTEROID_H

#include <QGraphicsItem>

struct AsteroidObject;

// An asteroid's glyph: the outline of its shape inside a circle of its hit size,
// red when it is on collision course, and its velocity line. A click marks the
// asteroid green.
class Asteroid : public QGraphicsItem
{
public:
    Asteroid();
    ~Asteroid() override;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    AsteroidObject *record() const { return m_record; }
    void setRecord(AsteroidObject *record) { m_record = record; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    AsteroidObject *m_record = nullptr; // not owned
};

#endif // ASTEROID_H
