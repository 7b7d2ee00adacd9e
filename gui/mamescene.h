#ifndef MAMESCENE_H
#define MAMESCENE_H

#include "state/playfield.h"

#include <QGraphicsScene>
#include <QList>

class Asteroid;
class FrameState;
class MameView;
class Saucer;
class Ship;

// The current frame in ship-relative playfield units: the shots painted as discs
// in the background, and the glyphs of ship, saucer and asteroids. Keys pressed on
// the view become buttons of the key packet, the object dump (I) and the ship's
// heading on the console (C).
class MameScene : public QGraphicsScene
{
public:
    // Every ship-relative position lies in here.
    static constexpr QRectF playfield { Playfield::left, Playfield::bottom, Playfield::width,
                                        Playfield::height };
    static constexpr int asteroidItemCount = 100;

    explicit MameScene(MameView *view);
    ~MameScene() override;

    MameView *view() const { return m_view; }
    Ship *ship() const { return m_shipItem; }
    Saucer *saucer() const { return m_saucerItem; }
    const QList<Asteroid *> &asteroids() const { return m_asteroidItems; }

    // Binds the glyphs to the frame's records: each one with a record is placed at
    // the record's position and shown, the others are hidden and lose theirs.
    void bindFrame(FrameState *frame);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;

private:
    MameView *m_view;
    Ship *m_shipItem;
    Saucer *m_saucerItem;
    QList<Asteroid *> m_asteroidItems;
};

#endif // MAMESCENE_H
