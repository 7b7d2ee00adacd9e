#ifndef MAMESCENE_H
#define MAMESCENE_H

#include "gui/displaylistpainter.h"
#include "gui/knownobjects.h"
#include "gui/planpainter.h"
#include "gui/shiplossmark.h"
#include "state/playfield.h"

#include <QGraphicsScene>
#include <QList>

class Asteroid;
class FrameState;
class MameView;
class Saucer;
class Ship;

// The current frame in ship-relative playfield units: the shots painted as discs
// in the background, and the glyphs of ship, saucer and asteroids; beneath them all,
// when asked for, the frame's display list as the machine draws it. Keys pressed on
// the view become buttons of the key packet, the object dump (I) and the ship's
// heading on the console (C). Over them all, what the engine plans, and the loss
// of the ship while it is marked. The glyphs and shots are coloured by their
// records, or, under an engine that follows objects of its own, by what it knows
// of them.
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
    // While the engine's objects are kept (takeKnownObjects), each glyph with a
    // record takes its look from the engine's object there.
    void bindFrame(FrameState *frame);

    // Whether the background shows the display list given last; off at first.
    // Turning it off forgets the list.
    void setDisplayListShown(bool shown);
    bool displayListShown() const { return m_displayListShown; }
    // The display list of the current frame, its positions relative to origin
    // (beam units), as the link's frameDecoded gives them.
    void takeDisplayList(const QByteArray &datagram, QPointF origin);

    // Whether what the engine plans is drawn over the frame; on at first. The plan
    // is kept while it is off, for the status bar.
    void setPlanShown(bool shown) { m_planShown = shown; }
    bool planShown() const { return m_planShown; }
    // What the engine plans after the current frame, its positions absolute beam
    // positions, drawn relative to origin (the frame's, as frameDecoded gives it);
    // null for an engine that shows nothing. The scene keeps a copy.
    void takePlan(const EnginePlan *plan, QPointF origin) { m_plan.take(plan, origin); }
    // The plan taken last, in the scene's ship-relative units.
    const EnginePlan &plan() const { return m_plan.plan(); }

    // What engine knows of the current frame's objects, measured from origin as
    // takePlan's; a null engine, or one whose steps colour the records themselves,
    // leaves the records to be drawn as they are. The next bindFrame() and every
    // paint draw by it.
    void takeKnownObjects(const Engine *engine, QPointF origin) { m_known.take(engine, origin); }
    const KnownObjects &knownObjects() const { return m_known; }

    // The loss of the ship, drawn over everything while it is marked: every frame
    // as the link's frameDecoded gives it, counted as the status bar counts frames,
    // and whether it showed the ship.
    void takeFrame(const QByteArray &datagram, QPointF origin, int frame, bool shipShown)
    {
        m_lossMark.take(datagram, origin, frame, shipShown);
    }
    const ShipLossMark &lossMark() const { return m_lossMark; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    void bindLooks(const FrameState *frame);

    MameView *m_view;
    Ship *m_shipItem;
    Saucer *m_saucerItem;
    QList<Asteroid *> m_asteroidItems;
    DisplayListPainter m_displayList;
    bool m_displayListShown = false;
    PlanPainter m_plan;
    bool m_planShown = true;
    KnownObjects m_known;
    ShipLossMark m_lossMark;
};

#endif // MAMESCENE_H
