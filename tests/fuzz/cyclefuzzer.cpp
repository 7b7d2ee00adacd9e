// libFuzzer target: arbitrary bytes run through the whole per-frame cycle as a
// short sequence of frame datagrams, so that tracking and the decision steps see
// records linked across frames. Every input starts from empty frame state, and
// runs through every engine in turn.

#include "ai/engine.h"
#include "app/aicore.h"
#include "app/socket.h"
#include "state/framestate.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Frames per input: enough for a record to be followed for a while.
constexpr std::size_t maxFrames = 8;
constexpr std::size_t maxInputSize = maxFrames * Socket::datagramSize;

AICore *core = nullptr;
// One link for each engine; they share the hub's frame state, so one runs at a time.
QList<Socket *> cycleSockets;
QByteArray datagram;

// The cycle's console lines would only slow the fuzzer down.
void discardMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void setUp()
{
    static int argc = 1;
    static char name[] = "cycle-fuzzer";
    static char *argv[] = { name, nullptr };

    qInstallMessageHandler(discardMessages);
    selectHeadlessPlatform();
    core = new AICore(argc, argv);
    // No emulator: the host never resolves, so no start packet leaves, and the
    // cycle is run without its key packet.
    for (const QString &engine : Engines::names()) {
        core->setEngineName(engine);
        cycleSockets.append(new Socket(QString()));
    }
    datagram.resize(Socket::datagramSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size > maxInputSize)
        return -1; // more frames than an input holds: not added to the corpus
    if (!core)
        setUp();
    for (Socket *cycleSocket : std::as_const(cycleSockets)) {
        // Each input is a game of its own: its first frame is the first the cycle sees.
        cycleSocket->resetCycle();

        // Each 1026 bytes are one datagram; a shorter last piece is padded with zeros.
        for (std::size_t offset = 0; offset < size; offset += Socket::datagramSize) {
            const std::size_t piece = std::min<std::size_t>(Socket::datagramSize, size - offset);
            std::memset(datagram.data(), 0, Socket::datagramSize);
            std::memcpy(datagram.data(), data + offset, piece);
            cycleSocket->runCycle(datagram);
        }
    }
    return 0;
}
