#include "sim/spinnerplayer.h"

#include "machine/game.h"
#include "protocol/protocol.h"

std::uint8_t SpinnerPlayer::keysFor(const Game &game)
{
    // Fire counts only when pressed anew, so it has to be let go in between.
    m_fireHeld = !m_fireHeld && game.canFire();
    return Protocol::KeyLeft | (m_fireHeld ? Protocol::KeyFire : 0);
}
