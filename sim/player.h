#ifndef PLAYER_H
#define PLAYER_H

#include <cstdint>
#include <string>

class Game;

// A player built into the stand-in: after each frame it is shown the game and
// answers with the key byte for the next frame, as a player over the network would.
class Player
{
public:
    virtual ~Player() = default;

    virtual std::string name() const = 0;
    virtual std::uint8_t keysFor(const Game &game) = 0;
};

#endif // PLAYER_H
