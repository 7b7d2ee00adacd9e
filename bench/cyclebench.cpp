// Benchmarks of the per-frame cycle in process, without the network: decoding,
// ship-relative coordinates, tracking, the frame swap and the decision engine
// (the default engine's seven steps, and the planner engine beside it), on frame
// sequences recorded from arcade-sim and on the fullest lists the display-list
// format allows. Counts heap allocations per frame as well.

#include "ai/aicpu.h"
#include "ai/engine.h"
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

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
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
