/*
 * Feeds hand-built display lists to decodeFrame and shipExplosion and checks what comes out; the
 * lists are given word by word or built with DisplayListBuilder. frameDatagram wraps a word list
 * in a datagram, and decodeFrame fills the member FrameState. fillWithStaleRecords first loads
 * that FrameState with old records, so each test also shows that a decode clears them. Valid lists
 * are compared as described object strings, rejected and short ones by the messages MessageCapture
 * collects, and the fullest lists by record counts. shipExplosion is checked on its own, on the
 * same kind of datagram, for the beam position of the ship's pieces.
 */
#include "displaylistbuilder.h"
#include "framesummary.h"
#include "messagecapture.h"
#include "state/framestate.h"
#include "state/framesteps.h"
#include "state/shipexplosion.h"

#include <QTest>

#include <memory>

// The display-list decoder, fed display lists word by word.
class tst_DisplayListDecoder : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void rejectedListLeavesAnEmptyFrame_data();
    void rejectedListLeavesAnEmptyFrame();
    void shortBufferIsReadOnlyAsFarAsItGoes_data();
    void shortBufferIsReadOnlyAsFarAsItGoes();
    void fullestListsKeepEveryRecord_data();
    void fullestListsKeepEveryRecord();
    void shipExplosionIsFound_data();
    void shipExplosionIsFound();

private:
    void fillWithStaleRecords();

    FrameState m_frame;
};

using Words = std::vector<quint16>;

namespace {

// A word 0 that the decoder accepts; per the rows below, every accepted word 0 leads to decoding
// from word 1.
constexpr quint16 start = 0xE001;
// Ends the list; the row with 0xC8FF after a halt shows that later words are not read.
constexpr quint16 halt = 0xB000;
// A single-word short vector that adds no object, used as filler.
constexpr quint16 shortVector = 0xF000;

// A list of 512 words: the given ones, then short vectors to the end, no halt.
QByteArray runningOffTheEnd(Words words, quint16 lastWord, char spareHigh = 0)
{
    // Pads with short vectors to 512 words, then puts lastWord in word 511, the last word of the
    // display memory.
    words.resize(512, shortVector);
    words[511] = lastWord;
    QByteArray datagram = frameDatagram(words, 0);
    // Bytes 1024 and 1025 read as a second word would make a dot: 0xF000.
    datagram[1024] = 0;
    datagram[1025] = spareHigh;
    return datagram;
}

} // namespace

// What the buffer held two frames ago: none of it may survive a decode.
void tst_DisplayListDecoder::fillWithStaleRecords()
{
    // Stale records of every kind plus the danger flags, all of which decodeFrame must clear along
    // with the lists.
    m_frame.addAsteroid(1, 2, 3, 0);
    m_frame.addShot(4, 5);
    m_frame.addSaucer(6, 7, 14);
    m_frame.addShip(8, 9, 1, 0);
    m_frame.dangerousAsteroids.append(m_frame.asteroids.first());
    m_frame.shotDanger = true;
}

void tst_DisplayListDecoder::decode_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("objects");

    const auto list = [](const Words &words) { return frameDatagram(words, 0); };
    // 20.56 degrees is atan2(15, 40): the outline's first vector (10, 20) minus its second (-30,
    // 5).
    const QString ship = QStringLiteral("ship (500,400) heading 20.56"); // outline (40, 15)

    // An empty list decodes to no objects without an error, unlike the rejected word-0 values.
    QTest::newRow("halt right after word 0") << list({ start, halt }) << QStringList();
    // 0xD000 ends the list at word 1 as a halt would, so the asteroid after it is never read.
    QTest::newRow("return ends the list")
        << list({ start, 0xD000, 0xA100, 0x0200, 0xC8F3 }) << QStringList();
    // A jump after word 0 ends decoding instead of being followed, so where it points does not
    // matter.
    QTest::newRow("jump ends the list, not followed")
        << list({ start, 0xE003, 0xA100, 0x0200, 0xC8F3 }) << QStringList();
    // 0xA100 then 0x0200 put the beam at (512, 256): y is the low 10 bits of the first word, x the
    // low 10 bits of the second, and the second word's top nibble is the scale; 0xC8F3 then draws
    // asteroid 1 there.
    QTest::newRow("halt after objects") << list({ start, 0xA100, 0x0200, 0xC8F3, halt, 0xC8FF })
                                        << QStringList { "asteroid 1 (512,256) scale 0" };

    // Word 0 is never executed: both buffers decode from word 1 alike.
    QTest::newRow("word 0 jumping into 0x0xx") << list({ 0xE0FF, 0xA100, 0x0200, 0xC8F3, halt })
                                               << QStringList { "asteroid 1 (512,256) scale 0" };
    QTest::newRow("word 0 jumping into 0x2xx") << list({ 0xE201, 0xA100, 0x0200, 0xC8F3, halt })
                                               << QStringList { "asteroid 1 (512,256) scale 0" };

    QTest::newRow("large asteroid") << list({ start, 0xA100, 0x0200, 0xC8F3, halt })
                                    << QStringList { "asteroid 1 (512,256) scale 0" };
    // A second position word with top nibble 0xF gives scale 15; 0xE in the rows after gives 14.
    QTest::newRow("medium asteroid") << list({ start, 0xA100, 0xF200, 0xC8F3, halt })
                                     << QStringList { "asteroid 1 (512,256) scale 15" };
    // Each shape is its own call address: 0xC8F3, 0xC8FF, 0xC90D and 0xC91A read as shapes 1 to 4,
    // and 0xC929 as the saucer.
    QTest::newRow("shape 2") << list({ start, 0xA100, 0xE200, 0xC8FF, halt })
                             << QStringList { "asteroid 2 (512,256) scale 14" };
    QTest::newRow("shape 3") << list({ start, 0xA100, 0xE200, 0xC90D, halt })
                             << QStringList { "asteroid 3 (512,256) scale 14" };
    QTest::newRow("shape 4") << list({ start, 0xA100, 0xE200, 0xC91A, halt })
                             << QStringList { "asteroid 4 (512,256) scale 14" };
    // 0xA123 gives y 0x123 = 291, and 0xE045 gives x 0x045 = 69 at scale 14.
    QTest::newRow("saucer") << list({ start, 0xA123, 0xE045, 0xC929, halt })
                            << QStringList { "saucer (69,291) scale 14" };
    // Calls one word off a known address, or to any other address, draw nothing.
    QTest::newRow("other subroutines")
        << list({ start, 0xA100, 0x0200, 0xC8F4, 0xC000, 0xCFFF, 0xC928, 0xC92A, halt })
        << QStringList();
    // Before any positioning, a call uses (0, 0) at scale 0, so the beam starts zeroed.
    QTest::newRow("call before any position")
        << list({ start, 0xC90D, halt }) << QStringList { "asteroid 3 (0,0) scale 0" };
    // Once bits 10 and 11 are dropped, 0xAEFF keeps 0x2FF = 767 and 0x5C10 keeps 0x010 = 16; the 5
    // in the top nibble is the scale.
    QTest::newRow("position ignores bits 10 and 11")
        << list({ start, 0xAEFF, 0x5C10, 0xC8F3, halt })
        << QStringList { "asteroid 1 (16,767) scale 5" };
    // A position holds until the next positioning, so both later calls use (200, 100) at scale 15.
    QTest::newRow("each call at the latest position")
        << list({ start, 0xA100, 0x0200, 0xC8F3, 0xA064, 0xF0C8, 0xC929, 0xC91A, halt })
        << QStringList { "asteroid 1 (512,256) scale 0", "saucer (200,100) scale 15",
                         "asteroid 4 (200,100) scale 15" };

    // A dot is a zero-length vector whose second word has brightness 0xF; it reads as a shot at
    // the beam position.
    QTest::newRow("dot") << list({ start, 0xA064, 0x00C8, 0x0000, 0xF000, halt })
                         << QStringList { "shot (200,100)" };
    QTest::newRow("dot of scale 9") << list({ start, 0xA064, 0x00C8, 0x9000, 0xF000, halt })
                                    << QStringList { "shot (200,100)" };
    // 0x0400 and 0xF400 set the sign bits on zero lengths; minus zero is still zero, so this is
    // still a dot.
    QTest::newRow("dot with signed zeros") << list({ start, 0xA064, 0x00C8, 0x0400, 0xF400, halt })
                                           << QStringList { "shot (200,100)" };
    // Brightness 0xE is too dim to count as a shot.
    QTest::newRow("dim dot") << list({ start, 0xA064, 0x00C8, 0x0000, 0xE000, halt })
                             << QStringList();
    // Any nonzero length makes a line rather than a dot.
    QTest::newRow("bright line") << list({ start, 0xA064, 0x00C8, 0x0001, 0xF000, halt })
                                 << QStringList();
    // 0xF000 and 0xFFFF are single-word short vectors, stepped over without losing the position.
    QTest::newRow("short vectors skipped")
        << list({ start, 0xA064, 0x00C8, 0xF000, 0xFFFF, 0x0000, 0xF000, halt })
        << QStringList { "shot (200,100)" };

    // Outline (10, 20) then (-30, 5): the ship points along (40, 15).
    QTest::newRow("ship") << DisplayListBuilder().ship(500, 400).halt().datagram()
                          << QStringList { ship };
    // 0x6814 and 0xC80A set bit 11 above the 10-bit lengths; dropping it leaves the (10, 20) and
    // (-30, 5) of the plain ship row.
    QTest::newRow("ship vectors ignore bit 11")
        << list({ start, 0xA190, 0x01F4, 0x6814, 0xC80A, 0x6805, 0xCC1E, halt })
        << QStringList { ship };
    // (-1023, 512) minus (1, 1) is (-1024, 511): sign and magnitude, not two's
    // complement, which would give (-2, 511) and 90.22.
    QTest::newRow("sign and magnitude")
        << list({ start, 0xA190, 0x01F4, 0x6200, 0xC7FF, 0x6001, 0xC001, halt })
        << QStringList { "ship (500,400) heading 153.48" };
    // An outline's second vector may come after other drawing; the ship takes the latest position
    // (200, 100), and the near-misses in between neither complete nor break the pair.
    QTest::newRow("ship pair across other instructions")
        << list({ start,  0xA190, 0x01F4, 0x6014, 0xC00A, // first outline vector
                  0xA064, 0x00C8, 0xC8F3, // position and asteroid
                  0x6005, 0xC000, // dx 0: not an outline vector
                  0x6000, 0xC005, // dy 0: neither
                  0x5014, 0xC00A, // scale 5: neither
                  0x6014, 0xB00A, // brightness 11: neither
                  0x0000, 0xF000, // dot
                  0xF123, // short vector
                  0x6005, 0xC41E, // second outline vector
                  halt })
        << QStringList { "asteroid 1 (200,100) scale 0", "shot (200,100)",
                         "ship (200,100) heading 20.56" };
    // A single outline vector makes no ship.
    QTest::newRow("unpaired outline vector dropped")
        << list({ start, 0xA190, 0x01F4, 0x6014, 0xC00A, halt }) << QStringList();
    // A third vector after a completed pair is left unpaired and dropped.
    QTest::newRow("three outline vectors make one ship")
        << list({ start, 0xA190, 0x01F4, 0x6014, 0xC00A, 0x6005, 0xC41E, 0x6001, 0xC001, halt })
        << QStringList { ship };
    // The second ship overwrites the one record, which stands twice in objects.
    QTest::newRow("four outline vectors make two ships")
        << list({ start, 0xA190, 0x01F4, 0x6014, 0xC00A, 0x6005, 0xC41E, 0xA064, 0x00C8, 0x6001,
                  0xC001, 0x6401, 0xC401, halt })
        << QStringList { "ship (200,100) heading 45.00", "ship (200,100) heading 45.00" };

    // Without a halt, the decoder stops after word 511 and keeps what it read.
    QTest::newRow("no ending instruction")
        << runningOffTheEnd({ start, 0xA100, 0x0200, 0xC8F3 }, shortVector, char(0xF0))
        << QStringList { "asteroid 1 (512,256) scale 0" };
    // A one-word call in word 511 is still read.
    QTest::newRow("call in word 511")
        << runningOffTheEnd({ start, 0xA100, 0x0200 }, 0xC8F3, char(0xF0))
        << QStringList { "asteroid 1 (512,256) scale 0" };
    // A dot needs its second word; bytes 1024 and 1025 would supply one.
    QTest::newRow("vector cut off at word 511")
        << runningOffTheEnd({ start, 0xA100, 0x0200 }, 0x0000, char(0xF0)) << QStringList();
    // The second outline vector starts in word 511, and its partner word would lie past the
    // display memory, so the lone first vector is dropped.
    QTest::newRow("outline pair cut off at word 511")
        << runningOffTheEnd({ start, 0xA190, 0x01F4, 0x6014, 0xC00A }, 0x6005, char(0xC4))
        << QStringList();
}

void tst_DisplayListDecoder::decode()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, objects);

    // Kept to check that decodeFrame leaves its input as it was.
    const QByteArray untouched = datagram;
    fillWithStaleRecords();
    // Collects log lines from the decode; a valid list must log none.
    MessageCapture capture;
    decodeFrame(datagram, m_frame);

    QCOMPARE(describeObjects(m_frame), objects);
    QVERIFY(listsAgree(m_frame));
    QVERIFY(m_frame.dangerousAsteroids.isEmpty());
    QVERIFY(!m_frame.shotDanger);
    // The presence flags must match whether any description names a ship or a saucer.
    QCOMPARE(m_frame.ship.present, objects.join(QString()).contains(QStringLiteral("ship")));
    QCOMPARE(m_frame.saucer.present, objects.join(QString()).contains(QStringLiteral("saucer")));
    QVERIFY(capture.lines().isEmpty());
    QCOMPARE(datagram, untouched);
}

void tst_DisplayListDecoder::rejectedListLeavesAnEmptyFrame_data()
{
    QTest::addColumn<quint16>("word0");
    // Together with the rows of decode: a word 0 that jumps into 0x0xx or 0x2xx passes, while
    // jumps into 0x1xx, 0x3xx or 0x4xx and any non-jump word are rejected.
    QTest::newRow("jump into 0x4xx") << quint16(0xE401);
    QTest::newRow("jump into 0x1xx") << quint16(0xE101);
    QTest::newRow("jump into 0x3xx") << quint16(0xE3FF);
    QTest::newRow("zero") << quint16(0x0000);
    QTest::newRow("halt") << quint16(0xB000);
    QTest::newRow("call") << quint16(0xC0E0);
}

// The records a rejected list would leave behind link into records reused since;
// the frame comes out empty instead.
void tst_DisplayListDecoder::rejectedListLeavesAnEmptyFrame()
{
    QFETCH(quint16, word0);

    fillWithStaleRecords();
    MessageCapture capture;
    decodeFrame(frameDatagram({ word0, 0xA100, 0x0200, 0xC8F3, 0x0000, 0xF000, halt }, 0), m_frame);

    // One error line per rejected frame, with the text shown.
    QCOMPARE(capture.lines(), QStringList { "frame error " });
    // Even the valid asteroid and dot after word 0 must not appear.
    QVERIFY(m_frame.objects.isEmpty());
    QVERIFY(listsAgree(m_frame));
    QVERIFY(m_frame.dangerousAsteroids.isEmpty());
    QVERIFY(!m_frame.shotDanger);
    QVERIFY(!m_frame.ship.present);
    QVERIFY(!m_frame.saucer.present);
}

void tst_DisplayListDecoder::shortBufferIsReadOnlyAsFarAsItGoes_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("objects");

    const QByteArray asteroidThenDot
        = frameDatagram({ start, 0xA100, 0x0200, 0xC8F3, 0x0000, 0xF000 }, 0);
    // An empty buffer or a lone byte holds no whole word 0, so it is rejected as a frame error.
    QTest::newRow("empty") << QByteArray() << QStringList { "frame error " } << QStringList();
    QTest::newRow("half a word") << asteroidThenDot.left(1) << QStringList { "frame error " }
                                 << QStringList();
    // Ten bytes are five words, ending on the dot's first word; the asteroid is kept and the cut
    // dot is dropped without an error.
    QTest::newRow("cut inside a vector") << asteroidThenDot.left(10) << QStringList()
                                         << QStringList { "asteroid 1 (512,256) scale 0" };
    // The eleventh byte is half a word, which is ignored like a missing one.
    QTest::newRow("odd length") << asteroidThenDot.left(11) << QStringList()
                                << QStringList { "asteroid 1 (512,256) scale 0" };
}

// The cycle only hands over whole frame datagrams; decoding anything shorter must
// still stay inside the buffer.
void tst_DisplayListDecoder::shortBufferIsReadOnlyAsFarAsItGoes()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, objects);

    // An exactly sized copy, so that reading past the end cannot hide in spare room.
    const std::unique_ptr<char[]> exact(new char[size_t(datagram.size()) + 1]);
    memcpy(exact.get(), datagram.constData(), size_t(datagram.size()));
    const QByteArray view = QByteArray::fromRawData(exact.get(), datagram.size());

    MessageCapture capture;
    decodeFrame(view, m_frame);
    QCOMPARE(capture.lines(), lines);
    QCOMPARE(describeObjects(m_frame), objects);
}

void tst_DisplayListDecoder::fullestListsKeepEveryRecord_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("asteroids");
    QTest::addColumn<int>("shots");
    QTest::addColumn<int>("targets");

    const quint16 asteroid = 0xC8F3;
    const quint16 saucer = 0xC929;
    // 511 calls fill words 1 to 511 after the start word, one asteroid per word.
    const Words calls(511, asteroid);
    Words list { start };
    list.insert(list.end(), calls.begin(), calls.end());
    QTest::newRow("a call in every word") << frameDatagram(list, 0) << 511 << 0 << 511;

    // 255 dot pairs fill words 1 to 510, and the halt takes word 511.
    Words dots { start };
    for (int i = 0; i < 255; ++i)
        dots.insert(dots.end(), { 0x0000, 0xF000 });
    dots.push_back(halt);
    QTest::newRow("a dot in every two words") << frameDatagram(dots, 0) << 0 << 255 << 0;

    Words mixed { start };
    // Even i draws an asteroid and odd i a saucer: 256 asteroids and 255 saucer calls, all of them
    // targets, so targets is 511.
    for (int i = 0; i < 511; ++i)
        mixed.push_back(i % 2 ? saucer : asteroid);
    QTest::newRow("asteroid and saucer calls by turns")
        << frameDatagram(mixed, 0) << 256 << 0 << 511;

    // Calls on past the 512 words of the display memory: the decoder stops at word
    // 511, so no list makes more records than the frame state has room for.
    QByteArray longer(2 * 600, '\0');
    longer[0] = char(start & 0xFF);
    longer[1] = char(start >> 8);
    // Each word is stored little-endian, low byte first.
    for (int place = 1; place < 600; ++place) {
        longer[2 * place] = char(asteroid & 0xFF);
        longer[2 * place + 1] = char(asteroid >> 8);
    }
    QTest::newRow("calls beyond the display memory") << longer << 511 << 0 << 511;
}

// The fullest lists the format allows: every record of them is decoded and kept.
void tst_DisplayListDecoder::fullestListsKeepEveryRecord()
{
    QFETCH(QByteArray, datagram);

    decodeFrame(datagram, m_frame);
    QTEST(int(m_frame.asteroids.size()), "asteroids");
    QTEST(int(m_frame.shots.size()), "shots");
    QTEST(int(m_frame.targets.size()), "targets");
    // These lists draw no ship, so objects must be exactly the targets plus the shots.
    QCOMPARE(m_frame.objects.size(), m_frame.targets.size() + m_frame.shots.size());
    QVERIFY(listsAgree(m_frame));
}

// The ship's pieces flying apart, as the monitor finds them for the mark of a loss:
// lit short vectors after a positioning at scale 0, where the positioning put the
// beam; not the ship's outline, drawn at scale 14, nor anything else.
void tst_DisplayListDecoder::shipExplosionIsFound_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QPointF>("at");

    using B = DisplayListBuilder;
    const QPointF none;
    // A piece as the game writes it: out blank, a lit short vector, back.
    auto piece = [](B &list) -> B & {
        // The lit short vector is the piece; the blank moves around it sum to zero, so the beam
        // ends where the positioning put it.
        return list.vector(32, 8, 6, 0)
            .shortVector(-1, 2, 0, 12)
            .shortVector(1, -2, 0, 0)
            .vector(-32, -8, 6, 0);
    };

    B pieces;
    // Drawing an asteroid first shows that the pieces are still found after other objects.
    pieces.asteroid(100, 100).position(600, 400, 0);
    QTest::newRow("the pieces") << piece(pieces).halt().datagram() << true << QPointF(600, 400);
    // This word 0 jumps into the 0x2xx range, which the decoder accepts like 0x0xx.
    B second(0xE201);
    second.position(300, 700, 0);
    QTest::newRow("in the second buffer")
        << piece(second).halt().datagram() << true << QPointF(300, 700);
    QTest::newRow("the ship's outline: short vectors at scale 14") << B().position(600, 400, 14)
                                                                          .shortVector(2, -1, 3, 12)
                                                                          .shortVector(-2, 1, 3, 12)
                                                                          .halt()
                                                                          .datagram()
                                                                   << false << none;
    QTest::newRow("the ship alive, long vectors")
        << B().ship(600, 400).halt().datagram() << false << none;
    QTest::newRow("blank short vectors at scale 0")
        << B().position(600, 400, 0).shortVector(1, 1, 0, 0).halt().datagram() << false << none;
    // With no positioning yet, there is no scale-0 position for the pieces.
    QTest::newRow("before any positioning")
        << B().shortVector(1, 1, 0, 12).halt().datagram() << false << none;
    B after;
    after.position(600, 400, 0).halt();
    // Pieces written after the halt are never reached.
    QTest::newRow("after the halt") << piece(after).datagram() << false << none;
    // 0xE401 is a word 0 that decodeFrame rejects; shipExplosion must find nothing in such a list
    // either.
    B rejected(0xE401);
    rejected.position(600, 400, 0);
    QTest::newRow("a list without a buffer jump")
        << piece(rejected).halt().datagram() << false << none;
    // Other drawing, a scale-13 positioning and a call, none of which may read as ship pieces.
    QTest::newRow("asteroids, debris and shots") << B().asteroid(100, 100)
                                                        .position(200, 200, 13)
                                                        .call(0x880)
                                                        .shot(300, 300)
                                                        .halt()
                                                        .datagram()
                                                 << false << none;
}

void tst_DisplayListDecoder::shipExplosionIsFound()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, found);
    QFETCH(QPointF, at);

    const std::optional<QPointF> pieces = shipExplosion(list);
    QCOMPARE(pieces.has_value(), found);
    if (found)
        QCOMPARE(*pieces, at);
    // Only the display list counts, and no more of it than is given.
    QCOMPARE(shipExplosion(QByteArrayView(list).first(4)).has_value(), false);
}

QTEST_APPLESS_MAIN(tst_DisplayListDecoder)
#include "tst_displaylistdecoder.moc"
