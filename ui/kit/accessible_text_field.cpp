// Text fields as screen readers read them: the single-line field (named by the form, its text
// the value) and the text area, whose lines are read one by one as its elements.
#include "ui/kit/accessible_kinds.h"
#include "ui/kit/edit.h"
#include "ui/kit/gdi.h"

#include <algorithm>

namespace vantrim::kit {
namespace {

// The single-line field takes its name from the form and its text as the value; text areas reuse
// it for themselves.
class TextFieldObject : public AccessibleObject {
public:
    explicit TextFieldObject(Edit& field) : AccessibleObject(field) {}

protected:
    long role(long) const override { return ROLE_SYSTEM_TEXT; }
    std::string name(long) const override { return window().givenName().value_or(std::string()); }
    std::optional<std::string> value(long) const override { return window().text(); }
    long state(long child) const override {
        long state = AccessibleObject::state(child);
        // A hidden or disabled field is not reported as able to take focus.
        if (!(state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE))) state |= STATE_SYSTEM_FOCUSABLE;
        // Read from the live style, so a later change of ES_READONLY shows at the next query.
        if (GetWindowLongPtrA(hwnd(), GWL_STYLE) & ES_READONLY) state |= STATE_SYSTEM_READONLY;
        return state;
    }
};

// Child ids from 1 up are lines, line n being zero-based line n-1; CHILDID_SELF keeps the field's
// answers.
class TextAreaObject : public TextFieldObject {
public:
    explicit TextAreaObject(Memo& area) : TextFieldObject(area) {}

protected:
    long role(long child) const override {
        return child == CHILDID_SELF ? TextFieldObject::role(child) : ROLE_SYSTEM_STATICTEXT;
    }
    std::string name(long child) const override {
        return child == CHILDID_SELF ? TextFieldObject::name(child) : line(child - 1);
    }
    std::optional<std::string> value(long child) const override {
        // Lines carry their text as the name, not as a value.
        if (child != CHILDID_SELF) return std::nullopt;
        return TextFieldObject::value(child);
    }
    long state(long child) const override {
        if (child == CHILDID_SELF) return TextFieldObject::state(child);
        // A line reports only read-only, none of the area's visibility or focus bits.
        return STATE_SYSTEM_READONLY;
    }
    // The text's lines, the empty one after the last line end left out.
    long elementCount() const override {
        const auto lines = static_cast<long>(SendMessageA(hwnd(), EM_GETLINECOUNT, 0, 0));
        // With text "a\r\nb\r\n" the control counts 3 lines, the last empty, so 2 elements; an
        // empty control counts 1 empty line, so 0.
        return lines > 0 && line(lines - 1).empty() ? lines - 1 : lines;
    }
    std::optional<RECT> elementPlace(long child) const override {
        // EM_LINEINDEX gives -1 for a line that does not exist; the check below catches that and a
        // failed position.
        const LRESULT start = SendMessageA(hwnd(), EM_LINEINDEX, static_cast<WPARAM>(child - 1), 0);
        const LRESULT corner = SendMessageA(hwnd(), EM_POSFROMCHAR, static_cast<WPARAM>(start), 0);
        if (start < 0 || corner == -1) return std::nullopt;
        RECT client;
        GetClientRect(hwnd(), &client);
        // The cast to short keeps a negative top for a line scrolled above the client area, such
        // as 0xFFEC as -20.
        const int top = static_cast<short>(HIWORD(corner));
        const int lineHeight = lineHeightPixels();
        // A 16-pixel line at top -20 ends at -4, above the client top of 0, so it has no place.
        if (top + lineHeight <= client.top || top >= client.bottom) return std::nullopt;   // scrolled away
        // The place spans the client width, not the width of the line's text.
        return RECT{client.left, top, client.right, top + lineHeight};
    }
    long elementAt(POINT at) const override {
        const LRESULT found = SendMessageA(hwnd(), EM_CHARFROMPOS, 0, MAKELPARAM(at.x, at.y));
        // The high word is the zero-based line, so 1 is added to make a child id.
        const long line = static_cast<long>(HIWORD(found)) + 1;
        // Points on the empty line after the last line end answer the area itself, since that line
        // is no element.
        return found == -1 || line > elementCount() ? CHILDID_SELF : line;
    }

private:
    std::string line(long index) const {
        const LRESULT start = SendMessageA(hwnd(), EM_LINEINDEX, static_cast<WPARAM>(index), 0);
        if (start < 0) return {};
        // EM_LINELENGTH takes a character index, hence the line's start rather than its number.
        const auto length = static_cast<size_t>(SendMessageA(hwnd(), EM_LINELENGTH, static_cast<WPARAM>(start), 0));
        // EM_GETLINE takes the room in the buffer's first word and gives back no terminator.
        std::string text(std::max<size_t>(length, sizeof(WORD)), '\0');
        *reinterpret_cast<WORD*>(text.data()) = static_cast<WORD>(std::min<size_t>(text.size(), 0xFFFF));
        const auto copied =
            static_cast<size_t>(SendMessageA(hwnd(), EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data())));
        text.resize(std::min(copied, length));
        return text;
    }
    int lineHeightPixels() const {
        TEXTMETRICA metrics{};
        const WindowDc dc(hwnd());
        // The control's font is selected so tmHeight is the height of the text it draws.
        const SelectScope font(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd(), WM_GETFONT, 0, 0)));
        GetTextMetricsA(dc.get(), &metrics);
        return metrics.tmHeight;
    }
};

} // namespace

AccessibleObject* newTextFieldObject(Edit& field) { return new TextFieldObject(field); }
AccessibleObject* newTextAreaObject(Memo& area) { return new TextAreaObject(area); }

} // namespace vantrim::kit
