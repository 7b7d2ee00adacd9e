// Benchmarks of the per-frame cycle in process, without the network: decoding,
// ship-relative coordinates, tracking, the frame swap and the decision engine
// (the default engine's seven steps, and the planner engine beside it), on frame
// sequences recorded from arcade-sim, on the fullest lists the display-list
// format allows, and on scenes of play built here (the ship boxed in, the fullest
// lists the machine makes), these timed frame by frame for the slowest. Counts heap
// allocations per frame as well.

#include "ai/aicpu.h"
#include "ai/engine.h"
#include "ai/planner/framedecoder.h"
#include "ai/planner/machine.h"
#include "ai/planner/perception.h"
#include "ai/planner/plannerengine.h"
#include "app/aicore.h"
#include "app/socket.h"
#include "displaylistbuilder.h"
#include "protocol/protocol.h"
#include "state/framestate.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <new>
#include <random>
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
// ship shots, saucer shots, the saucer, the ship, the asteroids. The ship sits still
// in the middle; 27 asteroids (the machine's slots), a small saucer crossing and
// firing aimed shots, and the ship's own shots, four in flight: the fullest lists
// the machine makes. Seeded, so every run sees the same frames.
class Scene
{
public:
    enum Kind {
        // Asteroids closing in on the ship from every side: each comes in from
        // sceneFarUnits towards a point near the ship and gives its slot to a new one
        // once it is sceneNearUnits away, so the ship stays boxed in.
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
        // The heading the drawn outline stands for: the shots leave along it.
        const Perception::Headings &headings
            = Perception::outlineHeadings(outlineOfDirection(shipOutlineX, shipOutlineY));
        int first = 0;
        while (!headings[std::size_t(first)])
            ++first;
        m_shipHeading = first + int(headings.count()) / 2;
    }

    // The frame after the one before, as a datagram.
    QByteArray next()
    {
        step();
        DisplayListBuilder list(m_frame % 2 ? 0xE001 : 0xE201);
        for (const Shot &s : m_shipShots)
            list.position(beamX(s.x), beamY(s.y), lifeScale(s.life)).dot();
        for (const Shot &s : m_saucerShots)
            list.position(beamX(s.x), beamY(s.y), lifeScale(s.life)).dot();
        if (m_saucerPresent)
            list.position(beamX(m_saucer.x), beamY(m_saucer.y), smallSaucerScale).call(0x929);
        list.ship(beamX(shipX), beamY(shipY));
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
        int vx = 0;
        int vy = 0;
        int size = 0;
    };
    struct Shot
    {
        int x = 0;
        int y = 0;
        int vx = 0;
        int vy = 0;
        int life = 0; // 4-frame ticks left
    };

    static constexpr unsigned sceneSeed = 22;
    static constexpr int shipX = Machine::widthUnits / 2;
    static constexpr int shipY = Machine::heightUnits / 2;
    // The builder's ship outline: the difference of its two long sides.
    static constexpr int shipOutlineX = 40;
    static constexpr int shipOutlineY = 15;
    static constexpr int sizes[]
        = { Machine::largeAsteroid, Machine::mediumAsteroid, Machine::smallAsteroid };
    static constexpr quint16 asteroidShapes[] = { 0x8F3, 0x8FF, 0x90D, 0x91A };
    static constexpr int smallSaucerScale = 14;
    static constexpr int sceneFarUnits = 2600;
    static constexpr int sceneNearUnits = 600;
    static constexpr int aimSpreadUnits = 250; // the point each comes at, off the ship
    static constexpr int closingSpeedMin = 12; // units a frame
    static constexpr int closingSpeedMax = 26;
    static constexpr int saucerStartY = 5400;
    static constexpr int saucerCourseFrames = 128; // between vertical course changes
    static constexpr int saucerFirstShotFrame = 4; // of each fire interval
    static constexpr int saucerAimErrorSteps = 8; // either way, headings
    static constexpr int shipFireIntervalFrames = 18; // four in flight at most
    static constexpr int shotLifeTicks = 18;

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

    double uniform(double low, double high)
    {
        return std::uniform_real_distribution<double>(low, high)(m_random);
    }

    // A new asteroid in slot k's sector of the circle round the ship, progress 0 at
    // sceneFarUnits to 1 at sceneNearUnits, heading for a point near the ship.
    void enter(Body &a, int k, double progress)
    {
        const double sector = 2 * M_PI / double(m_asteroids.size());
        const double angle = sector * (k + uniform(0, 1));
        const double distance = sceneFarUnits - progress * (sceneFarUnits - sceneNearUnits);
        const double fromX = distance * std::cos(angle);
        const double fromY = distance * std::sin(angle);
        const double toX = uniform(-aimSpreadUnits, aimSpreadUnits);
        const double toY = uniform(-aimSpreadUnits, aimSpreadUnits);
        const double length = std::hypot(toX - fromX, toY - fromY);
        const double speed = uniform(closingSpeedMin, closingSpeedMax);
        a.vx = clampedSpeed(speed * (toX - fromX) / length);
        a.vy = clampedSpeed(speed * (toY - fromY) / length);
        a.x = Machine::wrappedX(shipX + int(fromX));
        a.y = Machine::wrappedY(shipY + int(fromY));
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

    // A shot fired this frame from (x, y) before the launcher's move, along heading,
    // with the launcher's velocity: its start offset and first move, as the machine
    // makes them.
    static Shot launched(int x, int y, int vx, int vy, int heading)
    {
        const int tx = Machine::directionX(heading);
        const int ty = Machine::directionY(heading);
        Shot s;
        s.vx = Machine::shotVelocity(tx, vx);
        s.vy = Machine::shotVelocity(ty, vy);
        s.x = Machine::wrappedX(x + Machine::shotStartOffset(tx) + s.vx);
        s.y = Machine::wrappedY(y + Machine::shotStartOffset(ty) + s.vy);
        s.life = shotLifeTicks;
        return s;
    }

    // Shots move, their life counted down every 4th frame as they are drawn.
    void moveShots(std::vector<Shot> &shots)
    {
        for (Shot &s : shots) {
            s.x = Machine::wrappedX(s.x + s.vx);
            s.y = Machine::wrappedY(s.y + s.vy);
            if (m_frame % 4 == 0)
                --s.life;
        }
        shots.erase(
            std::remove_if(shots.begin(), shots.end(), [](const Shot &s) { return s.life <= 0; }),
            shots.end());
    }

    void step()
    {
        ++m_frame;
        moveShots(m_shipShots);
        moveShots(m_saucerShots);
        if (m_frame % shipFireIntervalFrames == 0
            && int(m_shipShots.size()) < Machine::shipShotSlots)
            m_shipShots.push_back(launched(shipX, shipY, 0, 0, m_shipHeading));

        // The saucer crosses left to right, changing its vertical course now and
        // then; the next enters as one leaves.
        const int course = int(m_frame / saucerCourseFrames % 4);
        m_saucer.vy = course == 1 ? -Machine::saucerSpeed : course == 3 ? Machine::saucerSpeed : 0;
        if (m_frame % Machine::saucerFireIntervalFrames == saucerFirstShotFrame
            && int(m_saucerShots.size()) < Machine::saucerShotSlots) {
            const double towards = std::atan2(shipY - m_saucer.y, shipX - m_saucer.x)
                * Machine::headingSteps / (2 * M_PI);
            const int error = int(uniform(-saucerAimErrorSteps, saucerAimErrorSteps + 1));
            m_saucerShots.push_back(launched(m_saucer.x, m_saucer.y, m_saucer.vx, m_saucer.vy,
                                             int(std::lround(towards)) + error));
        }
        m_saucer.x += m_saucer.vx;
        m_saucer.y = Machine::wrappedY(m_saucer.y + m_saucer.vy);
        m_saucerPresent = m_saucer.x < Machine::widthUnits;
        if (!m_saucerPresent)
            m_saucer.x = 0;

        for (std::size_t k = 0; k < m_asteroids.size(); ++k) {
            Body &a = m_asteroids[k];
            move(a);
            if (m_kind == BoxedIn
                && std::hypot(Machine::acrossX(shipX, a.x), Machine::acrossY(shipY, a.y))
                    < sceneNearUnits)
                enter(a, int(k), 0);
        }
    }

    Kind m_kind;
    std::mt19937 m_random;
    long long m_frame = 0;
    std::vector<Body> m_asteroids;
    Body m_saucer;
    bool m_saucerPresent = true;
    std::vector<Shot> m_shipShots;
    std::vector<Shot> m_saucerShots;
    int m_shipHeading = 0;
};

// Frames of a scene before the measured run: every object drawn in several, so
// that the perception knows its velocity.
constexpr int sceneWarmUpFrames = 32;
// Frames measured, one an iteration: the run is one pass through the scene.
constexpr int sceneRunFrames = 1500;

std::vector<QByteArray> sceneFrames(Scene::Kind kind, int asteroids)
{
    Scene scene(kind, asteroids);
    std::vector<QByteArray> datagrams;
    for (int frame = 0; frame < sceneWarmUpFrames + sceneRunFrames; ++frame)
        datagrams.push_back(scene.next());
    return datagrams;
}

struct AllocationCount
{
    long long news = newCalls.load(std::memory_order_relaxed);
    long long mallocs = mallocCalls.load(std::memory_order_relaxed);
};

void reportPerFrame(benchmark::State &state, const AllocationCount &before)
{
    const AllocationCount after;
    state.counters["new/frame"]
        = benchmark::Counter(double(after.news - before.news), benchmark::Counter::kAvgIterations);
    state.counters["mallocs/frame"] = benchmark::Counter(double(after.mallocs - before.mallocs),
                                                         benchmark::Counter::kAvgIterations);
    state.counters["frames/s"]
        = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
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

// A scene's frames through the cycle, each timed on its own: the mean per frame,
// and the slowest and the 99th percentile of the run. Under the planner engine,
// how often it foresaw a threat and aimed at a target, and the share of asteroids
// and saucers whose velocity its perception had pinned down.
void runScene(benchmark::State &state, Socket *socket, std::vector<QByteArray> datagrams)
{
    using Clock = std::chrono::steady_clock;
    FrameSequence sequence { std::move(datagrams) };
    socket->resetCycle();
    std::size_t i = 0;
    for (; i < std::size_t(sceneWarmUpFrames); ++i)
        socket->runCycle(sequence.next(i));

    const auto *planner = dynamic_cast<const PlannerEngine *>(socket->engine());
    std::vector<double> frameTimes;
    frameTimes.reserve(sequence.datagrams.size());
    long long threatened = 0;
    long long aimed = 0;
    long long bodies = 0;
    long long known = 0;
    const AllocationCount before;
    for (auto _ : state) {
        const QByteArray &datagram = sequence.next(i++);
        const Clock::time_point start = Clock::now();
        socket->runCycle(datagram);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        if (frameTimes.size() < frameTimes.capacity())
            frameTimes.push_back(seconds);
        if (!planner)
            continue;
        const EnginePlan &plan = *planner->plan();
        threatened += plan.threat.has_value();
        aimed += plan.target.has_value();
        const World &world = planner->world();
        for (int k = 0; k < world.objectCount; ++k) {
            const WorldObject &o = world.objects[std::size_t(k)];
            if (o.exploding || (o.kind != WorldObject::Asteroid && o.kind != WorldObject::Saucer))
                continue;
            ++bodies;
            known += o.velocityKnown;
        }
    }
    reportPerFrame(state, before);

    constexpr double microseconds = 1e6;
    std::sort(frameTimes.begin(), frameTimes.end());
    if (!frameTimes.empty()) {
        state.counters["max_us"] = frameTimes.back() * microseconds;
        state.counters["p99_us"]
            = frameTimes[std::size_t(0.99 * double(frameTimes.size() - 1))] * microseconds;
    }
    if (planner) {
        const double frames = double(state.iterations());
        state.counters["threatened"] = double(threatened) / frames;
        state.counters["aimed"] = double(aimed) / frames;
        state.counters["known"] = bodies ? double(known) / double(bodies) : 0;
    }
}

void BM_CycleBoxedIn(benchmark::State &state)
{
    runScene(state, cycleSocket, sceneFrames(Scene::BoxedIn, int(state.range(0))));
}

void BM_CycleFullestTracked(benchmark::State &state)
{
    runScene(state, cycleSocket, sceneFrames(Scene::Drifting, Machine::asteroidSlots));
}

void BM_PlannerCycleBoxedIn(benchmark::State &state)
{
    runScene(state, plannerSocket, sceneFrames(Scene::BoxedIn, int(state.range(0))));
}

void BM_PlannerCycleFullestTracked(benchmark::State &state)
{
    runScene(state, plannerSocket, sceneFrames(Scene::Drifting, Machine::asteroidSlots));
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
