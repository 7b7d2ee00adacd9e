/*
 * Writes the game timeline CSV. open() creates the file, startGame() restarts it with the header,
 * frame() appends a line every framesPerLine frames, endGame() adds the final frame unless it was
 * just written, and close() reports whether everything reached the file. m_lastFrame ties write()
 * and endGame() together to prevent a duplicate last line.
 */
#include "sim/timeline.h"

#include "machine/game.h"

#include <cstdio>

namespace {

constexpr int lineBytes = 128; // nine numbers of at most 11 characters and their commas

int asteroidsOnScreen(const Game &game)
{
    int count = 0;
    for (int slot = Game::firstAsteroidSlot; slot < Game::firstAsteroidSlot + Game::asteroidSlots;
         ++slot) {
        const Game::Object &o = game.object(slot);
        // Empty slots (status 0) and asteroids already exploding are not counted.
        if (o.status != 0 && !Game::isAsteroidExploding(o))
            ++count;
    }
    return count;
}

bool saucerFlying(const Game &game)
{
    const std::uint8_t status = game.object(Game::saucerSlot).status;
    return status == Game::smallSaucer || status == Game::largeSaucer;
}

// One line into the buffer; returns its length.
int formatLine(const Game &game, char *line, int size)
{
    const Game::Stats &stats = game.stats();
    const int length
        = std::snprintf(line, std::size_t(size), "%d,%d,%d,%d,%d,%d,%d,%d,%d\n", stats.frames,
                        game.score(), game.lives(), game.wave(), asteroidsOnScreen(game),
                        saucerFlying(game) ? 1 : 0, stats.shotsFired, stats.hits, stats.livesLost);
    // snprintf returns the length it wanted, so a truncated line is clamped to what the buffer
    // holds: wanting 130 bytes in 128 writes 127.
    return length < size ? length : size - 1;
}

} // namespace

bool Timeline::open(const std::string &path)
{
    m_path = path;
    m_file.open(path, std::ios::trunc);
    return m_file.is_open();
}

void Timeline::startGame()
{
    if (!isOpen())
        return;
    // Only a restart finds bytes already written; reopening with trunc discards the earlier game
    // so the file holds only the new one.
    if (m_file.tellp() > 0) {
        m_file.close();
        m_file.open(m_path, std::ios::trunc);
    }
    m_file << header;
    // Reset so endGame() compares against this game's lines, not the previous one's.
    m_lastFrame = 0;
}

void Timeline::frame(const Game &game)
{
    // With 60 frames per line, frames 60, 120, 180 and so on are written.
    if (isOpen() && game.stats().frames % framesPerLine == 0)
        write(game);
}

void Timeline::endGame(const Game &game)
{
    // A game ending at frame 125 adds a line; one ending at 120 already has it.
    if (isOpen() && game.stats().frames != m_lastFrame)
        write(game);
}

bool Timeline::close()
{
    if (!isOpen())
        return true;
    // Flushing first lets errors in still-buffered writes show in the stream state, which also
    // keeps earlier failures.
    m_file.flush();
    const bool good = bool(m_file);
    m_file.close();
    return good;
}

void Timeline::write(const Game &game)
{
    char line[lineBytes];
    m_file.write(line, formatLine(game, line, sizeof line));
    m_lastFrame = game.stats().frames;
}
