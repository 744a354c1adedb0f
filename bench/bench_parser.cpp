// Throughput of the link parser over a stream such as a running test set
// sends: mostly input events and echoes, with keep-alives, state reports and
// ramp progress between them, arriving in reads of 64 to 4096 bytes. The
// link runs at 921600 baud, 12 bits a byte (8O2): 76.8 kB/s. The parser
// keeps up with a thousand times that in its CPU time, or the benchmark
// fails.
#include "BenchChecks.h"
#include "InstructionCount.h"
#include "ReferenceWork.h"

#include "device/DeviceState.h"
#include "device/MessageParser.h"
#include "device/Protocol.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// A thousand times what the link can bring in a second. Absolute: the
// parser keeps up with 5,600-6,000 times the link in its CPU time on an idle
// 8-core machine and 4,900-6,000 times beside stress-ng --cpu 32 there.
constexpr double LeastTimesTheLink = 1000.0;

// Not what catches a slower parser: one twice as costly still keeps up
// with over 2,000 times the link. That limit is on instructions
// (callgrind), which the load cannot change, for each size of reads:
// parsing 256 KiB of the stream may execute this many times the
// instructions of the plainest walk over the same bytes in one piece (each
// message's length looked up by its type, its bytes summed): 4.91 times
// them in reads of 64 to 4096 bytes, 5.17 in reads of 64, 4.90 in reads of
// 4096; a parser twice as costly fails each.
constexpr double InstructionLimitRatio = 7.3;
constexpr size_t CountedBytes = 256 << 10;

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

std::vector<uint8_t> mixedStream(size_t bytes)
{
    std::mt19937 random(124);
    std::vector<uint8_t> out;
    uint32_t deviceTick = 0;
    while (out.size() < bytes) {
        deviceTick += 1 + random() % 5000;
        const unsigned pick = random() % 100;
        if (pick < 50) {
            out.push_back(msgDInEvent);
            out.push_back(uint8_t(random()));
            out.push_back(uint8_t(random()));
            put32(out, deviceTick);
            for (int i = 0; i < 28; ++i)
                out.push_back(uint8_t(random()));
        } else if (pick < 80) {
            static const uint8_t echoes[] = {msgAcUpdated, msgAcSet, msgDcUpdated};
            out.push_back(echoes[random() % 3]);
            put32(out, deviceTick);
        } else if (pick < 88) {
            out.push_back(msgKeepAlive);
        } else if (pick < 93) {
            out.push_back(msgStatus);
            out.push_back(uint8_t(random() % 8));
        } else if (pick < 97) {
            out.push_back(msgGenerationState);
            out.push_back(random() % 2 ? uint8_t(genAc) : stateTimingStart);
        } else {
            out.push_back(msgRampProgress);
            out.push_back(0x03);
            out.push_back(0x01);
        }
    }
    return out;
}

// Read sizes as the receive queue hands them over, in [minRead, maxRead].
std::vector<size_t> readSizes(size_t total, size_t minRead, size_t maxRead)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<size_t> size(minRead, maxRead);
    std::vector<size_t> sizes;
    for (size_t done = 0; done < total;) {
        const size_t n = std::min(size(random), total - done);
        sizes.push_back(n);
        done += n;
    }
    return sizes;
}

// The plainest walk over the stream: every message's length by its type and
// every byte of it summed, as a parser must at least touch it.
uint64_t plainWalk(const std::vector<uint8_t>& stream)
{
    uint64_t sum = 0;
    for (size_t k = 0; k < stream.size();) {
        size_t length = 1;
        switch (stream[k]) {
        case msgDInEvent: length = 35; break;
        case msgAcUpdated:
        case msgAcSet:
        case msgDcUpdated: length = 5; break;
        case msgStatus:
        case msgGenerationState: length = 2; break;
        case msgRampProgress: length = 3; break;
        default: break;
        }
        for (size_t b = k; b < std::min(k + length, stream.size()); ++b)
            sum += stream[b];
        k += length;
    }
    return sum;
}

void parseInReads(MessageParser& parser, const std::vector<uint8_t>& stream, const std::vector<size_t>& sizes,
                  uint32_t& tick, ParserSink& sink)
{
    size_t offset = 0;
    for (size_t n : sizes) {
        parser.feed(stream.data() + offset, n, ++tick, sink);
        offset += n;
    }
}

// The parser of a running test set's link, as the timed and the counted
// runs both feed it.
struct RunningParser {
    RunningParser()
    {
        state.DeviceReady = true;
        state.GenerationState = genAc;
    }
    DeviceState state;
    MessageParser parser{state};
    NullParserSink sink;
    uint32_t tick = 0;
    void parse(const std::vector<uint8_t>& stream, const std::vector<size_t>& sizes)
    {
        parseInReads(parser, stream, sizes, tick, sink);
    }
};

void BM_ParseMixedStream(benchmark::State& bench)
{
    const std::vector<uint8_t> stream = mixedStream(4 << 20);
    const std::vector<size_t> sizes = readSizes(stream.size(), size_t(bench.range(0)), size_t(bench.range(1)));
    RunningParser running;
    double seconds = 0.0;
    for (auto _ : bench) {
        const double start = processCpuSeconds();
        running.parse(stream, sizes);
        benchmark::ClobberMemory();
        seconds += processCpuSeconds() - start;
    }
    bench.SetBytesProcessed(int64_t(bench.iterations()) * int64_t(stream.size()));
    const double bytesPerSecond = double(bench.iterations()) * double(stream.size()) / seconds;
    checkAgainstLimit(bench, "times_the_link", "the parser over reads of " + std::to_string(bench.range(0)) + " to "
                                                   + std::to_string(bench.range(1)) + " bytes",
                      bytesPerSecond * transferSeconds(1.0), "times the link in its CPU time", LeastTimesTheLink,
                      true);
    const std::string reads = std::to_string(bench.range(0)) + " to " + std::to_string(bench.range(1));
    checkInstructionsAgainstReference(bench, "parse", "parse_" + reads.substr(0, reads.find(' ')) + "_"
                                                          + std::to_string(bench.range(1)),
                                      "parsing 256 KiB in reads of " + reads + " bytes",
                                      "the plainest walk over the same bytes", InstructionLimitRatio);
}

// The stream parsed in reads of minRead to maxRead bytes, and the plainest
// walk over it.
void countParse(size_t minRead, size_t maxRead)
{
    const std::vector<uint8_t> stream = mixedStream(CountedBytes);
    const std::vector<size_t> sizes = readSizes(stream.size(), minRead, maxRead);
    RunningParser running;
    countedPart("reference", [&] { benchmark::DoNotOptimize(plainWalk(stream)); });
    countedPart("program", [&] {
        running.parse(stream, sizes);
        benchmark::ClobberMemory();
    });
}

} // namespace

KELVARY_INSTRUCTION_CASE(parse_64_4096)
{
    countParse(64, 4096);
}

KELVARY_INSTRUCTION_CASE(parse_64_64)
{
    countParse(64, 64);
}

KELVARY_INSTRUCTION_CASE(parse_4096_4096)
{
    countParse(4096, 4096);
}

BENCHMARK(BM_ParseMixedStream)->Args({64, 4096})->Args({64, 64})->Args({4096, 4096})->Unit(benchmark::kMillisecond);

KELVARY_BENCHMARK_MAIN()
