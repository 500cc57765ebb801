#pragma once
// Whether files that an operation is about to replace, rename, remove or erase can be had for
// that, asked before the operation changes anything: a file that another program holds (the
// product itself, still running) would otherwise stop it half-way.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vantrim {

struct FileChange {
    std::string path;
    std::uint32_t access;   // what the change needs: GENERIC_WRITE to replace, DELETE to rename or remove
};

struct FileInUse {
    std::string path;
    std::uint32_t error = 0;   // the system's code: a sharing or lock violation when another program holds it
    std::string program;       // the program that holds it, where Windows' Restart Manager can say; else empty
    bool heldByAnother() const;
};

// The first file of the list that is there and cannot be opened, with no sharing, for its
// change; each is closed at once. Files that are not there are passed over.
std::optional<FileInUse> firstFileInUse(const std::vector<FileChange>& files);

// "the file "PATH" is in use by PROGRAM, and " followed by what must be done with it ("the
// install must change it"); "another program" where Windows cannot name the program.
std::string inUseText(const FileInUse& held, const std::string& need);
// "Please close PROGRAM", or "Please close that program".
std::string closeProgramText(const FileInUse& held);

// The name of the program that holds the file, as Windows' Restart Manager gives it (loaded
// when asked: systems before Vista have none); empty when it cannot say.
std::string programHolding(const std::string& path);

} // namespace vantrim
