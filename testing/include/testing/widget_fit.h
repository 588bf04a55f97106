#pragma once
// Whether a laid-out control shows its texts whole: the room a drop-down
// list's field leaves for its longest item.
#include <algorithm>

#include <QComboBox>
#include <QFontMetrics>
#include <QStyle>
#include <QStyleOptionComboBox>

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

}  // namespace zt
