#ifndef RECORDINGWRITER_H
#define RECORDINGWRITER_H

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Writes a recording (format in sim/recording.h).
class RecordingWriter
{
public:
    // False when the file cannot be created.
    bool open(const std::string &path);
    bool isOpen() const { return m_file.is_open(); }

    // The bytes a player record of this program and its arguments holds after its
    // size; more than Recording::maxPlayerSize do not fit in one.
    static int playerSize(const std::string &program, const std::vector<std::string> &arguments);
    // Who plays, once, before the first game or reel: a program that fits.
    void player(const std::string &program, const std::vector<std::string> &arguments);
    // The machine's revision, once, before the first game or reel; nothing for the
    // default revision.
    void revision(int revision);
    void startGame(std::uint64_t seed);
    // A death reel's header: the seed, the game's frame numbers of the first frame
    // to follow and of the loss, and the Game::LossCause.
    void startReel(std::uint64_t seed, std::uint32_t firstFrame, std::uint32_t lossFrame,
                   std::uint8_t lossCause);
    void frame(const std::uint8_t *datagram);
    void keys(std::uint8_t keyByte);

    // False when anything could not be written.
    bool close();

private:
    std::ofstream m_file;
};

#endif // RECORDINGWRITER_H
