/*
 * Renders a ReplayReport two ways: text() builds the console summary line by line, and json()
 * builds an indented JSON object with the same figures. Both leave out the recorded-player part
 * unless playerRecorded is set, and the death-reel part unless reel is set. text() passes the
 * recorded player and its arguments through printable(), because they come from the file and may
 * hold control bytes. The helpers convert string lists to JSON arrays and format seconds to three
 * decimals.
 */
#include "sim/replayreport.h"

#include "sim/deathreels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <sstream>

namespace {

// Converts each std::string to a QString, keeping the order; an empty vector gives an empty array.
QJsonArray stringArray(const std::vector<std::string> &strings)
{
    QJsonArray array;
    for (const std::string &text : strings)
        array.append(QString::fromStdString(text));
    return array;
}

// Recorded text as the console may show it: control bytes as \xNN.
std::string printable(const std::string &text)
{
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Only C0 controls and DEL are escaped. A tab (0x09) becomes the four characters \x09,
        // while bytes from 0x80 up pass through unchanged.
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            // "\xNN" is four characters plus the terminator, so eight bytes leave room.
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out;
}

std::string seconds3(double seconds)
{
    char text[32];
    // For example, 12.3456 becomes "12.346 s".
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

} // namespace

std::string ReplayReport::text() const
{
    std::ostringstream out;
    out << "arcade-sim: replay of " << file << ", " << pacing << ", player " << player;
    for (const std::string &argument : playerArguments)
        out << ' ' << argument;
    out << "\n"
        << "  recorded seeds          ";
    // Seeds are joined by ", "; when there are none, the loop writes nothing and the next line
    // prints "none".
    for (std::size_t i = 0; i < seeds.size(); ++i)
        out << (i == 0 ? "" : ", ") << seeds[i];
    out << (seeds.empty() ? "none\n" : "\n");
    out << "  recorded revision       " << revision << "\n";
    out << "  recorded player         ";
    if (playerRecorded) {
        out << printable(recordedPlayer);
        for (const std::string &argument : recordedPlayerArguments)
            out << ' ' << printable(argument);
        out << "\n";
    } else {
        out << "none named\n";
    }
    if (reel)
        out << "  death reel              life lost to " << DeathReels::causeName(reelLossCause)
            << " in frame " << reelLossFrame << "\n";
    out << "  frames in the file      " << framesInFile << " (frames " << firstFrameInFile << " to "
        << lastFrameInFile << ")\n"
        << "  frames sent             " << framesSent;
    // A frame range is shown only when something was sent; otherwise first/last would be
    // meaningless zeros.
    if (framesSent > 0)
        out << " (frames " << firstFrameSent << " to " << lastFrameSent << ")";
    if (!stoppedBy.empty())
        out << " (stopped early by " << stoppedBy << ")";
    out << "\n"
        << "  answered                " << framesAnswered << "\n"
        << "  late key packets        " << lateAnswers << "\n"
        << "  missing key packets     " << missingAnswers << "\n"
        << "  stray key packets       " << strayAnswers << "\n"
        << "  datagrams ignored       " << ignoredDatagrams << "\n"
        << "  restarts                " << restarts << "\n"
        << "  time                    " << seconds3(seconds) << "\n";
    // playerLog is empty when output went to the screen or no program ran, so the line is dropped.
    if (!playerLog.empty())
        out << "  player log              " << playerLog << "\n";
    return out.str();
}

QByteArray ReplayReport::json() const
{
    QJsonArray seedList;
    // Decimal text keeps every digit of seeds above 2^53, which a JSON number held as a double
    // would round.
    for (const std::uint64_t seed : seeds)
        seedList.append(QString::number(seed)); // as decimal text, as in a game's summary
    QJsonObject object {
        { "replay", QString::fromStdString(file) },
        { "pacing", QString::fromStdString(pacing) },
        { "player", QString::fromStdString(player) },
        { "playerArguments", stringArray(playerArguments) },
        { "seeds", seedList },
        { "revision", revision },
        { "framesInFile", framesInFile },
        { "firstFrameInFile", firstFrameInFile },
        { "lastFrameInFile", lastFrameInFile },
        { "framesSent", framesSent },
        { "firstFrameSent", firstFrameSent },
        { "lastFrameSent", lastFrameSent },
        { "framesAnswered", framesAnswered },
        { "lateKeyPackets", lateAnswers },
        { "missingKeyPackets", missingAnswers },
        { "strayKeyPackets", strayAnswers },
        { "ignoredDatagrams", ignoredDatagrams },
        { "restarts", restarts },
        { "seconds", seconds },
        { "stoppedEarly", !stoppedBy.empty() },
        { "stoppedBy", QString::fromStdString(stoppedBy) },
    };
    // These keys appear only when the file named a player, so readers must treat them as optional.
    if (playerRecorded) {
        object.insert("recordedPlayer", QString::fromStdString(recordedPlayer));
        object.insert("recordedPlayerArguments", stringArray(recordedPlayerArguments));
    }
    // The loss cause is written by name, not as its number, matching the text summary.
    if (reel) {
        object.insert("reelLossFrame", reelLossFrame);
        object.insert("reelLossCause", QString::fromLatin1(DeathReels::causeName(reelLossCause)));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
