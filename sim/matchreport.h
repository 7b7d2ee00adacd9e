#ifndef MATCHREPORT_H
#define MATCHREPORT_H

#include "machine/game.h"

#include <cstdint>
#include <string>
#include <vector>

// What one game of the stand-in came to: the game's own figures and the link's,
// as the summary printed at the end and as the JSON that --json writes.
struct MatchReport
{
    std::uint64_t seed = 0;
    int revision = Game::defaultRevision; // the machine's
    std::string pacing;
    std::string player;
    std::vector<std::string> playerArguments; // the program's own (--player-arg)
    int framesRequested = 0;

    int score = 0;
    int wave = 0;
    int livesLeft = 0;
    bool gameOver = false;
    Game::Stats stats;

    // Key packets owed (one for each frame datagram but those of the last frame)
    // that never came; those that came after their frame's timeout (lockstep) or
    // after the next frame left (realtime); and those that answered no datagram
    // waiting for one (see AnswerPairing).
    int missingAnswers = 0;
    int lateAnswers = 0;
    int strayAnswers = 0;
    int ignoredDatagrams = 0; // over the whole run
    int framesLeftOut = 0; // frames in which items were left out for size
    int restarts = 0;
    double seconds = 0.0; // wall-clock time of the game
    std::string stoppedBy; // the signal that ended it early ("SIGTERM"), or empty
    std::string playerLog; // where the player program's output went, or empty

    // From sending a frame to the first key packet after it, in microseconds;
    // frames the link delivered as they were, once.
    int roundTrips = 0;
    double roundTripMedianUs = 0.0;
    double roundTripP99Us = 0.0;

    bool faultsInjected = false;
    std::uint64_t faultSeed = 0;
    int framesDropped = 0;
    int framesDuplicated = 0;
    int framesReordered = 0;
    int keyPacketsDropped = 0;
    int keyDelay = 0; // frames
    double jitter = 0.0;
    int framesDelayedMore = 0; // with jitter: frames at keyDelay + 1
    int delayMoves = 0;

    // The player program's resident memory (peak and present), in kB, from
    // /proc; 0 when it was not read.
    long playerPeakKbEarly = 0;
    long playerPeakKbEnd = 0;
    long playerResidentKbEnd = 0;

    // --keep-deaths: the reels written (DIR/name), one per life lost.
    bool deathReelsKept = false;
    std::vector<std::string> deathReels;

    double accuracy() const;

    std::string text() const;
    std::string json() const;
};

#endif // MATCHREPORT_H
