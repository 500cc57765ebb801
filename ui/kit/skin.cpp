/*
 * Parses the text form of a skin into a Skin: a fixed first line, then sections of name = value
 * settings. A colours section holds named colours that other settings can use as @name. The table
 * from settingsOf binds each section and name to a field of the Skin and to a kind of value.
 * Parser walks the text line by line, passes each value to the assign overload for its field's
 * kind, and marks that row set. Any error throws Error with its line number, and at the end every
 * row must have been set exactly once.
 */
#include "ui/kit/skin.h"

#include <cstdlib>
#include <map>
#include <variant>

#include "formats/error.h"

namespace vantrim::kit {
namespace {

constexpr std::string_view kFirstLine = "orvik-skin 1";
constexpr std::string_view kColourSection = "colours";

// A whole-number setting with the inclusive range it must fall in.
struct Number {
    int* target;
    int low, high;
};
using Target = std::variant<COLORREF*, Number, std::string*, SkinImage*>;

// One row of the table; set records whether the text gave a value, so that a second value fails
// and a missing one is reported at the end.
struct Setting {
    std::string_view section, name;
    Target target;
    bool set = false;
};

// The rows point into s, so the table writes straight into the Skin passed in and must not outlive
// it. It also defines the known sections: apart from colours, a section is accepted only if some
// row names it.
std::vector<Setting> settingsOf(Skin& s) {
    auto& f = s.frame;
    auto& c = s.captionButtons;
    auto& b = s.button;
    auto& k = s.checkBox;
    auto& m = s.messageBox;
    return {
        {"skin", "display-name", &s.displayName},
        {"frame", "border-width", Number{&f.borderWidth, 0, 8}},
        {"frame", "caption-height", Number{&f.captionHeight, 16, 64}},
        {"frame", "title-font", &f.titleFont},
        {"frame", "title-font-height", Number{&f.titleFontHeight, 6, 40}},
        {"frame", "border", &f.border},
        {"frame", "border-inactive", &f.borderInactive},
        {"frame", "caption", &f.caption},
        {"frame", "caption-inactive", &f.captionInactive},
        {"frame", "title", &f.title},
        {"frame", "title-inactive", &f.titleInactive},
        {"caption-buttons", "width", Number{&c.width, 16, 80}},
        {"caption-buttons", "glyph-size", Number{&c.glyphSize, 4, 32}},
        {"caption-buttons", "glyph", &c.glyph},
        {"caption-buttons", "glyph-inactive", &c.glyphInactive},
        {"caption-buttons", "hot", &c.hot},
        {"caption-buttons", "pressed", &c.pressed},
        {"caption-buttons", "close-hot", &c.closeHot},
        {"caption-buttons", "close-pressed", &c.closePressed},
        {"caption-buttons", "close-glyph-hot", &c.closeGlyphHot},
        {"caption-buttons", "minimise-image", &c.minimiseImage},
        {"caption-buttons", "close-image", &c.closeImage},
        {"button", "radius", Number{&b.radius, 0, 12}},
        {"button", "face", &b.normal.face},
        {"button", "border", &b.normal.border},
        {"button", "text", &b.normal.text},
        {"button", "hot-face", &b.hot.face},
        {"button", "hot-border", &b.hot.border},
        {"button", "hot-text", &b.hot.text},
        {"button", "pressed-face", &b.pressed.face},
        {"button", "pressed-border", &b.pressed.border},
        {"button", "pressed-text", &b.pressed.text},
        {"button", "disabled-face", &b.disabled.face},
        {"button", "disabled-border", &b.disabled.border},
        {"button", "disabled-text", &b.disabled.text},
        {"button", "focus-ring", &b.focusRing},
        {"button", "default-border", &b.defaultBorder},
        {"check-box", "box-size", Number{&k.boxSize, 8, 32}},
        {"check-box", "face", &k.normal.face},
        {"check-box", "border", &k.normal.border},
        {"check-box", "text", &k.normal.text},
        {"check-box", "hot-face", &k.hot.face},
        {"check-box", "hot-border", &k.hot.border},
        {"check-box", "pressed-face", &k.pressed.face},
        {"check-box", "pressed-border", &k.pressed.border},
        {"check-box", "disabled-face", &k.disabled.face},
        {"check-box", "disabled-border", &k.disabled.border},
        {"check-box", "disabled-text", &k.disabled.text},
        {"check-box", "checked-face", &k.checkedFace},
        {"check-box", "checked-border", &k.checkedBorder},
        {"check-box", "mark", &k.mark},
        {"check-box", "check-image", &k.checkImage},
        {"progress-bar", "track", &s.progressBar.track},
        {"progress-bar", "border", &s.progressBar.border},
        {"progress-bar", "fill", &s.progressBar.fill},
        {"progress-bar", "fill-end", &s.progressBar.fillEnd},
        {"edit", "border", &s.edit.border},
        {"edit", "hot-border", &s.edit.hotBorder},
        {"edit", "focus-border", &s.edit.focusBorder},
        {"message-box", "font", &m.font},
        {"message-box", "font-height", Number{&m.fontHeight, 6, 40}},
        {"message-box", "background", &m.background},
        {"message-box", "text", &m.text},
        {"message-box", "footer", &m.footer},
        {"message-box", "footer-line", &m.footerLine},
        {"question-icon", "size", Number{&s.questionIcon.size, 8, 64}},
        {"question-icon", "disc", &s.questionIcon.disc},
        {"question-icon", "mark", &s.questionIcon.mark},
    };
}

// Carriage returns count as blanks, so text with CRLF line ends parses like text with LF.
std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

class Parser {
public:
    // Every section starts as not yet seen.
    explicit Parser(Skin& skin) : settings_(settingsOf(skin)) {
        for (const Setting& setting : settings_) sections_.emplace(setting.section, false);
        sections_.emplace(kColourSection, false);
    }

    void parse(std::string_view text) {
        size_t start = 0;
        for (line_ = 1; start <= text.size(); ++line_) {
            size_t end = text.find('\n', start);
            if (end == std::string_view::npos) end = text.size();
            parseLine(trim(text.substr(start, end - start)));
            start = end + 1;
        }
        if (!sawFirstLine_) fail(1, "expected " + quoted(kFirstLine));
        // Only table rows are required; a named colour that nothing uses is allowed.
        for (const Setting& setting : settings_)
            if (!setting.set)
                throw Error("Skin: [" + std::string(setting.section) + "] " + std::string(setting.name) +
                            " is missing");
    }

private:
    [[noreturn]] void fail(int line, const std::string& cause) const {
        throw Error("Skin line " + std::to_string(line) + ": " + cause);
    }
    [[noreturn]] void fail(const std::string& cause) const { fail(line_, cause); }

    void parseLine(std::string_view line) {
        // The first line must match exactly after trimming, so no blank or comment line may come
        // before it.
        if (line_ == 1) {
            if (line != kFirstLine) fail("expected " + quoted(kFirstLine));
            sawFirstLine_ = true;
            return;
        }
        // A # starts a comment only at the front of a line, so a #RRGGBB value after = is read as
        // a value.
        if (line.empty() || line.front() == '#') return;
        if (line.front() == '[') return enterSection(line);
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) fail("expected name = value");
        // Only the first = splits the line, so a value may itself contain =.
        const std::string_view name = trim(line.substr(0, equals));
        const std::string_view value = trim(line.substr(equals + 1));
        if (section_.empty()) fail("setting " + quoted(name) + " outside a section");
        if (section_ == kColourSection) return defineColour(name, value);
        for (Setting& setting : settings_) {
            if (setting.section != section_ || setting.name != name) continue;
            if (setting.set) fail(quoted(name) + " is set twice in [" + section_ + "]");
            // std::visit calls the assign overload that matches the kind of the row's target.
            std::visit([&](auto target) { assign(target, value); }, setting.target);
            setting.set = true;
            return;
        }
        fail("unknown setting " + quoted(name) + " in [" + section_ + "]");
    }

    void enterSection(std::string_view line) {
        // The line begins with '[' and so is not empty. "[]" passes this check and then fails as
        // the unknown section [].
        if (line.back() != ']') fail("expected ] after the section name");
        const std::string name(trim(line.substr(1, line.size() - 2)));
        const auto known = sections_.find(name);
        if (known == sections_.end()) fail("unknown section [" + name + "]");
        // A section may appear only once, so all of its settings must stand together.
        if (known->second) fail("section [" + name + "] appears twice");
        known->second = true;
        section_ = name;
    }

    void defineColour(std::string_view name, std::string_view value) {
        if (name.empty()) fail("a colour needs a name");
        if (colours_.count(std::string(name))) fail("colour " + quoted(name) + " is defined twice");
        colours_[std::string(name)] = hexColour(value);
    }

    // The exact check (# plus six hex digits) runs before strtoul, so signs, spaces or a 0x prefix
    // are refused. For example, #3366CC gives rgb 0x3366CC: red 0x33, green 0x66 and blue 0xCC,
    // which RGB packs into a COLORREF.
    COLORREF hexColour(std::string_view value) const {
        const auto hex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
        bool ok = value.size() == 7 && value[0] == '#';
        for (size_t i = 1; ok && i < value.size(); ++i) ok = hex(value[i]);
        if (!ok) fail(quoted(value) + " is not a colour (#RRGGBB)");
        const unsigned long rgb = std::strtoul(std::string(value.substr(1)).c_str(), nullptr, 16);
        return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }

    void assign(COLORREF* target, std::string_view value) const {
        // A reference is resolved against the colours defined so far, so [colours] must come
        // before any section that uses @name.
        if (!value.empty() && value.front() == '@') {
            const auto named = colours_.find(std::string(value.substr(1)));
            if (named == colours_.end()) fail("no colour is named " + quoted(value.substr(1)));
            *target = named->second;
            return;
        }
        *target = hexColour(value);
    }

    void assign(Number number, std::string_view value) const {
        // Only digits are accepted, so no sign is possible, and at most four of them keep atoi far
        // from overflow. For example, border-width = 9 passes this check but fails the range 0 to
        // 8.
        bool ok = !value.empty() && value.size() <= 4;
        for (char c : value) ok = ok && c >= '0' && c <= '9';
        const int n = ok ? std::atoi(std::string(value).c_str()) : -1;
        if (!ok || n < number.low || n > number.high)
            fail(quoted(value) + " is not a whole number from " + std::to_string(number.low) + " to " +
                 std::to_string(number.high));
        *number.target = n;
    }

    void assign(std::string* target, std::string_view value) const {
        if (value.empty()) fail("a text is missing");
        *target = std::string(value);
    }

    // The value has the form "SIZE STROKE : points / points ...". For example, "16 2 : 3,8 7,12 /
    // 4,4 12,4" gives size 16, stroke width 2 and two strokes. Each slash starts a new stroke, and
    // an empty stroke fails in points.
    void assign(SkinImage* target, std::string_view value) const {
        const size_t colon = value.find(':');
        if (colon == std::string_view::npos) fail("an image needs \"SIZE STROKE : points\"");
        std::vector<double> head = numbers(value.substr(0, colon), ' ');
        if (head.size() != 2 || head[0] <= 0 || head[1] <= 0) fail("an image needs a positive size and stroke");
        SkinImage image{head[0], head[1], {}};
        std::string_view rest = value.substr(colon + 1);
        while (true) {
            const size_t slash = rest.find('/');
            image.strokes.push_back(points(rest.substr(0, slash), image.size));
            if (slash == std::string_view::npos) break;
            rest = rest.substr(slash + 1);
        }
        *target = std::move(image);
    }

    std::vector<SkinImage::Point> points(std::string_view text, double size) const {
        std::vector<SkinImage::Point> result;
        for (std::string_view word : words(text)) {
            const std::vector<double> xy = numbers(word, ',');
            if (xy.size() != 2) fail(quoted(word) + " is not a point x,y");
            // Each coordinate must lie between 0 and size inclusive.
            if (xy[0] < 0 || xy[1] < 0 || xy[0] > size || xy[1] > size)
                fail("point " + quoted(word) + " lies outside the image");
            result.push_back({xy[0], xy[1]});
        }
        if (result.empty()) fail("an image has a stroke without points");
        return result;
    }

    // Splits on spaces only; a run of spaces produces no empty words.
    static std::vector<std::string_view> words(std::string_view text) {
        std::vector<std::string_view> result;
        size_t i = 0;
        while (i < text.size()) {
            while (i < text.size() && text[i] == ' ') ++i;
            size_t j = i;
            while (j < text.size() && text[j] != ' ') ++j;
            if (j > i) result.push_back(text.substr(i, j - i));
            i = j;
        }
        return result;
    }

    std::vector<double> numbers(std::string_view text, char separator) const {
        std::vector<double> result;
        std::string copy(trim(text));
        size_t i = 0;
        // Running while i <= size also reads the piece after the last separator. With ',' an empty
        // piece fails, so "3," is rejected. With ' ' empty pieces are skipped, so "16  2" gives
        // two numbers. strtod must use up the whole piece, so "3x" fails.
        while (i <= copy.size()) {
            size_t j = copy.find(separator, i);
            if (j == std::string::npos) j = copy.size();
            const std::string word(trim(std::string_view(copy).substr(i, j - i)));
            if (word.empty() && separator == ' ') {
                i = j + 1;
                continue;
            }
            char* end = nullptr;
            const double n = std::strtod(word.c_str(), &end);
            if (word.empty() || *end != '\0') fail(quoted(word) + " is not a number");
            result.push_back(n);
            i = j + 1;
        }
        return result;
    }

    std::vector<Setting> settings_;
    // Maps each known section name to whether it has appeared yet.
    std::map<std::string, bool, std::less<>> sections_;
    std::map<std::string, COLORREF> colours_;
    // Stays empty until the first section header, which is how a setting outside any section is
    // caught.
    std::string section_;
    int line_ = 0;
    bool sawFirstLine_ = false;
};

} // namespace

// The Skin is returned only if parsing finishes; otherwise the first error propagates as Error.
Skin parseSkin(std::string_view text) {
    Skin skin;
    Parser(skin).parse(text);
    return skin;
}

} // namespace vantrim::kit
