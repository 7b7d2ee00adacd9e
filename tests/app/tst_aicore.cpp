/*
 * Checks the shared AICore on its own: its starting state, the swap of its two frame buffers, the
 * setters that edit the key byte of its outgoing packet, and the single-slot target handoff. Tests
 * act directly on the global aiCore and put back what they change.
 */
#include "app/aicore.h"
#include "state/framestate.h"
#include "testsupport.h"

#include <QTest>

class tst_AICore : public QObject
{
    Q_OBJECT

private slots:
    void initialState();
    void swapFrames();
    void keySetters_data();
    void keySetters();
    void takeTargetEmptiesTheSlot();
    void setTargetReplacesThePendingChoice();
};

void tst_AICore::initialState()
{
    QCOMPARE(aiCore->keyPacket(), QByteArray("zorbax@0"));
    QVERIFY(aiCore->workFrame());
    QVERIFY(aiCore->currentFrame());
    QVERIFY(aiCore->workFrame() != aiCore->currentFrame());
    QVERIFY(aiCore->currentFrame()->objects.isEmpty());
    QCOMPARE(aiCore->serverAddress(), QStringLiteral("127.0.0.1"));
    QVERIFY(!aiCore->scene());
    QVERIFY(!aiCore->mainWindow());
}

void tst_AICore::swapFrames()
{
    FrameState *work = aiCore->workFrame();
    FrameState *current = aiCore->currentFrame();
    aiCore->swapFrames();
    QCOMPARE(aiCore->workFrame(), current);
    QCOMPARE(aiCore->currentFrame(), work);
    // The second swap restores the first order, so later tests see the buffers as they began.
    aiCore->swapFrames();
    QCOMPARE(aiCore->workFrame(), work);
}

// Each operation is a button letter (H fire-F thrust-T right-R left-L) and + or -.
void tst_AICore::keySetters_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("operations");
    QTest::addColumn<int>("after");

    // Reset leaves 0x40 of 0x5F, clearing every button but keeping that bit.
    QTest::newRow("reset") << 0x5F << "" << 0x40;
    QTest::newRow("hyperspace press") << 0x40 << "H+" << 0x41;
    QTest::newRow("hyperspace release") << 0x43 << "H-" << 0x42;
    QTest::newRow("fire and thrust") << 0x40 << "F+ T+" << 0x46;
    QTest::newRow("thrust release") << 0x46 << "T-" << 0x42;
    // Pressing one turn releases the other, but releasing a turn leaves the other pressed.
    QTest::newRow("left releases right") << 0x48 << "L+" << 0x50;
    QTest::newRow("right releases left") << 0x50 << "R+" << 0x48;
    QTest::newRow("left release leaves right") << 0x48 << "L-" << 0x48;
    QTest::newRow("right release leaves left") << 0x50 << "R-" << 0x50;
    // Setters set or clear and never toggle: two presses give the same 0x42 as one.
    QTest::newRow("press twice") << 0x40 << "F+ F+" << 0x42;
    // From 0x43 the later turn wins, giving 0x4B, and the other keys stay.
    QTest::newRow("turns keep other keys") << 0x43 << "L+ R+" << 0x4B;
}

void tst_AICore::keySetters()
{
    QFETCH(int, before);
    QFETCH(QString, operations);
    QFETCH(int, after);

    QByteArray &packet = aiCore->keyPacket();
    // packet is the live packet itself; it is saved here and written back at the end, so other
    // tests keep the starting packet.
    const QByteArray original = packet;
    aiCore->resetKeys();
    // The setters are bypassed here so that each row starts from an exact byte.
    packet[AICore::keyByteOffset] = char(before);
    if (operations.isEmpty())
        aiCore->resetKeys();
    for (const QString &operation : operations.split(' ', Qt::SkipEmptyParts)) {
        const bool pressed = operation.at(1) == '+';
        switch (operation.at(0).toLatin1()) {
        case 'H':
            aiCore->setHyperspace(pressed);
            break;
        case 'F':
            aiCore->setFire(pressed);
            break;
        case 'T':
            aiCore->setThrust(pressed);
            break;
        case 'R':
            aiCore->setRight(pressed);
            break;
        case 'L':
            aiCore->setLeft(pressed);
            break;
        }
    }
    QCOMPARE(int(aiCore->keyByte()), after);
    // The setters may change only the key byte: the size, the first six characters and the last
    // byte must stay as they were.
    QCOMPARE(packet.size(), 8);
    QCOMPARE(packet.left(6), QByteArray("zorbax"));
    QCOMPARE(packet.at(7), original.at(7));
    packet = original;
}

void tst_AICore::takeTargetEmptiesTheSlot()
{
    QVERIFY(!aiCore->takeTarget());
    AsteroidObject asteroid(QPointF(1, 2), 1, 0);
    aiCore->setTarget(TargetChoice { true, &asteroid });
    const auto first = aiCore->takeTarget();
    QVERIFY(first);
    QCOMPARE(first->object, &asteroid);
    QVERIFY(first->urgent);
    // Taking the choice empties the slot, so a second take finds nothing.
    QVERIFY(!aiCore->takeTarget());
}

void tst_AICore::setTargetReplacesThePendingChoice()
{
    AsteroidObject first(QPointF(1, 2), 1, 0);
    AsteroidObject second(QPointF(3, 4), 2, 15);
    aiCore->setTarget(TargetChoice { true, &first });
    // setTarget replaces rather than queues: only the later, non-urgent choice comes out.
    aiCore->setTarget(TargetChoice { false, &second });
    const auto choice = aiCore->takeTarget();
    QVERIFY(choice);
    QCOMPARE(choice->object, &second);
    QVERIFY(!choice->urgent);
}

AUTOPLAYER_TEST_MAIN(tst_AICore)
#include "tst_aicore.moc"
