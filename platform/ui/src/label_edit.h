#pragma once
// Label edits of the item views (tree and report list): the owner hears of
// the start, and may refuse it, and of the end, with the typed text or as
// cancelled, once the view has closed the editor. Only the first column's
// label is edited.
#include <functional>
#include <string>

#include <QPointer>
#include <QStyledItemDelegate>

class QTreeWidget;
class QTreeWidgetItem;

namespace ui::detail {

class LabelEditDelegate : public QStyledItemDelegate {
public:
    using Begin = std::function<bool(QTreeWidgetItem*)>;  // false refuses the edit
    using End = std::function<void(QTreeWidgetItem*, const std::string& text, bool cancelled)>;

    LabelEditDelegate(QTreeWidget* view, Begin begin, End end);
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opt, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const override;
    bool editing() const { return m_item != nullptr; }
    QTreeWidgetItem* editingItem() const { return m_item; }

    // The editor that is open, by the key a user ends it with.
    void finish(bool cancel);
    // Types into the open editor and ends it; false when no editor is open.
    bool typeAndFinish(const std::string& text, bool cancel);

private:
    void deliver(QTreeWidgetItem* it, std::string text, bool cancelled) const;

    QTreeWidget* m_view;
    Begin m_begin;
    End m_end;
    mutable QTreeWidgetItem* m_item = nullptr;
    mutable QPointer<QWidget> m_editor;
};

LabelEditDelegate* labelEditDelegateOf(QTreeWidget* view);

}  // namespace ui::detail
