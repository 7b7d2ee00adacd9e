#ifndef RECORDINGWRITER_H
#define RECORDINGWRITER_H

#include <cstdint>
#include <fstream>
#include <string>

// Writes a recording (format in sim/recording.h).
class RecordingWriter
{
public:
    // False when the file cannot be created.
    bool open(const std::string &path);
    bool isOpen() const { return m_file.is_open(); }

    void startGame(std::uint64_t seed);
    void frame(const std::uint8_t *datagram);
    void keys(std::uint8_t keyByte);

    // False when anything could not be written.
    bool close();

private:
    std::ofstream m_file;
};

#endif // RECORDINGWRITER_H
