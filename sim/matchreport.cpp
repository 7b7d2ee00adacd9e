#include "sim/matchreport.h"

#include <cstdio>
#include <sstream>

namespace {

std::string formatted(const char *format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Players are named by the command line; keep the JSON valid whatever it holds.
std::string jsonString(const std::string &value)
{
    std::string quoted = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

} // namespace

double MatchReport::accuracy() const
{
    return stats.shotsFired > 0 ? double(stats.hits) / stats.shotsFired : 0.0;
}

std::string MatchReport::text() const
{
    const auto &lost = stats.lossesBy;
    const auto &shot = stats.asteroidsShot;
    std::ostringstream out;
    out << "arcade-sim: seed " << seed << ", " << pacing << ", player " << player << "\n"
        << "  score                   " << score << "\n"
        << "  frames played           " << stats.frames << " of " << framesRequested
        << (gameOver ? " (game over)" : "") << "\n"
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
        << "  frames left out for size " << framesLeftOut << "\n"
        << "  datagrams ignored       " << ignoredDatagrams << "\n"
        << "  restarts                " << restarts << "\n"
        << "  round trip              ";
    if (roundTrips > 0)
        out << "median " << formatted("%.1f us", roundTripMedianUs) << ", 99th percentile "
            << formatted("%.1f us", roundTripP99Us) << " (" << roundTrips << " frames)\n";
    else
        out << "not measured\n";
    if (faultsInjected)
        out << "  faults injected         frames dropped " << framesDropped << ", duplicated "
            << framesDuplicated << ", reordered " << framesReordered << "; key packets dropped "
            << keyPacketsDropped << " (fault seed " << faultSeed << ")\n";
    if (playerPeakKbEnd > 0) {
        out << "  player memory           peak resident ";
        if (playerPeakKbEarly > 0)
            out << playerPeakKbEarly << " kB after the first minute, ";
        out << playerPeakKbEnd << " kB at the end (resident " << playerResidentKbEnd << " kB)\n";
    }
    if (deathReelsKept) {
        out << "  death reels             ";
        if (deathReels.empty())
            out << "none\n";
        for (std::size_t i = 0; i < deathReels.size(); ++i)
            out << (i == 0 ? "" : "                          ") << deathReels[i] << "\n";
    }
    out << "  time                    " << formatted("%.3f s", seconds);
    if (seconds > 0)
        out << " (" << formatted("%.0f", stats.frames / seconds) << " frames per second)";
    out << "\n";
    return out.str();
}

std::string MatchReport::json() const
{
    const auto &lost = stats.lossesBy;
    const auto &shot = stats.asteroidsShot;
    // One member per line, so that scripts can read it with line tools too.
    std::ostringstream out;
    out << "{\n"
        << "  \"seed\": " << seed << ",\n"
        << "  \"pacing\": " << jsonString(pacing) << ",\n"
        << "  \"player\": " << jsonString(player) << ",\n"
        << "  \"score\": " << score << ",\n"
        << "  \"framesRequested\": " << framesRequested << ",\n"
        << "  \"framesPlayed\": " << stats.frames << ",\n"
        << "  \"gameOver\": " << (gameOver ? "true" : "false") << ",\n"
        << "  \"wave\": " << wave << ",\n"
        << "  \"livesLost\": " << stats.livesLost << ",\n"
        << "  \"livesLostToAsteroid\": " << lost[Game::LostToAsteroid] << ",\n"
        << "  \"livesLostToSaucer\": " << lost[Game::LostToSaucer] << ",\n"
        << "  \"livesLostToSaucerShot\": " << lost[Game::LostToSaucerShot] << ",\n"
        << "  \"livesLostInHyperspace\": " << lost[Game::LostInHyperspace] << ",\n"
        << "  \"livesLostToOwnShot\": " << lost[Game::LostToOwnShot] << ",\n"
        << "  \"extraLives\": " << stats.extraLives << ",\n"
        << "  \"livesLeft\": " << livesLeft << ",\n"
        << "  \"shotsFired\": " << stats.shotsFired << ",\n"
        << "  \"hits\": " << stats.hits << ",\n"
        << "  \"accuracy\": " << formatted("%.4f", accuracy()) << ",\n"
        << "  \"largeAsteroidsDestroyed\": " << shot[Game::Large] << ",\n"
        << "  \"mediumAsteroidsDestroyed\": " << shot[Game::Medium] << ",\n"
        << "  \"smallAsteroidsDestroyed\": " << shot[Game::Small] << ",\n"
        << "  \"largeSaucersDestroyed\": " << stats.largeSaucersShot << ",\n"
        << "  \"smallSaucersDestroyed\": " << stats.smallSaucersShot << ",\n"
        << "  \"saucersSeen\": " << stats.saucersSeen << ",\n"
        << "  \"hyperspaceJumps\": " << stats.hyperspaceJumps << ",\n"
        << "  \"missingKeyPackets\": " << missingAnswers << ",\n"
        << "  \"framesLeftOutForSize\": " << framesLeftOut << ",\n"
        << "  \"ignoredDatagrams\": " << ignoredDatagrams << ",\n"
        << "  \"restarts\": " << restarts << ",\n"
        << "  \"roundTrips\": " << roundTrips << ",\n"
        << "  \"roundTripMedianUs\": " << formatted("%.1f", roundTripMedianUs) << ",\n"
        << "  \"roundTripP99Us\": " << formatted("%.1f", roundTripP99Us) << ",\n"
        << "  \"faultSeed\": " << faultSeed << ",\n"
        << "  \"framesDropped\": " << framesDropped << ",\n"
        << "  \"framesDuplicated\": " << framesDuplicated << ",\n"
        << "  \"framesReordered\": " << framesReordered << ",\n"
        << "  \"keyPacketsDropped\": " << keyPacketsDropped << ",\n"
        << "  \"playerPeakKbEarly\": " << playerPeakKbEarly << ",\n"
        << "  \"playerPeakKbEnd\": " << playerPeakKbEnd << ",\n"
        << "  \"playerResidentKbEnd\": " << playerResidentKbEnd << ",\n";
    if (deathReelsKept) {
        out << "  \"deathReels\": [";
        for (std::size_t i = 0; i < deathReels.size(); ++i)
            out << (i == 0 ? "" : ", ") << jsonString(deathReels[i]);
        out << "],\n";
    }
    out << "  \"seconds\": " << formatted("%.3f", seconds) << "\n"
        << "}\n";
    return out.str();
}
