#include "sim/replayreport.h"

#include "sim/deathreels.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <cstdio>
#include <sstream>

namespace {

QJsonArray stringArray(const std::vector<std::string> &strings)
{
    QJsonArray array;
    for (const std::string &text : strings)
        array.append(QString::fromStdString(text));
    return array;
}

std::string seconds3(double seconds)
{
    char text[32];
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
    for (std::size_t i = 0; i < seeds.size(); ++i)
        out << (i == 0 ? "" : ", ") << seeds[i];
    out << (seeds.empty() ? "none\n" : "\n");
    if (reel)
        out << "  death reel              life lost to " << DeathReels::causeName(reelLossCause)
            << " in frame " << reelLossFrame << "\n";
    out << "  frames in the file      " << framesInFile << " (frames " << firstFrameInFile << " to "
        << lastFrameInFile << ")\n"
        << "  frames sent             " << framesSent;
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
    if (!playerLog.empty())
        out << "  player log              " << playerLog << "\n";
    return out.str();
}

QByteArray ReplayReport::json() const
{
    QJsonArray seedList;
    for (const std::uint64_t seed : seeds)
        seedList.append(QString::number(seed)); // as decimal text, as in a game's summary
    QJsonObject object {
        { "replay", QString::fromStdString(file) },
        { "pacing", QString::fromStdString(pacing) },
        { "player", QString::fromStdString(player) },
        { "playerArguments", stringArray(playerArguments) },
        { "seeds", seedList },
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
    if (reel) {
        object.insert("reelLossFrame", reelLossFrame);
        object.insert("reelLossCause", QString::fromLatin1(DeathReels::causeName(reelLossCause)));
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
