#pragma once
// What the fuzz targets hold the readers to, beyond "no crash": a failure that libFuzzer
// records with its input, and the most memory that one reading holds at once.
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vantrim::fuzz {

// Stops the run so that libFuzzer saves the input that led here.
[[noreturn]] inline void fail(const std::string& what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
    std::abort();
}

inline void require(bool holds, const std::string& what) {
    if (!holds) fail(what);
}

// The largest number of bytes that a call held at once beyond what was held before it,
// counted through the sanitizer's allocation hooks, on whichever thread of the call (the
// workers of a check as well).
class PeakMemory {
public:
    template <typename Call>
    static std::int64_t of(Call call) {
        install();
        live() = 0;
        peak() = 0;
        measuring() = true;
        struct Stop {
            ~Stop() { measuring() = false; }
        } stop;
        call();
        return peak();
    }

private:
    static std::atomic<std::int64_t>& live() {
        static std::atomic<std::int64_t> bytes = 0;
        return bytes;
    }
    static std::atomic<std::int64_t>& peak() {
        static std::atomic<std::int64_t> bytes = 0;
        return bytes;
    }
    static std::atomic<bool>& measuring() {
        static std::atomic<bool> on = false;
        return on;
    }
    static void onMalloc(const volatile void*, std::size_t size) {
        if (!measuring()) return;
        const std::int64_t now = live() += static_cast<std::int64_t>(size);
        for (std::int64_t highest = peak(); now > highest && !peak().compare_exchange_weak(highest, now);) {
        }
    }
    static void onFree(const volatile void* p) {
        if (!measuring() || !p || !__sanitizer_get_ownership(const_cast<const void*>(p))) return;
        live() -= static_cast<std::int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p)));
    }
    static void install() {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
        if (!installed) fail("the allocation hooks could not be installed");
    }
};

// A reading that keeps nothing of what it reads may hold its input a few times over (a name,
// the message that quotes it, the record's compressed bytes in blocks that grow by doubling)
// and a fixed amount besides (the decoder's window and state, its 256 KiB input buffer when a
// stream runs past the end of its bytes, the 256 KiB scratch buffer of a discarding sink),
// never memory that a count field in the input merely asks for.
inline constexpr std::int64_t kInputCopies = 4;
inline constexpr std::int64_t kFixedMargin = std::int64_t{1} << 20;

inline void requireBoundedMemory(std::int64_t peak, std::size_t inputSize, const char* reading) {
    const std::int64_t bound = kInputCopies * static_cast<std::int64_t>(inputSize) + kFixedMargin;
    if (peak > bound)
        fail(std::string(reading) + " held " + std::to_string(peak) + " bytes at once for an input of " +
             std::to_string(inputSize) + " (bound " + std::to_string(bound) + ")");
}

} // namespace vantrim::fuzz
