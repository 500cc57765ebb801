#pragma once
// Points the documents folder and the program files folder of this process at folders of the
// test's own, so that a test never touches the real folders of the user running it.
// HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are redirected, for this process only, to a fresh key
// that holds nothing but those two folders, and put back afterwards.
//
// Give an existing documents folder: Wine makes a missing one, when asked to create it, a link
// to the user's real home folder, which a recursive clean-up of the test folder would then
// empty.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>

#include "base/unique_resource.h"

namespace vantrim::testing {

inline void closeKey(HKEY key) noexcept { RegCloseKey(key); }
using UniqueKey = UniqueResource<HKEY, closeKey>;

class RedirectedShellFolders {
public:
    RedirectedShellFolders(const std::string& documents, const std::string& programFiles) {
        std::random_device random;
        keyName_ = "Software\\Vantrim test " + std::to_string(random());
        root_ = createKey(HKEY_CURRENT_USER, keyName_);
        setText(createKey(root_.get(), "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders"),
                "Personal", documents);
        setText(createKey(root_.get(), "Software\\Microsoft\\Windows\\CurrentVersion"), "ProgramFilesDir",
                programFiles);
        EXPECT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, root_.get()), ERROR_SUCCESS);
        EXPECT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, root_.get()), ERROR_SUCCESS);
    }
    ~RedirectedShellFolders() {
        RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegDeleteTreeA(root_.get(), nullptr);
        root_.reset();
        RegDeleteKeyA(HKEY_CURRENT_USER, keyName_.c_str());
    }
    RedirectedShellFolders(const RedirectedShellFolders&) = delete;
    RedirectedShellFolders& operator=(const RedirectedShellFolders&) = delete;

private:
    static UniqueKey createKey(HKEY parent, const std::string& name) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(parent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        return UniqueKey(key);
    }
    static void setText(const UniqueKey& key, const char* name, const std::string& text) {
        EXPECT_EQ(RegSetValueExA(key.get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
    }

    std::string keyName_;
    UniqueKey root_;
};

} // namespace vantrim::testing
