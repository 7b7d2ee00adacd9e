#ifndef SHIPLOSSMARK_H
#define SHIPLOSSMARK_H

#include <QByteArrayView>
#include <QColor>
#include <QPen>
#include <QPointF>
#include <QStaticText>

class QPainter;

// Marks the loss of the ship, found from the frames alone, so that a live game
// shows it as a replayed death reel does: from the frame in which the ship's
// pieces first fly apart, for shownFrames frames, a ring where it was lost and the
// line "Ship lost at frame N" at the foot of the view, N counted as the status
// bar counts frames. N is the frame of the loss as the stand-in names it (the
// reel's name, its "life was lost" line): a ship hit in a frame is drawn whole in
// it and in pieces from the next, so N is the frame before the pieces when that
// frame showed the ship, and the frame of the pieces otherwise (a jump that
// failed, or the frame before lost).
class ShipLossMark
{
public:
    // Past the explosion (some 190 frames) and the new ship's first seconds.
    static constexpr int shownFrames = 300;
    // Pieces again within this many frames belong to the same loss: a frame whose
    // display list was rejected, or that never came, does not make a second one.
    static constexpr int sameLossFrames = 30;
    static constexpr double ringRadius = 40.0; // playfield units, round the pieces
    // A colour no glyph and no plan has.
    static inline const QColor colour { 255, 0, 255 };

    ShipLossMark();

    // The display list of the frame counted as frame, its positions relative to
    // origin (beam units), as the link's frameDecoded gives them, and whether the
    // frame showed the ship. A frame counted lower than the one before starts
    // over, as for a new game.
    void take(QByteArrayView datagram, QPointF origin, int frame, bool shipShown);
    void forget();

    // The frame of the loss that is marked; -1 while no mark is shown.
    int lossFrame() const;
    // Where the ship was lost, relative to the newest frame's origin, folded into
    // the playfield around it as the frame's objects are.
    QPointF place() const;

    // In the scene's ship-relative units; the line upright at the view's foot.
    void paint(QPainter *painter);

private:
    int m_frame = -1; // the newest frame taken
    int m_lossFrame = -1;
    int m_piecesFrame = -1; // the newest frame that showed the pieces
    int m_shipFrame = -1; // the newest frame that showed the ship
    QPointF m_lossAt; // beam units
    QPointF m_origin;
    QPen m_pen;
    QStaticText m_text; // laid out once for each loss
    int m_textFrame = -1; // the loss it was laid out for
};

#endif // SHIPLOSSMARK_H
