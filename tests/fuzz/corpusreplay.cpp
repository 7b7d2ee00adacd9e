// Runs the cycle fuzzer's entry point on stored inputs: the seed corpus and every
// past finding. Each file is copied into a buffer of exactly its size, so that a
// sanitizer build catches a read past the end of the input. Then on inputs of
// random frames from a fixed seed, structured lists among them, so that every
// build also runs the cycle on well-formed lists of every kind of instruction.

#include "randomframes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

// Random inputs: sequences of frames numbered mostly in order from 1, each as
// long as the fuzzer's entry point takes (maxFrames in cyclefuzzer.cpp).
constexpr quint32 randomSeed = 1979;
constexpr int randomInputs = 64;
constexpr int framesPerInput = 8;

void replayRandomInputs()
{
    RandomFrames frames(randomSeed);
    std::vector<std::uint8_t> input;
    for (int n = 0; n < randomInputs; ++n) {
        input.clear();
        for (int frame = 1; frame <= framesPerInput; ++frame) {
            const QByteArray &datagram = frames.next(quint8(frame));
            input.insert(input.end(), datagram.cbegin(), datagram.cend());
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY|FILE...\n", argv[0]);
        return 2;
    }
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QFileInfo given(QString::fromLocal8Bit(argv[i]));
        QStringList paths;
        if (given.isDir()) {
            const QDir dir(given.filePath());
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
                paths.append(dir.filePath(name));
        } else {
            paths.append(given.filePath());
        }
        for (const QString &path : std::as_const(paths)) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray contents = file.readAll();
            const std::size_t size = std::size_t(contents.size());
            std::unique_ptr<std::uint8_t[]> input(new std::uint8_t[size ? size : 1]);
            std::copy(contents.cbegin(), contents.cend(), input.get());
            LLVMFuzzerTestOneInput(input.get(), size);
            ++inputs;
        }
    }
    if (inputs == 0) {
        std::fprintf(stderr, "no inputs found\n");
        return 1;
    }
    replayRandomInputs();
    std::printf("%d inputs replayed, %d random ones from seed %u\n", inputs, randomInputs,
                randomSeed);
    return 0;
}
