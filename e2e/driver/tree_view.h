#pragma once
// A tree view (SysTreeView32) of the program under test, read from outside and worked with
// the mouse as a person works it: its items, their texts and where they stand on the screen,
// a click on an item's text to select it and on its expand button to open it, the wheel to
// bring an item into view.
//
// A tree view's messages carry pointers that the system does not carry across processes, so
// the structures they fill live in memory of the program's own, which this driver allocates
// there, writes and reads back.
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e/driver/program.h"
#include "e2e/driver/ui_window.h"

namespace vantrim::e2e {

// A block of memory in another process, freed with the object.
class RemoteMemory {
public:
    RemoteMemory(HANDLE process, std::size_t size);
    ~RemoteMemory();
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    void* address() const { return address_; }
    LPARAM param() const { return reinterpret_cast<LPARAM>(address_); }
    void write(const void* data, std::size_t size, std::size_t offset = 0) const;
    void read(void* data, std::size_t size, std::size_t offset = 0) const;

private:
    HANDLE process_;
    void* address_;
    std::size_t size_;
};

class TreeView {
public:
    // The tree view of another process (or of this one).
    explicit TreeView(UiWindow tree);

    UiWindow window() const { return tree_; }

    // The items right below `parent`, or the top items when it is null, in the tree's order.
    std::vector<HTREEITEM> children(HTREEITEM parent = nullptr) const;
    std::string text(HTREEITEM item) const;
    bool expanded(HTREEITEM item) const;
    HTREEITEM selection() const;
    // The part of the item's text that the tree shows, on the screen: none when the item is
    // scrolled above or below the tree's visible area, or inside a closed item.
    std::optional<RECT> textOnScreen(HTREEITEM item) const;

    // The item right below `parent` (or at the top) whose text is `name`; an error names it and
    // lists the items that the tree shows when there is none.
    HTREEITEM child(HTREEITEM parent, const std::string& name) const;
    // The items that the tree shows, one a line, indented by depth, the selection marked:
    // what a failure shows.
    std::string describeShown() const;

    // Turns the mouse wheel over the tree until the item's text is in view.
    void scrollIntoView(HTREEITEM item) const;
    // A click on the item's text, scrolled into view first; returns once it is selected.
    void clickText(HTREEITEM item) const;
    // A click on the item's expand button; returns once it is open.
    void clickExpandButton(HTREEITEM item) const;
    // Opens the items along `names` from the top (each a child of the one before) with their
    // expand buttons, and clicks the text of the last one: the item that a person picks.
    HTREEITEM pick(const std::vector<std::string>& names) const;

private:
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam) const;
    std::optional<RECT> itemRect(HTREEITEM item, bool textOnly) const;
    HTREEITEM next(HTREEITEM item, UINT relation) const;
    void waitUntil(const std::string& what, const std::function<bool()>& condition) const;

    UiWindow tree_;
    UniqueHandle process_;
};

} // namespace vantrim::e2e
