#include "sim/recordingreader.h"

#include <cstring>

bool RecordingReader::open(const std::string &path)
{
    m_error = false;
    m_file.open(path, std::ios::binary);
    char magic[Recording::magicSize];
    if (!m_file.read(magic, sizeof magic)
        || std::memcmp(magic, Recording::magic, Recording::magicSize) != 0) {
        m_error = true;
        return false;
    }
    return true;
}

bool RecordingReader::next(Record &record)
{
    const int tag = m_file.get();
    if (tag == std::char_traits<char>::eof())
        return false;
    record.tag = char(tag);
    switch (record.tag) {
    case Recording::gameTag: {
        unsigned char bytes[Recording::seedSize];
        if (!m_file.read(reinterpret_cast<char *>(bytes), sizeof bytes))
            break;
        record.seed = 0;
        for (int i = 0; i < Recording::seedSize; ++i)
            record.seed |= std::uint64_t(bytes[i]) << (8 * i);
        return true;
    }
    case Recording::frameTag:
        if (!m_file.read(reinterpret_cast<char *>(record.datagram.data()), record.datagram.size()))
            break;
        return true;
    case Recording::keysTag: {
        const int key = m_file.get();
        if (key == std::char_traits<char>::eof())
            break;
        record.keyByte = std::uint8_t(key);
        return true;
    }
    default:
        break;
    }
    m_error = true;
    return false;
}
