#include "sim/answerpairing.h"

#include <QtTest>

// Which frame datagram each key packet answers, told by its sequence byte: in
// time, late, or none; and what is left missing.
class tst_AnswerPairing : public QObject
{
    Q_OBJECT

private slots:
    void placements_data();
    void placements();
};

namespace {

// A run of the link as words: "fN" a frame leaves as N datagrams (the one before
// it is over), "c" the frame in flight is over without another, "aK" a key packet
// arrives with the start packet's sequence byte plus K (modulo 256).
// The words, times times, %1 counting up from first.
QString repeated(const QString &words, int times, int first = 1)
{
    QStringList list;
    for (int i = 0; i < times; ++i)
        list << words.arg(first + i);
    return list.join(QLatin1Char(' '));
}

} // namespace

void tst_AnswerPairing::placements_data()
{
    QTest::addColumn<int>("startSequence");
    QTest::addColumn<QString>("run");
    // P present, L late, S stray: one letter for each packet, in order.
    QTest::addColumn<QString>("placements");
    QTest::addColumn<bool>("frameAnswered"); // the frame in flight, at the end
    QTest::addColumn<int>("inTime");
    QTest::addColumn<int>("late");
    QTest::addColumn<int>("missing");
    QTest::addColumn<int>("stray");

    const int zero = '0'; // the start packet's own sequence byte
    QTest::newRow("in order") << zero << "f1 a1 f1 a2 f1 a3"
                              << "PPP" << true << 3 << 0 << 0 << 0;
    QTest::newRow("waiting for the answer") << zero << "f1 a1 f1"
                                            << "P" << false << 1 << 0 << 0 << 0;
    // Frame 2 timed out, frame 3 went out; its answer comes after, then frame 3's.
    QTest::newRow("late, after the frame's timeout") << zero << "f1 a1 f1 f1 a2 a3"
                                                     << "PLP" << true << 2 << 1 << 0 << 0;
    QTest::newRow("never answered") << zero << "f1 f1 f1 a3 c"
                                    << "P" << true << 1 << 0 << 2 << 0;
    QTest::newRow("the last frame over without its answer") << zero << "f1 a1 f1 c"
                                                            << "P" << true << 1 << 0 << 1 << 0;
    QTest::newRow("sent twice: both answers") << zero << "f2 a1"
                                              << "P" << false << 1 << 0 << 0 << 0;
    QTest::newRow("sent twice, answered twice") << zero << "f2 a1 a2 f1 a3"
                                                << "PPP" << true << 3 << 0 << 0 << 0;
    // Held back, a frame leaves no datagram; it goes out after the next one, and
    // the player answers the stale one too.
    QTest::newRow("held back, sent after the next") << zero << "f0 f2 a1 a2"
                                                    << "PP" << true << 2 << 0 << 0 << 0;
    QTest::newRow("dropped: owes nothing") << zero << "f1 a1 f0 f1 a2"
                                           << "PP" << true << 2 << 0 << 0 << 0;
    // The player's start packet again (it repeats it until a frame comes).
    QTest::newRow("the start packet again") << zero << "f1 a0 a1"
                                            << "SP" << true << 1 << 0 << 0 << 1;
    QTest::newRow("ahead of the datagrams sent") << zero << "f1 a2 c"
                                                 << "S" << true << 0 << 0 << 1 << 1;
    QTest::newRow("the same answer twice") << zero << "f1 a1 a1"
                                           << "PS" << true << 1 << 0 << 0 << 1;
    QTest::newRow("a late answer twice") << zero << "f1 f1 a1 a1 a2"
                                         << "LSP" << true << 1 << 1 << 0 << 1;
    QTest::newRow("counting from the start packet's own byte") << 0xFE << "f1 a1 f1 a2 f1 a3"
                                                               << "PPP" << true << 3 << 0 << 0 << 0;
    QTest::newRow("past 256 answers, the sequence byte wrapping")
        << zero << repeated(QStringLiteral("f1 a%1"), 600) << QString(600, QLatin1Char('P')) << true
        << 600 << 0 << 0 << 0;
    // Frame 1's answer comes after those of the 128 frames that followed it.
    QTest::newRow("late by 128 datagrams")
        << zero << "f1 " + repeated(QStringLiteral("f1 a%1"), 128, 2) + " a1"
        << QString(128, QLatin1Char('P')) + 'L' << true << 128 << 1 << 0 << 0;
    QTest::newRow("more than 128 behind: out of reach")
        << zero << "f1 " + repeated(QStringLiteral("f1"), 129) + " a1"
        << "S" << false << 0 << 0 << 129 << 1;
}

void tst_AnswerPairing::placements()
{
    QFETCH(int, startSequence);
    QFETCH(QString, run);
    QFETCH(QString, placements);
    QFETCH(bool, frameAnswered);
    QFETCH(int, inTime);
    QFETCH(int, late);
    QFETCH(int, missing);
    QFETCH(int, stray);

    AnswerPairing pairing;
    pairing.start(std::uint8_t(startSequence));
    QString placed;
    for (const QString &word : run.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int number = word.mid(1).toInt();
        switch (word.at(0).toLatin1()) {
        case 'f':
            pairing.frameSent(number);
            break;
        case 'c':
            pairing.closeFrame();
            break;
        case 'a':
            placed += QLatin1Char("PLS"[pairing.place(std::uint8_t(startSequence + number))]);
            break;
        default:
            QFAIL(qPrintable(word));
        }
    }
    QCOMPARE(placed, placements);
    QCOMPARE(pairing.frameAnswered(), frameAnswered);
    QCOMPARE(pairing.answeredInTime(), inTime);
    QCOMPARE(pairing.late(), late);
    QCOMPARE(pairing.missing(), missing);
    QCOMPARE(pairing.stray(), stray);
}

QTEST_APPLESS_MAIN(tst_AnswerPairing)
#include "tst_answerpairing.moc"
