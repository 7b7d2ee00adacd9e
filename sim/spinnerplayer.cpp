#include "sim/spinnerplayer.h"

#include "sim/game.h"

std::uint8_t SpinnerPlayer::keysFor(const Game &game)
{
    // Fire counts only when pressed anew, so it has to be let go in between.
    m_fireHeld = !m_fireHeld && game.canFire();
    return Game::KeyLeft | (m_fireHeld ? Game::KeyFire : 0);
}
