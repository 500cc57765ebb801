#pragma once
// Button texts that more than one of the layer's dialogs show.
namespace vantrim::kit {

inline constexpr const char* kOkText = "OK";
inline constexpr const char* kCancelText = "Cancel";

} // namespace vantrim::kit
