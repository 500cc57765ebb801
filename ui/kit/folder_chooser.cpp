/*
 * Builds a modal folder picker: a form with a read-only path field, a tree of drives and folders,
 * and OK and Cancel buttons. The tree lists drives at its root and fills a folder's children only
 * when it is first expanded. It keeps each item's full path in an entry whose address is stored as
 * the item's lParam. Selecting an item writes its path into the field. choose first expands the
 * tree along the starting path, then runs the form modally and, on OK, returns the tree's
 * selection.
 */
#include "ui/kit/folder_chooser.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "ui/kit/accessible_kinds.h"
#include "ui/kit/application.h"
#include "ui/kit/button.h"
#include "ui/kit/common_controls.h"
#include "ui/kit/common_texts.h"
#include "ui/kit/edit.h"
#include "ui/kit/form.h"

namespace vantrim::kit {
namespace {

constexpr const char* kCaption = "Select directory ...";
// What a screen reader calls the chooser's two parts.
constexpr const char* kPathName = "Folder";
constexpr const char* kTreeName = "Folders";

// Layout, in pixels at 96 dpi.
constexpr int kWidth = 380, kHeight = 420, kMargin = 12;
constexpr int kPathHeight = 22, kButtonWidth = 88, kButtonHeight = 26, kGap = 8;

std::string withBackslash(std::string path) {
    // The separator is added only when missing, so "C:\" and "C:\Windows" both join a following
    // name the same way.
    if (!path.empty() && path.back() != '\\') path += '\\';
    return path;
}

bool sameName(const std::string& a, const std::string& b) { return lstrcmpiA(a.c_str(), b.c_str()) == 0; }

struct ShellIcon {
    int closed = 0, open = 0;
};

// The shell's icons for a drive or a folder, from its system image list.
ShellIcon iconOf(const std::string& path, bool drive) {
    SHFILEINFOA info{};
    // Drives are asked of the shell as they are. For folders, SHGFI_USEFILEATTRIBUTES makes the
    // shell pick the icon from the directory attribute alone. A failed lookup leaves the index at
    // 0.
    const UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (drive ? 0 : SHGFI_USEFILEATTRIBUTES);
    ShellIcon icon;
    if (SHGetFileInfoA(path.c_str(), FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags)) icon.closed = info.iIcon;
    // A drive gets one icon for both states, and a folder gets its open icon when selected.
    icon.open = icon.closed;
    if (!drive && SHGetFileInfoA(path.c_str(), FILE_ATTRIBUTE_DIRECTORY, &info, sizeof info, flags | SHGFI_OPENICON))
        icon.open = info.iIcon;
    return icon;
}

// The folders right below a folder, hidden ones included, by name.
std::vector<std::string> subfolders(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((withBackslash(folder) + "*").c_str(), &found);
    // A folder that cannot be listed yields no subfolders, so fill later removes its expand
    // button.
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..") names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Sorted without regard to case, matching how sameName compares path parts.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return lstrcmpiA(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

class FolderTree : public Control {
public:
    std::function<void(const std::string&)> onSelect;

    FolderTree(Panel& parent, const Bounds& bounds)
        : Control(parent.form(), &parent, {.bounds = bounds, .tabStop = true}, std::nullopt) {
        // The tree and the shell's image list for it come from common controls 6.
        const CommonControlsScope commonControls(ICC_TREEVIEW_CLASSES);
        createSystem(WC_TREEVIEWA, 0,
                     WS_CHILD | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS |
                         TVS_INFOTIP,
                     parentHandle());
        attach();
        SHFILEINFOA info{};
        // Asking about the root of C: returns the shell's small system image list. The indexes
        // from iconOf point into this same list.
        const auto images = reinterpret_cast<HIMAGELIST>(
            SHGetFileInfoA("C:\\", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
        // The shell's own list: shared, so the tree never destroys it.
        if (images) TreeView_SetImageList(handle(), images, TVSIL_NORMAL);
        char drives[512] = {};
        GetLogicalDriveStringsA(sizeof drives, drives);
        // The buffer holds null-terminated root paths one after another, ended by an empty one.
        // Each step skips a path and its terminator; for example, "C:\" advances four characters.
        for (const char* drive = drives; *drive; drive += lstrlenA(drive) + 1) {
            SHFILEINFOA name{};
            SHGetFileInfoA(drive, 0, &name, sizeof name, SHGFI_DISPLAYNAME);
            // The shell's display name is used when it has one, otherwise the bare root path.
            add(TVI_ROOT, drive, name.szDisplayName[0] ? name.szDisplayName : drive, true);
        }
    }

    // Expands the tree along the path as far as its folders exist and selects the last.
    void reveal(const std::string& path) {
        // item is the deepest match so far, and level is the first item of the row being searched.
        HTREEITEM item = nullptr, level = TreeView_GetRoot(handle());
        size_t start = 0;
        while (start < path.size()) {
            size_t end = path.find('\\', start);
            if (end == std::string::npos) end = path.size();
            const std::string part = path.substr(start, end - start);
            start = end + 1;
            // Empty parts from doubled or trailing backslashes are skipped.
            if (part.empty()) continue;
            HTREEITEM match = nullptr;
            for (HTREEITEM child = level; child; child = TreeView_GetNextSibling(handle(), child)) {
                const std::string& full = pathOf(child);
                // At the root only the first two characters compare, so "C:" in the path matches
                // the drive "C:\". Below the root the last path component compares. For
                // C:\Windows\Fonts, C: matches the drive, which is expanded, then Windows is found
                // among its children, then Fonts.
                const std::string name = item ? full.substr(full.rfind('\\') + 1) : full.substr(0, 2);
                if (sameName(name, item ? part : part.substr(0, 2))) {
                    match = child;
                    break;
                }
            }
            // The first part with no matching folder stops the walk, and the deepest match so far
            // is selected.
            if (!match) break;
            item = match;
            // Expanding fills the item through TVN_ITEMEXPANDING, so its children exist when level
            // is read on the next line.
            TreeView_Expand(handle(), item, TVE_EXPAND);
            level = TreeView_GetChild(handle(), item);
        }
        // When not even the drive matched, the first drive is selected instead.
        if (!item) item = TreeView_GetRoot(handle());
        if (item) {
            TreeView_SelectItem(handle(), item);
            TreeView_EnsureVisible(handle(), item);
        }
    }

    std::optional<std::string> selected() const {
        const HTREEITEM item = TreeView_GetSelection(handle());
        // With no selection the result is none, which choose passes on.
        if (!item) return std::nullopt;
        return pathOf(item);
    }

protected:
    AccessibleObject* newAccessible() override { return newOutlineObject(*this); }

    std::optional<LRESULT> reflected(UINT message, WPARAM, LPARAM lParam) override {
        if (message != WM_NOTIFY) return std::nullopt;
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        switch (header->code) {
        case TVN_ITEMEXPANDINGA: {
            const auto* change = reinterpret_cast<const NMTREEVIEWA*>(lParam);
            // Children are added just before the first expansion, and returning FALSE lets the
            // expansion go ahead.
            if (change->action & TVE_EXPAND) fill(change->itemNew.hItem);
            return FALSE;
        }
        case TVN_SELCHANGEDA:
            announceOutlineFocus(*this);
            if (onSelect) {
                const auto* change = reinterpret_cast<const NMTREEVIEWA*>(lParam);
                // In the chooser this writes the new path into the read-only field.
                onSelect(pathOf(change->itemNew.hItem));
            }
            return 0;
        case TVN_GETINFOTIPA: {
            auto* tip = reinterpret_cast<NMTVGETINFOTIPA*>(const_cast<NMHDR*>(header));
            // The full path becomes the tip, cut to the buffer size the tree offers.
            lstrcpynA(tip->pszText, pathOf(tip->hItem).c_str(), tip->cchTextMax);
            return 0;
        }
        }
        return std::nullopt;
    }

private:
    struct Entry {
        std::string path;
        bool filled = false;
    };

    HTREEITEM add(HTREEITEM parent, const std::string& path, const std::string& name, bool drive) {
        // The entry goes in first, so &entries_.back() below is this item's own entry.
        entries_.push_back({path});
        const ShellIcon icon = iconOf(path, drive);
        TVINSERTSTRUCTA insert{};
        insert.hParent = parent;
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        insert.item.pszText = const_cast<char*>(name.c_str());
        // Every folder may have subfolders until it is opened and found to have none.
        insert.item.cChildren = 1;
        insert.item.iImage = icon.closed;
        insert.item.iSelectedImage = icon.open;
        // This pointer is how entryOf and pathOf find the path again from the item.
        insert.item.lParam = reinterpret_cast<LPARAM>(&entries_.back());
        return reinterpret_cast<HTREEITEM>(SendMessageA(handle(), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    }

    Entry& entryOf(HTREEITEM item) const {
        TVITEMA data{};
        data.mask = TVIF_PARAM;
        data.hItem = item;
        SendMessageA(handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
        // Every item is inserted by add, so its lParam points at an entry in entries_.
        return *reinterpret_cast<Entry*>(data.lParam);
    }

    const std::string& pathOf(HTREEITEM item) const { return entryOf(item).path; }

    void fill(HTREEITEM item) {
        Entry& entry = entryOf(item);
        // The entry is marked before listing, so expanding again after a collapse adds nothing
        // twice.
        if (entry.filled) return;
        entry.filled = true;
        const std::string parent = entry.path;
        const auto names = subfolders(parent);
        for (const std::string& name : names) add(item, withBackslash(parent) + name, name, false);
        // With no subfolders the child count drops to zero and the tree removes the item's expand
        // button.
        if (names.empty()) {
            TVITEMA data{};
            data.mask = TVIF_CHILDREN;
            data.hItem = item;
            data.cChildren = 0;
            SendMessageA(handle(), TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&data));
        }
    }

    std::deque<Entry> entries_;   // a deque: the items keep pointers into it
};

class ChooserForm : public Form {
public:
    // With the 380 by 420 client and 12-pixel margins, the field spans 12..368 at top 12. The tree
    // starts at 42 and is 328 high, ending at 370. The buttons sit at top 382, OK at left 184 and
    // Cancel at 280, both 88 wide.
    ChooserForm()
        : Form({.className = "TFolderChooser", .caption = kCaption, .clientWidth = kWidth, .clientHeight = kHeight,
                .closeBox = true, .dialog = true}),
          path_(body(), {.place = {.bounds = {kMargin, kMargin, kWidth - 2 * kMargin, kPathHeight}, .tabStop = true},
                         .readOnly = true}),
          tree_(body(), {kMargin, kMargin + kPathHeight + kGap, kWidth - 2 * kMargin,
                         kHeight - 3 * kMargin - kPathHeight - kGap - kButtonHeight}),
          ok_(body(), {.text = kOkText,
                       .place = {.bounds = {kWidth - kMargin - 2 * kButtonWidth - kGap, kHeight - kMargin - kButtonHeight,
                                            kButtonWidth, kButtonHeight},
                                 .tabStop = true}}),
          cancel_(body(), {.text = kCancelText,
                           .place = {.bounds = {kWidth - kMargin - kButtonWidth, kHeight - kMargin - kButtonHeight,
                                                kButtonWidth, kButtonHeight},
                                     .tabStop = true}}) {
        // Each selection, by mouse or keyboard, shows its path in the field.
        tree_.onSelect = [this](const std::string& path) { path_.setText(path); };
        // Setting a modal result ends the showModal loop with that value.
        ok_.onClick = [this] { setModalResult(IDOK); };
        cancel_.onClick = [this] { setModalResult(IDCANCEL); };
        setDefaultButton(&ok_);
        setCancelButton(&cancel_);
        // The tree is remembered as the control to focus once the form becomes active.
        setActiveControl(tree_);
        path_.setAccessibleName(kPathName);
        tree_.setAccessibleName(kTreeName);
    }

    FolderTree& tree() { return tree_; }

private:
    // Members are built in declaration order, so the field comes first, then the tree, then the
    // buttons.
    Edit path_;
    FolderTree tree_;
    Button ok_, cancel_;
};

} // namespace

std::optional<std::string> FolderChooser::choose(const std::string& start) {
    // After the end request no form is created and the result is none.
    if (Application* app = Application::current(); app && app->endRequested()) return std::nullopt;
    ChooserForm form;
    // The tree is revealed before the form is shown, so it opens already expanded at the starting
    // folder.
    form.tree().reveal(start);
    if (form.showModal() != IDOK) return std::nullopt;
    // The result is the tree's selection, not the field's text. With nothing selected it is none
    // even after OK.
    return form.tree().selected();
}

} // namespace vantrim::kit
