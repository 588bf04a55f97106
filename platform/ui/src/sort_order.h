#pragma once
// The order of the sorted controls (combo boxes, list boxes and trees): the
// locale's order, case ignored.
#include <QCollator>
#include <QLocale>
#include <QString>

namespace ui::detail {

inline bool sortsBefore(const QString& a, const QString& b) {
    static QCollator coll = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return coll.compare(a, b) < 0;
}

}  // namespace ui::detail
