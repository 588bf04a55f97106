#pragma once
// The tree: items with text, images, item data and text colour, label edit,
// and the check-box tree in which ticking an item ticks its whole subtree.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/list_ctrl.h"
#include "ui/wnd.h"

class QTreeWidget;
class QTreeWidgetItem;
class QRect;

namespace ui {

class TreeCtrlItem;

inline const HTREEITEM TVI_ROOT = reinterpret_cast<HTREEITEM>(-0x10000);
inline const HTREEITEM TVI_FIRST = reinterpret_cast<HTREEITEM>(-0x0FFFF);
inline const HTREEITEM TVI_LAST = reinterpret_cast<HTREEITEM>(-0x0FFFE);
inline const HTREEITEM TVI_SORT = reinterpret_cast<HTREEITEM>(-0x0FFFD);

enum : unsigned {
    TVE_COLLAPSE = 1,
    TVE_EXPAND = 2,
    TVE_TOGGLE = 3,
};
enum : unsigned {
    TVGN_ROOT = 0,
    TVGN_NEXT = 1,
    TVGN_PREVIOUS = 2,
    TVGN_PARENT = 3,
    TVGN_CHILD = 4,
    TVGN_CARET = 9,
    TVGN_NEXTVISIBLE = 6,
};
enum : unsigned {
    TVS_HASLINES = 1u << 4,
    TVS_HASBUTTONS = 1u << 5,
    TVS_LINESATROOT = 1u << 6,
    TVS_EDITLABELS = 1u << 7,
    TVS_CHECKBOXES = 1u << 8,
    TVS_SHOWSELALWAYS = 1u << 9,
};

class TreeCtrl : public Wnd {
public:
    void Create(Wnd& parent, int id, unsigned style = TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
    void SetImageList(ImageList* images);

    HTREEITEM InsertItem(std::string_view text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    HTREEITEM InsertItem(std::string_view text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                         HTREEITEM after = TVI_LAST);
    bool DeleteItem(HTREEITEM h);
    bool DeleteAllItems();
    unsigned GetCount() const;

    std::string GetItemText(HTREEITEM h) const;
    bool SetItemText(HTREEITEM h, std::string_view text);
    std::intptr_t GetItemData(HTREEITEM h) const;
    bool SetItemData(HTREEITEM h, std::intptr_t data);
    bool SetItemImage(HTREEITEM h, int image, int selectedImage);
    bool GetItemImage(HTREEITEM h, int& image, int& selectedImage) const;
    bool SetItemColor(HTREEITEM h, COLORREF c);  // CLR_DEFAULT: the control's colour
    COLORREF GetItemColor(HTREEITEM h) const;
    void SetTextColor(COLORREF c);
    bool SetItemBold(HTREEITEM h, bool bold);

    HTREEITEM GetRootItem() const;
    HTREEITEM GetChildItem(HTREEITEM h) const;
    HTREEITEM GetNextSiblingItem(HTREEITEM h) const;
    HTREEITEM GetPrevSiblingItem(HTREEITEM h) const;
    HTREEITEM GetParentItem(HTREEITEM h) const;
    HTREEITEM GetNextItem(HTREEITEM h, unsigned code) const;
    // Pre-order successor over the whole tree (nullptr after the last item).
    HTREEITEM GetNextItemInOrder(HTREEITEM h) const;
    bool ItemHasChildren(HTREEITEM h) const;
    HTREEITEM FindItemByData(std::intptr_t data, HTREEITEM from = nullptr) const;

    HTREEITEM GetSelectedItem() const;
    bool SelectItem(HTREEITEM h);  // sends TVN_SELCHANGED when the selection moves
    bool Expand(HTREEITEM h, unsigned code);
    bool IsExpanded(HTREEITEM h) const;
    bool EnsureVisible(HTREEITEM h);
    // Widens the tree to show every expanded item's text whole beside a
    // vertical scroll bar, up to widest pixels; it keeps at least the width
    // it has.
    void FitWidthToItems(int widest = 640);
    bool SortChildren(HTREEITEM h);

    // Label edit: EditLabel opens the editor; the end sends TVN_ENDLABELEDIT
    // with the new text, and the text is kept when the handler's result is
    // nonzero.
    void EditLabel(HTREEITEM h);
    bool IsEditing() const;
    void EndEditLabelNow(bool cancel);

    bool GetCheck(HTREEITEM h) const;
    bool SetCheck(HTREEITEM h, bool checked = true);

    HTREEITEM HitTest(Point p) const;

    bool UserClick(HTREEITEM h);
    bool UserDoubleClick(HTREEITEM h);
    bool UserRightClick(HTREEITEM h);
    // Edits the label as if typed and confirmed (cancel: Escape pressed).
    bool UserEditLabel(HTREEITEM h, std::string_view text, bool cancel = false);
    // The driver's mouse: the events a click on the item's label (or its
    // check box) sends, after its branches are opened and it is scrolled
    // into sight; false when the control or the item cannot be clicked.
    bool UserCheck(HTREEITEM h, bool checked);

    QTreeWidget* tree() const;
    static QTreeWidgetItem* item(HTREEITEM h);
    static HTREEITEM handle(QTreeWidgetItem* it);
    void onCurrentChanged(QTreeWidgetItem* now, QTreeWidgetItem* before);
    void onSelectionChanged();
    bool onBeginEdit(QTreeWidgetItem* it);
    void onEndEdit(QTreeWidgetItem* it, const std::string& text, bool cancelled);
    virtual void onItemChanged(QTreeWidgetItem* it, int col);

protected:
    friend class TreeItemBatch;
    friend class TreeCtrlItem;
    // A new item as InsertItem makes it, in no tree yet.
    QTreeWidgetItem* newItem(std::string_view text, int image, int selectedImage, std::intptr_t data = 0) const;
    void notifyItem(int code, HTREEITEM h);
    void notifySelChanged(QTreeWidgetItem* now, QTreeWidgetItem* before);
    QRect shownItemRect(HTREEITEM h);
    bool clickItem(HTREEITEM h, int how);
    ImageList* m_images = nullptr;
    bool m_pendingSel = false;
    QTreeWidgetItem* m_pendingOld = nullptr;
    unsigned m_style = 0;
    bool m_quiet = false;
    COLORREF m_textColor = CLR_DEFAULT;
};

// Items made apart from the control and added to it at once, then expanded
// as asked: a tree of thousands of items costs the control one insertion
// instead of one per item. The items are those InsertItem and SetItemData
// make; items never added are deleted with the batch.
class TreeItemBatch {
public:
    explicit TreeItemBatch(TreeCtrl& tree) : m_tree(tree) {}
    ~TreeItemBatch();
    TreeItemBatch(const TreeItemBatch&) = delete;
    TreeItemBatch& operator=(const TreeItemBatch&) = delete;

    // A new last child of parent, an item of this batch; nullptr: a new
    // last item of the batch's top level.
    HTREEITEM Add(std::string_view text, int image, int selectedImage, HTREEITEM parent, std::intptr_t data);
    // Expanded once the batch is in the control, in the order asked.
    void Expand(HTREEITEM h);
    // The batch's top items after the last child of parent (TVI_ROOT: the
    // control's top level); the batch is empty afterwards. False when the
    // control has no window; the items stay with the batch then.
    bool InsertInto(HTREEITEM parent = TVI_ROOT);

private:
    TreeCtrl& m_tree;
    std::vector<QTreeWidgetItem*> m_top;
    std::vector<QTreeWidgetItem*> m_expand;
};

// Ticking or clearing an item, by a click on its box or by the space bar,
// selects it and does the same to all items below it, then sends
// TVN_CHECKCHANGED for that item. Its parent is left as it is.
class CheckTreeCtrl : public TreeCtrl {
public:
    void Create(Wnd& parent, int id, unsigned style = TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT);
    bool SetCheckSubtree(HTREEITEM h, bool checked);
    // Every item below h (not h itself), to any depth.
    void SetChildrenCheck(HTREEITEM h, bool checked);
    bool IsItemChecked(HTREEITEM h) const { return GetCheck(h); }
    // The first checked top-level item; deeper levels are not searched.
    HTREEITEM GetFirstCheckedItem() const;
    // The nearest checked sibling after or before h; nullptr when none.
    HTREEITEM GetNextCheckedItem(HTREEITEM h) const;
    HTREEITEM GetPrevCheckedItem(HTREEITEM h) const;
    // The space bar: toggles the selected item; false when none is selected.
    bool UserPressSpace();
    void onItemChanged(QTreeWidgetItem* it, int col) override;
};

}  // namespace ui
