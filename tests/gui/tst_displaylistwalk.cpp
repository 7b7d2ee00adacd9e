#include "displaylistbuilder.h"
#include "gui/displaylistwalk.h"
#include "state/playfield.h"

#include <QList>
#include <QRectF>
#include <QTest>

// The monitor's walk of a display list as the beam draws it, fed lists word by
// word; what it draws is read back as strokes.
class tst_DisplayListWalk : public QObject
{
    Q_OBJECT

private slots:
    void walk_data();
    void walk();
    void endOfDisplayMemoryCutsTheLastInstruction();
    void routineDrawsAroundTheBeamAtItsScale_data();
    void routineDrawsAroundTheBeamAtItsScale();
    void everyCharacterDrawsWithinItsPlace_data();
    void everyCharacterDrawsWithinItsPlace();
    void textStandsWhereTheScreenHasIt_data();
    void textStandsWhereTheScreenHasIt();
    void theScoreShowsWholeAtTheTop_data();
    void theScoreShowsWholeAtTheTop();
};

namespace {

struct Stroke
{
    QLineF line;
    int brightness;
};

class Strokes : public BeamSink, public QList<Stroke>
{
public:
    void stroke(const QLineF &line, int brightness) override { append({ line, brightness }); }

    QList<QLineF> lines() const
    {
        QList<QLineF> all;
        for (const Stroke &s : *this)
            all.append(s.line);
        return all;
    }
    QList<int> brightnesses() const
    {
        QList<int> all;
        for (const Stroke &s : *this)
            all.append(s.brightness);
        return all;
    }
    QRectF bounds() const
    {
        QRectF area;
        for (const Stroke &s : *this)
            area |= QRectF(s.line.p1(), s.line.p2()).normalized().adjusted(0, 0, 1e-9, 1e-9);
        return area;
    }
};

Strokes walked(const QByteArray &datagram, QPointF origin = {})
{
    Strokes strokes;
    walkDisplayList(QByteArrayView(datagram).first(1024), origin, strokes);
    return strokes;
}

using Lines = QList<QLineF>;
using Brightnesses = QList<int>;

// Addresses of routines.
constexpr quint16 asteroidShape1 = 0x8F3;
constexpr quint16 saucer = 0x929;
constexpr quint16 firstDebris = 0x880;
constexpr quint16 reserveShip = 0xA6D;
constexpr quint16 space = 0xB2C;
constexpr quint16 digitRoutines[]
    = { 0xADD, 0xB2E, 0xB32, 0xB3A, 0xB41, 0xB48, 0xB4F, 0xB56, 0xB5B, 0xB63 };
constexpr quint16 firstLetter = 0xB70; // then every 5 words
constexpr quint16 copyright = 0x852;

} // namespace

void tst_DisplayListWalk::walk_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QPointF>("origin");
    QTest::addColumn<Lines>("lines");
    QTest::addColumn<Brightnesses>("brightness");

    using B = DisplayListBuilder;
    const QPointF none;

    QTest::newRow("a positioning alone draws nothing")
        << B().position(100, 200).halt().datagram() << none << Lines {} << Brightnesses {};
    QTest::newRow("opcode 9 at scale 0: magnitudes in beam units")
        << B().position(100, 200).vector(30, -40, 9, 12).halt().datagram() << none
        << Lines { { 100, 200, 130, 160 } } << Brightnesses { 12 };
    QTest::newRow("opcode 7: a quarter")
        << B().position(100, 200).vector(40, 0, 7, 12).halt().datagram() << none
        << Lines { { 100, 200, 110, 200 } } << Brightnesses { 12 };
    QTest::newRow("scale 15 halves")
        << B().position(100, 200, 15).vector(40, 8, 9, 12).halt().datagram() << none
        << Lines { { 100, 200, 120, 204 } } << Brightnesses { 12 };
    QTest::newRow("scale 1 doubles")
        << B().position(100, 200, 1).vector(0, -40, 9, 12).halt().datagram() << none
        << Lines { { 100, 200, 100, 120 } } << Brightnesses { 12 };
    // The ship's long side at heading 0, at the ship's scale: 1/32 beam unit a step.
    QTest::newRow("opcode 6 at scale 14")
        << B().position(400, 300, 14).vector(768, -256, 6, 12).halt().datagram() << none
        << Lines { { 400, 300, 424, 292 } } << Brightnesses { 12 };
    QTest::newRow("brightness 0 moves the beam without drawing")
        << B().position(100, 200).vector(10, 0, 9, 0).vector(0, 10, 9, 7).halt().datagram() << none
        << Lines { { 110, 200, 110, 210 } } << Brightnesses { 7 };
    QTest::newRow("vectors draw on from where the beam stopped")
        << B().position(100, 200).vector(10, 0, 9, 15).vector(0, -10, 9, 3).halt().datagram()
        << none << Lines { { 100, 200, 110, 200 }, { 110, 200, 110, 190 } }
        << Brightnesses { 15, 3 };
    QTest::newRow("a shot: a dot of no length at full brightness")
        << B().shot(300, 250).halt().datagram() << none << Lines { { 300, 250, 300, 250 } }
        << Brightnesses { 15 };
    QTest::newRow("a positioning puts the beam back")
        << B().position(100, 200)
               .vector(10, 0, 9, 0)
               .position(50, 60)
               .vector(5, 0, 9, 9)
               .halt()
               .datagram()
        << none << Lines { { 50, 60, 55, 60 } } << Brightnesses { 9 };
    // Scale 3 of a short vector at the ship's scale 14: 4 beam units a step.
    QTest::newRow("short vector of scale 3 at scale 14")
        << B().position(100, 200, 14).shortVector(2, -1, 3, 12).halt().datagram() << none
        << Lines { { 100, 200, 108, 196 } } << Brightnesses { 12 };
    // The ship's pieces as it explodes: 2 beam units a step.
    QTest::newRow("short vector of scale 0 at scale 0, and back blank")
        << B().position(100, 200)
               .shortVector(-1, 2, 0, 12)
               .shortVector(1, -2, 0, 0)
               .dot()
               .halt()
               .datagram()
        << none << Lines { { 100, 200, 98, 204 }, { 100, 200, 100, 200 } }
        << Brightnesses { 12, 15 };
    QTest::newRow("short vector of scale 1 and 2 at scale 0")
        << B().position(100, 200).shortVector(1, 0, 1, 5).shortVector(0, 1, 2, 5).halt().datagram()
        << none << Lines { { 100, 200, 104, 200 }, { 104, 200, 104, 208 } }
        << Brightnesses { 5, 5 };
    // The space draws nothing and moves the beam one place on, at scale 1 24 units,
    // where the screen has it: beam (100, 200) at (-424, -324).
    QTest::newRow("a call of the space moves the beam on at its scale")
        << B().position(100, 200, 1).call(space).call(space).vector(0, 8, 8, 12).halt().datagram()
        << none << Lines { { -376, -324, -376, -316 } } << Brightnesses { 12 };
    QTest::newRow("a call the monitor does not know draws nothing, the beam stays")
        << B().position(100, 200).call(0x123).call(copyright).vector(4, 0, 9, 12).halt().datagram()
        << none << Lines { { 100, 200, 104, 200 } } << Brightnesses { 12 };
    // Ship at (1000, 100): an object at (10, 100) lies 34 to its right.
    QTest::newRow("positions are folded around the origin")
        << B().position(10, 100).vector(10, 0, 9, 12).halt().datagram() << QPointF(1000, 100)
        << Lines { { 34, 0, 44, 0 } } << Brightnesses { 12 };
    QTest::newRow("the fold's edges: 499 stays, 500 is -524; 371 stays, 372 is -396")
        << B().position(499, 371).dot().position(500, 372).dot().halt().datagram() << none
        << Lines { { 499, 371, 499, 371 }, { -524, -396, -524, -396 } } << Brightnesses { 15, 15 };
    QTest::newRow("vectors are not folded")
        << B().position(490, 0).vector(20, 0, 9, 12).halt().datagram() << none
        << Lines { { 490, 0, 510, 0 } } << Brightnesses { 12 };
    QTest::newRow("before any positioning the beam is at beam (0, 0)")
        << B().vector(10, 0, 9, 12).halt().datagram() << QPointF(10, 20)
        << Lines { { -10, -20, 0, -20 } } << Brightnesses { 12 };
    QTest::newRow("word 0 jumping into the second half")
        << B(0xE201).shot(300, 250).halt().datagram() << none << Lines { { 300, 250, 300, 250 } }
        << Brightnesses { 15 };
    QTest::newRow("word 0 no buffer jump: nothing drawn")
        << B(0xE401).shot(300, 250).halt().datagram() << none << Lines {} << Brightnesses {};
    QTest::newRow("word 0 a halt: nothing drawn")
        << B(0xB000).shot(300, 250).halt().datagram() << none << Lines {} << Brightnesses {};
    QTest::newRow("halt ends the list") << B().shot(1, 2).halt().shot(3, 4).datagram() << none
                                        << Lines { { 1, 2, 1, 2 } } << Brightnesses { 15 };
    QTest::newRow("return ends the list")
        << B().shot(1, 2).words({ 0xD000 }).shot(3, 4).datagram() << none
        << Lines { { 1, 2, 1, 2 } } << Brightnesses { 15 };
    QTest::newRow("a jump ends the list, not followed")
        << B().shot(1, 2).words({ 0xE001 }).shot(3, 4).datagram() << none
        << Lines { { 1, 2, 1, 2 } } << Brightnesses { 15 };
    QTest::newRow("a magnitude of 0x3FF with the sign bit")
        << B().position(1000, 300).vector(-1023, 0, 9, 12).halt().datagram() << none
        << Lines { { -24, 300, -1047, 300 } } << Brightnesses { 12 };
    QTest::newRow("bit 11 of a long vector is ignored")
        << B().position(100, 200).words({ 0x9800 | 5, 0xC800 | 7 }).halt().datagram() << none
        << Lines { { 100, 200, 107, 205 } } << Brightnesses { 12 };
}

void tst_DisplayListWalk::walk()
{
    QFETCH(QByteArray, list);
    QFETCH(QPointF, origin);
    QFETCH(Lines, lines);
    QFETCH(Brightnesses, brightness);

    const Strokes strokes = walked(list, origin);
    QCOMPARE(strokes.lines(), lines);
    QCOMPARE(strokes.brightnesses(), brightness);
}

void tst_DisplayListWalk::endOfDisplayMemoryCutsTheLastInstruction()
{
    // Blank moves up to word 509, then a lit vector in words 510 and 511: drawn.
    std::vector<quint16> words { 0xE001 };
    while (words.size() < 509)
        words.insert(words.end(), { 0x9000, 0x0000 });
    words.push_back(0xF000);
    QCOMPARE(words.size(), size_t(510));
    QCOMPARE(walked(frameDatagram(words, 0)).size(), 0);
    std::vector<quint16> lit = words;
    lit.insert(lit.end(), { 0x9000, 0xC001 });
    QCOMPARE(walked(frameDatagram(lit, 0)).size(), 1);

    // The same vector a word later has its second word past the list: cut off.
    std::vector<quint16> cut = words;
    cut.insert(cut.end(), { 0xF000, 0x9000 });
    QByteArray datagram = frameDatagram(cut, 0);
    datagram[1024] = 0x01; // would read as a lit second word
    datagram[1025] = char(0xC0);
    QCOMPARE(walked(datagram).size(), 0);
    // A list shorter than the display memory is read as far as it goes.
    Strokes strokes;
    walkDisplayList(QByteArrayView(frameDatagram(lit, 0)).first(1022), {}, strokes);
    QCOMPARE(strokes.size(), 0);
    walkDisplayList(QByteArrayView(), {}, strokes);
    QCOMPARE(strokes.size(), 0);
}

void tst_DisplayListWalk::routineDrawsAroundTheBeamAtItsScale_data()
{
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("across"); // beam units, the most either way

    // The sizes the machine draws them at.
    QTest::newRow("large asteroid") << int(asteroidShape1) << 0 << 64.0;
    QTest::newRow("medium asteroid") << int(asteroidShape1) << 15 << 32.0;
    QTest::newRow("small asteroid") << int(asteroidShape1) << 14 << 16.0;
    for (int shape = 2; shape <= 4; ++shape)
        QTest::addRow("asteroid shape %d", shape)
            << int(std::vector<quint16> { 0x8F3, 0x8FF, 0x90D, 0x91A }[shape - 1]) << 0 << 64.0;
    QTest::newRow("large saucer") << int(saucer) << 15 << 40.0;
    QTest::newRow("small saucer") << int(saucer) << 14 << 20.0;
    // An explosion's cloud grows with its scale, 11 to 15 and then 0.
    QTest::newRow("debris at scale 11") << int(firstDebris) << 11 << 2.5;
    QTest::newRow("debris at scale 13") << int(firstDebris) << 13 << 10.0;
    QTest::newRow("debris at scale 15") << int(firstDebris) << 15 << 40.0;
    QTest::newRow("debris at scale 0") << int(firstDebris) << 0 << 80.0;
    for (int pattern = 1; pattern < 4; ++pattern)
        QTest::addRow("debris pattern %d", pattern)
            << int(std::vector<quint16> { 0x880, 0x896, 0x8B5, 0x8D0 }[pattern]) << 0 << 80.0;
}

void tst_DisplayListWalk::routineDrawsAroundTheBeamAtItsScale()
{
    QFETCH(int, address);
    QFETCH(int, scale);
    QFETCH(double, across);

    // A dot after the call shows where the routine left the beam: where it began.
    const Strokes strokes = walked(DisplayListBuilder()
                                       .position(300, 200, scale)
                                       .call(quint16(address))
                                       .dot()
                                       .halt()
                                       .datagram());
    QVERIFY(strokes.size() > 2);
    QCOMPARE(strokes.last().line, QLineF(300, 200, 300, 200));
    const QRectF area = strokes.bounds();
    QVERIFY2(qAbs(area.width() - across) <= across / 8, qPrintable(QString::number(area.width())));
    QVERIFY(qAbs(area.center().x() - 300) <= across / 8);
    QVERIFY(qAbs(area.center().y() - 200) <= across / 4);
    for (const Stroke &s : strokes)
        QCOMPARE(s.brightness, s.line.length() == 0 && &s == &strokes.last() ? 15 : 12);
}

void tst_DisplayListWalk::everyCharacterDrawsWithinItsPlace_data()
{
    QTest::addColumn<int>("address");

    for (int digit = 0; digit < 10; ++digit)
        QTest::addRow("digit %d", digit) << int(digitRoutines[digit]);
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        QTest::addRow("letter %c", letter) << firstLetter + 5 * (letter - 'A');
    QTest::newRow("reserve ship") << int(reserveShip);
}

void tst_DisplayListWalk::everyCharacterDrawsWithinItsPlace()
{
    QFETCH(int, address);

    // Text at scale 1: 16 units wide and 24 high from the beam at the lower left,
    // the next character 24 on. Reserve ships at 14: one every 12, around the beam.
    // Beam (100, 300) is at (-424, -224) on the screen.
    const bool ship = address == reserveShip;
    const int scale = ship ? 14 : 1;
    const double advance = ship ? 12 : 24;
    const Strokes strokes = walked(DisplayListBuilder()
                                       .position(100, 300, scale)
                                       .call(quint16(address))
                                       .dot()
                                       .halt()
                                       .datagram());
    QVERIFY(strokes.size() > 1);
    QCOMPARE(strokes.last().line, QLineF(-424 + advance, -224, -424 + advance, -224));

    Strokes drawn(strokes);
    drawn.removeLast();
    const QRectF area = drawn.bounds();
    const QRectF place = ship ? QRectF(-428, -231, 8, 14) : QRectF(-424, -224, 16, 24);
    QVERIFY2(place.adjusted(-0.01, -0.01, 0.01, 0.01).contains(area),
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(area.x())
                            .arg(area.y())
                            .arg(area.width())
                            .arg(area.height())));
    // No glyph is a mere dot or a line: it spans much of its place one way or both.
    QVERIFY(area.width() + area.height() >= place.height());
}

// Text is no object in play: wherever the ship is, or none, it stands where the
// machine's screen shows it, the screen filling the view; objects go on standing
// around the origin.
void tst_DisplayListWalk::textStandsWhereTheScreenHasIt_data()
{
    QTest::addColumn<QPointF>("origin");

    QTest::newRow("no ship: beam (0, 0)") << QPointF();
    QTest::newRow("a ship in the middle") << QPointF(512, 512);
    QTest::newRow("a ship in a corner") << QPointF(1000, 140);
}

void tst_DisplayListWalk::textStandsWhereTheScreenHasIt()
{
    QFETCH(QPointF, origin);
    using B = DisplayListBuilder;
    const QRectF slack(-0.01, -0.01, 0.02, 0.02);
    auto within = [&](const QRectF &place, const QRectF &area) {
        return QRectF(place.topLeft() + slack.topLeft(), place.size() + slack.size())
            .contains(area);
    };

    // "GA" of "GAME OVER" at beam (400, 628), after the blank move of no length
    // that the game writes there: from (-124, 104), 24 high, the A 24 on.
    const QByteArray text = B().position(400, 628, 1)
                                .vector(0, 0, 7, 0)
                                .call(firstLetter + 5 * ('G' - 'A'))
                                .call(firstLetter)
                                .halt()
                                .datagram();
    const Strokes letters = walked(text, origin);
    QCOMPARE(letters.lines(), walked(text, QPointF(300, 700)).lines());
    QVERIFY(within(QRectF(-124, 104, 40, 24), letters.bounds()));

    // Two reserve ships at beam (160, 852), scale 14: around (-364, 328), 12 apart.
    const Strokes ships = walked(
        B().position(160, 852, 14).call(reserveShip).call(reserveShip).halt().datagram(), origin);
    QVERIFY(within(QRectF(-368, 321, 20, 14), ships.bounds()));

    // A shot after the score stands around the origin again.
    const Strokes after = walked(
        B().position(100, 876, 1).call(digitRoutines[0]).shot(600, 500).halt().datagram(), origin);
    const QPointF shot(Playfield::wrappedX(600 - origin.x()),
                       Playfield::wrappedY(500 - origin.y()));
    QCOMPARE(after.last().line, QLineF(shot, shot));
}

// The score as the game writes it, at beam (100, 876) and scale 1, its digits 24
// high: they would reach 4 units past the view's top, so all stand 6 lower, whole
// and in line, a pixel below the edge. The high score at scale 0 fits as it is.
void tst_DisplayListWalk::theScoreShowsWholeAtTheTop_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("lowered"); // units

    QTest::newRow("score") << 100 << 876 << 1 << 6.0;
    QTest::newRow("high score") << 480 << 876 << 0 << 0.0;
    QTest::newRow("above the screen") << 100 << 1000 << 1 << 130.0;
    QTest::newRow("at its right edge") << 1020 << 876 << 1 << 6.0;
}

void tst_DisplayListWalk::theScoreShowsWholeAtTheTop()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, scale);
    QFETCH(double, lowered);

    DisplayListBuilder list;
    list.position(x, y, scale).vector(0, 0, 7, 0);
    for (const int digit : { 2, 2, 0, 5, 0 })
        list.call(digitRoutines[digit]);
    const Strokes strokes = walked(list.halt().datagram(), QPointF(512, 512));
    QVERIFY(strokes.size() > 10);
    const QRectF view(Playfield::left, Playfield::bottom, Playfield::width, Playfield::height);
    const QRectF area = strokes.bounds();
    QVERIFY2(view.adjusted(2 - 1e-6, 2 - 1e-6, -2 + 1e-6, -2 + 1e-6).contains(area),
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(area.x())
                            .arg(area.y())
                            .arg(area.width())
                            .arg(area.height())));
    // The digits' feet on one line: the lowest point of every 0 and 2.
    const double foot = y - Screen::bottom + Playfield::bottom - lowered;
    QCOMPARE(area.top(), foot);
    if (x < 900)
        QCOMPARE(area.left(), double(x + Playfield::left));
}

QTEST_APPLESS_MAIN(tst_DisplayListWalk)
#include "tst_displaylistwalk.moc"
