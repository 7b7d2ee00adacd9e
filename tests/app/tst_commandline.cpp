/*
 * Checks how the program treats its command line, both through functions called on a hand-built
 * argv and by running the built program as a child process. takeProgramOptions removes the
 * program's own options from argv, lowering argc, and returns what they asked for in a
 * CommandLine. removeX11Options removes X11 options together with their values. firstUnknownOption
 * reports the first leftover dash argument and leaves argv unchanged. The process tests run
 * AUTOPLAYER_PROGRAM to check what --help, --version and --list-engines print, and how a usage
 * error ends the program before any address is used.
 */
#include "ai/engine.h"
#include "app/commandline.h"

#include <QProcess>
#include <QStringList>
#include <QTest>

#include <vector>

// argv as main receives it: writable strings and a null after the last.
class Arguments
{
public:
    // Every string is stored first and the pointers are taken in a second loop, once the storage
    // no longer grows; a trailing null then makes argv[argc] null, as main expects.
    explicit Arguments(const QStringList &arguments)
    {
        for (const QString &argument : arguments)
            m_storage.push_back(argument.toLocal8Bit());
        for (QByteArray &argument : m_storage)
            m_pointers.push_back(argument.data());
        m_pointers.push_back(nullptr);
        argc = int(m_storage.size());
    }

    // argv points into m_pointers, so the function under test can drop or reorder entries in
    // place, and remaining reads the result back.
    char **argv() { return m_pointers.data(); }

    QStringList remaining() const
    {
        QStringList list;
        // Only the first argc entries count, since the function under test lowers argc for what it
        // removes.
        for (int i = 0; i < argc; ++i)
            list.append(QString::fromLocal8Bit(m_pointers[size_t(i)]));
        return list;
    }
    // After entries are removed, the entry at the new argc must be null again; m_pointers keeps
    // its full length, so the index stays in range because argc only shrinks.
    bool terminated() const { return m_pointers[size_t(argc)] == nullptr; }

    // Public so that the functions under test, which are handed it directly, can lower it.
    int argc = 0;

private:
    // Owns the bytes that m_pointers points into.
    std::vector<QByteArray> m_storage;
    std::vector<char *> m_pointers;
};

class tst_CommandLine : public QObject
{
    Q_OBJECT

private slots:
    void takesOwnOptions_data();
    void takesOwnOptions();
    void screenshotOptions_data();
    void screenshotOptions();
    void portOption_data();
    void portOption();
    void engineOption_data();
    void engineOption();
    void x11OptionsAreRemoved_data();
    void x11OptionsAreRemoved();
    void firstUnknownOption_data();
    void firstUnknownOption();
    void programPrintsAndExits_data();
    void programPrintsAndExits();
    void usageErrorEndsProgram_data();
    void usageErrorEndsProgram();
    void listEngines();
};

void tst_CommandLine::takesOwnOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");

    const QString program = QStringLiteral("autoplayer");
    // remaining is argv as left after the call, starting with the program name.
    QTest::newRow("no argument") << QStringList { program } << QStringList { program } << false
                                 << false << false;
    QTest::newRow("address only") << QStringList { program, "10.0.0.7" }
                                  << QStringList { program, "10.0.0.7" } << false << false << false;
    // --monitor is taken wherever it stands, before or after the address.
    QTest::newRow("monitor before the address")
        << QStringList { program, "--monitor", "10.0.0.7" } << QStringList { program, "10.0.0.7" }
        << true << false << false;
    QTest::newRow("monitor after the address")
        << QStringList { program, "10.0.0.7", "--monitor" } << QStringList { program, "10.0.0.7" }
        << true << false << false;
    // Qt's own options and their values pass through untouched and in their order.
    QTest::newRow("Qt options stay for Qt")
        << QStringList { program, "-platform", "offscreen", "--monitor", "10.0.0.7" }
        << QStringList { program, "-platform", "offscreen", "10.0.0.7" } << true << false << false;
    // A repeated option is removed each time it appears.
    QTest::newRow("monitor twice") << QStringList { program, "--monitor", "--monitor" }
                                   << QStringList { program } << true << false << false;
    // --display-list sets monitor as well as displayList.
    QTest::newRow("display list shows the monitor")
        << QStringList { program, "--display-list", "10.0.0.7" }
        << QStringList { program, "10.0.0.7" } << true << false << false;
    QTest::newRow("display list with the monitor")
        << QStringList { program, "--monitor", "--display-list" } << QStringList { program } << true
        << false << false;
    QTest::newRow("help is not an address")
        << QStringList { program, "--help" } << QStringList { program } << false << true << false;
    QTest::newRow("version is not an address") << QStringList { program, "--version" }
                                               << QStringList { program } << false << false << true;
    // All three flags can be set together; only the plain argument a survives.
    QTest::newRow("all three") << QStringList { program, "--version", "a", "--help", "--monitor" }
                               << QStringList { program, "a" } << true << true << true;
    // Only the exact spellings are taken: a trailing s, a single dash, other case or an =value
    // leaves the argument in place and the flag unset.
    QTest::newRow("look-alikes are left alone")
        << QStringList { program, "--monitors", "-monitor", "--Monitor", "--help=x" }
        << QStringList { program, "--monitors", "-monitor", "--Monitor", "--help=x" } << false
        << false << false;
    // argv[0] is never read as an option, even when it spells one.
    QTest::newRow("program name that looks like an option")
        << QStringList { "--monitor" } << QStringList { "--monitor" } << false << false << false;
    // An empty argv, with argc 0, is accepted and changes nothing.
    QTest::newRow("no program name") << QStringList {} << QStringList {} << false << false << false;
}

void tst_CommandLine::takesOwnOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, remaining);
    QFETCH(bool, monitor);
    QFETCH(bool, help);
    QFETCH(bool, version);

    Arguments args(arguments);
    const CommandLine line = takeProgramOptions(args.argc, args.argv());

    QCOMPARE(args.remaining(), remaining);
    // Every row must leave argv null-terminated at its new length.
    QVERIFY(args.terminated());
    QCOMPARE(line.monitor, monitor);
    QCOMPARE(line.help, help);
    QCOMPARE(line.version, version);
    // displayList is expected exactly when --display-list appears after the program name, so the
    // rows need no column for it.
    QCOMPARE(line.displayList, arguments.mid(1).contains(QStringLiteral("--display-list")));
    // None of these rows touches the screenshot options or produces an error.
    QVERIFY(line.screenshotFile.isEmpty());
    QVERIFY(line.error.isEmpty());
}

void tst_CommandLine::screenshotOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("monitor");
    QTest::addColumn<bool>("error");

    const int defaultFrame = CommandLine::defaultScreenshotFrame;
    // A screenshot file turns the monitor on and uses defaultScreenshotFrame when no frame is
    // given.
    QTest::newRow("file, default frame")
        << QStringList { "--screenshot=shot.png" } << "shot.png" << defaultFrame << true << false;
    QTest::newRow("file and frame") << QStringList { "--screenshot-frame=90", "--screenshot=a.png" }
                                    << "a.png" << 90 << true << false;
    // A frame without a file sets the frame but turns nothing on.
    QTest::newRow("frame alone shows nothing")
        << QStringList { "--screenshot-frame=90" } << "" << 90 << false << false;
    // An empty file name, frame 0, or a frame that is not a number is an error, and the frame
    // stays at its default.
    QTest::newRow("empty file name")
        << QStringList { "--screenshot=" } << "" << defaultFrame << false << true;
    QTest::newRow("frame 0") << QStringList { "--screenshot-frame=0" } << "" << defaultFrame
                             << false << true;
    QTest::newRow("frame not a number")
        << QStringList { "--screenshot-frame=ten" } << "" << defaultFrame << false << true;
}

void tst_CommandLine::screenshotOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QString, file);
    QFETCH(int, frame);
    QFETCH(bool, monitor);
    QFETCH(bool, error);

    // Every row expects only the program name and the address to remain, so the screenshot options
    // are removed even when their values are bad.
    Arguments args(QStringList { "autoplayer" } + options + QStringList { "10.0.0.7" });
    const CommandLine line = takeProgramOptions(args.argc, args.argv());

    QCOMPARE(args.remaining(), (QStringList { "autoplayer", "10.0.0.7" }));
    QCOMPARE(line.screenshotFile, file);
    QCOMPARE(line.screenshotFrame, frame);
    QCOMPARE(line.monitor, monitor);
    QCOMPARE(!line.error.isEmpty(), error);
}

void tst_CommandLine::portOption_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("error");

    const QString program = QStringLiteral("autoplayer");
    const QString address = QStringLiteral("10.0.0.7");
    // The row without --port shows the default port, and every error row expects that same
    // default.
    QTest::newRow("none") << QStringList {} << QStringList { program, address } << 1979 << false;
    // The value may follow as the next argument or be joined with =; 65535 is accepted.
    QTest::newRow("value apart") << QStringList { "--port", "2000" }
                                 << QStringList { program, address } << 2000 << false;
    QTest::newRow("value joined") << QStringList { "--port=65535" }
                                  << QStringList { program, address } << 65535 << false;
    // The address is no port: an error, and not taken as the address either.
    QTest::newRow("value missing before the address")
        << QStringList { "--port" } << QStringList { program } << 1979 << true;
    // Port 0 is refused, and so is 65536, which does not fit in 16 bits.
    QTest::newRow("port 0") << QStringList { "--port=0" } << QStringList { program, address }
                            << 1979 << true;
    QTest::newRow("past 16 bits") << QStringList { "--port", "65536" }
                                  << QStringList { program, address } << 1979 << true;
    QTest::newRow("not a number") << QStringList { "--port=x" } << QStringList { program, address }
                                  << 1979 << true;
}

void tst_CommandLine::portOption()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, remaining);
    QFETCH(int, port);
    QFETCH(bool, error);

    Arguments args(QStringList { "autoplayer" } + options + QStringList { "10.0.0.7" });
    const CommandLine line = takeProgramOptions(args.argc, args.argv());
    QCOMPARE(args.remaining(), remaining);
    // argv must stay null-terminated even when --port took the address as its value.
    QVERIFY(args.terminated());
    QCOMPARE(int(line.port), port);
    QCOMPARE(!line.error.isEmpty(), error);
}

void tst_CommandLine::engineOption_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("remaining");
    QTest::addColumn<QString>("engine"); // empty: none chosen, the default one plays
    QTest::addColumn<QString>("error");

    const QString program = QStringLiteral("autoplayer");
    const QString address = QStringLiteral("10.0.0.7");
    // Expected messages list the engines as Engines::names() joined with a comma and a space, so
    // they follow whatever names that returns.
    const QString names = Engines::names().join(QLatin1String(", "));
    const QString missing = QStringLiteral("--engine needs the name of an engine: ") + names;
    QTest::newRow("none") << QStringList {} << QStringList { program, address } << ""
                          << "";
    QTest::newRow("value apart") << QStringList { "--engine", "planner" }
                                 << QStringList { program, address } << "planner"
                                 << "";
    QTest::newRow("value joined") << QStringList { "--engine=planner" }
                                  << QStringList { program, address } << "planner"
                                  << "";
    // default is accepted as a name like any other.
    QTest::newRow("the default by name")
        << QStringList { "--engine", "default" } << QStringList { program, address } << "default"
        << "";
    // When --engine is given twice, the later value wins.
    QTest::newRow("the last one counts")
        << QStringList { "--engine=planner", "--engine", "default" }
        << QStringList { program, address } << "default"
        << "";
    // --list-engines combines with --engine and is removed as well.
    QTest::newRow("with the listing") << QStringList { "--list-engines", "--engine=planner" }
                                      << QStringList { program, address } << "planner"
                                      << "";
    // The address is no engine: an error, and not taken as the address either.
    QTest::newRow("value missing before the address")
        << QStringList { "--engine" } << QStringList { program } << ""
        << "Unknown engine: 10.0.0.7 (the engines: " + names + ")";
    // An empty joined value gets the message for a missing name, while a separate value, even the
    // address, is checked as a name.
    QTest::newRow("value joined and empty")
        << QStringList { "--engine=" } << QStringList { program, address } << "" << missing;
    QTest::newRow("unknown name") << QStringList { "--engine", "fast" }
                                  << QStringList { program, address } << ""
                                  << "Unknown engine: fast (the engines: " + names + ")";
    // Names are matched exactly: Planner is not planner.
    QTest::newRow("names are exact")
        << QStringList { "--engine=Planner" } << QStringList { program, address } << ""
        << "Unknown engine: Planner (the engines: " + names + ")";
    // The argument after --engine is taken as its value even when it looks like an option, so
    // --monitor is consumed and reported as an unknown engine.
    QTest::newRow("an option is no name")
        << QStringList { "--engine", "--monitor" } << QStringList { program, address } << ""
        << "Unknown engine: --monitor (the engines: " + names + ")";
    // Near spellings stay in argv for the later unknown-option check.
    QTest::newRow("look-alikes are left alone")
        << QStringList { "--engines=planner", "-engine" }
        << QStringList { program, "--engines=planner", "-engine", address } << ""
        << "";
}

void tst_CommandLine::engineOption()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, remaining);
    QFETCH(QString, engine);
    QFETCH(QString, error);

    Arguments args(QStringList { "autoplayer" } + options + QStringList { "10.0.0.7" });
    const CommandLine line = takeProgramOptions(args.argc, args.argv());
    QCOMPARE(args.remaining(), remaining);
    QVERIFY(args.terminated());
    QCOMPARE(line.error, error);
    // engine is compared only when no error is expected; the error rows make no claim about it.
    if (error.isEmpty())
        QCOMPARE(line.engine, engine);
    // listEngines is set exactly when --list-engines is among the options.
    QCOMPARE(line.listEngines, options.contains(QStringLiteral("--list-engines")));
}

// What the application object leaves of argv when Qt does not run on X11.
void tst_CommandLine::x11OptionsAreRemoved_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("remaining");

    const QString program = QStringLiteral("autoplayer");
    QTest::newRow("none") << QStringList { program, "10.0.0.7" }
                          << QStringList { program, "10.0.0.7" };
    // Each X11 option is removed together with the value it takes, wherever it stands.
    QTest::newRow("display and its value") << QStringList { program, "-display", ":1", "10.0.0.7" }
                                           << QStringList { program, "10.0.0.7" };
    // The two-dash form is removed too.
    QTest::newRow("two dashes") << QStringList { program, "--geometry", "10x10", "10.0.0.7" }
                                << QStringList { program, "10.0.0.7" };
    // -nograb and -dograb take no value, so the -display after them still pairs with :1.
    QTest::newRow("every one of them")
        << QStringList { program, "-name", "n",        "-visual", "v",       "-title",   "t",
                         "-icon", "i",     "10.0.0.7", "-nograb", "-dograb", "-display", ":1" }
        << QStringList { program, "10.0.0.7" };
    // The value is consumed whatever it looks like, so it is never left behind as an address.
    QTest::newRow("value that looks like an address")
        << QStringList { program, "-title", "10.0.0.8", "10.0.0.7" }
        << QStringList { program, "10.0.0.7" };
    // An option at the end with no value left after it is removed alone.
    QTest::newRow("no value left")
        << QStringList { program, "10.0.0.7", "-display" } << QStringList { program, "10.0.0.7" };
    // Look-alikes, other case, three dashes and unrelated options all remain.
    QTest::newRow("look-alikes and other options stay")
        << QStringList { program, "-displays", "-Display", "---display", "--bogus" }
        << QStringList { program, "-displays", "-Display", "---display", "--bogus" };
    // argv[0] is skipped even when it spells an X11 option.
    QTest::newRow("program name that looks like one")
        << QStringList { "-nograb", "10.0.0.7" } << QStringList { "-nograb", "10.0.0.7" };
}

void tst_CommandLine::x11OptionsAreRemoved()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, remaining);

    Arguments args(arguments);
    removeX11Options(args.argc, args.argv());
    QCOMPARE(args.remaining(), remaining);
    QVERIFY(args.terminated());
}

void tst_CommandLine::firstUnknownOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("option");

    const QString program = QStringLiteral("autoplayer");
    // An empty result means no unknown option was found; plain arguments are not options.
    QTest::newRow("address only") << QStringList { program, "10.0.0.7" } << "";
    QTest::newRow("nothing") << QStringList { program } << "";
    QTest::newRow("two dashes") << QStringList { program, "--bogus" } << "--bogus";
    QTest::newRow("after the address") << QStringList { program, "10.0.0.7", "-x" } << "-x";
    QTest::newRow("the first of two") << QStringList { program, "-a", "-b" } << "-a";
    // A lone dash counts as an option, but an empty argument does not.
    QTest::newRow("a dash alone") << QStringList { program, "-" } << "-";
    QTest::newRow("empty argument") << QStringList { program, "" } << "";
    // argv[0] is skipped here too.
    QTest::newRow("program name") << QStringList { "-autoplayer", "10.0.0.7" } << "";
}

void tst_CommandLine::firstUnknownOption()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, option);

    Arguments args(arguments);
    QCOMPARE(::firstUnknownOption(args.argc, args.argv()), option);
    // The check only reads argv and returns it exactly as given.
    QCOMPARE(args.remaining(), arguments);
}

void tst_CommandLine::programPrintsAndExits_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    // Every option of ours, and Qt's that matter here.
    const QStringList usage { "Usage:",
                              "ADDRESS",
                              "--monitor",
                              "--port N",
                              "--display-list",
                              "--screenshot=FILE",
                              "--screenshot-frame=N",
                              "--engine NAME",
                              "--engine=NAME",
                              "--list-engines",
                              "--help",
                              "--version",
                              "-platform",
                              "-display" };
    // The version text must be followed by a newline, since the newline is part of the text
    // searched for.
    const QStringList version { QStringLiteral("autoplayer " AUTOPLAYER_VERSION "\n") };
    // Each listed text must appear somewhere in standard output; the order is not checked.
    QTest::newRow("help") << QStringList { "--help" } << usage;
    // --help wins wherever it stands: after an address, and over a --version given before it.
    QTest::newRow("help with an address") << QStringList { "10.0.0.7", "--help" } << usage;
    QTest::newRow("help before version") << QStringList { "--version", "--help" } << usage;
    QTest::newRow("version") << QStringList { "--version" } << version;
    // The help names every engine there is, and which one plays without the option.
    QStringList engines { QStringLiteral("without it, %1").arg(Engines::defaultName) };
    // The help must name the default engine after "without it," and must contain every name from
    // Engines::names().
    for (const QString &name : Engines::names())
        engines << name;
    QTest::newRow("help names the engines") << QStringList { "--help" } << engines;
}

// The options take effect before anything else: no address chosen, no link.
void tst_CommandLine::programPrintsAndExits()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);

    QProcess program;
    // waitForFinished allows 30 seconds, after which the test fails instead of hanging.
    program.start(QStringLiteral(AUTOPLAYER_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // Printing help or the version is a normal exit with code 0.
    QCOMPARE(program.exitCode(), 0);

    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    for (const QString &text : expected)
        QVERIFY2(output.contains(text), qPrintable(text));
    // The absence of these two texts is how the test sees that the program stopped before choosing
    // an address.
    QVERIFY(!output.contains("Using"));
    QVERIFY(!output.contains("No address given"));
    // Nothing may go to standard error.
    QCOMPARE(program.readAllStandardError(), QByteArray());
}

void tst_CommandLine::usageErrorEndsProgram_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    // Each message is compared in full, after the "autoplayer: " prefix added below.
    QTest::newRow("screenshot frame not a number")
        << QStringList { "--screenshot-frame=ten" }
        << "--screenshot-frame= needs a whole number of frames above 0";
    QTest::newRow("screenshot without a file")
        << QStringList { "--screenshot=" } << "--screenshot= needs a file name";
    // --port with nothing after it gives the same message as port 0.
    QTest::newRow("port without a value")
        << QStringList { "--port" } << "--port needs a UDP port from 1 to 65535";
    QTest::newRow("port 0") << QStringList { "--port", "0", "10.0.0.7" }
                            << "--port needs a UDP port from 1 to 65535";
    // Unknown options are reported with one dash or two, and before or after the address.
    QTest::newRow("unknown option") << QStringList { "--bogus" } << "Unknown option: --bogus";
    QTest::newRow("unknown option with an address")
        << QStringList { "10.0.0.7", "-bogus" } << "Unknown option: -bogus";
    // A near spelling of one of the program's own options is unknown, not taken.
    QTest::newRow("look-alike of ours")
        << QStringList { "--monitors" } << "Unknown option: --monitors";
    QTest::newRow("a dash alone") << QStringList { "-" } << "Unknown option: -";
    // Qt takes -style with its value only.
    QTest::newRow("Qt option without its value")
        << QStringList { "-style" } << "Unknown option: -style";
    // An unknown engine is reported even when an address follows.
    QTest::newRow("unknown engine")
        << QStringList { "--engine", "fast", "10.0.0.7" }
        << "Unknown engine: fast (the engines: " + Engines::names().join(", ") + ")";
    QTest::newRow("engine without its value")
        << QStringList { "--engine" }
        << "--engine needs the name of an engine: " + Engines::names().join(", ");
    // A bad engine is said before the listing is printed.
    QTest::newRow("unknown engine with the listing")
        << QStringList { "--list-engines", "--engine=fast" }
        << "Unknown engine: fast (the engines: " + Engines::names().join(", ") + ")";
    // Qt's options and their values pass, so the first unknown argument is the --bogus after them.
    QTest::newRow("after Qt's options")
        << QStringList { "-platform", "offscreen", "-reverse", "-geometry", "9x9", "--bogus" }
        << "Unknown option: --bogus";
}

// A usage error says what is wrong and where to look, in the form the stand-in's
// take too, before any address is chosen or link made.
void tst_CommandLine::usageErrorEndsProgram()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    QProcess program;
    program.start(QStringLiteral(AUTOPLAYER_PROGRAM), arguments);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // A usage error is a normal exit with code 2 and prints nothing to standard output.
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());

    const QStringList lines
        = QString::fromLocal8Bit(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    // Standard error must hold exactly two non-empty lines: the prefixed message, and the hint to
    // run AUTOPLAYER_PROGRAM with --help.
    QCOMPARE(lines,
             (QStringList {
                 QStringLiteral("autoplayer: ") + message,
                 QStringLiteral("Try '" AUTOPLAYER_PROGRAM " --help' for more information.") }));
}

// --list-engines: the names, one a line, the default first; each one is taken by
// --engine. Nothing else is started.
void tst_CommandLine::listEngines()
{
    QProcess program;
    // --list-engines alone must succeed without any address.
    program.start(QStringLiteral(AUTOPLAYER_PROGRAM), { QStringLiteral("--list-engines") });
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardError(), QByteArray());

    const QString output = QString::fromLocal8Bit(program.readAllStandardOutput());
    // Every name ends in a newline, so the last newline is chopped before splitting; output
    // without a final newline fails here.
    QVERIFY(output.endsWith(QLatin1Char('\n')));
    const QStringList names = output.chopped(1).split(QLatin1Char('\n'));
    QCOMPARE(names.first(), QStringLiteral("default"));
    QVERIFY(names.contains(QStringLiteral("planner")));
    // A set of the same size as the list shows that no name is repeated.
    QCOMPARE(QSet<QString>(names.cbegin(), names.cend()).size(), names.size());
    // Each listed name is fed back through takeProgramOptions and must be accepted exactly as
    // printed.
    for (const QString &name : names) {
        Arguments args({ QStringLiteral("autoplayer"), QStringLiteral("--engine"), name });
        const CommandLine line = takeProgramOptions(args.argc, args.argv());
        QVERIFY2(line.error.isEmpty(), qPrintable(line.error));
        QCOMPARE(line.engine, name);
    }
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
