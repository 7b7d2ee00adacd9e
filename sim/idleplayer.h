#ifndef IDLEPLAYER_H
#define IDLEPLAYER_H

#include "sim/player.h"

// The baseline that never presses anything.
class IdlePlayer : public Player
{
public:
    std::string name() const override { return "idle"; }
    std::uint8_t keysFor(const Game &) override { return 0; }
};

#endif // IDLEPLAYER_H
