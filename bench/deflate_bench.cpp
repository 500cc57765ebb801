// Inflate whole stream and deflate whole stream against bare zlib calls on the same 64 MiB
// buffer of mixed data (text runs, noise, zeros). The bare calls are zlib's best case: one
// call over the whole input into an output buffer allocated up front.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "formats/deflate.h"
#include "formats/memory_stream.h"

using namespace vantrim;

namespace {

// 64 << 20 is 67,108,864 bytes. Every benchmark reports its throughput against this uncompressed
// size.
constexpr std::size_t kSize = 64u << 20;

const std::vector<std::uint8_t>& mixed() {
    // The data is built once, on first use, from a fixed seed, so every run measures the same
    // bytes. Runs are 512 to 8703 bytes long. Kind 0 is random bytes, kind 1 is zeros, and kinds 2
    // and 3 repeat the sentence starting at offsets 14 and 21.
    static const std::vector<std::uint8_t> data = [] {
        std::vector<std::uint8_t> out;
        out.reserve(kSize);
        std::mt19937 random(42);
        const char* text = "Vantrim plans the stowage of bulk, tanker and container ships. ";
        while (out.size() < kSize) {
            const unsigned kind = random() % 4, length = 512 + random() % 8192;
            // The size check inside the loop cuts the last run so the buffer ends at exactly
            // kSize.
            for (unsigned i = 0; i < length && out.size() < kSize; ++i) {
                if (kind == 0) out.push_back(static_cast<std::uint8_t>(random()));
                else if (kind == 1) out.push_back(0);
                else out.push_back(static_cast<std::uint8_t>(text[(i + kind * 7) % std::strlen(text)]));
            }
        }
        return out;
    }();
    return data;
}

const std::vector<std::uint8_t>& compressed() {
    // The bare inflate benchmark passes this output to inflateInit2 with windowBits -15, which
    // reads raw Deflate with no zlib header. It therefore expects deflateWholeStream to write that
    // form.
    static const std::vector<std::uint8_t> data = [] {
        MemoryStream source(mixed()), out;
        deflateWholeStream(source, out);
        return out.bytes();
    }();
    return data;
}

void BM_DeflateWholeStream(benchmark::State& state) {
    MemoryStream source(mixed());
    for (auto _ : state) {
        // One source stream is rewound on every pass, so building it is not timed. A new output
        // stream is made on every pass, so its growth is timed.
        source.seek(0);
        MemoryStream out;
        deflateWholeStream(source, out);
        benchmark::DoNotOptimize(out.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_DeflateBareZlib(benchmark::State& state) {
    const auto& in = mixed();
    for (auto _ : state) {
        z_stream z{};
        // The settings are level 5, windowBits -15 (raw Deflate with a 32 KiB window) and memLevel
        // 8. deflateBound sizes the output up front, so a single Z_FINISH call can end the stream.
        deflateInit2(&z, 5, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        std::vector<std::uint8_t> out(deflateBound(&z, kSize));
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (deflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("deflate failed");
        deflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_InflateWholeStream(benchmark::State& state) {
    MemoryStream source(compressed());
    for (auto _ : state) {
        source.seek(0);
        MemoryStream out;
        inflateWholeStream(source, out);
        // The size check keeps the output in use and catches an inflate that came up short.
        if (out.size() != static_cast<std::int64_t>(kSize)) state.SkipWithError("wrong size");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void BM_InflateBareZlib(benchmark::State& state) {
    const auto& in = compressed();
    for (auto _ : state) {
        // The output is allocated inside the loop, so the bare case also pays for one allocation
        // per pass.
        std::vector<std::uint8_t> out(kSize);
        z_stream z{};
        inflateInit2(&z, -15);
        z.next_in = const_cast<Bytef*>(in.data());
        z.avail_in = static_cast<uInt>(in.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("inflate failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

} // namespace

// MinTime(3) repeats each benchmark for at least three seconds. Milliseconds suit passes over 64
// MiB.
BENCHMARK(BM_DeflateWholeStream)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_DeflateBareZlib)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_InflateWholeStream)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_InflateBareZlib)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK_MAIN();
