/*
 * Holds the figures of one finished or stopped game and renders them two ways: text() builds a
 * column-aligned summary for the console and json() an indented JSON object. Both read the same
 * fields and share accuracy(). text() leaves out sections that were not measured or not asked for,
 * while json() always writes every figure; only the death reels are conditional in both. The
 * helpers in the anonymous namespace format, round and stringify values for these two renderings.
 */
#include "sim/matchreport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cmath>
#include <cstdio>
#include <sstream>

namespace {

// Keeps the vector's order; an empty vector gives an empty array.
QJsonArray stringArray(const std::vector<std::string> &strings)
{
    QJsonArray array;
    for (const std::string &text : strings)
        array.append(QString::fromStdString(text));
    return array;
}

// The result is cut to 63 characters by the 64-byte buffer; the format must consume exactly one
// double, as "%.1f us" or "%.0f" do here.
std::string formatted(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Measured figures to the digits that mean something, not the clock's noise.
double rounded(double value, double scale)
{
    // Scale is the reciprocal of the step kept: 0.123456 at 1e4 becomes 1234.56, rounds to 1235
    // and returns 0.1235.
    return std::round(value * scale) / scale;
}

constexpr double accuracyScale = 1e4; // four decimals
constexpr double microsecondScale = 10.0; // tenths of a microsecond
constexpr double secondScale = 1e3; // milliseconds

// Seeds go out as decimal strings: a 64-bit seed (the faults' seed derived from
// the game's is above 2^63) has no exact JSON number in Qt's JSON classes, nor in
// readers that hold numbers as doubles.
QString seedText(std::uint64_t seed)
{
    // QString::number prints the full unsigned value, so even 2^64 - 1 comes out digit for digit.
    return QString::number(seed);
}

} // namespace

// Hits over shots as a fraction, not a percentage; 30 hits of 120 shots give 0.25, and no shots at
// all give 0.0 instead of a division by zero.
double MatchReport::accuracy() const
{
    return stats.shotsFired > 0 ? double(stats.hits) / stats.shotsFired : 0.0;
}

// Labels are padded with spaces so every value starts in the same column; the lines after the
// fixed block appear only when their figures were measured or asked for.
std::string MatchReport::text() const
{
    // Both arrays are indexed by Game's enum values, so the order of causes and sizes printed is
    // fixed here, not by the arrays.
    const auto &lost = stats.lossesBy;
    const auto &shot = stats.asteroidsShot;
    std::ostringstream out;
    out << "arcade-sim: seed " << seed << ", revision " << revision << ", " << pacing << ", player "
        << player;
    // Each argument follows the player name after a single space, in the order given on the
    // command line.
    for (const std::string &argument : playerArguments)
        out << ' ' << argument;
    // The game-over and stopped-early notes are independent, so a frame line can carry both, the
    // latter naming the signal held in stoppedBy.
    out << "\n"
        << "  score                   " << score << "\n"
        << "  frames played           " << stats.frames << " of " << framesRequested
        << (gameOver ? " (game over)" : "")
        << (stoppedBy.empty() ? "" : " (stopped early by " + stoppedBy + ")") << "\n"
        << "  wave reached            " << wave << "\n"
        << "  lives lost              " << stats.livesLost << " (asteroid "
        << lost[Game::LostToAsteroid] << ", saucer " << lost[Game::LostToSaucer] << ", saucer shot "
        << lost[Game::LostToSaucerShot] << ", hyperspace " << lost[Game::LostInHyperspace]
        << ", own shot " << lost[Game::LostToOwnShot] << "); extra lives " << stats.extraLives
        << ", lives left " << livesLeft << "\n"
        << "  shots fired             " << stats.shotsFired << "\n"
        << "  hits                    " << stats.hits << "\n"
        << "  accuracy                " << formatted("%.1f %%", 100.0 * accuracy()) << "\n"
        << "  asteroids destroyed     large " << shot[Game::Large] << ", medium "
        << shot[Game::Medium] << ", small " << shot[Game::Small] << "\n"
        << "  saucers destroyed       large " << stats.largeSaucersShot << ", small "
        << stats.smallSaucersShot << " (of " << stats.saucersSeen << " seen)\n"
        << "  hyperspace jumps        " << stats.hyperspaceJumps << "\n"
        << "  missing key packets     " << missingAnswers << "\n"
        << "  late key packets        " << lateAnswers << "\n"
        << "  stray key packets       " << strayAnswers << "\n"
        << "  frames left out for size " << framesLeftOut << "\n"
        << "  datagrams ignored       " << ignoredDatagrams << "\n"
        << "  restarts                " << restarts << "\n"
        << "  round trip              ";
    // With no frame measured the median and percentile are still 0, so the line says "not
    // measured" rather than print zeros as timings.
    if (roundTrips > 0)
        out << "median " << formatted("%.1f us", roundTripMedianUs) << ", 99th percentile "
            << formatted("%.1f us", roundTripP99Us) << " (" << roundTrips << " frames)\n";
    else
        out << "not measured\n";
    if (faultsInjected) {
        out << "  faults injected         frames dropped " << framesDropped << ", duplicated "
            << framesDuplicated << ", reordered " << framesReordered << "; key packets dropped "
            << keyPacketsDropped << "; key delay " << keyDelay;
        // With jitter the delay moves between keyDelay and one frame more: a keyDelay of 2 prints
        // "2 or 3 frames (N frames at 3, M moves)".
        if (jitter > 0)
            out << " or " << keyDelay + 1 << " frames (" << framesDelayedMore << " frames at "
                << keyDelay + 1 << ", " << delayMoves << " moves)";
        else
            out << " frames";
        out << " (fault seed " << faultSeed << ")\n";
    }
    // A peak of 0 means /proc was not read, so the whole line is left out; the early peak is added
    // only when it too was read.
    if (playerPeakKbEnd > 0) {
        out << "  player memory           peak resident ";
        if (playerPeakKbEarly > 0)
            out << playerPeakKbEarly << " kB after the first minute, ";
        out << playerPeakKbEnd << " kB at the end (resident " << playerResidentKbEnd << " kB)\n";
    }
    // When reels were asked for, an empty list prints "none"; each later reel goes on its own
    // line, indented to the value column.
    if (deathReelsKept) {
        out << "  death reels             ";
        if (deathReels.empty())
            out << "none\n";
        for (std::size_t i = 0; i < deathReels.size(); ++i)
            out << (i == 0 ? "" : "                          ") << deathReels[i] << "\n";
    }
    out << "  time                    " << formatted("%.3f s", seconds);
    // The rate is printed only for a positive time, which keeps frames per second from dividing by
    // zero.
    if (seconds > 0)
        out << " (" << formatted("%.0f", stats.frames / seconds) << " frames per second)";
    out << "\n";
    if (!playerLog.empty())
        out << "  player log              " << playerLog << "\n";
    return out.str();
}

// Unlike text(), every key is always written, fault and round-trip figures included when
// unmeasured; measured doubles are rounded, seeds go out as strings and the memory figures are
// cast to qint64, a type QJsonValue takes directly. The player log path is not written.
std::string MatchReport::json() const
{
    const auto &lost = stats.lossesBy;
    const auto &shot = stats.asteroidsShot;
    QJsonObject json {
        { "seed", seedText(seed) },
        { "revision", revision },
        { "pacing", QString::fromStdString(pacing) },
        { "player", QString::fromStdString(player) },
        { "playerArguments", stringArray(playerArguments) },
        { "score", score },
        { "framesRequested", framesRequested },
        { "framesPlayed", stats.frames },
        { "gameOver", gameOver },
        { "wave", wave },
        { "livesLost", stats.livesLost },
        { "livesLostToAsteroid", lost[Game::LostToAsteroid] },
        { "livesLostToSaucer", lost[Game::LostToSaucer] },
        { "livesLostToSaucerShot", lost[Game::LostToSaucerShot] },
        { "livesLostInHyperspace", lost[Game::LostInHyperspace] },
        { "livesLostToOwnShot", lost[Game::LostToOwnShot] },
        { "extraLives", stats.extraLives },
        { "livesLeft", livesLeft },
        { "shotsFired", stats.shotsFired },
        { "hits", stats.hits },
        { "accuracy", rounded(accuracy(), accuracyScale) },
        { "largeAsteroidsDestroyed", shot[Game::Large] },
        { "mediumAsteroidsDestroyed", shot[Game::Medium] },
        { "smallAsteroidsDestroyed", shot[Game::Small] },
        { "largeSaucersDestroyed", stats.largeSaucersShot },
        { "smallSaucersDestroyed", stats.smallSaucersShot },
        { "saucersSeen", stats.saucersSeen },
        { "hyperspaceJumps", stats.hyperspaceJumps },
        { "missingKeyPackets", missingAnswers },
        { "lateKeyPackets", lateAnswers },
        { "strayKeyPackets", strayAnswers },
        { "framesLeftOutForSize", framesLeftOut },
        { "ignoredDatagrams", ignoredDatagrams },
        { "restarts", restarts },
        { "roundTrips", roundTrips },
        { "roundTripMedianUs", rounded(roundTripMedianUs, microsecondScale) },
        { "roundTripP99Us", rounded(roundTripP99Us, microsecondScale) },
        { "faultSeed", seedText(faultSeed) },
        { "framesDropped", framesDropped },
        { "framesDuplicated", framesDuplicated },
        { "framesReordered", framesReordered },
        { "keyPacketsDropped", keyPacketsDropped },
        { "keyDelayFrames", keyDelay },
        { "framesAtHigherDelay", framesDelayedMore },
        { "delayMoves", delayMoves },
        { "playerPeakKbEarly", qint64(playerPeakKbEarly) },
        { "playerPeakKbEnd", qint64(playerPeakKbEnd) },
        { "playerResidentKbEnd", qint64(playerResidentKbEnd) },
        { "seconds", rounded(seconds, secondScale) },
        { "stoppedEarly", !stoppedBy.empty() },
        { "stoppedBy", QString::fromStdString(stoppedBy) },
    };
    // The key exists only with --keep-deaths, so a missing key and an empty array tell "not kept"
    // from "no lives lost".
    if (deathReelsKept) {
        QJsonArray reels;
        for (const std::string &reel : deathReels)
            reels.append(QString::fromStdString(reel));
        json.insert("deathReels", reels);
    }
    // Indented output, converted from the UTF-8 bytes Qt produces to a std::string.
    return QJsonDocument(json).toJson(QJsonDocument::Indented).toStdString();
}
