// Benchmarks of the per-frame cycle in process, without the network: decoding,
// ship-relative coordinates, tracking, the frame swap and the decision engine
// (the default engine's seven steps, and the planner engine beside it), on frame
// sequences recorded from arcade-sim, on the fullest lists the display-list
// format allows, and on scenes of play built here (the ship boxed in, the fullest
// lists the machine makes), these timed frame by frame for the slowest; and the
// machine's model copied, stepped and drawn. Counts heap allocations per frame as
// well.

#include "ai/aicpu.h"
#include "ai/engine.h"
#include "ai/planner/machine.h"
#include "ai/planner/perception.h"
#include "ai/planner/plannerengine.h"
#include "app/aicore.h"
#include "app/socket.h"
#include "displaylistbuilder.h"
#include "machine/displaylistwriter.h"
#include "machine/game.h"
#include "protocol/protocol.h"
#include "state/framestate.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>
#include <random>
#include <time.h>
#include <vector>

// Allocations are counted twice over: operator new, which the program's own
// records go through, and malloc and its siblings, which Qt's containers use
// directly (operator new ends there too, so the second count holds the first).
namespace {
std::atomic<long long> newCalls { 0 };
std::atomic<long long> mallocCalls { 0 };
} // namespace

extern "C" {
void *__libc_malloc(std::size_t size);
void *__libc_calloc(std::size_t count, std::size_t size);
void *__libc_realloc(void *memory, std::size_t size);
void __libc_free(void *memory);

void *malloc(std::size_t size)
{
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void *calloc(std::size_t count, std::size_t size)
{
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void *realloc(void *memory, std::size_t size)
{
    mallocCalls.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(memory, size);
}

void free(void *memory)
{
    __libc_free(memory);
}
}

void *operator new(std::size_t size)
{
    newCalls.fetch_add(1, std::memory_order_relaxed);
    if (void *memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void *operator new[](std::size_t size)
{
    return operator new(size);
}

void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
    newCalls.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

void *operator new[](std::size_t size, const std::nothrow_t &tag) noexcept
{
    return operator new(size, tag);
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

// The link of each engine, made with that engine; the decoder benchmarks use the
// default engine's.
Socket *cycleSocket = nullptr;
Socket *plannerSocket = nullptr;

// The sequence the cycle benchmarks run, with frame numbers rewritten as they
// go so that the cycle never sees a gap when the sequence starts over.
struct FrameSequence
{
    std::vector<QByteArray> datagrams;
    quint8 frameNumber = 0;

    const QByteArray &next(std::size_t i)
    {
        QByteArray &datagram = datagrams[i % datagrams.size()];
        datagram[Socket::frameNumberOffset] = char(++frameNumber);
        return datagram;
    }
};

// Frame datagrams stored one after another, as in bench/data.
std::vector<QByteArray> readDatagrams(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(1);
    }
    const QByteArray contents = file.readAll();
    std::vector<QByteArray> datagrams;
    for (int offset = 0; offset + Socket::datagramSize <= contents.size();
         offset += Socket::datagramSize)
        datagrams.push_back(contents.mid(offset, Socket::datagramSize));
    return datagrams;
}

constexpr std::size_t lastWord = DisplayList::wordCount - 1; // kept for the halt

// The ship near the middle, drawn as the game draws it, in the list of either
// buffer in turn.
DisplayListBuilder shipFrame(int frame)
{
    DisplayListBuilder list(frame % 2 ? 0xE001 : 0xE201);
    list.ship(500, 400);
    return list;
}

// A list filled with asteroids, each with its own position and moving a little
// from frame to frame (objectsPositioned), or as many calls as fit after a single
// position (the most records a list can hold).
QByteArray asteroidList(int frame, bool objectsPositioned)
{
    DisplayListBuilder list = shipFrame(frame);
    list.position(200, 300);
    for (int k = 0; list.words().size() + 3 <= lastWord; ++k) {
        if (objectsPositioned)
            list.position((k * 53 + frame) % 1024, 128 + (k * 37 + frame) % 760);
        list.call(0x8F3);
    }
    return list.halt().datagram();
}

// The same with shots: dots of full brightness.
QByteArray shotList(int frame, bool objectsPositioned)
{
    DisplayListBuilder list = shipFrame(frame);
    list.position(200, 300);
    for (int k = 0; list.words().size() + 4 <= lastWord; ++k) {
        if (objectsPositioned)
            list.position((k * 41 + 2 * frame) % 1024, 128 + (k * 29 + frame) % 760);
        list.dot();
    }
    return list.halt().datagram();
}

template <typename Make>
std::vector<QByteArray> generated(Make make, bool objectsPositioned)
{
    std::vector<QByteArray> datagrams;
    for (int frame = 1; frame <= 32; ++frame)
        datagrams.push_back(make(frame, objectsPositioned));
    return datagrams;
}

// Scenes of play, in the program's units, drawn as the machine orders its list:
// ship shots, saucer shots, the saucer, the ship, the asteroids. The ship answers
// the keys of the frame before as the machine does: it turns, thrusts or slows,
// fires on a press and jumps into hyperspace, but is never hit. 27 asteroids (the
// machine's slots), a small saucer crossing and firing aimed shots, and the ship's
// own shots, four at most: the fullest lists the machine makes. Seeded, so every run
// given the same keys sees the same frames.
class Scene
{
public:
    enum Kind {
        // Asteroids closing in on the ship from every side: each comes in from
        // sceneFarUnits towards a point near where the ship will be and gives its
        // slot to a new one once sceneNearUnits away, or once it has passed the ship
        // and is sceneGoneUnits away, so the ship stays boxed in wherever it goes.
        BoxedIn,
        // Asteroids drifting over the whole screen, wrapping, each followed for the
        // whole run.
        Drifting
    };

    Scene(Kind kind, int asteroids) : m_kind(kind), m_random(sceneSeed)
    {
        m_asteroids.resize(std::size_t(asteroids));
        for (std::size_t k = 0; k < m_asteroids.size(); ++k) {
            Body &a = m_asteroids[k];
            a.size = sizes[k % std::size(sizes)];
            if (kind == BoxedIn)
                enter(a, int(k), uniform(0, 1));
            else
                drift(a);
        }
        m_saucer = { 0, saucerStartY, Machine::saucerSpeed, 0, 1 };
    }

    // The next frame, keyByte's keys acting in it, as a datagram.
    QByteArray next(quint8 keyByte)
    {
        step(keyByte);
        DisplayListBuilder list(m_frame % 2 ? 0xE001 : 0xE201);
        drawShots(list, m_shipShots);
        drawShots(list, m_saucerShots);
        if (m_saucerPresent)
            list.position(beamX(m_saucer.x), beamY(m_saucer.y), smallSaucerScale).call(0x929);
        if (m_awayFrames == 0)
            list.ship(beamX(m_ship.x), beamY(m_ship.y), outlineOf(m_heading));
        for (std::size_t k = 0; k < m_asteroids.size(); ++k) {
            const Body &a = m_asteroids[k];
            list.position(beamX(a.x), beamY(a.y), asteroidScale(a.size))
                .call(asteroidShapes[k % std::size(asteroidShapes)]);
        }
        return list.halt().datagram();
    }

private:
    struct Body
    {
        int x = 0;
        int y = 0;
        int vx = 0; // units a frame; the ship's in 256ths
        int vy = 0;
        int size = 0;
    };
    struct Shot
    {
        bool used = false;
        int x = 0;
        int y = 0;
        int vx = 0;
        int vy = 0;
        int life = 0; // 4-frame ticks left
    };

    static constexpr unsigned sceneSeed = 22;
    static constexpr int shipStartX = Machine::widthUnits / 2;
    static constexpr int shipStartY = Machine::heightUnits / 2;
    static constexpr int shipStartHeading = 16;
    static constexpr int sizes[]
        = { Machine::largeAsteroid, Machine::mediumAsteroid, Machine::smallAsteroid };
    static constexpr quint16 asteroidShapes[] = { 0x8F3, 0x8FF, 0x90D, 0x91A };
    static constexpr int smallSaucerScale = 14;
    static constexpr int sceneFarUnits = 2600;
    static constexpr int sceneNearUnits = 600;
    // An asteroid that missed the ship, or that the ship outran, is given a new slot
    // once this far and going away; beyond where they enter, so that one entering
    // behind a faster ship is not given a new one at once.
    static constexpr int sceneGoneUnits = 2900;
    static constexpr int aimSpreadUnits = 250; // the point each comes at, off the ship
    static constexpr int closingSpeedMin = 12; // units a frame
    static constexpr int closingSpeedMax = 26;
    static constexpr int saucerStartY = 5400;
    static constexpr int saucerCourseFrames = 128; // between vertical course changes
    static constexpr int saucerFirstShotFrame = 4; // of each fire interval
    static constexpr int saucerAimErrorSteps = 8; // either way, headings
    // Where a jump may end, in units: the whole parts of x 3 to 28, of y 3 to 20.
    static constexpr int jumpLowUnits = 3 * 256;
    static constexpr int jumpHighXUnits = 29 * 256 - 1;
    static constexpr int jumpHighYUnits = 21 * 256 - 1;

    static int beamX(int x) { return x / Machine::unitsPerBeam; }
    static int beamY(int y) { return y / Machine::unitsPerBeam + Machine::beamBottom; }
    static int lifeScale(int life) { return life & 1 ? 14 : life & 2 ? 15 : 0; }
    static int asteroidScale(int size)
    {
        return size == Machine::largeAsteroid ? 0 : size == Machine::mediumAsteroid ? 15 : 14;
    }
    static int clampedSpeed(double v)
    {
        const int whole = int(std::lround(v));
        const int magnitude
            = std::clamp(std::abs(whole), Machine::asteroidSpeedMin, Machine::asteroidSpeedMax);
        return v < 0 ? -magnitude : magnitude;
    }

    // The outline the machine draws for a heading: folded into the first quadrant
    // (mirrored in y past 128, in x from 64 to 127; 128 is 0 mirrored in x), a
    // whole 4 steps of it, unfolded again; the outline index is the drawn heading / 4.
    static int outlineOf(int heading)
    {
        constexpr int half = Machine::headingSteps / 2;
        constexpr int quarter = Machine::headingSteps / 4;
        int a = heading;
        const bool mirrorY = a > half;
        if (mirrorY)
            a = Machine::headingSteps - a;
        const bool mirrorX = a >= quarter;
        if (a == half)
            a = 0;
        else if (mirrorX)
            a = half - a;
        int drawn = a / Machine::stepsPerOutline * Machine::stepsPerOutline;
        if (mirrorX)
            drawn = half - drawn;
        if (mirrorY)
            drawn = Machine::headingSteps - drawn;
        return Machine::heading(drawn) / Machine::stepsPerOutline;
    }

    double uniform(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(m_random);
    }

    // A new asteroid in slot k's sector of the circle round the ship, progress 0 at
    // sceneFarUnits to 1 at sceneNearUnits, heading for a point near where the ship
    // will be when it gets there, should the ship keep its velocity.
    void enter(Body &a, int k, double progress)
    {
        const double sector = 2 * M_PI / double(m_asteroids.size());
        const double angle = sector * (k + uniform(0, 1));
        const double distance = sceneFarUnits - progress * (sceneFarUnits - sceneNearUnits);
        const double fromX = distance * std::cos(angle);
        const double fromY = distance * std::sin(angle);
        const double spreadX = uniform(-aimSpreadUnits, aimSpreadUnits);
        const double spreadY = uniform(-aimSpreadUnits, aimSpreadUnits);
        const double speed = uniform(closingSpeedMin, closingSpeedMax);
        const double shipVx = Machine::wholeOf(m_ship.vx);
        const double shipVy = Machine::wholeOf(m_ship.vy);
        double toX = spreadX;
        double toY = spreadY;
        for (int pass = 0; pass < 2; ++pass) {
            const double frames = std::hypot(toX - fromX, toY - fromY) / speed;
            toX = spreadX + shipVx * frames;
            toY = spreadY + shipVy * frames;
        }
        const double length = std::hypot(toX - fromX, toY - fromY);
        a.vx = clampedSpeed(speed * (toX - fromX) / length);
        a.vy = clampedSpeed(speed * (toY - fromY) / length);
        a.x = Machine::wrappedX(m_ship.x + int(fromX));
        a.y = Machine::wrappedY(m_ship.y + int(fromY));
    }

    void drift(Body &a)
    {
        const auto speed = [this] {
            const double v = uniform(Machine::asteroidSpeedMin, Machine::asteroidSpeedMax + 1);
            return uniform(0, 1) < 0.5 ? -int(v) : int(v);
        };
        a.x = int(uniform(0, Machine::widthUnits));
        a.y = int(uniform(0, Machine::heightUnits));
        a.vx = speed();
        a.vy = speed();
    }

    static void move(Body &b)
    {
        b.x = Machine::wrappedX(b.x + b.vx);
        b.y = Machine::wrappedY(b.y + b.vy);
    }

    // A shot fired this frame from (x, y) along heading, with the launcher's
    // velocity: its start offset, as the machine makes it; the frame's move follows.
    static Shot launched(int x, int y, int vx, int vy, int heading)
    {
        const int tx = Machine::directionX(heading);
        const int ty = Machine::directionY(heading);
        Shot s;
        s.used = true;
        s.vx = Machine::shotVelocity(tx, vx);
        s.vy = Machine::shotVelocity(ty, vy);
        s.x = Machine::wrappedX(x + Machine::shotStartOffset(tx));
        s.y = Machine::wrappedY(y + Machine::shotStartOffset(ty));
        s.life = Machine::shotLifeTicks;
        return s;
    }

    // The highest free slot, or none.
    template <std::size_t N>
    static Shot *freeSlot(std::array<Shot, N> &shots)
    {
        for (std::size_t k = N; k-- > 0;) {
            if (!shots[k].used)
                return &shots[k];
        }
        return nullptr;
    }

    // From the highest slot down, as the machine draws them.
    template <std::size_t N>
    static void drawShots(DisplayListBuilder &list, const std::array<Shot, N> &shots)
    {
        for (std::size_t k = N; k-- > 0;) {
            const Shot &s = shots[k];
            if (s.used)
                list.position(beamX(s.x), beamY(s.y), lifeScale(s.life)).dot();
        }
    }

    // A shot whose life ran out was drawn for the last time in the frame before.
    template <std::size_t N>
    static void freeSpent(std::array<Shot, N> &shots)
    {
        for (Shot &s : shots) {
            if (s.used && s.life <= 0)
                s.used = false;
        }
    }

    // Shots move, their life counted down every 4th frame as they are drawn.
    template <std::size_t N>
    void moveShots(std::array<Shot, N> &shots)
    {
        for (Shot &s : shots) {
            if (!s.used)
                continue;
            s.x = Machine::wrappedX(s.x + s.vx);
            s.y = Machine::wrappedY(s.y + s.vy);
            if (m_frame % Machine::shotTickFrames == 0)
                --s.life;
        }
    }

    // The machine's order: the fire press, hyperspace, its return or the turn and
    // thrust or friction (even frames), the saucer, then every object's move.
    void step(quint8 keyByte)
    {
        ++m_frame;
        freeSpent(m_shipShots);
        freeSpent(m_saucerShots);
        const bool present = m_awayFrames == 0;

        // A shot takes the heading before the turn and leaves from the ship's place
        // before its move, with the whole part of its velocity.
        const bool fire = keyByte & Protocol::KeyFire;
        if (present && fire && !m_fireBefore) {
            if (Shot *slot = freeSlot(m_shipShots))
                *slot = launched(m_ship.x, m_ship.y, Machine::wholeOf(m_ship.vx),
                                 Machine::wholeOf(m_ship.vy), m_heading);
        }
        m_fireBefore = fire;

        if (present && (keyByte & Protocol::KeyHyperspace)) {
            // Away with its velocity's whole parts zeroed, to a place chosen now.
            m_awayFrames = Machine::hyperspaceAwayFrames;
            m_ship.vx &= Machine::velocityFraction - 1;
            m_ship.vy &= Machine::velocityFraction - 1;
            m_jumpX = int(uniform(jumpLowUnits, jumpHighXUnits));
            m_jumpY = int(uniform(jumpLowUnits, jumpHighYUnits));
        } else if (!present) {
            if (--m_awayFrames == 0) {
                m_ship.x = m_jumpX;
                m_ship.y = m_jumpY;
            }
        } else {
            if (keyByte & Protocol::KeyLeft)
                m_heading = Machine::heading(m_heading + Machine::turnStepsPerFrame);
            else if (keyByte & Protocol::KeyRight)
                m_heading = Machine::heading(m_heading - Machine::turnStepsPerFrame);
            if (m_frame % 2 == 0) {
                if (keyByte & Protocol::KeyThrust) {
                    m_ship.vx = Machine::thrusted(m_ship.vx, Machine::directionX(m_heading));
                    m_ship.vy = Machine::thrusted(m_ship.vy, Machine::directionY(m_heading));
                } else {
                    m_ship.vx = Machine::slowed(m_ship.vx);
                    m_ship.vy = Machine::slowed(m_ship.vy);
                }
            }
        }

        // The saucer crosses left to right, changing its vertical course now and
        // then; the next enters as one leaves. It holds its fire while the ship is
        // away.
        const int course = int(m_frame / saucerCourseFrames % 4);
        m_saucer.vy = course == 1 ? -Machine::saucerSpeed : course == 3 ? Machine::saucerSpeed : 0;
        if (m_frame % Machine::saucerFireIntervalFrames == saucerFirstShotFrame
            && m_awayFrames == 0) {
            if (Shot *slot = freeSlot(m_saucerShots)) {
                const double towards = std::atan2(Machine::acrossY(m_saucer.y, m_ship.y),
                                                  Machine::acrossX(m_saucer.x, m_ship.x))
                    * Machine::headingSteps / (2 * M_PI);
                const int error = int(uniform(-saucerAimErrorSteps, saucerAimErrorSteps + 1));
                *slot = launched(m_saucer.x, m_saucer.y, m_saucer.vx, m_saucer.vy,
                                 int(std::lround(towards)) + error);
            }
        }

        moveShots(m_shipShots);
        moveShots(m_saucerShots);
        m_saucer.x += m_saucer.vx;
        m_saucer.y = Machine::wrappedY(m_saucer.y + m_saucer.vy);
        m_saucerPresent = m_saucer.x < Machine::widthUnits;
        if (!m_saucerPresent)
            m_saucer.x = 0;
        if (m_awayFrames == 0) {
            m_ship.x = Machine::wrappedX(m_ship.x + Machine::wholeOf(m_ship.vx));
            m_ship.y = Machine::wrappedY(m_ship.y + Machine::wholeOf(m_ship.vy));
        }

        for (std::size_t k = 0; k < m_asteroids.size(); ++k) {
            Body &a = m_asteroids[k];
            move(a);
            if (m_kind != BoxedIn)
                continue;
            const int dx = Machine::acrossX(m_ship.x, a.x);
            const int dy = Machine::acrossY(m_ship.y, a.y);
            const double distance = std::hypot(dx, dy);
            const bool receding = dx * (a.vx - Machine::wholeOf(m_ship.vx))
                    + dy * (a.vy - Machine::wholeOf(m_ship.vy))
                > 0;
            if (distance < sceneNearUnits || (distance > sceneGoneUnits && receding))
                enter(a, int(k), 0);
        }
    }

    Kind m_kind;
    std::mt19937 m_random;
    long long m_frame = 0;
    std::vector<Body> m_asteroids;
    Body m_saucer;
    bool m_saucerPresent = true;
    std::array<Shot, Machine::shipShotSlots> m_shipShots {};
    std::array<Shot, Machine::saucerShotSlots> m_saucerShots {};
    Body m_ship { shipStartX, shipStartY, 0, 0, 0 };
    int m_heading = shipStartHeading;
    bool m_fireBefore = false;
    int m_awayFrames = 0; // in hyperspace while above 0
    int m_jumpX = 0;
    int m_jumpY = 0;
};

// Frames of a scene before the measured run: every object drawn in several, so
// that the perception knows its velocity.
constexpr int sceneWarmUpFrames = 32;
// Frames measured, one an iteration: the run is one pass through the scene.
constexpr int sceneRunFrames = 1500;

struct AllocationCount
{
    long long news = newCalls.load(std::memory_order_relaxed);
    long long mallocs = mallocCalls.load(std::memory_order_relaxed);
};

void reportAllocations(benchmark::State &state, long long news, long long mallocs)
{
    state.counters["new/frame"]
        = benchmark::Counter(double(news), benchmark::Counter::kAvgIterations);
    state.counters["mallocs/frame"]
        = benchmark::Counter(double(mallocs), benchmark::Counter::kAvgIterations);
    state.counters["frames/s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void reportPerFrame(benchmark::State &state, const AllocationCount &before)
{
    const AllocationCount after;
    reportAllocations(state, after.news - before.news, after.mallocs - before.mallocs);
}

// Both links share the application's frame buffers and cycle state; each run
// starts them afresh for its own.
void runCycles(benchmark::State &state, Socket *socket, std::vector<QByteArray> datagrams)
{
    FrameSequence sequence { std::move(datagrams) };
    // The sequence numbers its frames from 1: none of them is stale.
    socket->resetCycle();
    // One pass first, so that tracking runs on linked records from the start.
    for (std::size_t i = 0; i < sequence.datagrams.size(); ++i)
        socket->runCycle(sequence.next(i));

    std::size_t i = 0;
    const AllocationCount before;
    for (auto _ : state)
        socket->runCycle(sequence.next(i++));
    reportPerFrame(state, before);
}

QString dataPath(const char *name)
{
    return QStringLiteral(AUTOPLAYER_BENCH_DATA "/") + QLatin1String(name);
}

void BM_CycleTypical(benchmark::State &state)
{
    runCycles(state, cycleSocket, readDatagrams(dataPath("typical.datagrams")));
}

void BM_CycleAsteroidsFilled(benchmark::State &state)
{
    runCycles(state, cycleSocket, generated(asteroidList, state.range(0)));
}

void BM_CycleShotsFilled(benchmark::State &state)
{
    runCycles(state, cycleSocket, generated(shotList, state.range(0)));
}

void BM_PlannerCycleTypical(benchmark::State &state)
{
    runCycles(state, plannerSocket, readDatagrams(dataPath("typical.datagrams")));
}

void BM_PlannerCycleAsteroidsFilled(benchmark::State &state)
{
    runCycles(state, plannerSocket, generated(asteroidList, state.range(0)));
}

void BM_PlannerCycleShotsFilled(benchmark::State &state)
{
    runCycles(state, plannerSocket, generated(shotList, state.range(0)));
}

// The processor time this thread has had: a frame's, unlike its time on the clock,
// leaves out the time the machine gave to others.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A scene's frames through the cycle, each timed on its own: the mean per frame,
// and the slowest and the 99th percentile of the run, and the most processor
// time a frame took. Each frame is drawn from the
// scene with the keys the engine decided for the one before, outside the time and
// the allocations counted, which are the cycle's alone. Under the planner engine,
// how often it foresaw a threat and aimed at a target, the share of asteroids and
// saucers whose velocity its perception had pinned down, and the share of frames
// with the key delay known to be 0, as the scene answers.
void runScene(benchmark::State &state, Socket *socket, Scene &&scene)
{
    using Clock = std::chrono::steady_clock;
    socket->resetCycle();
    quint8 frameNumber = 0;
    const auto nextFrame = [&] {
        QByteArray datagram = scene.next(aiCore->keyByte());
        datagram[Socket::frameNumberOffset] = char(++frameNumber);
        return datagram;
    };
    for (int i = 0; i < sceneWarmUpFrames; ++i)
        socket->runCycle(nextFrame());

    const auto *planner = dynamic_cast<const PlannerEngine *>(socket->engine());
    std::vector<double> frameTimes;
    frameTimes.reserve(sceneRunFrames);
    long long threatened = 0;
    long long aimed = 0;
    long long bodies = 0;
    long long known = 0;
    long long delayZero = 0;
    long long news = 0;
    long long mallocs = 0;
    double slowestCpu = 0;
    for (auto _ : state) {
        const QByteArray datagram = nextFrame();
        const AllocationCount before;
        const double cpuStart = threadCpuSeconds();
        const Clock::time_point start = Clock::now();
        socket->runCycle(datagram);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        slowestCpu = std::max(slowestCpu, threadCpuSeconds() - cpuStart);
        const AllocationCount after;
        news += after.news - before.news;
        mallocs += after.mallocs - before.mallocs;
        state.SetIterationTime(seconds);
        if (frameTimes.size() < frameTimes.capacity())
            frameTimes.push_back(seconds);
        if (!planner)
            continue;
        const EnginePlan &plan = *planner->plan();
        threatened += plan.threat.has_value();
        aimed += plan.target.has_value();
        const World &world = planner->world();
        delayZero += world.keyDelayKnown && world.keyDelay == 0;
        for (int k = 0; k < world.objectCount; ++k) {
            const WorldObject &o = world.objects[std::size_t(k)];
            if (o.exploding || (o.kind != WorldObject::Asteroid && o.kind != WorldObject::Saucer))
                continue;
            ++bodies;
            known += o.velocityKnown;
        }
    }
    reportAllocations(state, news, mallocs);

    constexpr double microseconds = 1e6;
    std::sort(frameTimes.begin(), frameTimes.end());
    if (!frameTimes.empty()) {
        state.counters["max_us"] = frameTimes.back() * microseconds;
        state.counters["max_cpu_us"] = slowestCpu * microseconds;
        state.counters["p99_us"]
            = frameTimes[std::size_t(0.99 * double(frameTimes.size() - 1))] * microseconds;
    }
    if (planner) {
        const double frames = double(state.iterations());
        state.counters["threatened"] = double(threatened) / frames;
        state.counters["aimed"] = double(aimed) / frames;
        state.counters["known"] = bodies ? double(known) / double(bodies) : 0;
        state.counters["delay0"] = double(delayZero) / frames;
    }
}

void BM_CycleBoxedIn(benchmark::State &state)
{
    runScene(state, cycleSocket, Scene(Scene::BoxedIn, int(state.range(0))));
}

void BM_CycleFullestTracked(benchmark::State &state)
{
    runScene(state, cycleSocket, Scene(Scene::Drifting, Machine::asteroidSlots));
}

void BM_PlannerCycleBoxedIn(benchmark::State &state)
{
    runScene(state, plannerSocket, Scene(Scene::BoxedIn, int(state.range(0))));
}

void BM_PlannerCycleFullestTracked(benchmark::State &state)
{
    runScene(state, plannerSocket, Scene(Scene::Drifting, Machine::asteroidSlots));
}

void runDecoder(benchmark::State &state, std::vector<QByteArray> datagrams)
{
    std::size_t i = 0;
    const AllocationCount before;
    for (auto _ : state) {
        cycleSocket->decodeFrame(datagrams[i++ % datagrams.size()]);
        benchmark::DoNotOptimize(cycleSocket->decodedFrame());
    }
    reportPerFrame(state, before);
    aiCore->workFrame()->clear();
}

void BM_DecodeTypical(benchmark::State &state)
{
    runDecoder(state, readDatagrams(dataPath("typical.datagrams")));
}

void BM_DecodeAsteroidsFilled(benchmark::State &state)
{
    runDecoder(state, generated(asteroidList, state.range(0)));
}

void BM_DecodeShotsFilled(benchmark::State &state)
{
    runDecoder(state, generated(shotList, state.range(0)));
}

// The planner's perception alone: the display list read into its World, every
// object followed, the key byte answered told back.
void runPerception(benchmark::State &state, std::vector<QByteArray> datagrams)
{
    static Perception perception; // sized once, as in the engine
    perception.reset();
    for (const QByteArray &datagram : datagrams) {
        perception.observe(datagram, 1, true);
        perception.keysSent(Protocol::KeyBase);
    }
    std::size_t i = 0;
    const AllocationCount before;
    for (auto _ : state) {
        perception.observe(datagrams[i++ % datagrams.size()], 1, true);
        perception.keysSent(Protocol::KeyBase | (i % 7 == 0 ? Protocol::KeyLeft : 0));
        benchmark::DoNotOptimize(perception.world());
    }
    reportPerFrame(state, before);
}

void BM_PerceptionTypical(benchmark::State &state)
{
    runPerception(state, readDatagrams(dataPath("typical.datagrams")));
}

void BM_PerceptionAsteroidsFilled(benchmark::State &state)
{
    runPerception(state, generated(asteroidList, state.range(0)));
}

void BM_PerceptionShotsFilled(benchmark::State &state)
{
    runPerception(state, generated(shotList, state.range(0)));
}

// The machine's model, as an engine that keeps copies of it in step with the
// frames uses it many times a frame: a crowded frame (every asteroid slot taken,
// the small saucer and its two shots, four ship shots) copied, stepped and drawn.
Game crowdedGame()
{
    Game game(1);
    while (game.wave() == 0)
        game.step(0);
    constexpr int sizes[] = { Game::LargeAsteroid, Game::MediumAsteroid, Game::SmallAsteroid };
    for (int slot = 0; slot < Game::asteroidSlots; ++slot) {
        Game::Object &a = game.object(slot);
        a.status = std::uint8_t(sizes[slot % 3] | ((slot % 4) << Game::asteroidShapeShift));
        a.position = { std::uint16_t(300 * slot), std::uint16_t(200 + 220 * slot) };
        a.velocity = { std::int8_t(slot % 2 ? 9 : -13), std::int8_t(slot % 3 ? 7 : -11) };
    }
    game.object(Game::saucerSlot) = { Game::smallSaucer, { 100, 5000 }, { 16, 0 } };
    for (int i = 0; i < Game::saucerShotSlots; ++i)
        game.object(Game::firstSaucerShotSlot + i)
            = { Game::shotLifeTicks, { std::uint16_t(800 + 700 * i), 5500 }, { 30, -40 } };
    for (int i = 0; i < Game::shipShotSlots; ++i)
        game.object(Game::firstShipShotSlot + i)
            = Game::launchedShot(game.object(Game::shipSlot), std::uint8_t(64 * i + 10));
    game.step(0); // drawn as they are
    return game;
}

void BM_MachineCopy(benchmark::State &state)
{
    const Game crowded = crowdedGame();
    Game copy = crowded;
    const AllocationCount before;
    for (auto _ : state) {
        benchmark::DoNotOptimize(&copy);
        copy = crowded;
        benchmark::ClobberMemory();
    }
    reportPerFrame(state, before);
    state.counters["bytes"] = double(sizeof(Game));
}

// A copy of the crowded frame stepped once, as a twin is: the row less the copy's
// is the step's own cost.
void BM_MachineStepCrowded(benchmark::State &state)
{
    const Game crowded = crowdedGame();
    Game copy = crowded;
    std::uint8_t keys = 0;
    const AllocationCount before;
    for (auto _ : state) {
        copy = crowded;
        copy.step(keys);
        keys ^= Protocol::KeyFire | Protocol::KeyLeft;
        benchmark::DoNotOptimize(&copy);
        benchmark::ClobberMemory();
    }
    reportPerFrame(state, before);
}

void BM_MachineDisplayList(benchmark::State &state)
{
    const Game crowded = crowdedGame();
    DisplayListWriter writer;
    std::array<std::uint8_t, Protocol::displayListBytes> list {};
    const AllocationCount before;
    for (auto _ : state) {
        writer.write(crowded, list.data());
        benchmark::DoNotOptimize(list.data());
        benchmark::ClobberMemory();
    }
    reportPerFrame(state, before);
    state.counters["words"] = double(writer.wordsUsed());
}

// Argument 1: every object with its own position; 0: calls or dots only.
BENCHMARK(BM_CycleTypical);
BENCHMARK(BM_CycleAsteroidsFilled)->ArgName("positioned")->Arg(1)->Arg(0);
BENCHMARK(BM_CycleShotsFilled)->ArgName("positioned")->Arg(1)->Arg(0);
BENCHMARK(BM_PlannerCycleTypical);
BENCHMARK(BM_PlannerCycleAsteroidsFilled)->ArgName("positioned")->Arg(1)->Arg(0);
BENCHMARK(BM_PlannerCycleShotsFilled)->ArgName("positioned")->Arg(1)->Arg(0);
// A scene's run: one iteration a frame, timed frame by frame.
BENCHMARK(BM_CycleBoxedIn)
    ->ArgName("asteroids")
    ->Arg(Machine::asteroidSlots)
    ->Arg(12)
    ->Iterations(sceneRunFrames)
    ->UseManualTime();
BENCHMARK(BM_CycleFullestTracked)->Iterations(sceneRunFrames)->UseManualTime();
BENCHMARK(BM_PlannerCycleBoxedIn)
    ->ArgName("asteroids")
    ->Arg(Machine::asteroidSlots)
    ->Arg(12)
    ->Iterations(sceneRunFrames)
    ->UseManualTime();
BENCHMARK(BM_PlannerCycleFullestTracked)->Iterations(sceneRunFrames)->UseManualTime();
BENCHMARK(BM_DecodeTypical);
BENCHMARK(BM_DecodeAsteroidsFilled)->ArgName("positioned")->Arg(1)->Arg(0);
BENCHMARK(BM_DecodeShotsFilled)->ArgName("positioned")->Arg(1)->Arg(0);
BENCHMARK(BM_PerceptionTypical);
BENCHMARK(BM_PerceptionAsteroidsFilled)->ArgName("positioned")->Arg(1)->Arg(0);
BENCHMARK(BM_PerceptionShotsFilled)->ArgName("positioned")->Arg(1)->Arg(0);
BENCHMARK(BM_MachineCopy);
BENCHMARK(BM_MachineStepCrowded);
BENCHMARK(BM_MachineDisplayList);

// The cycle's console lines are not what is measured.
void discardMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(discardMessages);
    selectHeadlessPlatform();
    int coreArgc = 1;
    char *coreArgv[] = { argv[0], nullptr };
    AICore core(coreArgc, coreArgv);
    // No emulator: the empty host never resolves, so nothing is sent. A link makes
    // the engine aiCore names when it is made.
    Socket socket { QString() };
    cycleSocket = &socket;
    core.setEngineName(PlannerEngine::name);
    Socket planner { QString() };
    plannerSocket = &planner;
    core.setEngineName(Engines::defaultName);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
