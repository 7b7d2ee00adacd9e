#ifndef DEATHREELS_H
#define DEATHREELS_H

#include "machine/game.h"
#include "sim/recording.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The stand-in's death reels (--keep-deaths DIR): for each life lost, a small
// recording of the seconds before it, written into DIR as
// death-seed<seed>-frame<loss frame, six digits>.rec. The last frames sent are
// kept in a ring allocated once, so a frame costs a copy and no allocation; a file
// is written only when a life has been lost.
class DeathReels
{
public:
    // Ten seconds before the loss, the frame in which the ship was hit included,
    // and one more second, so that the reel shows the explosion.
    static constexpr int framesBeforeLoss = 600;
    static constexpr int framesAfterLoss = 60;
    static constexpr int ringFrames = framesBeforeLoss + framesAfterLoss;

    static QString fileName(std::uint64_t seed, int lossFrame);
    // "asteroid", "saucer", "saucer shot", "hyperspace", "own shot"; "unknown" for
    // a number that is no Game::LossCause.
    static const char *causeName(int cause);

    // Makes DIR if missing and checks that files can be written in it; false, with
    // errorString(), when not.
    bool open(const QString &dir);
    bool isOpen() const { return !m_dir.isEmpty(); }
    // The player program and its arguments, for each reel's player record (see
    // sim/recording.h); none without a program.
    void setPlayer(const std::string &program, const std::vector<std::string> &arguments);
    // The machine's revision the games are played in, for each reel's revision
    // record.
    void setRevision(int revision) { m_revision = revision; }

    // A game (or a restarted one) begins: a reel still waiting for its last
    // frames is written as it stands, and the ring starts empty.
    void startGame(std::uint64_t seed);
    // A frame of the game: its datagram as sent, the keys that made it, the game's
    // number of it (1 for the first) and the game's figures after it.
    void frame(const std::uint8_t *datagram, std::uint8_t keys, int gameFrame,
               const Game::Stats &stats);
    // The game is over: a reel still waiting for its last frames is written.
    void finish();

    // The reels written, as DIR/name, in the order of the losses.
    const std::vector<std::string> &files() const { return m_files; }
    // Why a reel could not be written, or empty.
    QString errorString() const { return m_error; }

private:
    void writePending();

    QString m_dir;
    QString m_error;
    std::vector<std::uint8_t> m_datagrams; // ringFrames datagrams, by game frame modulo ringFrames
    std::array<std::uint8_t, ringFrames> m_keys {};
    std::vector<std::string> m_files;
    std::string m_player;
    std::vector<std::string> m_playerArguments;
    int m_revision = Game::defaultRevision;
    std::uint64_t m_seed = 0;
    int m_firstFrame = 0; // the oldest frame of the game still in the ring
    int m_lastFrame = 0; // the newest, 0 before the first
    int m_livesLost = 0;
    std::array<int, Game::lossCauseCount> m_lossesBy {};
    int m_pendingLoss = 0; // the frame of a loss whose reel is still to be written, or 0
    int m_pendingCause = 0;
};

#endif // DEATHREELS_H
