#ifndef RECORDINGREADER_H
#define RECORDINGREADER_H

#include "sim/recording.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// Reads a recording (format in sim/recording.h) record by record.
class RecordingReader
{
public:
    struct Record
    {
        char tag = 0; // Recording::playerTag, revisionTag, gameTag, reelTag, frameTag or keysTag
        std::string player; // of a player record: the program
        std::vector<std::string> playerArguments; // of a player record
        int revision = 0; // of a revision record: a Game::Revision
        std::uint64_t seed = 0; // of a game or reel record
        std::uint32_t firstFrame = 0; // of a reel record
        std::uint32_t lossFrame = 0; // of a reel record
        std::uint8_t lossCause = 0; // of a reel record: a Game::LossCause
        std::uint8_t keyByte = 0; // of a keys record
        std::array<std::uint8_t, Protocol::datagramSize> datagram {}; // of a frame record
    };

    // False when the file cannot be read or does not start with the magic.
    bool open(const std::string &path);

    // The next record; false at the end of the file or at a damaged record, which
    // error() then tells apart.
    bool next(Record &record);
    bool error() const { return m_error; }
    // What is wrong and where ("frame record cut short: 1000 of 1026 bytes"), the
    // place being the byte offset and number (from 0) of the damaged record.
    std::string errorString() const { return m_errorString; }
    // Records read so far.
    long records() const { return m_records; }

private:
    bool fail(const std::string &what);
    bool readBytes(std::uint8_t *bytes, int size, const char *what);
    bool readPlayer(Record &record, int &size);

    std::ifstream m_file;
    bool m_error = false;
    std::string m_errorString;
    long long m_offset = 0; // of the record being read
    long m_records = 0;
};

#endif // RECORDINGREADER_H
