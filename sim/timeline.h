#ifndef TIMELINE_H
#define TIMELINE_H

#include "machine/game.h"

#include <fstream>
#include <string>

// The game second by second, as CSV for charts: a header line, then a line after
// every 60 frames played (the first at frame 60) and one more for the last frame
// when the game ends between two of them, so the last line holds the final
// figures. The columns are named as the JSON summary names the same figures:
//   frame,score,livesLeft,wave,asteroids,saucer,shotsFired,hits,livesLost
// asteroids counts those on screen, not yet exploding; saucer is 1 while one
// flies. Each line is formatted into a fixed buffer and goes to the file through
// its stream buffer, so a frame costs no allocation.
class Timeline
{
public:
    static constexpr int framesPerLine = Game::framesPerSecond; // a second of game
    static constexpr char header[]
        = "frame,score,livesLeft,wave,asteroids,saucer,shotsFired,hits,livesLost\n";

    // Creates the file (empty until a game starts). False when it cannot.
    bool open(const std::string &path);
    bool isOpen() const { return m_file.is_open(); }

    // A game begins, or begins again for a new sender: the file starts over.
    void startGame();
    // After each step of the game.
    void frame(const Game &game);
    // The game has ended: its last frame, unless it was just written.
    void endGame(const Game &game);
    // False when anything failed to reach the file.
    bool close();

private:
    void write(const Game &game);

    std::string m_path;
    std::ofstream m_file;
    int m_lastFrame = 0; // the frame of the last line written
};

#endif // TIMELINE_H
