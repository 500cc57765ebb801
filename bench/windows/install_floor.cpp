// The install benchmark's floor: the least a program can do to put a package's files on the
// disk. It streams the package's cabinet through zlib with a 64 KB buffer and writes each entry
// from that buffer as its bytes come, with its stamp, and nothing else: no checks beyond what
// the walk needs, no log, no prompts, no removal list, no shortcut. It shares no code with the
// installer, so that it stays the same whatever the installer does.
//   install_floor PACKAGE FOLDER
// It prints the seconds taken and the process's peak memory.
#include <windows.h>
#include <psapi.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

namespace {

constexpr std::size_t kBuffer = 65536;

// The package file read in 64 KB chunks and inflated from the cabinet's start into a 64 KB
// buffer; callers take the inflated bytes from that buffer.
class CabinetReader {
public:
    explicit CabinetReader(const std::string& path) {
        file_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (file_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
        // The head: two string fields, read raw before the Deflate stream starts.
        for (int field = 0; field < 2; ++field) {
            std::uint32_t length = 0;
            readRaw(&length, 4);
            SetFilePointer(file_, static_cast<LONG>(length), nullptr, FILE_CURRENT);
        }
        inflateInit2(&z_, -15);
    }
    ~CabinetReader() {
        inflateEnd(&z_);
        CloseHandle(file_);
    }

    // The inflated bytes at hand, at least one unless the cabinet ended.
    std::size_t available() {
        if (at_ == end_ && !ended_) refill();
        return end_ - at_;
    }
    const unsigned char* data() const { return out_ + at_; }
    void take(std::size_t n) { at_ += n; }

    void read(void* destination, std::size_t n) {
        auto* to = static_cast<unsigned char*>(destination);
        while (n > 0) {
            const std::size_t here = std::min(n, available());
            if (here == 0) throw std::runtime_error("the cabinet ends early");
            std::memcpy(to, data(), here);
            take(here);
            to += here;
            n -= here;
        }
    }
    std::uint32_t u32() {
        unsigned char b[4];
        read(b, 4);
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    }
    std::string text() {
        std::string s(u32(), '\0');
        read(s.data(), s.size());
        return s;
    }

private:
    void readRaw(void* destination, DWORD n) {
        DWORD got = 0;
        if (!ReadFile(file_, destination, n, &got, nullptr) || got != n)
            throw std::runtime_error("the package ends early");
    }
    void refill() {
        at_ = end_ = 0;
        while (end_ == 0 && !ended_) {
            if (z_.avail_in == 0) {
                DWORD got = 0;
                ReadFile(file_, in_, kBuffer, &got, nullptr);
                z_.next_in = in_;
                z_.avail_in = got;
            }
            z_.next_out = out_;
            z_.avail_out = kBuffer;
            const int result = inflate(&z_, Z_NO_FLUSH);
            if (result == Z_STREAM_END) ended_ = true;
            else if (result != Z_OK) throw std::runtime_error("the cabinet is damaged");
            end_ = kBuffer - z_.avail_out;
        }
    }

    HANDLE file_;
    z_stream z_{};
    unsigned char in_[kBuffer];
    unsigned char out_[kBuffer];
    std::size_t at_ = 0, end_ = 0;
    bool ended_ = false;
};

void makeFolders(const std::string& folder, std::set<std::string>& made) {
    if (made.count(folder)) return;
    const auto slash = folder.rfind('\\');
    if (slash != std::string::npos && slash > 2) makeFolders(folder.substr(0, slash), made);
    CreateDirectoryA(folder.c_str(), nullptr);
    made.insert(folder);
}

void install(const std::string& package, const std::string& folder) {
    auto cabinet = std::make_unique<CabinetReader>(package);
    cabinet->text();   // the main program
    cabinet->u32();    // pacing
    cabinet->text();   // shortcut
    const std::uint32_t count = cabinet->u32();
    std::set<std::string> made;
    for (std::uint32_t i = 0; i < count; ++i) {
        cabinet->u32();   // action
        const std::string entryFolder = cabinet->text();
        const std::string name = cabinet->text();
        const std::uint32_t stamp = cabinet->u32();
        std::uint32_t size = cabinet->u32();
        const std::string target = entryFolder.empty() ? folder : folder + "\\" + entryFolder;
        makeFolders(target, made);
        HANDLE h = CreateFileA((target + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + target + "\\" + name);
        while (size > 0) {
            const std::size_t here = std::min<std::size_t>(size, cabinet->available());
            if (here == 0) throw std::runtime_error("the cabinet ends early");
            DWORD put = 0;
            WriteFile(h, cabinet->data(), static_cast<DWORD>(here), &put, nullptr);
            cabinet->take(here);
            size -= static_cast<std::uint32_t>(here);
        }
        FILETIME local, utc;
        DosDateTimeToFileTime(static_cast<WORD>(stamp >> 16), static_cast<WORD>(stamp), &local);
        LocalFileTimeToFileTime(&local, &utc);
        SetFileTime(h, nullptr, nullptr, &utc);
        CloseHandle(h);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: install_floor PACKAGE FOLDER\n");
        return 2;
    }
    try {
        const auto start = std::chrono::steady_clock::now();
        install(argv[1], argv[2]);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        PROCESS_MEMORY_COUNTERS memory{};
        GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
        std::printf("floor seconds=%.3f peak_working_set_mib=%.1f\n", seconds, memory.PeakWorkingSetSize / 1048576.0);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "install_floor: %s\n", e.what());
        return 1;
    }
}
