/*
 * Tests the simulator's command-line parsing without running a game or a replay. Each case splits
 * a string into an argument list and hands it to parseOptions. It then checks one of three
 * outcomes: the settings it produced, the error text and exit code of a failed parse, or a request
 * to show help or list players. fieldsOf turns an Options into a map from name to text, so each
 * settings row lists only the fields it cares about and leaves the rest unchecked.
 */
#include "sim/match.h"
#include "sim/options.h"

#include <QMap>
#include <QtTest>

// arcade-sim's command line, read without running anything: the settings a line
// gives, and the message and exit code of one that is wrong.
class tst_Options : public QObject
{
    Q_OBJECT

private slots:
    void settings_data();
    void settings();
    void errors_data();
    void errors();
    void helpAndVersionAreLeftToTheParser_data();
    void helpAndVersionAreLeftToTheParser();
    void listPlayers();
};

namespace {

using Fields = QMap<QString, QString>;

// Splits only on single spaces and drops empty pieces, so "" yields just the program name and no
// argument can itself contain a space. The program name comes first, where argv[0] would be.
QStringList commandLine(const QString &arguments)
{
    return QStringList { QStringLiteral("arcade-sim") }
    + arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Any value other than Lockstep prints as "realtime", so the rows can only tell the two pacings
// apart.
QString pacing(Match::Pacing pacing)
{
    return pacing == Match::Lockstep ? QStringLiteral("lockstep") : QStringLiteral("realtime");
}

// The settings by name, as the rows below give them: the game's plain, the
// replay's after "replay.".
Fields fieldsOf(const Options &options)
{
    // Numbers go through QString::number, so a share of 0.25 reads "0.25" and the largest quint64
    // seed reads in full. Booleans read "yes" or "no", addresses use toString, and argument lists
    // are joined with '|': {"--engine", "planner"} gives "--engine|planner" and an empty list
    // gives "". The revision is cast to int before printing.
    const Match::Settings &game = options.game;
    const FaultyLink::Faults &faults = game.faults;
    const Replay::Settings &replay = options.replay;
    return {
        { "run", QString::number(options.run) },
        { "json", options.jsonPath },
        { "bind", game.bindAddress.toString() },
        { "port", QString::number(game.port) },
        { "seed", QString::number(game.seed) },
        { "frames", QString::number(game.frames) },
        { "pacing", pacing(game.pacing) },
        { "timeout", QString::number(game.answerTimeoutMs) },
        { "player", game.player },
        { "playerArguments", game.playerArguments.join(QLatin1Char('|')) },
        { "playerLog", game.playerLog },
        { "playerScreen", game.playerScreen ? "yes" : "no" },
        { "record", game.recordPath },
        { "timeline", game.timelinePath },
        { "deaths", game.deathReelDir },
        { "progress", game.progress ? "yes" : "no" },
        { "drop", QString::number(faults.drop) },
        { "duplicate", QString::number(faults.duplicate) },
        { "reorder", QString::number(faults.reorder) },
        { "dropKeys", QString::number(faults.dropKeys) },
        { "keyDelay", QString::number(faults.keyDelay) },
        { "jitter", QString::number(faults.jitter) },
        { "faultSeed", QString::number(faults.seed) },
        { "revision", QString::number(int(game.revision)) },
        { "replay.path", replay.path },
        { "replay.bind", replay.bindAddress.toString() },
        { "replay.port", QString::number(replay.port) },
        { "replay.pacing", pacing(replay.pacing) },
        { "replay.timeout", QString::number(replay.answerTimeoutMs) },
        { "replay.from", QString::number(replay.from) },
        { "replay.frames", QString::number(replay.frames) },
        { "replay.player", replay.player },
        { "replay.playerArguments", replay.playerArguments.join(QLatin1Char('|')) },
        { "replay.playerLog", replay.playerLog },
        { "replay.playerScreen", replay.playerScreen ? "yes" : "no" },
        { "replay.progress", replay.progress ? "yes" : "no" },
    };
}

// The run modes as text, so a row can compare "run" against them like any other field.
const QString game = QString::number(Options::PlayGame);
const QString replay = QString::number(Options::PlayReplay);

} // namespace

void tst_Options::settings_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<Fields>("expected"); // the fields a row names; others unchecked

    // The fault seed has no fixed default here: it is derived from the default game seed 1 through
    // Match::faultSeedFor, and the row would still hold if that derivation changed.
    QTest::newRow("defaults")
        << ""
        << Fields {
               { "run", game },          { "json", "" },
               { "bind", "127.0.0.1" },  { "port", "1979" },
               { "seed", "1" },          { "frames", "18000" },
               { "pacing", "realtime" }, { "timeout", "50" },
               { "player", "" },         { "playerArguments", "" },
               { "playerLog", "" },      { "record", "" },
               { "timeline", "" },       { "deaths", "" },
               { "progress", "yes" },    { "drop", "0" },
               { "duplicate", "0" },     { "reorder", "0" },
               { "dropKeys", "0" },      { "keyDelay", "0" },
               { "jitter", "0" },        { "faultSeed", QString::number(Match::faultSeedFor(1)) },
               { "revision", "4" }
           };
    QTest::newRow("the machine's revision 2") << "--revision 2" << Fields { { "revision", "2" } };
    // The seed 2^64 - 1 is the top of the accepted range, and the fault seed follows it through
    // faultSeedFor. --quiet shows up as progress "no", and port 0 is accepted.
    QTest::newRow("a game's own options")
        << "--seed 18446744073709551615 --frames 600 --lockstep --timeout 2000 --record g.rec "
           "--timeline g.csv --keep-deaths reels --json g.json --quiet --bind 127.0.0.5 --port 0"
        << Fields { { "run", game },
                    { "seed", "18446744073709551615" },
                    { "frames", "600" },
                    { "pacing", "lockstep" },
                    { "timeout", "2000" },
                    { "record", "g.rec" },
                    { "timeline", "g.csv" },
                    { "deaths", "reels" },
                    { "json", "g.json" },
                    { "progress", "no" },
                    { "bind", "127.0.0.5" },
                    { "port", "0" },
                    { "faultSeed",
                      QString::number(Match::faultSeedFor(std::numeric_limits<quint64>::max())) } };
    // Naming realtime alone is allowed; only naming both pacings fails (see errors).
    QTest::newRow("realtime said") << "--realtime" << Fields { { "pacing", "realtime" } };
    // A built-in player's name leaves playerLog empty: no log file is set for it.
    QTest::newRow("built-in player")
        << "--player spinner" << Fields { { "player", "spinner" }, { "playerLog", "" } };
    QTest::newRow("built-in reference player")
        << "--player oracle" << Fields { { "player", "oracle" }, { "playerLog", "" } };
    // The default file is named once the port is bound (PlayerProcess).
    QTest::newRow("program logs to the default file")
        << "--player ./play"
        << Fields { { "player", "./play" }, { "playerLog", "" }, { "playerScreen", "no" } };
    QTest::newRow("program logs to a file")
        << "--player ./play --player-log p.log" << Fields { { "playerLog", "p.log" } };
    QTest::newRow("program on the screen")
        << "--player ./play --player-screen"
        << Fields { { "playerLog", "" }, { "playerScreen", "yes" } };
    // The parser takes the argument after --player-arg whatever it looks like, one
    // of the stand-in's own options too; in the order given.
    QTest::newRow("program arguments apart")
        << "--player ./play --player-arg --engine --player-arg planner"
        << Fields { { "playerArguments", "--engine|planner" } };
    // Only the first '=' splits the option from its value, so the second '=' stays inside the one
    // argument.
    QTest::newRow("program argument joined")
        << "--player ./play --player-arg=--engine=planner"
        << Fields { { "playerArguments", "--engine=planner" } };
    // Values after --player-arg are not read as options of their own: --help here does not ask for
    // help, the run stays a game, and the later --seed 4 is still parsed.
    QTest::newRow("program arguments like the stand-in's own")
        << "--player ./play --player-arg --help --player-arg --seed --player-arg=-v --seed 4"
        << Fields { { "run", game }, { "playerArguments", "--help|--seed|-v" }, { "seed", "4" } };
    QTest::newRow("program on another port")
        << "--player ./play --port 2000" << Fields { { "port", "2000" } };
    // An explicit --fault-seed replaces the seed that would otherwise be derived from the game's
    // seed.
    QTest::newRow("faults with their own seed")
        << "--player ./play --drop 0.25 --duplicate 1 --reorder 0 --drop-keys 0.5 --fault-seed 3"
        << Fields { { "drop", "0.25" },
                    { "duplicate", "1" },
                    { "reorder", "0" },
                    { "dropKeys", "0.5" },
                    { "faultSeed", "3" } };
    QTest::newRow("keys delayed, the delay wandering")
        << "--player ./play --key-delay 2 --jitter 0.05"
        << Fields { { "keyDelay", "2" }, { "jitter", "0.05" } };
    // 60 frames is the upper bound; 61 is rejected in errors.
    QTest::newRow("the longest key delay")
        << "--player ./play --key-delay 60" << Fields { { "keyDelay", "60" } };
    // Without --fault-seed, the fault seed is faultSeedFor(9), taken from the game's seed.
    QTest::newRow("faults seeded by the game")
        << "--player ./play --drop 0.1 --seed 9"
        << Fields { { "faultSeed", QString::number(Match::faultSeedFor(9)) } };
    // Without --player, the replay waits for whoever sends a start packet. from and frames stay at
    // 0, and the link settings take the same defaults as a game's.
    QTest::newRow("replay to whoever starts") << "--replay r.rec"
                                              << Fields { { "run", replay },
                                                          { "replay.path", "r.rec" },
                                                          { "replay.bind", "127.0.0.1" },
                                                          { "replay.port", "1979" },
                                                          { "replay.pacing", "realtime" },
                                                          { "replay.timeout", "50" },
                                                          { "replay.from", "0" },
                                                          { "replay.frames", "0" },
                                                          { "replay.player", "" },
                                                          { "replay.playerArguments", "" },
                                                          { "replay.playerLog", "" },
                                                          { "replay.progress", "yes" } };
    // In replay mode the link options fill replay's fields instead of game's. --json goes to the
    // shared jsonPath either way.
    QTest::newRow("replay with the link's options")
        << "--replay r.rec --lockstep --timeout 200 --frames 30 --from 12 --player ./play "
           "--bind 127.0.0.5 --port 0 --quiet --json r.json"
        << Fields { { "run", replay },
                    { "replay.bind", "127.0.0.5" },
                    { "replay.port", "0" },
                    { "replay.pacing", "lockstep" },
                    { "replay.timeout", "200" },
                    { "replay.from", "12" },
                    { "replay.frames", "30" },
                    { "replay.player", "./play" },
                    { "replay.playerArguments", "" },
                    { "replay.playerLog", "" },
                    { "replay.playerScreen", "no" },
                    { "replay.progress", "no" },
                    { "json", "r.json" } };
    QTest::newRow("replay to a program with its arguments")
        << "--replay r.rec --player ./play --player-arg -x --player-arg y"
        << Fields { { "run", replay }, { "replay.playerArguments", "-x|y" } };
}

// The error must be empty before any field is compared, so a failed parse is reported as such
// rather than as a mismatched field.
void tst_Options::settings()
{
    QFETCH(QString, arguments);
    QFETCH(Fields, expected);

    const Options options = parseOptions(commandLine(arguments));
    QCOMPARE(options.error, QString());
    const Fields fields = fieldsOf(options);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // Checks that the key exists before comparing it. Without this, a misspelt key in a row
        // would read as an empty string and pass wherever "" was expected.
        QVERIFY2(fields.contains(it.key()), qPrintable(it.key()));
        QCOMPARE(fields.value(it.key()), it.value());
    }
}

void tst_Options::errors_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("exitCode");

    // Every row expects the same usage exit code; only the message tells the cases apart.
    const int usage = Options::usageExitCode;
    // The unknown option is named without its leading dashes.
    QTest::newRow("unknown option") << "--fast"
                                    << "Unknown option 'fast'." << usage;
    QTest::newRow("missing value") << "--frames"
                                   << "Missing value after '--frames'." << usage;
    QTest::newRow("seed without a value") << "--seed"
                                          << "Missing value after '--seed'." << usage;
    QTest::newRow("positional") << "game.rec"
                                << "unexpected argument game.rec" << usage;
    // --list-players is answered before the value checks, but a stray positional argument still
    // fails the parse.
    QTest::newRow("positional with the listing") << "--list-players extra"
                                                 << "unexpected argument extra" << usage;
    QTest::newRow("bind not an address") << "--bind here"
                                         << "--bind wants an IP address, not here" << usage;
    QTest::newRow("port too high") << "--port 65536"
                                   << "--port wants 0 to 65535" << usage;
    // -1 gets the same range message as 65536, so both ends of the port range are checked.
    QTest::newRow("port negative") << "--port -1"
                                   << "--port wants 0 to 65535" << usage;
    QTest::newRow("seed negative") << "--seed -3"
                                   << "--seed wants a number from 0 to 2^64 - 1" << usage;
    // 2^64 is rejected rather than wrapped around to 0.
    QTest::newRow("seed past 64 bits") << "--seed 18446744073709551616"
                                       << "--seed wants a number from 0 to 2^64 - 1" << usage;
    QTest::newRow("no frames") << "--frames 0"
                               << "--frames wants a positive number" << usage;
    QTest::newRow("frames not a number") << "--frames many"
                                         << "--frames wants a positive number" << usage;
    QTest::newRow("no timeout") << "--timeout 0"
                                << "--timeout wants a positive number of milliseconds" << usage;
    QTest::newRow("both pacings") << "--lockstep --realtime"
                                  << "--lockstep and --realtime exclude each other" << usage;
    // idle is a built-in player, so a log file for it is refused, just as it is with no player at
    // all.
    QTest::newRow("log without a program")
        << "--player idle --player-log p.log"
        << "--player-log and --player-screen go with a program" << usage;
    QTest::newRow("screen without a player")
        << "--player-screen"
        << "--player-log and --player-screen go with a program" << usage;
    // One message covers three cases: no player, a built-in player, and a replay sent to whoever
    // starts.
    const QString argumentsAlone
        = "--player-arg goes with a program; the built-in players and whoever sends a start "
          "packet take none";
    QTest::newRow("program argument without a player")
        << "--player-arg -x" << argumentsAlone << usage;
    QTest::newRow("program argument for a built-in player")
        << "--player oracle --player-arg --engine=planner" << argumentsAlone << usage;
    QTest::newRow("program argument for a replay to whoever starts")
        << "--replay r.rec --player-arg x" << argumentsAlone << usage;
    // --player-arg without a value after it hits the general missing-value error, not the rule
    // about programs.
    QTest::newRow("program argument without its value")
        << "--player ./play --player-arg"
        << "Missing value after '--player-arg'." << usage;
    QTest::newRow("log and screen")
        << "--player ./play --player-log p.log --player-screen"
        << "--player-log and --player-screen exclude each other" << usage;
    QTest::newRow("share above 1") << "--player ./play --drop 1.5"
                                   << "--drop wants a share from 0 to 1" << usage;
    QTest::newRow("share below 0") << "--player ./play --drop-keys -0.1"
                                   << "--drop-keys wants a share from 0 to 1" << usage;
    // "nan" gets the same range message as an out-of-range number.
    QTest::newRow("share not a number") << "--player ./play --reorder nan"
                                        << "--reorder wants a share from 0 to 1" << usage;
    QTest::newRow("jitter above 1") << "--player ./play --jitter 2"
                                    << "--jitter wants a share from 0 to 1" << usage;
    QTest::newRow("key delay negative")
        << "--player ./play --key-delay -1"
        << "--key-delay wants a number of frames from 0 to 60" << usage;
    QTest::newRow("key delay past a second")
        << "--player ./play --key-delay 61"
        << "--key-delay wants a number of frames from 0 to 60" << usage;
    // The key delay must be a whole number of frames; 1.5 fails even though it lies within 0 to
    // 60.
    QTest::newRow("key delay not whole")
        << "--player ./play --key-delay 1.5"
        << "--key-delay wants a number of frames from 0 to 60" << usage;
    // A key delay counts as a fault here, so on a built-in player it gets the fault message rather
    // than its own range message.
    QTest::newRow("key delay for a built-in player")
        << "--player idle --key-delay 1"
        << "faults act on the link; the built-in players play without one" << usage;
    QTest::newRow("fault seed not a number")
        << "--player ./play --fault-seed x"
        << "--fault-seed wants a number from 0 to 2^64 - 1" << usage;
    QTest::newRow("faults on a built-in player")
        << "--player spinner --duplicate 0.1"
        << "faults act on the link; the built-in players play without one" << usage;
    QTest::newRow("from without a replay") << "--from 5"
                                           << "--from goes with --replay" << usage;
    // Options that shape a game are refused with --replay: the seed, recording, faults, key delay,
    // jitter and revision all fail the same way.
    QTest::newRow("replay with a seed")
        << "--replay r.rec --seed 2"
        << "--seed shapes a game; it does not go with --replay" << usage;
    QTest::newRow("replay with a recording")
        << "--replay r.rec --record again.rec"
        << "--record shapes a game; it does not go with --replay" << usage;
    QTest::newRow("replay with faults")
        << "--replay r.rec --drop 0"
        << "--drop shapes a game; it does not go with --replay" << usage;
    QTest::newRow("replay with a key delay")
        << "--replay r.rec --key-delay 1"
        << "--key-delay shapes a game; it does not go with --replay" << usage;
    QTest::newRow("replay with jitter")
        << "--replay r.rec --jitter 0.1"
        << "--jitter shapes a game; it does not go with --replay" << usage;
    // The message names the rejected built-in player, which echoes back the value given.
    QTest::newRow("replay to a built-in player")
        << "--replay r.rec --player idle"
        << "--player idle plays a game; --replay wants a program or whoever sends a start "
           "packet"
        << usage;
    // --from 0 is refused even though 0 is the replay's default, so 0 stands for "not given" and
    // the first frame a user can name is 1.
    QTest::newRow("replay from frame 0") << "--replay r.rec --from 0"
                                         << "--from wants a frame number from 1" << usage;
    // Only revisions 2 and 4 are accepted, and the message repeats whatever was given, number or
    // not.
    QTest::newRow("a revision there is not")
        << "--revision 3"
        << "--revision wants the machine's revision: 2 or 4, not 3" << usage;
    QTest::newRow("a revision not a number")
        << "--revision four"
        << "--revision wants the machine's revision: 2 or 4, not four" << usage;
    QTest::newRow("replay with a revision")
        << "--replay r.rec --revision 2"
        << "--revision shapes a game; it does not go with --replay" << usage;
}

// A failed parse must set all three: the Fail run mode, the exact error text and the exit code.
void tst_Options::errors()
{
    QFETCH(QString, arguments);
    QFETCH(QString, error);
    QFETCH(int, exitCode);

    const Options options = parseOptions(commandLine(arguments));
    QCOMPARE(options.run, Options::Fail);
    QCOMPARE(options.error, error);
    QCOMPARE(options.exitCode, exitCode);
}

// --help-all is Qt's own option for listing its options along with the program's.
void tst_Options::helpAndVersionAreLeftToTheParser_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::newRow("help") << "--help";
    QTest::newRow("short help") << "-h";
    QTest::newRow("help with Qt's options") << "--help-all";
    QTest::newRow("version") << "--version";
    // Asked for, the help comes before any check of the values.
    QTest::newRow("help after a bad value") << "--frames 0 --help";
}

// Every row, --version included, expects the ShowHelp run mode.
void tst_Options::helpAndVersionAreLeftToTheParser()
{
    QFETCH(QString, arguments);
    QCOMPARE(parseOptions(commandLine(arguments)).run, Options::ShowHelp);
}

// Checks both that the listing is recognised and that it comes before value checks: --frames 0
// does not turn it into a failure.
void tst_Options::listPlayers()
{
    QCOMPARE(parseOptions(commandLine(QStringLiteral("--list-players"))).run, Options::ListPlayers);
    // Like the help, it is answered before any check of the values.
    QCOMPARE(parseOptions(commandLine(QStringLiteral("--frames 0 --list-players"))).run,
             Options::ListPlayers);
}

// Runs the tests without a GUI application object, since parsing needs no windows.
QTEST_GUILESS_MAIN(tst_Options)
#include "tst_options.moc"
