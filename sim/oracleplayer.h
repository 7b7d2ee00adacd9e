#ifndef ORACLEPLAYER_H
#define ORACLEPLAYER_H

#include "machine/game.h"
#include "sim/player.h"

#include <array>
#include <cstdint>

// The reference player: it reads the game's whole memory, its random register
// included, and looks ahead with copies of the game, which no player on the other
// side of the link can do. Each frame it runs a copy 100 frames on without
// keys, so that it knows where every object will be and which targets the shots
// already flying take; then it tries a shot along every heading it can reach by
// turning, with the game's own launch, motion, shot life and hit test, and turns
// towards and fires at the soonest hit. When the copy shows the ship lost soon, it
// plays other plans in copies (shots, turns with thrust, hyperspace) and keeps to
// the first that survives. It presses only what a player could: one key byte a
// frame, fire taking effect on the press.
class OraclePlayer : public Player
{
public:
    OraclePlayer();

    std::string name() const override { return "oracle"; }
    std::uint8_t keysFor(const Game &game) override;

    // The knobs, in frames unless named otherwise.
    static constexpr int lookAheadFrames = 100;
    static constexpr int maxTurnFrames = 43; // both ways: every heading and some twice
    // A loss this close calls for a plan; a plan, a shot or thrust must keep the
    // ship in play this long. Seen early, a loss is dodged with little.
    static constexpr int dangerFrames = 100;
    static constexpr int turnWeight = 3; // halves: a turning frame counts 1.5 frames of flight
    static constexpr int saucerBonus = 100; // halves of a frame
    // Halves: the pieces first, while they are near the shots that made them.
    static constexpr int smallAsteroidBonus = 40;
    static constexpr int mediumAsteroidBonus = 20;
    static constexpr int snapFlightFrames = 40; // while turning, fire at what this soon is hit
    static constexpr int maxPlanFrames = 128;

private:
    // One object that a shot can hit, as the hit test sees it.
    struct Target
    {
        Game::Object object;
        std::int16_t size = 0; // half-units
        std::int8_t slot = 0;
    };
    // The game after some frames without keys.
    struct Frame
    {
        std::array<Target, Game::asteroidSlots + 2> targets {}; // in the hit test's order
        int targetCount = 0;
        Game::Object ship;
        std::uint8_t frameCounter = 0;
        int freeShotSlots = 0;
    };
    // A shot turned to and fired: turning frames (positive: left), the frame it
    // leaves in (1: the next) and the frame and slot it hits.
    struct Aim
    {
        int turn = 0;
        int launch = 0;
        int hitFrame = 0;
        int slot = -1;
        int cost = 0; // halves of a frame
        bool valid() const { return slot >= 0; }
    };
    struct Plan
    {
        std::array<std::uint8_t, maxPlanFrames> keys {};
        int length = 0;
    };

    void lookAhead(const Game &game);
    void addPlanShot(const Game &game);
    std::uint8_t approach(const Game &game);
    void record(const Game &game, Frame &frame) const;
    Aim bestAim(const Game &game, int excludedSlot) const;
    // The frame and slot a shot along heading, leaving in frame launch, hits first,
    // or -1 for the slot; the ship's own slot when it would come round into it.
    std::pair<int, int> shotHit(int launch, std::uint8_t heading, int lastFrame) const;
    bool isFreeTarget(int slot, int frame) const;
    int pieceBonus(int slot, int frame) const; // halves of a frame
    bool nothingClose() const;
    // The frame the ship is lost in when the plan is played and then nothing is
    // pressed until the ship has been in play for settleFrames, or 0 when it is not.
    int lossFrame(const Game &game, const Plan &plan, int settleFrames);
    bool survives(const Game &game, std::uint8_t keys);
    bool findEscape(const Game &game);

    std::array<Frame, lookAheadFrames + 1> m_frames; // [t]: after t frames; [0]: now
    std::array<int, Game::slotCount> m_takenAt {}; // the frame another hit takes the slot's object
    int m_horizon = 0; // the last frame of m_frames to aim in
    int m_idleLoss = 0; // the frame the ship is lost in without keys, 0: never
    int m_threatSlot = -1; // the object that takes the ship without keys: shot first in an escape
    Game m_copy;
    Plan m_plan;
    Plan m_candidate;
    int m_planPosition = 0;
};

#endif // ORACLEPLAYER_H
