/*
 * Checks the heading table behind aiCore. headingEntry maps each one-byte index to an exact angle
 * and a drawn angle, and headingsForDrawnAngle maps a drawn angle back to its indices. The
 * data-driven cases pin single entries and lookups. The loop cases run over all 256 indices to
 * check ranges, step sizes, the set of drawn angles and that the reverse lookup covers every index
 * exactly once.
 */
#include "app/aicore.h"
#include "testsupport.h"

#include <QSet>
#include <QTest>

class tst_HeadingTable : public QObject
{
    Q_OBJECT

private slots:
    void entry_data();
    void entry();
    void indexArithmeticWraps();
    void stepsAreAThirdOfATurnEach();
    void drawnAngles();
    void headingsForDrawnAngle_data();
    void headingsForDrawnAngle();
    void reverseLookupCoversEveryIndexInDescendingOrder();
};

void tst_HeadingTable::entry_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("drawnAngle");
    QTest::addColumn<double>("exactAngle");

    QTest::newRow("0") << 0 << 0 << 0.0;
    QTest::newRow("1") << 1 << 0 << 3.6;
    QTest::newRow("64, a quarter turn") << 64 << 270 << 270.0;
    // Near each pass through 360 the exact angle falls back. From 358.1 at 85 to 2.8 at 86 is a
    // step of 4.7 once 360 is added.
    QTest::newRow("85, before falling back past 0") << 85 << 0 << 358.1;
    QTest::newRow("86, after falling back past 0") << 86 << 0 << 2.8;
    QTest::newRow("170") << 170 << 0 << 357.2;
    QTest::newRow("171") << 171 << 0 << 0.9;
    QTest::newRow("192") << 192 << 89 << 90.0;
    QTest::newRow("255") << 255 << 0 << 355.5;
}

void tst_HeadingTable::entry()
{
    QFETCH(int, index);
    QFETCH(int, drawnAngle);
    QFETCH(double, exactAngle);

    const HeadingEntry entry = aiCore->headingEntry(quint8(index));
    QCOMPARE(entry.drawnAngle, drawnAngle);
    QCOMPARE(entry.exactAngle, exactAngle);
}

void tst_HeadingTable::indexArithmeticWraps()
{
    const quint8 last = 255;
    // The quint8 casts wrap: 256 becomes index 0 and -1 becomes 255, so these must equal the rows
    // for 0 and 255 above.
    QCOMPARE(aiCore->headingEntry(quint8(last + 1)).exactAngle, 0.0);
    QCOMPARE(aiCore->headingEntry(quint8(0 - 1)).exactAngle, 355.5);
}

// 256 steps make three full turns, about 4.22 degrees a step; the table rounds
// to one decimal and the steps vary around that.
void tst_HeadingTable::stepsAreAThirdOfATurnEach()
{
    for (int index = 0; index < 256; ++index) {
        const double angle = aiCore->headingEntry(quint8(index)).exactAngle;
        QVERIFY2(angle >= 0.0 && angle < 360.0, qPrintable(QString::number(index)));
        // At index 255 the cast turns index + 1 into 0, so the last step is also checked: 0.0 -
        // 355.5 + 360 = 4.5.
        double step = aiCore->headingEntry(quint8(index + 1)).exactAngle - angle;
        // A negative difference means the turn passed 360, so a full turn is added back before the
        // range check.
        if (step < 0)
            step += 360.0;
        QVERIFY2(step >= 3.0 && step <= 5.5, qPrintable(QString::number(index)));
    }
}

void tst_HeadingTable::drawnAngles()
{
    QSet<int> angles;
    for (int index = 0; index < 256; ++index) {
        const HeadingEntry entry = aiCore->headingEntry(quint8(index));
        QVERIFY(entry.drawnAngle >= 0 && entry.drawnAngle <= 354);
        angles.insert(entry.drawnAngle);
    }
    // Each drawn angle stands for four indices on average; 28 and 45 are absent.
    QCOMPARE(angles.size(), 64);
    QVERIFY(!angles.contains(28));
    QVERIFY(!angles.contains(45));
}

void tst_HeadingTable::headingsForDrawnAngle_data()
{
    QTest::addColumn<int>("drawnAngle");
    QTest::addColumn<QList<quint8>>("indices");

    // Indices come back in descending order. An angle that is never drawn, or one outside 0 to
    // 359, gives an empty list.
    QTest::newRow("0") << 0 << QList<quint8> { 255, 171, 170, 86, 85, 1, 0 };
    QTest::newRow("179") << 179 << QList<quint8> { 214, 213, 129, 128, 127, 43, 42 };
    QTest::newRow("89") << 89 << QList<quint8> { 192 };
    QTest::newRow("270") << 270 << QList<quint8> { 64 };
    QTest::newRow("5") << 5 << QList<quint8> { 173, 172, 87, 2 };
    QTest::newRow("90, not drawn") << 90 << QList<quint8> {};
    QTest::newRow("-1") << -1 << QList<quint8> {};
    QTest::newRow("360") << 360 << QList<quint8> {};
}

void tst_HeadingTable::headingsForDrawnAngle()
{
    QFETCH(int, drawnAngle);
    QFETCH(QList<quint8>, indices);

    QCOMPARE(aiCore->headingsForDrawnAngle(drawnAngle), indices);
}

void tst_HeadingTable::reverseLookupCoversEveryIndexInDescendingOrder()
{
    QSet<int> seen;
    int total = 0;
    for (int angle = 0; angle < 360; ++angle) {
        const QList<quint8> indices = aiCore->headingsForDrawnAngle(angle);
        for (int i = 0; i < indices.size(); ++i) {
            QCOMPARE(aiCore->headingEntry(indices[i]).drawnAngle, angle);
            if (i > 0)
                QVERIFY(indices[i - 1] > indices[i]);
            seen.insert(indices[i]);
        }
        total += indices.size();
    }
    // A total of 256 together with 256 distinct indices means no index is listed under two angles
    // and none is missing.
    QCOMPARE(total, 256);
    QCOMPARE(seen.size(), 256);
}

AUTOPLAYER_TEST_MAIN(tst_HeadingTable)
#include "tst_headingtable.moc"
