#pragma once
// The vendor's own texts in the main window: the owner's notice after the caption and the two
// e-mail addresses. Kept here, so that a new owner or address changes one file.
namespace vantrim::ui {

// "\xA9" is the copyright sign in the ANSI code page (Windows-1252).
inline constexpr const char* kOwnerNotice = "\xA9 2026 Orvik Maritime Software AS";
inline constexpr const char* kSupportAddress = "support@orvik-maritime.no";
inline constexpr const char* kDevelopmentAddress = "development@orvik-maritime.no";

} // namespace vantrim::ui
