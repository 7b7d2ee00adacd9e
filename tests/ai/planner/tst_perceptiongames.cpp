#include "../../sim/gamefixture.h"
#include "ai/planner/machine.h"
#include "ai/planner/perception.h"
#include "lategame.h"

#include <QTest>

#include <random>

// The perception against whole games of the stand-in whose keys act late.
class tst_PerceptionGames : public QObject
{
    Q_OBJECT

private slots:
    void keyDelaySettles_data();
    void keyDelaySettles();
    void nextFrameForeseen();
};

namespace {

// Turns of random length either way, and the fire button pressed and let go.
class RandomKeys
{
public:
    explicit RandomKeys(std::uint32_t seed) : m_random(seed) {}
    quint8 next()
    {
        if (m_left-- <= 0) {
            m_left = std::uniform_int_distribution<int>(3, 25)(m_random);
            m_turn = std::uniform_int_distribution<int>(-1, 1)(m_random);
        }
        quint8 keys = Protocol::KeyBase;
        if (m_turn > 0)
            keys |= Protocol::KeyLeft;
        if (m_turn < 0)
            keys |= Protocol::KeyRight;
        if (m_thrustLeft-- <= 0) {
            m_thrustLeft = std::uniform_int_distribution<int>(3, 40)(m_random);
            m_thrust = std::bernoulli_distribution(0.3)(m_random);
        }
        if (m_thrust)
            keys |= Protocol::KeyThrust;
        m_fire = !m_fire && std::bernoulli_distribution(0.3)(m_random);
        if (m_fire)
            keys |= Protocol::KeyFire;
        return keys;
    }

private:
    std::mt19937 m_random;
    int m_left = 0;
    int m_turn = 0;
    bool m_fire = false;
    int m_thrustLeft = 0;
    bool m_thrust = false;
};

// The ship first appears in frame 128; the delay shows within a second of play.
constexpr int settleBy = 128 + 60;

} // namespace

void tst_PerceptionGames::keyDelaySettles_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<double>("jitter");
    for (int delay = 0; delay <= 3; ++delay)
        QTest::addRow("key delay %d", delay) << delay << 0.0;
    QTest::newRow("key delay 1, jitter") << 1 << 0.05;
}

void tst_PerceptionGames::keyDelaySettles()
{
    QFETCH(int, delay);
    QFETCH(double, jitter);
    for (int seed = 1; seed <= 5; ++seed) {
        LateGame game(seed, delay, jitter);
        RandomKeys keys(seed);
        Perception perception;
        int settledAt = -1;
        int wrongAfter = 0;
        for (int frame = 0; frame < 1200; ++frame) {
            perception.observe(game.step(), 1, true);
            const World &w = perception.world();
            const bool right = w.keyDelay == delay && w.keyDelayKnown;
            if (right && settledAt < 0)
                settledAt = frame;
            if (!right && settledAt >= 0)
                ++wrongAfter;
            const quint8 k = keys.next();
            perception.keysSent(k);
            game.answer(k);
        }
        QVERIFY2(
            settledAt >= 0 && settledAt <= settleBy,
            qPrintable(QStringLiteral("seed %1: settled at frame %2").arg(seed).arg(settledAt)));
        QCOMPARE(perception.world().keyDelay, delay);
    }
}

void tst_PerceptionGames::nextFrameForeseen()
{
    struct Seen
    {
        int id;
        int lx, hx, ly, hy;
        int kind;
    };
    for (int seed = 1; seed <= 5; ++seed) {
        LateGame game(seed, 0);
        RandomKeys keys(seed);
        Perception perception;
        std::vector<Seen> before;
        int foreseen = 0, missed = 0, lost = 0, known = 0, total = 0;
        int missedKind[4] = {};
        bool shipBefore = false;
        double shipPredX = 0, shipPredY = 0, shipError = 0, spanSum = 0, vSpread = 0;
        int shipFrames = 0, shipBig = 0;
        for (int frame = 0; frame < 3000; ++frame) {
            perception.observe(game.step(), 1, true);
            const World &w = perception.world();
            if (w.lives == 0 && frame > 200)
                break; // game over: the stand-in stops moving things
            if (w.ship.present && shipBefore) {
                const double e
                    = std::abs(Machine::acrossX(
                          int(shipPredX),
                          w.ship.x + w.ship.xSpan / 2.0 > 0 ? w.ship.x + w.ship.xSpan / 2 : 0))
                    + std::abs(Machine::acrossY(int(shipPredY), w.ship.y + w.ship.ySpan / 2));
                shipError += e;
                ++shipFrames;
                if (e > 8)
                    ++shipBig;
                spanSum += w.ship.xSpan + w.ship.ySpan;
                vSpread += w.ship.vxSpread + w.ship.vySpread;
            }
            shipBefore = w.ship.present;
            shipPredX = w.ship.x + w.ship.xSpan / 2.0 + w.ship.vx;
            shipPredY = w.ship.y + w.ship.ySpan / 2.0 + w.ship.vy;
            for (const Seen &s : before) {
                bool found = false;
                for (int i = 0; i < w.objectCount; ++i) {
                    const WorldObject &o = w.objects[i];
                    if (o.id != s.id || o.exploding)
                        continue;
                    found = true;
                    const int bx = o.x / 8, by = o.y / 8;
                    const bool inX
                        = Machine::wrapped(bx - s.lx, 1024) <= Machine::wrapped(s.hx - s.lx, 1024);
                    const bool inY
                        = Machine::wrapped(by - s.ly, 768) <= Machine::wrapped(s.hy - s.ly, 768);
                    if (inX && inY)
                        ++foreseen;
                    else {
                        ++missed;
                        ++missedKind[s.kind];
                    }
                }
                if (!found)
                    ++lost;
            }
            before.clear();
            for (int i = 0; i < w.objectCount; ++i) {
                const WorldObject &o = w.objects[i];
                ++total;
                if (!o.velocityKnown || o.exploding)
                    continue;
                ++known;
                before.push_back({ o.id, Machine::wrappedX(o.x + o.vx) / 8,
                                   Machine::wrappedX(o.x + o.xSpan + o.vx) / 8,
                                   Machine::wrappedY(o.y + o.vy) / 8,
                                   Machine::wrappedY(o.y + o.ySpan + o.vy) / 8, int(o.kind) });
            }
            const quint8 k = keys.next();
            perception.keysSent(k);
            game.answer(k);
        }
        QVERIFY2(missed * 1000 <= foreseen,
                 qPrintable(QStringLiteral("seed %1: %2 missed, %3 foreseen")
                                .arg(seed)
                                .arg(missed)
                                .arg(foreseen)));
        qDebug() << foreseen << missed << lost << "ship error" << shipError / shipFrames << "big"
                 << shipBig << "of" << shipFrames << "span" << spanSum / shipFrames << "vspread"
                 << vSpread / shipFrames;
        Q_UNUSED(lost);
        Q_UNUSED(known);
        Q_UNUSED(total);
    }
}

QTEST_APPLESS_MAIN(tst_PerceptionGames)
#include "tst_perceptiongames.moc"
