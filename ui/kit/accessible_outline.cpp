// The system's tree view (the folder chooser's drives and folders) as screen readers read it:
// an outline whose items, as far as they are opened, are its elements in the order shown,
// each with its level as its value, as the system's own proxy gives them.
#include <windows.h>
#include <commctrl.h>   // the tree view's messages only

#include <cstring>
#include <vector>

#include "ui/kit/accessible_kinds.h"
#include "ui/kit/control.h"

namespace vantrim::kit {
namespace {

constexpr const char* kExpandAction = "Expand";
constexpr const char* kCollapseAction = "Collapse";

// The items as far as the tree is opened, top to bottom (scrolled away or not).
std::vector<HTREEITEM> shownItems(HWND tree) {
    // TreeView_GetNextVisible steps only through opened branches, so items inside collapsed
    // branches are skipped and numbers shift whenever a branch opens or closes. Every call walks
    // the list again.
    std::vector<HTREEITEM> items;
    for (HTREEITEM item = TreeView_GetRoot(tree); item; item = TreeView_GetNextVisible(tree, item)) items.push_back(item);
    return items;
}

long idOf(HWND tree, HTREEITEM wanted) {
    const std::vector<HTREEITEM> items = shownItems(tree);
    for (size_t at = 0; at < items.size(); ++at)
        if (items[at] == wanted) return static_cast<long>(at + 1);
    return CHILDID_SELF;
}

class OutlineObject : public AccessibleObject {
public:
    explicit OutlineObject(Control& tree) : AccessibleObject(tree) {}

protected:
    long role(long child) const override { return child == CHILDID_SELF ? ROLE_SYSTEM_OUTLINE : ROLE_SYSTEM_OUTLINEITEM; }
    std::string name(long child) const override {
        if (child == CHILDID_SELF) return window().givenName().value_or(std::string());
        // cchTextMax counts characters, and a char array's sizeof equals its length, MAX_PATH.
        char text[MAX_PATH] = {};
        TVITEMA item{};
        item.mask = TVIF_TEXT;
        item.hItem = itemOf(child);
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(hwnd(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
        return text;
    }
    std::optional<std::string> value(long child) const override {
        if (child == CHILDID_SELF) return std::nullopt;
        int level = 0;
        // Counts the item's ancestors: a root item is level 0, and a folder directly under a drive
        // is level 1.
        for (HTREEITEM item = TreeView_GetParent(hwnd(), itemOf(child)); item; item = TreeView_GetParent(hwnd(), item))
            ++level;
        return std::to_string(level);
    }
    long state(long child) const override {
        if (child == CHILDID_SELF) return AccessibleObject::state(child) | STATE_SYSTEM_FOCUSABLE;
        const HTREEITEM item = itemOf(child);
        long state = STATE_SYSTEM_SELECTABLE | STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_READONLY;
        if (TreeView_GetSelection(hwnd()) == item) {
            state |= STATE_SYSTEM_SELECTED;
            // The selected item reads as focused only while the tree itself holds the keyboard
            // focus.
            if (GetFocus() == hwnd()) state |= STATE_SYSTEM_FOCUSED;
        }
        const UINT shown = TreeView_GetItemState(hwnd(), item, TVIS_EXPANDED);
        // Only items with children read as expanded or collapsed.
        if (hasChildren(item)) state |= (shown & TVIS_EXPANDED) ? STATE_SYSTEM_EXPANDED : STATE_SYSTEM_COLLAPSED;
        // TVM_GETITEMRECT fails for an item that is scrolled out of the window, which then reads
        // as offscreen.
        if (!elementPlace(child)) state |= STATE_SYSTEM_OFFSCREEN;
        return state;
    }
    std::string defaultAction(long child) const override {
        if (child == CHILDID_SELF || !hasChildren(itemOf(child))) return {};
        return (TreeView_GetItemState(hwnd(), itemOf(child), TVIS_EXPANDED) & TVIS_EXPANDED) ? kCollapseAction
                                                                                             : kExpandAction;
    }
    bool doDefaultAction(long child) override {
        if (child == CHILDID_SELF || !hasChildren(itemOf(child))) return false;
        // Toggling changes which items are shown, and so renumbers every item after this one.
        TreeView_Expand(hwnd(), itemOf(child), TVE_TOGGLE);
        return true;
    }
    long elementCount() const override { return static_cast<long>(shownItems(hwnd()).size()); }
    std::optional<RECT> elementPlace(long child) const override {
        // The item goes in where the rectangle comes back.
        RECT place{};
        const HTREEITEM item = itemOf(child);
        std::memcpy(&place, &item, sizeof item);
        // wParam TRUE asks for the rectangle of the item's text only.
        if (!SendMessageA(hwnd(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&place))) return std::nullopt;
        return place;
    }
    long elementAt(POINT at) const override {
        TVHITTESTINFO hit{};
        hit.pt = at;
        const HTREEITEM item = TreeView_HitTest(hwnd(), &hit);
        // Points on the indent, the expand button or the empty space beside the label answer as
        // the outline itself.
        return item && (hit.flags & TVHT_ONITEM) ? idOf(hwnd(), item) : CHILDID_SELF;
    }
    long focusedElement() const override {
        const HTREEITEM selected = TreeView_GetSelection(hwnd());
        return selected ? idOf(hwnd(), selected) : CHILDID_SELF;
    }

private:
    // The child must lie between 1 and elementCount(), which check() ensures before any hook runs.
    HTREEITEM itemOf(long child) const { return shownItems(hwnd())[static_cast<size_t>(child - 1)]; }
    bool hasChildren(HTREEITEM item) const {
        TVITEMA data{};
        data.mask = TVIF_CHILDREN;
        data.hItem = item;
        SendMessageA(hwnd(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
        return data.cChildren != 0;
    }
};

} // namespace

AccessibleObject* newOutlineObject(Control& tree) { return new OutlineObject(tree); }

void announceOutlineFocus(Control& tree) {
    const HWND hwnd = tree.handle();
    const HTREEITEM selected = TreeView_GetSelection(hwnd);
    // The event names the selected item by its current 1-based id, the same number that the
    // object's methods use.
    if (selected && GetFocus() == hwnd) announce(EVENT_OBJECT_FOCUS, hwnd, OBJID_CLIENT, idOf(hwnd, selected));
}

} // namespace vantrim::kit
