#ifndef DISPLAYLISTWALK_H
#define DISPLAYLISTWALK_H

#include <QByteArrayView>
#include <QLineF>
#include <QPointF>

// Takes what the beam draws.
class BeamSink
{
public:
    virtual ~BeamSink() = default;
    // A lit stroke in playfield units relative to the walk's origin, at the
    // instruction's brightness (1 to 15); a stroke of no length is a dot.
    virtual void stroke(const QLineF &line, int brightness) = 0;
};

// Runs a frame's display list as the machine's beam does and hands every lit
// stroke to sink. list holds the list's words as a frame datagram carries them;
// nothing past its 512th word, or the end of a shorter list, is read.
//
// The list is run from word 1, as the player decodes it, when word 0 is one of the
// two buffer jumps; any other list draws nothing. It ends at a halt, a return or a
// jump (not followed). A positioning puts the beam at its point relative to origin
// (the frame's reference point in beam units), folded into the playfield around it
// as the frame's objects are; vectors draw on from there without folding, lit at a
// brightness above 0, moving the beam blank at 0.
//
// Scale: the positioning's scale is read as a signed four-bit number (14 is -2,
// 15 is -1) and added to a long vector's opcode, total t; one unit of magnitude is
// then 2^(t - 9) beam units. A short vector of scale k draws as a long vector of
// opcode 2 + k with magnitudes 256 times its own. A routine call draws the monitor's
// own shape for that address (vectorroutines.h) at 2^scale times its size, and
// leaves the beam where that shape ends; a call of an address it does not know
// draws nothing and leaves the beam.
//
// Text is not an object in play: a character, the space or a reserve ship stands
// where the machine's screen shows it, the screen's playfield (beam x 0 to 1023, y
// 128 to 895) filling the view (x from -524, y from -396, as the origin's
// surroundings do), whatever the origin; so the score stays at the top left. The
// beam moves there at the first such call after a positioning, and a character
// that would come within two units (a pixel of the view) of the view's edge is
// moved in just far enough to show whole (the score's digits, 24 units high from
// beam y 876, by 6).
void walkDisplayList(QByteArrayView list, QPointF origin, BeamSink &sink);

#endif // DISPLAYLISTWALK_H
