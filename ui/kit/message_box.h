#pragma once
// The program's own message boxes, drawn in the skin: centred on the screen, sized to their
// text, which wraps at half the screen's width, and modal to the whole program. After the
// end request they return at once without being shown.
#include <string>

namespace vantrim::kit {

inline constexpr int kYesResult = 6;
inline constexpr int kNoResult = 7;

// A plain message under the application title, with "OK". A failure is told to screen
// readers as an alert.
enum class NoticeKind { Information, Failure };
void notice(const std::string& text, NoticeKind kind = NoticeKind::Information);
// A yes/no question: kYesResult (Enter), kNoResult (Escape), or kCancelResult after the
// end request.
int question(const std::string& text);

} // namespace vantrim::kit
