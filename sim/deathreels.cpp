/*
 * frame copies each datagram and its keys into a ring slot chosen by the game frame modulo
 * ringFrames, and watches stats.livesLost. A change marks a pending loss. writePending then writes
 * a reel running from up to framesBeforeLoss frames before that loss to the newest frame. It does
 * so once framesAfterLoss frames have followed, or at the next loss, a new game or finish. open
 * checks the directory with a temporary file and allocates the ring.
 */
#include "sim/deathreels.h"

#include "sim/recordingwriter.h"

#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>

QString DeathReels::fileName(std::uint64_t seed, int lossFrame)
{
    return QStringLiteral("death-seed%1-frame%2.rec")
        .arg(seed)
        .arg(lossFrame, 6, 10, QLatin1Char('0'));
}

const char *DeathReels::causeName(int cause)
{
    switch (cause) {
    case Game::LostToAsteroid:
        return "asteroid";
    case Game::LostToSaucer:
        return "saucer";
    case Game::LostToSaucerShot:
        return "saucer shot";
    case Game::LostInHyperspace:
        return "hyperspace";
    case Game::LostToOwnShot:
        return "own shot";
    default:
        return "unknown";
    }
}

bool DeathReels::open(const QString &dir)
{
    if (!QDir().mkpath(dir)) {
        m_error = QStringLiteral("cannot make the directory %1 for death reels").arg(dir);
        return false;
    }
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".arcade-sim-probe-XXXXXX")));
    if (!probe.open()) {
        m_error
            = QStringLiteral("cannot write death reels in %1: %2").arg(dir, probe.errorString());
        return false;
    }
    m_dir = dir;
    m_datagrams.assign(std::size_t(ringFrames) * Protocol::datagramSize, 0);
    return true;
}

void DeathReels::setPlayer(const std::string &program, const std::vector<std::string> &arguments)
{
    m_player = program;
    m_playerArguments = arguments;
}

void DeathReels::startGame(std::uint64_t seed)
{
    if (!isOpen())
        return;
    writePending();
    m_seed = seed;
    m_firstFrame = 1;
    m_lastFrame = 0;
    m_livesLost = 0;
    m_lossesBy.fill(0);
}

void DeathReels::frame(const std::uint8_t *datagram, std::uint8_t keys, int gameFrame,
                       const Game::Stats &stats)
{
    if (!isOpen())
        return;
    // Example: frame 661 goes into slot 1 and overwrites frame 1, so m_firstFrame becomes max(1,
    // 661 - 660 + 1) = 2.
    const int slot = gameFrame % ringFrames;
    std::memcpy(m_datagrams.data() + std::size_t(slot) * Protocol::datagramSize, datagram,
                Protocol::datagramSize);
    m_keys[std::size_t(slot)] = keys;
    m_lastFrame = gameFrame;
    m_firstFrame = std::max(m_firstFrame, gameFrame - ringFrames + 1);

    // Example: a loss at 1000 is written at frame 1060 as frames 401 to 1060, all still in the
    // ring.
    if (m_pendingLoss != 0 && gameFrame - m_pendingLoss >= framesAfterLoss)
        writePending();
    if (stats.livesLost != m_livesLost) {
        writePending(); // two losses closer than the reel's tail: the first one ends here
        m_livesLost = stats.livesLost;
        m_pendingLoss = gameFrame;
        // If several causes changed in one frame, the highest-numbered one is kept; if none
        // changed, the previous cause stays.
        for (int cause = 0; cause < Game::lossCauseCount; ++cause) {
            if (stats.lossesBy[std::size_t(cause)] != m_lossesBy[std::size_t(cause)])
                m_pendingCause = cause;
        }
        m_lossesBy = stats.lossesBy;
    }
}

void DeathReels::finish()
{
    if (isOpen())
        writePending();
}

void DeathReels::writePending()
{
    if (m_pendingLoss == 0)
        return;
    const int loss = m_pendingLoss;
    m_pendingLoss = 0;
    const int first = std::max(m_firstFrame, loss - framesBeforeLoss + 1);
    const QString path = QDir(m_dir).filePath(fileName(m_seed, loss));

    RecordingWriter writer;
    bool written = writer.open(path.toStdString());
    if (!m_player.empty())
        writer.player(m_player, m_playerArguments);
    writer.revision(m_revision);
    writer.startReel(m_seed, std::uint32_t(first), std::uint32_t(loss),
                     std::uint8_t(m_pendingCause));
    for (int frame = first; frame <= m_lastFrame; ++frame) {
        const int slot = frame % ringFrames;
        writer.keys(m_keys[std::size_t(slot)]);
        writer.frame(m_datagrams.data() + std::size_t(slot) * Protocol::datagramSize);
    }
    // close is called even when open failed, and the reel is listed only if both succeeded; only
    // the first error is kept.
    written = writer.close() && written;
    if (written)
        m_files.push_back(path.toStdString());
    else if (m_error.isEmpty())
        m_error = QStringLiteral("cannot write the death reel %1").arg(path);
}
