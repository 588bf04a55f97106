#pragma once
// What the test driver's clicks send: the very events a mouse sends to an
// item view, so a driven click takes the road a user's click takes (the
// view's own selection, its check boxes, the focus it is given).
#include <functional>

#include <QModelIndex>
#include <QPoint>
#include <QRect>

class QAbstractItemView;
class QHeaderView;
class QString;
class QWidget;

namespace ui::detail {

enum class Press { Left, Double, Right };

// A click of the button at a point of the widget (a view's viewport, a
// header), which gives the focus where a mouse's press would; false when the
// widget takes no mouse (disabled or gone).
bool clickAt(QWidget* w, QPoint pos, Press how, Qt::KeyboardModifiers keys = Qt::NoModifier);
// Places the view's header and viewport as the view will when it is idle.
void layOut(QAbstractItemView* view);
// The item's rectangle in the view's viewport, scrolled into sight first;
// empty when the item is not shown.
QRect shownRect(QAbstractItemView* view, const QModelIndex& index);
// The check box the view draws on the item, in viewport coordinates; empty
// when the item has none.
QRect checkBoxRect(QAbstractItemView* view, const QModelIndex& index);
// Brings the item's check box to the wanted state by a click on it, unless
// checked (the control's own reading of it) says it is there already; whether
// it is there afterwards.
bool clickCheckBox(QAbstractItemView* view, const QModelIndex& index, bool wanted,
                   const std::function<bool()>& checked);
// A click in the middle of a section of the header.
bool clickSection(QHeaderView* header, int section, Press how);
// The space bar pressed and released on the widget.
bool pressSpace(QWidget* w);
// The text typed into the widget: its keys one after the other, or the word
// an input method hands over whole.
bool typeInto(QWidget* w, const QString& text, bool asOneWord);

}  // namespace ui::detail
