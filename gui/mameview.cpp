#include "gui/mameview.h"

#include "gui/mamescene.h"

MameView::MameView(QWidget *parent) : QGraphicsView(parent)
{
    setScene(new MameScene(this));
    scale(0.5, -0.5);
    const int frame = frameWidth();
    setFixedSize(viewportWidth + 2 * frame, viewportHeight + 2 * frame);
    setRenderHint(QPainter::Antialiasing, true);
    // Nothing repaints on scene changes; the window system or the live monitor asks.
    setViewportUpdateMode(QGraphicsView::NoViewportUpdate);
    centerOn(MameScene::playfield.center());
}

MameView::~MameView() = default;
