#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The program's start-up lines for the argument rules, from the real executable.
class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void addressArgument_data();
    void addressArgument();
};

void tst_Startup::addressArgument_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("addressLine");

    QTest::newRow("no argument") << QStringList() << "No address given - using 127.0.0.1 ";
    QTest::newRow("one address") << QStringList { "127.0.0.7" } << "Using  \"127.0.0.7\" ";
    QTest::newRow("two arguments")
        << QStringList { "127.0.0.7", "127.0.0.8" } << "No address given - using 127.0.0.1 ";
    QTest::newRow("a Qt option and its value are taken first")
        << QStringList { "-platform", "offscreen", "127.0.0.7" } << "Using  \"127.0.0.7\" ";
    QTest::newRow("a Qt style option")
        << QStringList { "-style", "fusion", "127.0.0.7" } << "Using  \"127.0.0.7\" ";
}

void tst_Startup::addressArgument()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, addressLine);

    QTemporaryDir runtimeDir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtimeDir.path());
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.remove("QT_QPA_PLATFORM");

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(AUTOPLAYER_PROGRAM), arguments);
    QVERIFY(program.waitForStarted());

    // With a numeric address the start packet leaves before the event loop runs.
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    while (!output.contains("started \n") && timer.elapsed() < 10000) {
        program.waitForReadyRead(100);
        output += program.readAllStandardError();
    }
    program.kill();
    program.waitForFinished();

    const QStringList lines = QString::fromLatin1(output).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines, (QStringList { addressLine, "started " }));
}

QTEST_GUILESS_MAIN(tst_Startup)
#include "tst_startup.moc"
