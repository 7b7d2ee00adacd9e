#ifndef FRAMEDECODER_H
#define FRAMEDECODER_H

#include "ai/planner/machine.h"

#include <QByteArray>
#include <QtGlobal>

#include <array>

// One frame's display list read for the planner: every object's beam position with
// the scale it is drawn at, in the order the list has them. Fixed capacities; what
// does not fit is dropped and counted in overflow.
struct DecodedFrame
{
    // The machine's slots for shots and asteroids, and spare for odd lists.
    static constexpr int maxDots = Machine::shipShotSlots + Machine::saucerShotSlots + 2;
    static constexpr int maxAsteroids = Machine::asteroidSlots + 13;

    struct Dot
    {
        int beamX = 0;
        int beamY = 0;
        int scale = 0; // the shot's remaining-life phase: 14 odd, 15 bit 1 set, 0 else
    };
    struct Body
    {
        int beamX = 0;
        int beamY = 0;
        int scale = 0;
        int size = 0; // asteroids: Machine's sizes; the saucer: 1 small, 2 large
        bool debris = false; // an explosion cloud in the body's place
        bool afterShip = false; // drawn after the ship, whole or exploding: not the saucer
    };

    bool valid = false; // the list began with a buffer jump
    int overflow = 0; // objects that did not fit

    std::array<Dot, maxDots> dots;
    int dotCount = 0;

    bool saucer = false;
    Body saucerBody;

    // The ship drawn whole: its two long sides, tail corner to nose and nose to the
    // other corner, in beam units; their difference points along the drawn heading.
    bool ship = false;
    int shipBeamX = 0;
    int shipBeamY = 0;
    int shipSideCount = 0;
    int side1X = 0;
    int side1Y = 0;
    int side2X = 0;
    int side2Y = 0;
    // The outline drawn, 0 to 63: the drawn heading in 4-step units; -1 unread.
    int shipOutline = -1;

    // The ship's explosion: short bright pieces after a position of scale 0.
    bool shipExploding = false;
    int explosionBeamX = 0;
    int explosionBeamY = 0;

    // Asteroids and debris clouds in list order; a cloud may be the saucer's, which
    // the list draws before the ship.
    std::array<Body, maxAsteroids> bodies;
    int bodyCount = 0;

    int score = 0; // as drawn, the fixed last zero included; -1 unread
    int lives = 0; // reserve ships drawn
};

// Reads datagram into frame. Every read is bounded by the display memory and the
// datagram; a list that does not begin with a buffer jump gives an empty, invalid
// frame, and one cut short gives what came before the cut.
void decodePlannerFrame(const QByteArray &datagram, DecodedFrame &frame);

// The drawn outline, 0 to 63, whose long sides' difference points along (dx, dy).
int outlineOfDirection(int dx, int dy);

#endif // FRAMEDECODER_H
