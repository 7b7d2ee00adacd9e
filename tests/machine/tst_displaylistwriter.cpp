#include "gamefixture.h"
#include "protocol/protocol.h"
#include "machine/displaylistwriter.h"
#include "machine/game.h"

#include <QtTest>

#include <array>
#include <cmath>
#include <vector>

namespace {

using GameFixture::emptyScene;
using GameFixture::objectAt;

using Writer = DisplayListWriter;

// One instruction of a list, with its fields as the machine reads them.
struct Instruction
{
    enum Kind {
        Position,
        Vector,
        ShortVector,
        Call,
        Halt,
        Other
    };
    Kind kind = Other;
    int x = 0, y = 0, scale = 0; // Position; scale is also a short vector's
    int opcode = 0, dx = 0, dy = 0, brightness = 0; // Vector, ShortVector
    int address = 0; // Call

    bool isBlankDot() const { return kind == Vector && dx == 0 && dy == 0 && brightness == 0; }
    bool isShipSide() const
    {
        return kind == Vector && opcode == 6 && brightness == 12 && dx != 0 && dy != 0;
    }
};

// A list as the machine walks it, from word 1 to the halt.
struct ReadList
{
    std::array<std::uint16_t, DisplayList::wordCount> words {};
    std::vector<Instruction> instructions;
    int length = 0; // words up to and including the halt; 0 without one

    explicit ReadList(const std::uint8_t *bytes)
    {
        for (int i = 0; i < DisplayList::wordCount; ++i)
            words[i] = std::uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8);
        auto signed10 = [](std::uint16_t w) { return (w & 0x400 ? -1 : 1) * (w & 0x3FF); };
        for (int i = 1; i < DisplayList::wordCount;) {
            const std::uint16_t w = words[i];
            const int op = w >> 12;
            Instruction in;
            if (w == 0xB0B0) {
                in.kind = Instruction::Halt;
                instructions.push_back(in);
                length = i + 1;
                break;
            }
            if ((op == 0xA || op <= 9) && i + 1 < DisplayList::wordCount) {
                const std::uint16_t second = words[i + 1];
                if (op == 0xA) {
                    in.kind = Instruction::Position;
                    in.y = w & 0x3FF;
                    in.x = second & 0x3FF;
                    in.scale = second >> 12;
                } else {
                    in.kind = Instruction::Vector;
                    in.opcode = op;
                    in.dy = signed10(w);
                    in.dx = signed10(second);
                    in.brightness = second >> 12;
                }
                i += 2;
            } else if (op == 0xF) {
                in.kind = Instruction::ShortVector;
                in.dy = (w & 0x400 ? -1 : 1) * ((w >> 8) & 3);
                in.dx = (w & 0x004 ? -1 : 1) * (w & 3);
                in.brightness = (w >> 4) & 0xF;
                in.scale = ((w >> 11) & 1) | ((w >> 3) & 1) << 1;
                ++i;
            } else if (op == 0xC) {
                in.kind = Instruction::Call;
                in.address = w & 0xFFF;
                ++i;
            } else {
                instructions.push_back(in);
                break;
            }
            instructions.push_back(in);
        }
    }

    // The instructions from each positioning on, up to the next one; the
    // copyright line's call positions itself and stands alone.
    std::vector<std::vector<Instruction>> groups() const
    {
        std::vector<std::vector<Instruction>> found;
        for (const Instruction &in : instructions) {
            if (in.kind == Instruction::Position
                || (in.kind == Instruction::Call && in.address == 0x852))
                found.emplace_back();
            if (!found.empty())
                found.back().push_back(in);
        }
        return found;
    }

    // The group positioned at beam (x, y), empty if there is none.
    std::vector<Instruction> groupAt(int x, int y) const
    {
        for (const auto &group : groups()) {
            if (group.front().x == x && group.front().y == y)
                return group;
        }
        return {};
    }
};

struct Written
{
    std::array<std::uint8_t, Protocol::displayListBytes> bytes;
    bool complete = false;
    int wordsUsed = 0;

    ReadList list() const { return ReadList(bytes.data()); }
};

Written written(const Game &game)
{
    Written w;
    w.bytes.fill(0x55); // the writer must overwrite all of it
    Writer writer;
    w.complete = writer.write(game, w.bytes.data());
    w.wordsUsed = writer.wordsUsed();
    return w;
}

// In frame 1 no shot's life runs down, an explosion's counter rises by 3 and the
// ship's by 1.
constexpr std::uint8_t oddFrame = 1;

constexpr int shipX = 4192; // beam 524, 524
constexpr int shipY = 3168;
constexpr int shipBeamX = 524;
constexpr int shipBeamY = 524;

// A vector's length in beam units under the positioning's scale: total scale 9
// draws a VCTR magnitude as it is, a short vector of scale k like a VCTR of
// opcode 2 + k with 256 times its magnitudes.
QPointF beamLength(const Instruction &in, int positionScale)
{
    const bool isShort = in.kind == Instruction::ShortVector;
    const int total = ((isShort ? 2 + in.scale : in.opcode) + positionScale) % 16;
    const double factor = std::ldexp(isShort ? 256.0 : 1.0, total - 9);
    return QPointF(in.dx * factor, in.dy * factor);
}

QPointF rotated(QPointF p, double radians)
{
    return QPointF(p.x() * std::cos(radians) - p.y() * std::sin(radians),
                   p.x() * std::sin(radians) + p.y() * std::cos(radians));
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// How the machine folds a heading onto its 17 stored outlines.
struct Fold
{
    int outline;
    bool mirrorX, mirrorY;
};

Fold fold(int heading)
{
    if (heading == 128)
        return { 0, true, false };
    Fold f { 0, false, heading > 128 };
    int a = f.mirrorY ? 256 - heading : heading;
    if (a >= 64) {
        f.mirrorX = true;
        a = 128 - a;
    }
    f.outline = a / 4;
    return f;
}

QList<int> spotKillOpcodes(const std::vector<Instruction> &group)
{
    QList<int> opcodes;
    for (std::size_t i = 1; i < group.size() && group[i].isBlankDot(); ++i)
        opcodes.append(group[i].opcode);
    return opcodes;
}

// The ship's group: its position, its spot-kill, its outline.
std::vector<Instruction> shipGroup(const ReadList &list)
{
    return list.groupAt(shipBeamX, shipBeamY);
}

} // namespace

class tst_DisplayListWriter : public QObject
{
    Q_OBJECT

private slots:
    void jumpFollowsTheFrameCounter_data();
    void jumpFollowsTheFrameCounter();
    void screenAroundTheObjects();
    void objectsInSlotOrder();
    void positionScaleAndSpotKill_data();
    void positionScaleAndSpotKill();
    void objectRoutines_data();
    void objectRoutines();
    void shotsAreDots();
    void shipOutline_data();
    void shipOutline();
    void shipAtHeadingZero();
    void flame_data();
    void flame();
    void shipExplosion_data();
    void shipExplosion();
    void shipPiecesFlyApart();
    void scoreDigits_data();
    void scoreDigits();
    void reserveShips_data();
    void reserveShips();
    void texts_data();
    void texts();
    void longestListFits_data();
    void longestListFits();
};

void tst_DisplayListWriter::jumpFollowsTheFrameCounter_data()
{
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("jump");

    QTest::newRow("frame 0: the first half") << 0 << 0xE001;
    QTest::newRow("frame 1: the second half") << 1 << 0xE201;
    QTest::newRow("frame 254") << 254 << 0xE001;
    QTest::newRow("frame 255") << 255 << 0xE201;
}

void tst_DisplayListWriter::jumpFollowsTheFrameCounter()
{
    QFETCH(int, frame);
    QFETCH(int, jump);

    Game game = emptyScene(std::uint8_t(frame));
    game.step(0);
    QCOMPARE(int(game.frameCounter()), frame);
    QCOMPARE(int(written(game).list().words[0]), jump);
}

void tst_DisplayListWriter::screenAroundTheObjects()
{
    // Nothing on the screen but the copyright line, the score 0, three ships, the
    // high score 0, the second player's area and the end.
    Game game = emptyScene(oddFrame);
    game.step(0);
    const std::vector<std::uint16_t> expected {
        0xC852, // the copyright line
        0xA36C, 0x1064, 0x7000, 0x0000, // LABS(100, 876, 1), VCTR(7, 0, 0, 0)
        0xCB2C, 0xCB2C, 0xCB2C, 0xCADD, 0xCADD, // "   00"
        0xA354, 0xE0A0, // LABS(160, 852, 14), no spot-kill
        0xCA6D, 0xCA6D, 0xCA6D, // three ships
        0xA36C, 0x01E0, 0x5000, 0x0000, // LABS(480, 876, 0), VCTR(5, 0, 0, 0)
        0xCB2C, 0xCB2C, 0xCB2C, 0xCADD, 0xCADD, // "   00"
        0xA36C, 0x1300, 0x5000, 0x0000, // LABS(768, 876, 1), VCTR(5, 0, 0, 0)
        0xA1FC, 0x11FC, // LABS(508, 508, 1)
        0xB0B0,
    };
    const Written w = written(game);
    const ReadList list = w.list();
    QVERIFY(w.complete);
    QCOMPARE(list.length, 1 + int(expected.size()));
    QCOMPARE(w.wordsUsed, list.length);
    for (std::size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(list.words[1 + i], expected[i]);
    for (int i = list.length; i < DisplayList::wordCount; ++i)
        QCOMPARE(int(list.words[i]), 0);
}

void tst_DisplayListWriter::objectsInSlotOrder()
{
    // From slot 34 down: ship shots, saucer shots, the saucer, the ship, the
    // asteroids; each at beam x = X / 8, y = Y / 8 + 128.
    Game game = emptyScene(oddFrame);
    const struct
    {
        int slot, status, x, y, beamX, beamY;
    } objects[] = {
        { 34, 5, 8191, 6143, 1023, 895 },
        { 32, 9, 0, 0, 0, 128 },
        { 31, 2, 7, 7, 0, 128 },
        { 30, 12, 8, 8, 1, 129 },
        { 29, 18, 800, 4000, 100, 628 },
        { 28, Game::largeSaucer, 0, 3000, 0, 503 },
        { 27, Game::shipAlive, shipX, shipY, shipBeamX, shipBeamY },
        { 26, Game::LargeAsteroid, 1000, 2000, 125, 378 },
        { 12, Game::MediumAsteroid | 0x18, 4000, 100, 500, 140 },
        { 0, Game::SmallAsteroid | 0x08, 6000, 6000, 750, 878 },
    };
    for (const auto &o : objects)
        game.object(o.slot) = objectAt(o.status, o.x, o.y);
    game.step(0);

    const auto groups = written(game).list().groups();
    QCOMPARE(int(groups.size()), int(std::size(objects)) + 6); // copyright to end
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        QCOMPARE(groups[i].front().kind, Instruction::Position);
        QCOMPARE(groups[i].front().x, objects[i].beamX);
        QCOMPARE(groups[i].front().y, objects[i].beamY);
    }
    // Then the copyright line.
    const std::vector<Instruction> &copyright = groups[std::size(objects)];
    QCOMPARE(int(copyright.size()), 1);
    QCOMPARE(copyright.front().address, 0x852);
}

void tst_DisplayListWriter::positionScaleAndSpotKill_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("before"); // the status before the frame
    QTest::addColumn<int>("frame");
    QTest::addColumn<int>("drawn"); // the status the frame draws
    QTest::addColumn<int>("scale");
    QTest::addColumn<QList<int>>("spotKill");

    const QList<int> total7 { 7 };
    const QList<int> after15 { 8 };
    const QList<int> after14 { 9 };
    QTest::newRow("large asteroid") << 5 << 0x14 << 1 << 0x14 << 0 << total7;
    QTest::newRow("medium asteroid") << 5 << 0x0A << 1 << 0x0A << 15 << after15;
    QTest::newRow("small asteroid") << 5 << 0x19 << 1 << 0x19 << 14 << after14;
    QTest::newRow("large saucer") << 28 << 2 << 1 << 2 << 15 << after15;
    QTest::newRow("small saucer") << 28 << 1 << 1 << 1 << 14 << after14;
    QTest::newRow("ship") << 27 << 1 << 1 << 1 << 14 << after14;

    // A shot's scale follows its life: 14 if odd, 15 if bit 1 is set, else 0.
    QTest::newRow("ship shot, life 18") << 34 << 18 << 1 << 18 << 15 << after15;
    QTest::newRow("ship shot, life 17") << 33 << 17 << 1 << 17 << 14 << after14;
    QTest::newRow("ship shot, life 16") << 32 << 16 << 1 << 16 << 0 << total7;
    QTest::newRow("ship shot, life 3") << 31 << 3 << 1 << 3 << 14 << after14;
    QTest::newRow("saucer shot, life 6") << 30 << 6 << 1 << 6 << 15 << after15;
    QTest::newRow("saucer shot, life 4") << 29 << 4 << 1 << 4 << 0 << total7;
    QTest::newRow("shot whose life runs out") << 31 << 1 << 4 << 0 << 0 << total7;

    // Debris grows with the counter: (counter & 0xF0) + 0x10; four, three or two
    // copies of opcode 9 at scales 11 to 13.
    QTest::newRow("asteroid explosion at 0xA4")
        << 3 << 0xA1 << 1 << 0xA4 << 11 << QList<int> { 9, 9, 9, 9 };
    QTest::newRow("asteroid explosion at 0xB0")
        << 3 << 0xAD << 1 << 0xB0 << 12 << QList<int> { 9, 9, 9 };
    QTest::newRow("asteroid explosion at 0xC2")
        << 3 << 0xC0 << 2 << 0xC2 << 13 << QList<int> { 9, 9 };
    QTest::newRow("asteroid explosion at 0xD0") << 3 << 0xCD << 1 << 0xD0 << 14 << after14;
    QTest::newRow("asteroid explosion at 0xEF") << 3 << 0xEC << 1 << 0xEF << 15 << after15;
    QTest::newRow("asteroid explosion at 0xF0") << 3 << 0xED << 1 << 0xF0 << 0 << total7;
    QTest::newRow("asteroid explosion at 0xFF") << 3 << 0xFC << 1 << 0xFF << 0 << total7;
    QTest::newRow("saucer explosion at 0xA4")
        << 28 << 0xA1 << 1 << 0xA4 << 11 << QList<int> { 9, 9, 9, 9 };
    QTest::newRow("ship explosion") << 27 << 0xA0 << 1 << 0xA1 << 0 << total7;
}

void tst_DisplayListWriter::positionScaleAndSpotKill()
{
    QFETCH(int, slot);
    QFETCH(int, before);
    QFETCH(int, frame);
    QFETCH(int, drawn);
    QFETCH(int, scale);
    QFETCH(QList<int>, spotKill);

    Game game = emptyScene(std::uint8_t(frame));
    game.object(slot) = objectAt(before, 2000, 2000);
    game.step(0);
    QVERIFY(game.isDrawn(slot));
    QCOMPARE(int(game.drawnObject(slot).status), drawn);

    const auto groups = written(game).list().groups();
    QVERIFY(!groups.empty());
    const std::vector<Instruction> &group = groups.front();
    QCOMPARE(group.front().x, 250);
    QCOMPARE(group.front().y, 378);
    QCOMPARE(group.front().scale, scale);
    QCOMPARE(spotKillOpcodes(group), spotKill);
}

void tst_DisplayListWriter::objectRoutines_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("address");

    // Asteroid shapes by status bits 3 and 4, of any size.
    QTest::newRow("shape 0") << 9 << (Game::LargeAsteroid | 0x00) << 0x8F3;
    QTest::newRow("shape 1") << 9 << (Game::SmallAsteroid | 0x08) << 0x8FF;
    QTest::newRow("shape 2") << 9 << (Game::MediumAsteroid | 0x10) << 0x90D;
    QTest::newRow("shape 3") << 9 << (Game::LargeAsteroid | 0x18) << 0x91A;
    QTest::newRow("small saucer") << 28 << 1 << 0x929;
    QTest::newRow("large saucer") << 28 << 2 << 0x929;
    // Debris patterns by the drawn counter's bits 2 and 3 (3 added in frame 1).
    QTest::newRow("debris at 0xA3") << 9 << 0xA0 << 0x880;
    QTest::newRow("debris at 0xA7") << 9 << 0xA4 << 0x896;
    QTest::newRow("debris at 0xBB") << 9 << 0xB8 << 0x8B5;
    QTest::newRow("debris at 0xFF") << 9 << 0xFC << 0x8D0;
    QTest::newRow("saucer debris at 0xCB") << 28 << 0xC8 << 0x8B5;
}

void tst_DisplayListWriter::objectRoutines()
{
    QFETCH(int, slot);
    QFETCH(int, before);
    QFETCH(int, address);

    Game game = emptyScene(oddFrame);
    game.object(slot) = objectAt(before, 2000, 2000);
    game.step(0);
    const std::vector<Instruction> group = written(game).list().groups().front();
    // The position, the spot-kill, the call and nothing else.
    const int spotKills = int(spotKillOpcodes(group).size());
    QCOMPARE(int(group.size()), 1 + spotKills + 1);
    QCOMPARE(group.back().kind, Instruction::Call);
    QCOMPARE(group.back().address, address);
}

void tst_DisplayListWriter::shotsAreDots()
{
    Game game = emptyScene(oddFrame);
    game.object(33) = objectAt(10, 800, 800);
    game.object(30) = objectAt(7, 1600, 1600);
    game.step(0);
    const auto groups = written(game).list().groups();
    for (int i = 0; i < 2; ++i) {
        const std::vector<Instruction> &group = groups[i];
        QCOMPARE(int(group.size()), 3);
        QVERIFY(group[1].isBlankDot());
        const Instruction &dot = group[2];
        QCOMPARE(dot.kind, Instruction::Vector);
        QCOMPARE(dot.opcode, 7);
        QCOMPARE(dot.dx, 0);
        QCOMPARE(dot.dy, 0);
        QCOMPARE(dot.brightness, 15);
    }
}

void tst_DisplayListWriter::shipOutline_data()
{
    QTest::addColumn<int>("heading");
    for (int heading = 0; heading < 256; ++heading)
        QTest::addRow("heading %d", heading) << heading;
}

void tst_DisplayListWriter::shipOutline()
{
    QFETCH(int, heading);

    Game game = emptyScene(oddFrame);
    game.object(Game::shipSlot) = objectAt(Game::shipAlive, shipX, shipY);
    game.setShipHeading(std::uint8_t(heading));
    game.step(0);
    QVERIFY(!game.flameShown());
    const std::vector<Instruction> group = shipGroup(written(game).list());
    QCOMPARE(int(group.size()), 1 + 1 + 6);
    QCOMPARE(group[0].scale, 14);
    QVERIFY(group[1].isBlankDot());
    QCOMPARE(group[1].opcode, 9);
    const Instruction *outline = &group[2];

    // The fourth and fifth are the long sides and nothing else looks like them;
    // the others are short vectors where the outline falls on their grid, or
    // VCTRs of opcode 4 or 5.
    const Fold f = fold(heading);
    const bool shortEdges = f.outline == 0 || f.outline == 16;
    for (int i = 0; i < 6; ++i) {
        const Instruction &in = outline[i];
        if (i == 3 || i == 4) {
            QVERIFY(in.isShipSide());
            continue;
        }
        QVERIFY(!in.isShipSide());
        const bool isShort = i == 0 ? shortEdges || f.outline == 4 : shortEdges;
        QCOMPARE(in.kind, isShort ? Instruction::ShortVector : Instruction::Vector);
        if (!isShort)
            QVERIFY(in.opcode == 4 || in.opcode == 5);
        const int brightness = i == 0 ? 0 : (i == 2 || i == 5) && f.outline == 0 ? 11 : 12;
        QCOMPARE(in.brightness, brightness);
    }

    // Drawn from the position point: the blank move to the rear bar, the bar, the
    // rear edge, the long sides over the nose, back to the bar. It closes exactly
    // and keeps the outline's figures about the direction the sides give.
    std::array<QPointF, 7> points;
    for (int i = 0; i < 6; ++i)
        points[i + 1] = points[i] + beamLength(outline[i], group[0].scale);
    QCOMPARE(points[6], points[1]);
    const QPointF sides = beamLength(outline[3], 14) - beamLength(outline[4], 14);
    const double direction = std::atan2(sides.y(), sides.x());
    const double side = f.mirrorX != f.mirrorY ? -1 : 1; // a mirror swaps the sides
    const QPointF expected[]
        = { { -6, -4 * side }, { -6, 4 * side }, { -10, 8 * side }, { 14, 0 }, { -10, -8 * side } };
    constexpr double tolerance = 0.1; // beam units
    for (int i = 0; i < 5; ++i) {
        QVERIFY2(distance(points[i + 1], rotated(expected[i], direction)) < tolerance,
                 qPrintable(QStringLiteral("point %1 at (%2, %3)")
                                .arg(i + 1)
                                .arg(points[i + 1].x())
                                .arg(points[i + 1].y())));
    }
}

void tst_DisplayListWriter::shipAtHeadingZero()
{
    // Nose 14 ahead, rear corners 10 behind and 8 aside, the bar at -6, +-4: the
    // long sides (+24, -8) and (-24, -8).
    Game game = emptyScene(oddFrame);
    game.object(Game::shipSlot) = objectAt(Game::shipAlive, shipX, shipY);
    game.setShipHeading(0);
    game.step(0);
    const std::vector<Instruction> group = shipGroup(written(game).list());
    const QPointF steps[] = { { -6, -4 }, { 0, 8 }, { -4, 4 }, { 24, -8 }, { -24, -8 }, { 4, 4 } };
    for (int i = 0; i < 6; ++i)
        QCOMPARE(beamLength(group[2 + i], 14), steps[i]);
}

void tst_DisplayListWriter::flame_data()
{
    QTest::addColumn<int>("heading");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("shown");

    // While thrust is held, on frames with counter bit 2 set.
    for (int heading : { 0, 16, 40, 64, 100, 128, 131, 200, 250 })
        QTest::addRow("heading %d, frame 5", heading) << heading << 5 << true;
    QTest::newRow("frame 3: bit 2 clear") << 40 << 3 << false;
}

void tst_DisplayListWriter::flame()
{
    QFETCH(int, heading);
    QFETCH(int, frame);
    QFETCH(bool, shown);

    Game game = emptyScene(std::uint8_t(frame));
    game.object(Game::shipSlot) = objectAt(Game::shipAlive, shipX, shipY);
    game.setShipHeading(std::uint8_t(heading));
    game.step(Protocol::KeyThrust);
    QCOMPARE(game.flameShown(), shown);
    const std::vector<Instruction> group = shipGroup(written(game).list());
    QCOMPARE(int(group.size()), 2 + 6 + (shown ? 2 : 0));
    if (!shown)
        return;

    // From the rear bar's first end to a tip 14 behind the position point and on to
    // the bar's other end, bright, and not like a long side.
    const Fold f = fold(heading);
    std::array<QPointF, 9> points;
    for (int i = 0; i < 8; ++i)
        points[i + 1] = points[i] + beamLength(group[2 + i], 14);
    const QPointF sides = beamLength(group[5], 14) - beamLength(group[6], 14);
    const double direction = std::atan2(sides.y(), sides.x());
    QVERIFY(distance(points[7], rotated(QPointF(-14, 0), direction)) < 0.1);
    QCOMPARE(points[8], points[2]);
    for (int i = 6; i < 8; ++i) {
        const Instruction &in = group[2 + i];
        QVERIFY(!in.isShipSide());
        QCOMPARE(in.brightness, 12);
        if (f.outline == 0 || f.outline == 16)
            QCOMPARE(in.kind, Instruction::ShortVector);
        else
            QVERIFY(in.kind == Instruction::Vector && (in.opcode == 4 || in.opcode == 5));
    }
}

void tst_DisplayListWriter::shipExplosion_data()
{
    QTest::addColumn<int>("before"); // one count less than drawn in frame 1
    QTest::addColumn<int>("pieces");

    QTest::newRow("0xA1: 6 pieces") << 0xA0 << 6;
    QTest::newRow("0xAF: 6 pieces") << 0xAE << 6;
    QTest::newRow("0xB0: 5 pieces") << 0xAF << 5;
    QTest::newRow("0xC5: 4 pieces") << 0xC4 << 4;
    QTest::newRow("0xD0: 3 pieces") << 0xCF << 3;
    QTest::newRow("0xE0: 2 pieces") << 0xDF << 2;
    QTest::newRow("0xF0: 1 piece") << 0xEF << 1;
    QTest::newRow("0xFF: 1 piece") << 0xFE << 1;
}

void tst_DisplayListWriter::shipExplosion()
{
    QFETCH(int, before);
    QFETCH(int, pieces);

    Game game = emptyScene(oddFrame);
    game.object(Game::shipSlot) = objectAt(before, shipX, shipY);
    game.step(0);
    QCOMPARE(int(game.drawnObject(Game::shipSlot).status), before + 1);
    const std::vector<Instruction> group = shipGroup(written(game).list());
    QCOMPARE(group[0].scale, 0);
    QCOMPARE(spotKillOpcodes(group), QList<int> { 7 });
    QCOMPARE(int(group.size()), 2 + 4 * pieces);
    // Each piece: a blank move out, a bright short vector, the same vector back
    // dark, the blank move back.
    for (int piece = 0; piece < pieces; ++piece) {
        const Instruction *in = &group[2 + 4 * piece];
        QCOMPARE(in[0].kind, Instruction::Vector);
        QCOMPARE(in[0].brightness, 0);
        QCOMPARE(in[1].kind, Instruction::ShortVector);
        QCOMPARE(in[1].brightness, 12);
        QVERIFY(in[1].dx != 0 || in[1].dy != 0);
        QCOMPARE(in[2].kind, Instruction::ShortVector);
        QCOMPARE(in[2].brightness, 0);
        QCOMPARE(in[2].dx, -in[1].dx);
        QCOMPARE(in[2].dy, -in[1].dy);
        QCOMPARE(in[2].scale, in[1].scale);
        QCOMPARE(in[3].kind, Instruction::Vector);
        QCOMPARE(in[3].brightness, 0);
        QCOMPARE(in[3].opcode, in[0].opcode);
        QCOMPARE(in[3].dx, -in[0].dx);
        QCOMPARE(in[3].dy, -in[0].dy);
    }
}

void tst_DisplayListWriter::shipPiecesFlyApart()
{
    double last = 0.0;
    for (int before = 0xA0; before < 0xFF; ++before) {
        Game game = emptyScene(oddFrame);
        game.object(Game::shipSlot) = objectAt(before, shipX, shipY);
        game.step(0);
        const std::vector<Instruction> group = shipGroup(written(game).list());
        const QPointF out = beamLength(group[2], 0);
        const double reach = std::hypot(out.x(), out.y());
        QVERIFY(reach > last);
        last = reach;
    }
    QVERIFY(last > 30.0); // beam units at the end
}

void tst_DisplayListWriter::scoreDigits_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("shown");

    // Four digits of tens and a fixed zero; leading zeros are spaces, at least "00".
    QTest::newRow("0") << 0 << "   00";
    QTest::newRow("10") << 10 << "   10";
    QTest::newRow("990") << 990 << "  990";
    QTest::newRow("1000") << 1000 << " 1000";
    QTest::newRow("10500") << 10500 << "10500";
    QTest::newRow("23456: shown in tens") << 23456 << "23450";
    QTest::newRow("99990") << 99990 << "99990";
    QTest::newRow("100000 wraps") << 100000 << "   00";
    QTest::newRow("100070") << 100070 << "   70";
    QTest::newRow("250000") << 250000 << "50000";
}

void tst_DisplayListWriter::scoreDigits()
{
    QFETCH(int, points);
    QFETCH(QString, shown);

    // The machine's character routines, written out here.
    constexpr std::array<int, 10> digit { 0xADD, 0xB2E, 0xB32, 0xB3A, 0xB41,
                                          0xB48, 0xB4F, 0xB56, 0xB5B, 0xB63 };
    constexpr int space = 0xB2C;

    Game game = emptyScene(oddFrame);
    game.setScore(points);
    game.step(0);
    const std::vector<Instruction> group = written(game).list().groupAt(100, 876);
    QCOMPARE(int(group.size()), 2 + 5);
    QCOMPARE(group[0].scale, 1);
    QVERIFY(group[1].isBlankDot());
    QCOMPARE(group[1].opcode, 7);
    for (int i = 0; i < 5; ++i) {
        const QChar c = shown[i];
        QCOMPARE(group[2 + i].kind, Instruction::Call);
        QCOMPARE(group[2 + i].address, c == ' ' ? space : digit[c.digitValue()]);
    }
}

void tst_DisplayListWriter::reserveShips_data()
{
    QTest::addColumn<int>("lives");
    QTest::addColumn<int>("icons");
    QTest::addColumn<bool>("complete");

    QTest::newRow("none: no positioning either") << 0 << 0 << true;
    QTest::newRow("1") << 1 << 1 << true;
    QTest::newRow("3") << 3 << 3 << true;
    // An empty screen leaves room for 483 icons; the list is then full.
    QTest::newRow("483: the list full") << 483 << 483 << true;
    QTest::newRow("484: one left out") << 484 << 483 << false;
    QTest::newRow("2000") << 2000 << 483 << false;
}

void tst_DisplayListWriter::reserveShips()
{
    QFETCH(int, lives);
    QFETCH(int, icons);
    QFETCH(bool, complete);

    Game game = emptyScene(oddFrame);
    game.setLives(lives);
    game.step(0);
    const Written w = written(game);
    QCOMPARE(w.complete, complete);
    const ReadList list = w.list();
    QVERIFY(list.length > 0);
    QCOMPARE(w.wordsUsed, list.length);
    const std::vector<Instruction> group = list.groupAt(160, 852);
    if (icons == 0) {
        QVERIFY(group.empty());
        return;
    }
    QCOMPARE(group[0].scale, 14);
    QCOMPARE(int(group.size()), 1 + icons);
    for (int i = 1; i <= icons; ++i)
        QCOMPARE(group[i].address, 0xA6D);
    // The high score, the second player's area and the end stay.
    QVERIFY(!list.groupAt(480, 876).empty());
    QVERIFY(!list.groupAt(768, 876).empty());
    QCOMPARE(int(list.words[list.length - 3]), 0xA1FC);
    QCOMPARE(int(list.words[list.length - 2]), 0x11FC);
}

void tst_DisplayListWriter::texts_data()
{
    QTest::addColumn<bool>("gameOver");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");

    QTest::newRow("PLAYER 1") << false << "PLAYER 1" << 400 << 728;
    QTest::newRow("GAME OVER") << true << "GAME OVER" << 400 << 628;
}

void tst_DisplayListWriter::texts()
{
    QFETCH(bool, gameOver);
    QFETCH(QString, text);
    QFETCH(int, x);
    QFETCH(int, y);

    Game game(1);
    if (gameOver) {
        game = emptyScene(oddFrame);
        game.setLives(0);
    }
    game.object(30) = objectAt(5, 800, 800); // a saucer shot, after the text
    game.step(0);
    QVERIFY(gameOver ? game.gameOverTextShown() : game.playerTextShown());

    const auto groups = written(game).list().groups();
    const std::vector<Instruction> &group = groups.front();
    QCOMPARE(group[0].x, x);
    QCOMPARE(group[0].y, y);
    QCOMPARE(group[0].scale, 1);
    QVERIFY(group[1].isBlankDot());
    QCOMPARE(group[1].opcode, 7);
    QCOMPARE(int(group.size()), 2 + int(text.size()));
    QCOMPARE(groups[1].front().x, 100); // the shot

    // One call per character, a letter's the same wherever it stands, the space
    // and the digit those of the score; no letter calls any other routine.
    const QList<int> others { 0x8F3, 0x8FF, 0x90D, 0x91A, 0x929, 0x880, 0x896, 0x8B5,
                              0x8D0, 0x852, 0xA6D, 0xB2C, 0xADD, 0xB2E, 0xB32, 0xB3A,
                              0xB41, 0xB48, 0xB4F, 0xB56, 0xB5B, 0xB63 };
    QHash<QChar, int> addresses;
    for (int i = 0; i < text.size(); ++i) {
        const Instruction &in = group[2 + i];
        QCOMPARE(in.kind, Instruction::Call);
        const QChar c = text[i];
        if (c == ' ') {
            QCOMPARE(in.address, 0xB2C);
        } else if (c == '1') {
            QCOMPARE(in.address, 0xB2E);
        } else {
            QVERIFY(!others.contains(in.address));
            QCOMPARE(addresses.value(c, in.address), in.address);
            QVERIFY(addresses.key(in.address, c) == c);
            addresses.insert(c, in.address);
        }
    }
}

void tst_DisplayListWriter::longestListFits_data()
{
    QTest::addColumn<int>("lives");
    QTest::addColumn<bool>("complete");

    QTest::newRow("3 ships") << 3 << true;
    QTest::newRow("87 ships: the list full") << 87 << true;
    QTest::newRow("200 ships: some left out") << 200 << false;
}

void tst_DisplayListWriter::longestListFits()
{
    QFETCH(int, lives);
    QFETCH(bool, complete);

    // The "PLAYER 1" text, every slot at its longest: asteroids and the saucer
    // exploding at scale 11 (four spot-kill copies), the ship at its first
    // explosion count (six pieces), six shots; a five-digit score.
    Game game(1);
    game.setFrameCounter(0);
    for (int slot = 0; slot < Game::asteroidSlots; ++slot)
        game.object(slot) = objectAt(0xA1, 300 * slot, 200 * slot);
    game.object(Game::shipSlot) = objectAt(0xA0, shipX, shipY);
    game.object(Game::saucerSlot) = objectAt(0xA1, 100, 100);
    for (int slot = Game::firstSaucerShotSlot; slot < Game::slotCount; ++slot)
        game.object(slot) = objectAt(9, 1000 * (slot - 28), 3000);
    game.setScore(98760);
    game.setLives(lives);
    game.step(0);
    QVERIFY(game.playerTextShown());

    const Written w = written(game);
    QCOMPARE(w.complete, complete);
    const ReadList list = w.list();
    QVERIFY(list.length > 0);
    QCOMPARE(w.wordsUsed, list.length);
    QVERIFY(w.wordsUsed <= DisplayList::wordCount);
    // Everything but reserve ships is there: the text, 35 objects, copyright,
    // score, reserve ships, high score, the second player's area, the end.
    QCOMPARE(int(list.groups().size()), 1 + Game::slotCount + 6);
    const std::vector<Instruction> reserve = list.groupAt(160, 852);
    QCOMPARE(int(reserve.size()) - 1, complete ? lives : 87);
    if (lives == 87)
        QCOMPARE(w.wordsUsed, DisplayList::wordCount);
}

QTEST_APPLESS_MAIN(tst_DisplayListWriter)
#include "tst_displaylistwriter.moc"
