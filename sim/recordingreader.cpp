/*
 * Reads a recording record by record. open checks the magic and resets the counters; each call to
 * next then reads one tag byte and the fixed-size or sized payload behind it into the caller's
 * Record. Every failure goes through fail, which sets the error flag and stamps the message with
 * the offset and number of the record being read, so next keeps returning false afterwards and
 * error() tells a damaged file from its end. Fields of Record that a tag does not concern keep
 * whatever an earlier record left in them.
 */
#include "sim/recordingreader.h"

#include "machine/game.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Assembles size bytes, least significant first, so bytes 0x34 0x12 with size 2 give 0x1234; the
// shift is done in Number, which must hold 8 * size bits.
template <typename Number>
Number littleEndian(const std::uint8_t *bytes, int size)
{
    Number value = 0;
    for (int i = 0; i < size; ++i)
        value |= Number(bytes[i]) << (8 * i);
    return value;
}

} // namespace

bool RecordingReader::open(const std::string &path)
{
    m_error = false;
    m_errorString.clear();
    // Offsets in messages count the magic's 8 bytes, so the first record is reported at byte 8 and
    // numbered 0.
    m_offset = 0;
    m_records = 0;
    m_file.open(path, std::ios::binary);
    if (!m_file.is_open()) {
        m_error = true;
        m_errorString = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    char magic[Recording::magicSize];
    m_file.read(magic, sizeof magic);
    // gcount separates an empty file (0 bytes) from one that is short or wrong, so the message can
    // say which.
    const std::streamsize got = m_file.gcount();
    if (got == 0) {
        m_error = true;
        m_errorString = "the file is empty";
        return false;
    }
    if (got < Recording::magicSize
        || std::memcmp(magic, Recording::magic, Recording::magicSize) != 0) {
        m_error = true;
        m_errorString = std::string("not a recording: it does not start with ") + Recording::magic;
        return false;
    }
    m_offset = Recording::magicSize;
    return true;
}

bool RecordingReader::fail(const std::string &what)
{
    m_error = true;
    // For example "frame record cut short: 1000 of 1026 bytes at byte 8 (record 0)"; m_offset has
    // not yet moved past the damaged record, so it points at the record's tag.
    m_errorString = what + " at byte " + std::to_string(m_offset) + " (record "
        + std::to_string(m_records) + ")";
    return false;
}

bool RecordingReader::readBytes(std::uint8_t *bytes, int size, const char *what)
{
    m_file.read(reinterpret_cast<char *>(bytes), size);
    // Any partial read counts as a record cut short, whatever stopped it; gcount gives how many
    // bytes did come.
    if (m_file.gcount() == size)
        return true;
    return fail(std::string(what) + " record cut short: " + std::to_string(m_file.gcount()) + " of "
                + std::to_string(size) + " bytes");
}

// size: the record's bytes after its tag.
bool RecordingReader::readPlayer(Record &record, int &size)
{
    std::uint8_t sizeBytes[Recording::playerSizeSize];
    if (!readBytes(sizeBytes, sizeof sizeBytes, "player"))
        return false;
    // Two bytes allow up to 65535, so the size is checked against maxPlayerSize before the text is
    // allocated.
    const int textSize = littleEndian<int>(sizeBytes, Recording::playerSizeSize);
    if (textSize > Recording::maxPlayerSize)
        return fail("player record too long: " + std::to_string(textSize) + " bytes (at most "
                    + std::to_string(Recording::maxPlayerSize) + ")");
    std::string text(std::size_t(textSize), '\0');
    if (!readBytes(reinterpret_cast<std::uint8_t *>(text.data()), textSize, "player"))
        return false;
    // Every text ends in a 0 byte, so the last byte must be one; a size of 0 fails here too, since
    // the program's name must be present.
    if (text.empty() || text.back() != '\0')
        return fail("player record damaged: it does not end with a 0 byte");
    // Cleared because the caller may reuse one Record, and the loop below only appends.
    record.playerArguments.clear();
    std::size_t start = 0;
    // Splits at each 0 byte: the first piece is the program, the rest are arguments in order;
    // "prog\0-x\0\0" gives program "prog" and arguments "-x" and "".
    for (std::size_t end = text.find('\0'); end != std::string::npos;
         start = end + 1, end = text.find('\0', start)) {
        std::string part = text.substr(start, end - start);
        if (start == 0)
            record.player = std::move(part);
        else
            record.playerArguments.push_back(std::move(part));
    }
    // The tag byte is not included; next adds it.
    size = Recording::playerSizeSize + textSize;
    return true;
}

bool RecordingReader::next(Record &record)
{
    // Once a record has failed, the reader stays stopped.
    if (m_error)
        return false;
    const int tag = m_file.get();
    // End of file is clean only at a tag; an end inside a record is caught by readBytes as a
    // cut-short record.
    if (tag == std::char_traits<char>::eof())
        return false;
    record.tag = char(tag);
    int size = 0;
    switch (record.tag) {
    case Recording::playerTag:
        if (!readPlayer(record, size))
            return false;
        break;
    case Recording::revisionTag: {
        std::uint8_t byte = 0;
        if (!readBytes(&byte, 1, "revision"))
            return false;
        // A byte the machine does not know as a revision marks the record as damaged.
        if (!Game::isRevision(byte))
            return fail("revision record damaged: the machine has no revision "
                        + std::to_string(byte));
        record.revision = byte;
        size = 1;
        break;
    }
    case Recording::gameTag: {
        std::uint8_t bytes[Recording::seedSize];
        if (!readBytes(bytes, sizeof bytes, "game"))
            return false;
        record.seed = littleEndian<std::uint64_t>(bytes, Recording::seedSize);
        size = sizeof bytes;
        break;
    }
    case Recording::reelTag: {
        std::uint8_t bytes[Recording::reelSize];
        if (!readBytes(bytes, sizeof bytes, "death reel"))
            return false;
        const std::uint8_t *at = bytes;
        record.seed = littleEndian<std::uint64_t>(at, Recording::seedSize);
        at += Recording::seedSize;
        record.firstFrame = littleEndian<std::uint32_t>(at, Recording::frameNumberSize);
        at += Recording::frameNumberSize;
        record.lossFrame = littleEndian<std::uint32_t>(at, Recording::frameNumberSize);
        at += Recording::frameNumberSize;
        record.lossCause = *at;
        size = sizeof bytes;
        break;
    }
    case Recording::frameTag:
        if (!readBytes(record.datagram.data(), int(record.datagram.size()), "frame"))
            return false;
        size = int(record.datagram.size());
        break;
    case Recording::keysTag:
        if (!readBytes(&record.keyByte, 1, "keys"))
            return false;
        size = 1;
        break;
    // An unknown tag stops the reading, because its length is unknown and nothing after it can be
    // found; printable tags are shown as a character as well.
    default: {
        char text[48];
        const auto byte = static_cast<unsigned char>(record.tag);
        if (byte >= 0x20 && byte < 0x7F)
            std::snprintf(text, sizeof text, "unknown record tag '%c' (0x%02X)", byte, byte);
        else
            std::snprintf(text, sizeof text, "unknown record tag 0x%02X", byte);
        return fail(text);
    }
    }
    // The offset and count advance only after the whole record has been read, so fail reports
    // where a damaged record starts.
    m_offset += 1 + size;
    ++m_records;
    return true;
}
