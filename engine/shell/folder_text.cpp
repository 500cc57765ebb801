/*
 * Checks a typed install folder in two stages: first the text alone, then the system's answer
 * about its drive or share root and the folder itself. Share texts and drive texts each get their
 * own form check, and both end by passing every backslash-separated name to nameFault. Every check
 * returns its first refusal, so only the earliest fault is reported.
 */
#include "engine/shell/folder_text.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "formats/path_safety.h"
#include "formats/win32/system_error.h"

namespace vantrim {
namespace {

// Backslash is absent because namesFault splits on it, and the drive's own colon is never checked,
// because the names start after "C:".
constexpr std::string_view kRefusedCharacters = "<>:\"|?*/";

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// Takes a nonempty name, since namesFault skips empty parts; the checks run in order, so "." gets
// its own sentence rather than the trailing-dot one.
std::optional<std::string> nameFault(std::string_view name) {
    const std::string quoted = "The folder name \"" + std::string(name) + "\"";
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 32) return quoted + " cannot hold a control character.";
        if (kRefusedCharacters.find(c) != std::string_view::npos)
            return quoted + " cannot hold the character \"" + std::string(1, c) + "\".";
    }
    if (name == "." || name == "..")
        return quoted + " stands for a folder by where it is, not by name. Please give the folder by its names "
                        "alone, as in \"C:\\Tools\\Vantrim\".";
    if (name.back() == '.') return quoted + " ends with a dot, which Windows drops from the end of a name.";
    if (name.back() == ' ') return quoted + " ends with a blank, which Windows drops from the end of a name.";
    if (const auto device = deviceNameOf(name))
        return quoted + " cannot be used: Windows keeps the name " + *device + " for a device.";
    return std::nullopt;
}

// Each name between backslashes from `from` on; runs of backslashes count as one.
std::optional<std::string> namesFault(std::string_view text, std::size_t from) {
    // For "C:\Tools\\Vantrim\" from 2, the empty parts at 2 and 9 are skipped, "Tools" and
    // "Vantrim" are checked, and the final backslash just ends the loop.
    while (from < text.size()) {
        std::size_t end = text.find('\\', from);
        if (end == std::string_view::npos) end = text.size();
        if (end > from)
            if (auto fault = nameFault(text.substr(from, end - from))) return fault;
        from = end + 1;
    }
    return std::nullopt;
}

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::optional<std::string> driveFault(char letter) {
    const std::string drive = upper(std::string(1, letter)) + ":";
    const std::string root = drive + "\\";
    // DRIVE_NO_ROOT_DIR means the letter maps to no root at all.
    if (GetDriveTypeA(root.c_str()) == DRIVE_NO_ROOT_DIR) return "There is no drive " + drive + ".";
    if (GetFileAttributesA(root.c_str()) != INVALID_FILE_ATTRIBUTES) return std::nullopt;
    // Read right after the failed call, before another call can overwrite it.
    const DWORD error = GetLastError();
    if (error == ERROR_NOT_READY) return "There is no disk in drive " + drive + ".";
    return "Drive " + drive + " cannot be read: " + win32::systemErrorText(error) + ".";
}

// "\\server\share", the part of a network path that must be reachable.
std::string shareOf(std::string_view text) {
    // For "\\srv\share\x" the server ends at 5 and the share at 11, giving "\\srv\share"; a
    // missing backslash keeps the rest of the text.
    const std::size_t serverEnd = text.find('\\', 2);
    const std::size_t shareEnd = serverEnd == std::string_view::npos ? serverEnd : text.find('\\', serverEnd + 1);
    return std::string(text.substr(0, shareEnd));
}

std::optional<std::string> shareFormFault(std::string_view text) {
    const std::string share = shareOf(text);
    const std::size_t serverEnd = share.find('\\', 2);
    // Refuses an empty server ("\\\share"), a server with no backslash after it, or nothing after
    // that backslash ("\\srv\"); the names from 2 on, the server's included, then go through
    // nameFault.
    if (serverEnd == std::string::npos || serverEnd == 2 || serverEnd + 1 >= share.size())
        return "The network folder \"" + share + "\" names no server and shared folder, as in \"\\\\server\\share\".";
    return namesFault(text, 2);
}

std::optional<std::string> sharePlaceFault(std::string_view text) {
    const std::string share = shareOf(text);
    const DWORD attributes = GetFileAttributesA((share + "\\").c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "The network folder \"" + share + "\" cannot be reached.";
    return std::nullopt;
}

bool isShare(std::string_view text) { return text.size() >= 2 && text[0] == '\\' && text[1] == '\\'; }

} // namespace

std::string withBackslashes(std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::optional<std::string> folderFormFault(const std::string& folder) {
    const std::string_view text = folder;
    if (text.empty()) return "No folder is given. Please choose the folder to install Vantrim in.";
    // Checked before isShare, since these prefixes also begin with two backslashes.
    if (text.rfind("\\\\?\\", 0) == 0 || text.rfind("\\\\.\\", 0) == 0)
        return "The folder \"" + folder + "\" begins with \"" + std::string(text.substr(0, 4)) +
               "\", a form that programs use, not people. Please give the folder as in \"C:\\Tools\\Vantrim\".";
    if (isShare(text)) return shareFormFault(text);
    // "C:" alone passes as the drive's root, while "C:Tools" is refused because it lies below that
    // drive's current folder.
    const bool drive = text.size() >= 2 && isDriveLetter(text[0]) && text[1] == ':';
    if (!drive || (text.size() > 2 && text[2] != '\\'))
        return "The folder \"" + folder + "\" does not say on which drive it lies. Please give it in full, as in "
               "\"C:\\Tools\\Vantrim\".";
    return namesFault(text, 2);
}

std::optional<std::string> folderPlaceFault(const std::string& folder) {
    // Needs text that passed folderFormFault: folder[0] is then the drive letter, or the first
    // backslash of a share.
    if (auto fault = isShare(folder) ? sharePlaceFault(folder) : driveFault(folder[0])) return fault;
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    // A folder that does not exist yet passes; only an existing file is refused.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "\"" + folder + "\" is a file, not a folder. Please choose a folder.";
    return std::nullopt;
}

std::optional<std::string> folderTextFault(const std::string& folder) {
    if (auto fault = folderFormFault(folder)) return fault;
    return folderPlaceFault(folder);
}

} // namespace vantrim
