#ifndef GAMEFIXTURE_H
#define GAMEFIXTURE_H

#include "sim/game.h"

// A still asteroid of the given size and shape at (x, y), for hand-built scenes.
inline Game::Asteroid asteroidAt(Game::Size size, int shape, double x, double y)
{
    Game::Asteroid a;
    a.size = size;
    a.shape = shape;
    a.position = { x, y };
    return a;
}

#endif // GAMEFIXTURE_H
