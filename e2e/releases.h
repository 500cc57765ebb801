#pragma once
// Two releases of the product as the vendor ships them: what the first puts on a new PC, and
// what the second brings to a PC that has the first. The entry actions and the removal
// string are those of a real delivery: settings kept, the databases asked about, the
// libraries kept as ".bak", leftovers removed.
#include <string>
#include <vector>

#include "e2e/fixtures/product.h"

namespace vantrim::e2e {

inline const std::string kReleaseSettings =
    "action *.ini     = 2\n"
    "action Data\\*.db = 3\n"
    "action bin\\*.dll = 1\n"
    "remove = bin\\*.tmp\n";

inline const std::uint32_t kFirstStamp = stampOf(2024, 3, 1, 9, 0, 0);
inline const std::uint32_t kSecondStamp = stampOf(2025, 6, 2, 14, 30, 10);

// Sorted by path, as filesBelow lists a folder.
inline std::vector<FileState> firstRelease() {
    return {
        {"Data\\charts.db", "charts of the first release", stampOf(2024, 2, 10, 8, 0, 0)},
        {"Data\\routes.db", "routes of the first release", stampOf(2024, 2, 11, 8, 0, 2)},
        {"Data\\ships.db", "ships of the first release", stampOf(2024, 2, 12, 8, 0, 4)},
        {"Docs\\Empty.txt", "", stampOf(2024, 2, 13, 0, 0, 0)},
        {"Readme.txt", "Vantrim 1.0\r\nRead me first.\r\n", kFirstStamp},
        {"Vantrim.ini", "[ship]\r\nname=MV Nordlys\r\n", kFirstStamp},
        {"bin\\Planner.dll", "MZ planner 1.0", stampOf(2024, 2, 28, 23, 59, 58)},
        {"bin\\Vantrim.exe", "MZ vantrim 1.0", kFirstStamp},
    };
}

inline std::vector<FileState> secondRelease() {
    return {
        {"Data\\charts.db", "charts of the second release", kSecondStamp},
        {"Data\\routes.db", "routes of the second release", kSecondStamp},
        {"Data\\ships.db", "ships of the second release", kSecondStamp},
        {"Docs\\Empty.txt", "", kSecondStamp},
        {"Docs\\Manual.txt", "How to plan a ship.\r\n", kSecondStamp},
        {"Readme.txt", "Vantrim 2.0\r\nRead me first.\r\n", kSecondStamp},
        {"Vantrim.ini", "[ship]\r\nname=\r\n", kSecondStamp},
        {"bin\\Planner.dll", "MZ planner 2.0", kSecondStamp},
        {"bin\\Vantrim.exe", "MZ vantrim 2.0", kSecondStamp},
    };
}

// What the first release left that the second one's removal string deletes.
inline const FileState kLeftover{"bin\\cache.tmp", "cached routes", stampOf(2024, 5, 5, 5, 5, 4)};

} // namespace vantrim::e2e
