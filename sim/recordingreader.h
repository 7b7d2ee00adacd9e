#ifndef RECORDINGREADER_H
#define RECORDINGREADER_H

#include "sim/recording.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <string>

// Reads a recording (format in sim/recording.h) record by record.
class RecordingReader
{
public:
    struct Record
    {
        char tag = 0; // Recording::gameTag, frameTag or keysTag
        std::uint64_t seed = 0; // of a game record
        std::uint8_t keyByte = 0; // of a keys record
        std::array<std::uint8_t, Recording::datagramSize> datagram {}; // of a frame record
    };

    // False when the file cannot be read or does not start with the magic.
    bool open(const std::string &path);

    // The next record; false at the end of the file or at a damaged record, which
    // error() then tells apart.
    bool next(Record &record);
    bool error() const { return m_error; }

private:
    std::ifstream m_file;
    bool m_error = false;
};

#endif // RECORDINGREADER_H
