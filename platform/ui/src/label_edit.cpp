#include "label_edit.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPersistentModelIndex>
#include <QTreeWidget>

#include "qt_util.h"

namespace ui::detail {

LabelEditDelegate::LabelEditDelegate(QTreeWidget* view, Begin begin, End end)
    : QStyledItemDelegate(view), m_view(view), m_begin(std::move(begin)), m_end(std::move(end)) {
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget*, EndEditHint hint) {
        if (m_item && hint == RevertModelCache) {
            QTreeWidgetItem* it = m_item;
            m_item = nullptr;
            deliver(it, {}, true);
        }
        m_item = nullptr;
    });
}

void LabelEditDelegate::deliver(QTreeWidgetItem* it, std::string text, bool cancelled) const {
    // The owner hears of the end once the view has closed the editor: a
    // handler that asks the user something (a modal box) must not run inside
    // the view's close, which goes on with the editor afterwards.
    const QPersistentModelIndex index(m_view->indexFromItem(it));
    QMetaObject::invokeMethod(
        const_cast<LabelEditDelegate*>(this),
        [this, index, text = std::move(text), cancelled] {
            // The item may be gone meanwhile (the list refilled).
            if (QTreeWidgetItem* item = index.isValid() ? m_view->itemFromIndex(index) : nullptr)
                m_end(item, text, cancelled);
        },
        Qt::QueuedConnection);
}

QWidget* LabelEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& opt,
                                         const QModelIndex& index) const {
    QTreeWidgetItem* it = m_view->itemFromIndex(index);
    if (!it || index.column() != 0 || !m_begin(it)) return nullptr;
    m_item = it;
    m_editor = QStyledItemDelegate::createEditor(parent, opt, index);
    return m_editor;
}

void LabelEditDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const {
    QTreeWidgetItem* it = m_item;
    m_item = nullptr;
    if (auto* le = qobject_cast<QLineEdit*>(editor); le && it) deliver(it, s(le->text()), false);
}

void LabelEditDelegate::finish(bool cancel) {
    if (!editing() || !m_editor) return;
    QKeyEvent press(QEvent::KeyPress, cancel ? Qt::Key_Escape : Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(m_editor, &press);
    // The view commits and closes the editor by a queued call: deliver it,
    // as the next turn of the event loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

bool LabelEditDelegate::typeAndFinish(const std::string& text, bool cancel) {
    if (!editing()) return false;
    auto* le = qobject_cast<QLineEdit*>(m_editor.data());
    if (!le) return false;
    le->setText(q(text));
    finish(cancel);
    return !editing();
}

LabelEditDelegate* labelEditDelegateOf(QTreeWidget* view) {
    return view ? dynamic_cast<LabelEditDelegate*>(view->itemDelegate()) : nullptr;
}

}  // namespace ui::detail
