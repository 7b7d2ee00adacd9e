#ifndef SPINNERPLAYER_H
#define SPINNERPLAYER_H

#include "sim/player.h"

// The baseline that keeps turning left and fires on every frame a shot can leave.
class SpinnerPlayer : public Player
{
public:
    std::string name() const override { return "spinner"; }
    std::uint8_t keysFor(const Game &game) override;

private:
    bool m_fireHeld = false;
};

#endif // SPINNERPLAYER_H
