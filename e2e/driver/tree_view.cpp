/*
 * Drives a tree view in another process through messages and mouse input. A message whose argument
 * is a pointer gets it through RemoteMemory, a block allocated in the tree's process: a structure
 * is written there, its remote address is sent as the parameter, and the answer is read back.
 * Every message goes through send(), which turns a timeout into an error. The reading calls
 * (children, text, itemRect) feed the mouse actions, which scroll an item into view, click it,
 * then poll with waitUntil until the tree shows the result. pick() chains child lookups and expand
 * clicks down a path of names.
 */
#include "e2e/driver/tree_view.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "e2e/driver/driver_error.h"
#include "e2e/driver/input.h"

namespace vantrim::e2e {
namespace {

// A program that leaves a message unanswered this long is hung.
constexpr UINT kAnswerTimeoutMs = 10000;
constexpr std::chrono::milliseconds kLookInterval{10};
// Longer than any name a folder can have.
constexpr std::size_t kTextCapacity = MAX_PATH + 1;

std::string systemError(const std::string& what) {
    return what + " (system error " + std::to_string(GetLastError()) + ")";
}

POINT middleOf(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

} // namespace

// The block is committed at once and is readable and writable in the target process; a failure
// throws with the system's error code.
RemoteMemory::RemoteMemory(HANDLE process, std::size_t size)
    : process_(process),
      address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)),
      size_(size) {
    if (!address_) throw DriverError(systemError("Cannot allocate memory in the program"));
}

// MEM_RELEASE takes a size of 0 and frees the whole block.
RemoteMemory::~RemoteMemory() { VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }

void RemoteMemory::write(const void* data, std::size_t size, std::size_t offset) const {
    SIZE_T written = 0;
    // A range past the end of the block, a failed call or a short transfer all throw; e.g. a
    // 16-byte block accepts a write of 4 bytes at offset 12 but not at offset 13.
    if (offset + size > size_ ||
        !WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &written) || written != size)
        throw DriverError(systemError("Cannot write into the program's memory"));
}

void RemoteMemory::read(void* data, std::size_t size, std::size_t offset) const {
    SIZE_T got = 0;
    if (offset + size > size_ ||
        !ReadProcessMemory(process_, static_cast<const char*>(address_) + offset, data, size, &got) || got != size)
        throw DriverError(systemError("Cannot read the program's memory"));
}

TreeView::TreeView(UiWindow tree) : tree_(tree) {
    if (tree_.className() != WC_TREEVIEWA)
        throw DriverError("The window of class " + tree_.className() + " is no tree view");
    DWORD id = 0;
    GetWindowThreadProcessId(tree_.handle(), &id);
    // These are the rights needed to allocate, read and write memory in the tree's process.
    process_.reset(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, id));
    if (!process_.get()) throw DriverError(systemError("Cannot open the tree view's program"));
}

LRESULT TreeView::send(UINT message, WPARAM wParam, LPARAM lParam) const {
    DWORD_PTR result = 0;
    // When the ten-second timeout runs out, the error tells a window that is gone from a program
    // that hangs.
    if (!SendMessageTimeoutA(tree_.handle(), message, wParam, lParam, SMTO_NORMAL, kAnswerTimeoutMs, &result)) {
        if (!tree_.exists()) throw DriverError("The tree view went away while the driver used it");
        throw DriverError("The tree view did not answer message " + std::to_string(message) + " within " +
                          std::to_string(kAnswerTimeoutMs) + " ms: the program hangs");
    }
    return static_cast<LRESULT>(result);
}

HTREEITEM TreeView::next(HTREEITEM item, UINT relation) const {
    return reinterpret_cast<HTREEITEM>(send(TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

std::vector<HTREEITEM> TreeView::children(HTREEITEM parent) const {
    std::vector<HTREEITEM> items;
    // A null parent starts from the first top item; the siblings follow through TVGN_NEXT until it
    // gives null.
    for (HTREEITEM item = parent ? next(parent, TVGN_CHILD) : next(nullptr, TVGN_ROOT); item;
         item = next(item, TVGN_NEXT))
        items.push_back(item);
    return items;
}

std::string TreeView::text(HTREEITEM item) const {
    // One block holds the TVITEMA followed by a text buffer of kTextCapacity bytes, so the
    // structure can point at the buffer by its remote address.
    const RemoteMemory memory(process_.get(), sizeof(TVITEMA) + kTextCapacity);
    TVITEMA data{};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    data.pszText = static_cast<char*>(memory.address()) + sizeof(TVITEMA);
    data.cchTextMax = static_cast<int>(kTextCapacity);
    memory.write(&data, sizeof data);
    const char nothing = '\0';
    // The buffer starts with a terminator, so an item that leaves it unwritten reads as empty.
    memory.write(&nothing, 1, sizeof(TVITEMA));
    // No list of the items here: making it asks for their texts.
    if (!send(TVM_GETITEMA, 0, memory.param())) throw DriverError("The tree view gives no text for one of its items");
    // The control may point the text at a buffer of its own instead of filling the one given.
    memory.read(&data, sizeof data);
    // The offset equals sizeof(TVITEMA) when the control filled the buffer it was given; any other
    // offset means it pointed elsewhere.
    const auto offset = static_cast<std::size_t>(data.pszText - static_cast<char*>(memory.address()));
    std::string text(kTextCapacity, '\0');
    if (offset == sizeof(TVITEMA)) {
        memory.read(text.data(), text.size(), offset);
    } else {
        SIZE_T got = 0;
        // The text is read straight from the control's pointer; after a short read, only the got
        // bytes that arrived are kept.
        ReadProcessMemory(process_.get(), data.pszText, text.data(), text.size(), &got);
        text.resize(got);
    }
    // The text is cut at the first terminator, e.g. a 261-byte "Docs\0..." gives "Docs".
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return text;
}

bool TreeView::expanded(HTREEITEM item) const {
    // The mask asks for the expanded bit only, and the result is tested against that bit.
    return send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED) & TVIS_EXPANDED;
}

HTREEITEM TreeView::selection() const { return next(nullptr, TVGN_CARET); }

std::optional<RECT> TreeView::itemRect(HTREEITEM item, bool textOnly) const {
    // The message takes the item in the rectangle it fills.
    const RemoteMemory memory(process_.get(), sizeof(RECT));
    RECT rect{};
    static_assert(sizeof(HTREEITEM) <= sizeof(RECT));
    // The handle's bytes go into the front of the rectangle, because TVM_GETITEMRECT reads the
    // item from there.
    std::memcpy(&rect, &item, sizeof item);
    memory.write(&rect, sizeof rect);
    // A true textOnly gives the text's rectangle rather than the whole row's; a false answer means
    // the item has no rectangle.
    if (!send(TVM_GETITEMRECT, textOnly, memory.param())) return std::nullopt;
    memory.read(&rect, sizeof rect);
    return rect;
}

std::optional<RECT> TreeView::textOnScreen(HTREEITEM item) const {
    const auto rect = itemRect(item, true);
    RECT client{};
    if (!rect || !GetClientRect(tree_.handle(), &client)) return std::nullopt;
    // A text cut off at the side is still there to click; one cut off at the top or the
    // bottom is scrolled to first, as a person would.
    const LONG left = std::max(rect->left, client.left), right = std::min(rect->right, client.right);
    // Example: a text from x -20 to 80 in a client area 0 to 200 wide is clipped to 0..80 and
    // stays clickable, while a top of -5 gives none.
    if (rect->top < client.top || rect->bottom > client.bottom || left >= right) return std::nullopt;
    POINT corners[2] = {{left, rect->top}, {right, rect->bottom}};
    // Converts the tree's client coordinates into screen coordinates, for the mouse.
    MapWindowPoints(tree_.handle(), HWND_DESKTOP, corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

HTREEITEM TreeView::child(HTREEITEM parent, const std::string& name) const {
    // A linear search by exact text; among duplicate names, the first in tree order wins.
    for (HTREEITEM item : children(parent))
        if (text(item) == name) return item;
    throw DriverError("No item " + quoted(name) + (parent ? " below " + quoted(text(parent)) : " at the top") +
                      " in the tree; it shows:\n" + describeShown());
}

std::string TreeView::describeShown() const {
    RECT client{};
    GetClientRect(tree_.handle(), &client);
    const HTREEITEM selected = selection();
    std::string out;
    for (HTREEITEM item = next(nullptr, TVGN_FIRSTVISIBLE); item; item = next(item, TVGN_NEXTVISIBLE)) {
        const auto rect = itemRect(item, false);
        // Stops at the first item whose top is at or below the client's bottom, so only rows at
        // least partly in view are listed.
        if (!rect || rect->top >= client.bottom) break;
        int depth = 0;
        // The depth counts the parents up to the top: a top item gets four spaces, its child
        // eight.
        for (HTREEITEM up = next(item, TVGN_PARENT); up; up = next(up, TVGN_PARENT)) ++depth;
        out += "    " + std::string(4 * depth, ' ') + quoted(text(item)) + (expanded(item) ? " (open)" : "") +
               (item == selected ? " (selected)" : "") + "\n";
    }
    return out.empty() ? "    (no item)\n" : out;
}

void TreeView::waitUntil(const std::string& what, const std::function<bool()>& condition) const {
    // Polls every kLookInterval until the condition holds; once the deadline passes, the error
    // carries what the tree shows.
    const Deadline deadline;
    while (!condition()) {
        if (deadline.passed())
            throw DriverError("The tree view did not show " + what + " " + deadline.describe() + "; it shows:\n" +
                              describeShown());
        std::this_thread::sleep_for(kLookInterval);
    }
}

void TreeView::scrollIntoView(HTREEITEM item) const {
    const std::string name = quoted(text(item));
    const Deadline deadline;
    while (!textOnScreen(item)) {
        // A tree gives no rectangle for an item below a closed one: no turn of the wheel
        // shows it.
        const auto rect = itemRect(item, true);
        if (!rect) throw DriverError("The item " + name + " is inside a closed item of the tree; it shows:\n" + describeShown());
        if (deadline.passed())
            throw DriverError("The wheel did not bring the item " + name + " into view " + deadline.describe() +
                              "; the tree shows:\n" + describeShown());
        input::bringToFront(tree_.handle());
        input::moveTo(tree_.centre());
        // The first visible item before the turn; the wait below ends once it changes, so each
        // turn has scrolled before the next check.
        const HTREEITEM top = next(nullptr, TVGN_FIRSTVISIBLE);
        // 1 when the item lies above the client area (its top is negative), -1 otherwise.
        input::wheel(rect->top < 0 ? 1 : -1);
        waitUntil("a turn of the wheel towards " + name, [&] { return next(nullptr, TVGN_FIRSTVISIBLE) != top; });
    }
}

void TreeView::clickText(HTREEITEM item) const {
    scrollIntoView(item);
    // Checked again after scrolling, because the position may have changed.
    const auto rect = textOnScreen(item);
    if (!rect) throw DriverError("The item " + quoted(text(item)) + " went out of view");
    input::bringToFront(tree_.handle());
    input::click(middleOf(*rect));
    // The selection is confirmed by the tree's caret item, not by the click alone.
    waitUntil(quoted(text(item)) + " selected after a click on it", [&] { return selection() == item; });
}

void TreeView::clickExpandButton(HTREEITEM item) const {
    scrollIntoView(item);
    // textRect, in client coordinates, gives the row's middle and the left edge of the text;
    // onScreen only makes sure the item is in view.
    const auto textRect = itemRect(item, true);
    const auto onScreen = textOnScreen(item);
    if (!textRect || !onScreen) throw DriverError("The item " + quoted(text(item)) + " went out of view");
    // The button stands left of the item's icon and text, where the tree's hit test says so.
    const RemoteMemory memory(process_.get(), sizeof(TVHITTESTINFO));
    const LONG y = (textRect->top + textRect->bottom) / 2;
    LONG first = -1, last = -1;
    // Hit-tests every column from the client's left edge to the text's left edge on the text's
    // middle line, with one remote write, message and read per column. It keeps the first and last
    // columns where the tree reports this item's button.
    for (LONG x = 0; x < textRect->left; ++x) {
        TVHITTESTINFO hit{};
        hit.pt = {x, y};
        memory.write(&hit, sizeof hit);
        send(TVM_HITTEST, 0, memory.param());
        memory.read(&hit, sizeof hit);
        if (hit.hItem == item && (hit.flags & TVHT_ONITEMBUTTON)) {
            if (first < 0) first = x;
            last = x;
        }
    }
    if (first < 0)
        throw DriverError("The item " + quoted(text(item)) + " has no expand button; the tree shows:\n" +
                          describeShown());
    // The middle of the button: columns 5 to 13 give x 9.
    POINT button{(first + last) / 2, y};
    ClientToScreen(tree_.handle(), &button);
    input::bringToFront(tree_.handle());
    input::click(button);
    // Success is the item's expanded state, not the click itself.
    waitUntil(quoted(text(item)) + " open after a click on its expand button", [&] { return expanded(item); });
}

HTREEITEM TreeView::pick(const std::vector<std::string>& names) const {
    // An empty path throws before anything is searched.
    if (names.empty()) throw DriverError("No item to pick in the tree");
    HTREEITEM item = nullptr;
    for (std::size_t i = 0; i < names.size(); ++i) {
        item = child(item, names[i]);
        // Each item but the last is opened, if closed, before its child is searched; the last is
        // only clicked. E.g. {"C:", "Users"} opens "C:" and then selects "Users" below it.
        if (i + 1 < names.size() && !expanded(item)) clickExpandButton(item);
    }
    clickText(item);
    return item;
}

} // namespace vantrim::e2e
