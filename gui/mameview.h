#ifndef MAMEVIEW_H
#define MAMEVIEW_H

#include <QGraphicsView>

// The playfield around the ship at half size, y pointing up. It owns its scene.
class MameView : public QGraphicsView
{
public:
    static constexpr int viewportWidth = 512;
    static constexpr int viewportHeight = 384;

    explicit MameView(QWidget *parent = nullptr);
    ~MameView() override;
};

#endif // MAMEVIEW_H
