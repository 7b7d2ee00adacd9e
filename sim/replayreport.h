#ifndef REPLAYREPORT_H
#define REPLAYREPORT_H

#include "machine/game.h"

#include <QByteArray>

#include <cstdint>
#include <string>
#include <vector>

// What a replay (arcade-sim --replay) sent: the summary printed at the end and the
// JSON that --json writes. Frames are named by the game's frame numbers.
struct ReplayReport
{
    std::string file;
    std::string pacing;
    std::string player;
    // The program's own (--player-arg), after the recorded engine's choice when the
    // replay gave it that.
    std::vector<std::string> playerArguments;
    // The player program the file names, and its arguments; none in an older file or
    // one of a built-in player or one that sent its own start packet.
    bool playerRecorded = false;
    std::string recordedPlayer;
    std::vector<std::string> recordedPlayerArguments;
    std::vector<std::uint64_t> seeds; // of the file's game and reel records, each once
    int revision = Game::defaultRevision; // as the file's revision record has it
    int framesInFile = 0;
    int firstFrameInFile = 0;
    int lastFrameInFile = 0;

    // A death reel: the frame in which the life was lost, and to what.
    bool reel = false;
    int reelLossFrame = 0;
    int reelLossCause = 0; // a Game::LossCause

    int framesSent = 0;
    int firstFrameSent = 0;
    int lastFrameSent = 0;
    // Answered before the next frame left; answered after; never answered. Key
    // packets that answered no frame waiting are stray (see AnswerPairing).
    int framesAnswered = 0;
    int lateAnswers = 0;
    int missingAnswers = 0;
    int strayAnswers = 0;
    int ignoredDatagrams = 0;
    int restarts = 0;
    double seconds = 0.0; // wall-clock time of the stream
    std::string stoppedBy; // the signal that ended it early ("SIGTERM"), or empty
    std::string playerLog; // where the player program's output went, or empty

    std::string text() const;
    QByteArray json() const;
};

#endif // REPLAYREPORT_H
