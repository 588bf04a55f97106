#pragma once
// Whether a laid-out window shows its texts whole: labels, buttons, group
// titles, drop-down items, column headers and cells, line edits and the
// window's own title. Each shortfall is one readable line.
#include <algorithm>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionHeader>
#include <QTableView>
#include <QTextDocument>
#include <QTreeView>
#include <QWidget>

#include "ui/fit.h"

namespace zt {

// Pixels the field of the box lacks for its widest item; 0 when all fit.
inline int ComboShortfall(const QComboBox& box) {
    QStyleOptionComboBox opt;
    opt.initFrom(&box);
    opt.rect = box.rect();
    opt.editable = box.isEditable();
    const int field = box.style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, &box).width();
    int widest = 0;
    for (int i = 0; i < box.count(); ++i) widest = std::max(widest, box.fontMetrics().horizontalAdvance(box.itemText(i)));
    return std::max(0, widest - field);
}

namespace fitdetail {

inline std::string u8(const QString& s) { return s.toUtf8().toStdString(); }

// A mnemonic's ampersand takes no room.
inline QString shown(QString text) {
    text.replace("&&", "\x01");
    text.remove('&');
    text.replace("\x01", "&");
    return text;
}

inline int lineWidth(const QFontMetrics& fm, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split('\n')) widest = std::max(widest, fm.horizontalAdvance(line));
    return widest;
}

inline std::string who(const QWidget& w) {
    std::string name = w.metaObject()->className();
    if (!w.objectName().isEmpty()) name += " " + u8(w.objectName());
    return name;
}

// Every column of a grid or list, header and the first rows' cells.
inline void checkColumns(const QAbstractItemView& view, const QHeaderView* header, const std::string& where,
                         std::vector<std::string>& out) {
    const QAbstractItemModel* model = view.model();
    if (!model || !header) return;
    // A grid draws its title row as cells, with the header hidden.
    const bool titled = header->isVisibleTo(view.window());
    const QFontMetrics cellFm(view.font());
    const QFontMetrics headFm(header->font());
    const int margin = view.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int cellMargin = 2 * (view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1);
    // The rows shown: a tree's expanded items with their depth below the top.
    auto* treeView = qobject_cast<const QTreeView*>(&view);
    std::vector<std::pair<QModelIndex, int>> shownRows;
    std::vector<std::pair<QModelIndex, int>> pending{{view.rootIndex(), -1}};
    while (!pending.empty() && shownRows.size() < 200) {
        const auto [parent, depth] = pending.back();
        pending.pop_back();
        if (depth >= 0) shownRows.emplace_back(parent, depth);
        if (depth >= 0 && !(treeView && treeView->isExpanded(parent))) continue;
        for (int r = model->rowCount(parent) - 1; r >= 0; --r) pending.emplace_back(model->index(r, 0, parent), depth + 1);
    }
    for (int c = 0; c < model->columnCount(view.rootIndex()); ++c) {
        if (header->isSectionHidden(c)) continue;
        const int size = header->sectionSize(c);
        if (size <= 0) continue;
        // A column the view stretches over the rest has the rest, however small.
        const bool last = header->stretchLastSection() && header->visualIndex(c) == header->count() - 1 -
                                                                                       header->hiddenSectionCount();
        const QString title = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const int titleNeed = lineWidth(headFm, title) + 2 * margin;
        if (titled && !title.isEmpty() && titleNeed > size && !last)
            out.push_back(where + " column \"" + u8(title) + "\": header needs " + std::to_string(titleNeed) +
                          " px, column " + std::to_string(size) + " px");
        for (const auto& [first, depth] : shownRows) {
            // The first column of a tree starts one indentation further per level.
            int indent = 0;
            if (treeView && c == 0) indent = treeView->indentation() * (depth + (treeView->rootIsDecorated() ? 1 : 0));
            const int r = first.row();
            const QModelIndex ix = first.sibling(r, c);
            const QString text = model->data(ix, Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            const bool icon = !model->data(ix, Qt::DecorationRole).isNull();
            const int need = lineWidth(cellFm, text) + cellMargin + indent + (icon ? view.iconSize().width() + 4 : 0);
            int room = last ? std::max(size, header->width() - header->sectionPosition(c)) : size;
            // A list whose last column starts in sight shows it whole; a
            // list of more columns than fit is read by scrolling.
            const int at = header->sectionViewportPosition(c);
            const bool ending = header->visualIndex(c) == header->count() - 1 - header->hiddenSectionCount();
            if (qobject_cast<const QTreeView*>(&view) && ending && at >= 0 && at < view.viewport()->width())
                room = std::min(room, view.viewport()->width() - at);
            if (need > room) {
                out.push_back(where + " column \"" + u8(title) + "\" row " + std::to_string(r) + " \"" + u8(text) +
                              "\": needs " + std::to_string(need) + " px, column " + std::to_string(room) + " px");
                break;
            }
        }
    }
}

}  // namespace fitdetail

// Every text of the window (and its visible children) that does not fit its
// control. The window title is measured with the title bar's font.
inline std::vector<std::string> FitProblems(const QWidget& window) {
    using namespace fitdetail;
    std::vector<std::string> out;
    const std::string base = who(window);
    if (window.isWindow() && !window.windowTitle().isEmpty()) {
        const int need = ui::TitleBarWidth(window.windowTitle());
        if (need > window.width())
            out.push_back(base + " title \"" + u8(window.windowTitle()) + "\": needs " + std::to_string(need) +
                          " px, window " + std::to_string(window.width()) + " px");
    }
    const QList<QWidget*> all = window.findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (!w->isVisibleTo(&window) || w->width() <= 0) continue;
        // A control inside a scrolled pane is read by scrolling.
        const std::string where = base + " " + who(*w);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull()) continue;
            if (Qt::mightBeRichText(label->text())) continue;
            // What the label asks for is its text with its margins and frame.
            const int need = label->sizeHint().width();
            if (need > label->width())
                out.push_back(where + " \"" + u8(label->text()) + "\": needs " + std::to_string(need) +
                              " px, label " + std::to_string(label->width()) + " px");
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            if (int lack = ComboShortfall(*combo); lack > 0) {
                QString widest;
                for (int i = 0; i < combo->count(); ++i)
                    if (combo->fontMetrics().horizontalAdvance(combo->itemText(i)) >
                        combo->fontMetrics().horizontalAdvance(widest))
                        widest = combo->itemText(i);
                out.push_back(where + " combo: widest item \"" + u8(widest) + "\" lacks " + std::to_string(lack) +
                              " px, box " + std::to_string(combo->width()) + " px");
            }
        } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
            if (box->title().isEmpty()) continue;
            const int need = box->fontMetrics().horizontalAdvance(shown(box->title())) + 16 +
                             (box->isCheckable() ? box->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6 : 0);
            if (need > box->width())
                out.push_back(where + " group \"" + u8(box->title()) + "\": needs " + std::to_string(need) +
                              " px, box " + std::to_string(box->width()) + " px");
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty()) continue;
            int need = lineWidth(button->fontMetrics(), shown(button->text()));
            if (!button->icon().isNull()) need += button->iconSize().width() + 4;
            if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button))
                need += button->style()->pixelMetric(QStyle::PM_IndicatorWidth) +
                        button->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
            else if (qobject_cast<QPushButton*>(button))
                // The label is drawn inside the button's frame.
                need += 2 * button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
            else
                continue;  // tool buttons are pictures
            if (need > button->width())
                out.push_back(where + " \"" + u8(button->text()) + "\": needs " + std::to_string(need) +
                              " px, button " + std::to_string(button->width()) + " px");
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // An edit the user types into may hold more than it shows; one that
            // only shows a value (a file or a path filled in) must show it whole.
            if (!edit->isReadOnly() && edit->isEnabled()) continue;
            if (qobject_cast<QComboBox*>(edit->parentWidget())) continue;
            if (edit->echoMode() != QLineEdit::Normal || edit->text().isEmpty()) continue;
            const int need = edit->fontMetrics().horizontalAdvance(edit->text()) + 10;
            if (need > edit->width())
                out.push_back(where + " edit \"" + u8(edit->text()) + "\": needs " + std::to_string(need) +
                              " px, edit " + std::to_string(edit->width()) + " px");
        } else if (auto* tree = qobject_cast<QTreeView*>(w)) {
            checkColumns(*tree, tree->header(), where, out);
        } else if (auto* table = qobject_cast<QTableView*>(w)) {
            checkColumns(*table, table->horizontalHeader(), where, out);
        }
    }
    return out;
}

}  // namespace zt
