#include "gui/mamescene.h"

#include "app/aicore.h"
#include "gui/asteroid.h"
#include "gui/asteroidoutlines.h"
#include "gui/mameview.h"
#include "gui/messanger.h"
#include "gui/saucer.h"
#include "gui/ship.h"
#include "state/framestate.h"
#include "state/legend.h"

#include <QKeyEvent>
#include <QPainter>

namespace {

template <typename Item, typename Record>
void bind(Item *item, Record *record)
{
    item->setRecord(record);
    if (record)
        item->setPos(record->position);
    item->setVisible(record != nullptr);
}

// A button or the dump flag held while its key is; other keys mean nothing.
void applyKey(int key, bool pressed)
{
    switch (key) {
    case Qt::Key_Left:
        aiCore->setLeft(pressed);
        break;
    case Qt::Key_Right:
        aiCore->setRight(pressed);
        break;
    case Qt::Key_Up:
        aiCore->setThrust(pressed);
        break;
    case Qt::Key_Space:
        aiCore->setHyperspace(pressed);
        break;
    case Qt::Key_Control:
        aiCore->setFire(pressed);
        break;
    case Qt::Key_I:
        aiCore->cycle().dumpObjects = pressed;
        break;
    default:
        break;
    }
}

} // namespace

MameScene::MameScene(MameView *view) : QGraphicsScene(view), m_view(view)
{
    aiCore->setScene(this);
    setSceneRect(playfield);
    setBackgroundBrush(QBrush(Qt::black, Qt::SolidPattern));

    m_shipItem = new Ship;
    addItem(m_shipItem);
    m_saucerItem = new Saucer;
    addItem(m_saucerItem);

    buildAsteroidOutlines();
    m_asteroidItems.reserve(asteroidItemCount);
    for (int i = 0; i < asteroidItemCount; ++i) {
        auto *asteroid = new Asteroid;
        m_asteroidItems.append(asteroid);
        addItem(asteroid);
        asteroid->setVisible(false);
    }
}

MameScene::~MameScene() = default;

void MameScene::bindFrame(FrameState *frame)
{
    bind(m_shipItem, frame->ship.present ? &frame->ship : nullptr);
    bind(m_saucerItem, frame->saucer.present ? &frame->saucer : nullptr);
    const qsizetype asteroidCount = frame->asteroids.size();
    for (qsizetype i = 0; i < m_asteroidItems.size(); ++i)
        bind(m_asteroidItems.at(i), i < asteroidCount ? frame->asteroids.at(i) : nullptr);
    bindLooks(frame);
}

// Under an engine that follows objects of its own, each glyph with a record is
// drawn by the engine's object at the record's place; else by the record alone.
void MameScene::bindLooks(const FrameState *frame)
{
    const bool kept = m_known.kept();
    const auto lookAt = [this, kept](bool bound, EngineObject::Kind kind, EngineObject::Size size,
                                     QPointF position) -> std::optional<Glyph::Look> {
        if (!kept || !bound)
            return std::nullopt;
        return KnownObjects::look(m_known.at(kind, size, position));
    };
    m_shipItem->setLook(lookAt(m_shipItem->record() != nullptr, EngineObject::Ship,
                               EngineObject::AnySize, frame->ship.position));
    m_saucerItem->setLook(lookAt(m_saucerItem->record() != nullptr, EngineObject::Saucer,
                                 KnownObjects::saucerSize(frame->saucer.scale),
                                 frame->saucer.position));
    for (Asteroid *item : std::as_const(m_asteroidItems)) {
        const AsteroidObject *record = item->record();
        item->setLook(record ? lookAt(true, EngineObject::Asteroid,
                                      KnownObjects::asteroidSize(record->scale), record->position)
                             : std::nullopt);
    }
}

void MameScene::setDisplayListShown(bool shown)
{
    m_displayListShown = shown;
    if (!shown)
        m_displayList.forget();
}

void MameScene::takeDisplayList(const QByteArray &datagram, QPointF origin)
{
    if (m_displayListShown)
        m_displayList.take(datagram, origin);
}

void MameScene::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_C)
        Messanger::instance()->addValue(aiCore->currentFrame()->ship.heading);
    else
        applyKey(event->key(), true);
}

void MameScene::keyReleaseEvent(QKeyEvent *event)
{
    applyKey(event->key(), false);
}

void MameScene::drawBackground(QPainter *painter, const QRectF &rect)
{
    static constexpr double shotDiameter = 16.0;
    static constexpr QPointF shotCorner(shotDiameter / 2, shotDiameter / 2);

    QGraphicsScene::drawBackground(painter, rect);
    if (m_displayListShown)
        m_displayList.paint(painter);

    const FrameState *frame = aiCore->currentFrame();
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QBrush(Legend::plain, Qt::SolidPattern));
    const bool kept = m_known.kept();
    for (const ShotObject *shot : frame->shots) {
        painter->save();
        if (kept) {
            painter->setBrush(
                QBrush(KnownObjects::shotColour(
                           m_known.at(EngineObject::Shot, EngineObject::AnySize, shot->position)),
                       Qt::SolidPattern));
        } else if (shot->tracked) {
            if (shot->owner == ShotObject::OwnerShip)
                painter->setBrush(QBrush(Legend::shipShot, Qt::SolidPattern));
            else if (shot->owner == ShotObject::OwnerSaucer)
                painter->setBrush(QBrush(Legend::saucerShot, Qt::SolidPattern));
        }
        painter->drawEllipse(
            QRectF(shot->position - shotCorner, QSizeF(shotDiameter, shotDiameter)));
        painter->restore();
    }
    painter->restore();
}

void MameScene::drawForeground(QPainter *painter, const QRectF &rect)
{
    QGraphicsScene::drawForeground(painter, rect);
    if (m_planShown)
        m_plan.paint(painter, m_shipItem->record() != nullptr);
    m_lossMark.paint(painter);
}
