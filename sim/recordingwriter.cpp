/*
 * Writes the recording format. open truncates the file and writes the magic; then each method
 * appends one record, tag first, with numbers written least significant byte first, the order
 * RecordingReader reads them in. The record methods do nothing on a writer that is not open and
 * return nothing, so a failed write shows only in close, which flushes and checks the stream. The
 * caller keeps the record order, putting the player and revision records before the first game or
 * reel.
 */
#include "sim/recordingwriter.h"

#include "machine/game.h"
#include "sim/recording.h"

#include <algorithm>
#include <limits>

bool RecordingWriter::open(const std::string &path)
{
    m_file.open(path, std::ios::binary | std::ios::trunc);
    if (!m_file.is_open())
        return false;
    m_file.write(Recording::magic, Recording::magicSize);
    return bool(m_file);
}

int RecordingWriter::playerSize(const std::string &program,
                                const std::vector<std::string> &arguments)
{
    // Each text counts its 0 byte: program "p" with argument "ab" gives 2 + 3 = 5.
    std::size_t size = program.size() + 1;
    for (const std::string &argument : arguments)
        size += argument.size() + 1;
    // Clamped so a huge total cannot wrap to a small or negative int.
    return int(std::min<std::size_t>(size, std::numeric_limits<int>::max()));
}

void RecordingWriter::player(const std::string &program, const std::vector<std::string> &arguments)
{
    const int size = playerSize(program, arguments);
    // A player that does not fit writes no record at all, so the file reads like one with no
    // player record.
    if (!isOpen() || size > Recording::maxPlayerSize)
        return;
    m_file.put(Recording::playerTag);
    for (int i = 0; i < Recording::playerSizeSize; ++i)
        m_file.put(char((size >> (8 * i)) & 0xFF));
    // c_str ends in a 0 byte, so writing size + 1 bytes puts out the terminator the reader splits
    // on.
    m_file.write(program.c_str(), std::streamsize(program.size() + 1));
    for (const std::string &argument : arguments)
        m_file.write(argument.c_str(), std::streamsize(argument.size() + 1));
}

void RecordingWriter::revision(int revision)
{
    // Nothing is written for the default revision, which the reader assumes when there is no
    // revision record.
    if (!isOpen() || revision == Game::defaultRevision)
        return;
    m_file.put(Recording::revisionTag);
    m_file.put(char(revision));
}

void RecordingWriter::startGame(std::uint64_t seed)
{
    if (!isOpen())
        return;
    char bytes[1 + Recording::seedSize];
    bytes[0] = Recording::gameTag;
    for (int i = 0; i < Recording::seedSize; ++i)
        bytes[1 + i] = char((seed >> (8 * i)) & 0xFF);
    m_file.write(bytes, sizeof bytes);
}

void RecordingWriter::startReel(std::uint64_t seed, std::uint32_t firstFrame,
                                std::uint32_t lossFrame, std::uint8_t lossCause)
{
    if (!isOpen())
        return;
    char bytes[1 + Recording::reelSize];
    char *at = bytes;
    *at++ = Recording::reelTag;
    for (int i = 0; i < Recording::seedSize; ++i)
        *at++ = char((seed >> (8 * i)) & 0xFF);
    // firstFrame and then lossFrame, 4 bytes each; with the cause byte this fills the 1 + 17 bytes
    // exactly.
    for (const std::uint32_t number : { firstFrame, lossFrame }) {
        for (int i = 0; i < Recording::frameNumberSize; ++i)
            *at++ = char((number >> (8 * i)) & 0xFF);
    }
    *at = char(lossCause);
    m_file.write(bytes, sizeof bytes);
}

void RecordingWriter::frame(const std::uint8_t *datagram)
{
    if (!isOpen())
        return;
    m_file.put(Recording::frameTag);
    // datagram must point to at least Protocol::datagramSize bytes.
    m_file.write(reinterpret_cast<const char *>(datagram), Protocol::datagramSize);
}

void RecordingWriter::keys(std::uint8_t keyByte)
{
    if (!isOpen())
        return;
    m_file.put(Recording::keysTag);
    m_file.put(char(keyByte));
}

bool RecordingWriter::close()
{
    // Closing a writer that was never opened counts as success.
    if (!isOpen())
        return true;
    // Flushed before the check, so errors in still-buffered writes show in the result.
    m_file.flush();
    const bool good = bool(m_file);
    m_file.close();
    return good;
}
