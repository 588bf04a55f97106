#pragma once
// Conversions between the API's UTF-8 texts and colours and Qt's.
#include <string>
#include <string_view>

#include <QColor>
#include <QString>

#include "ui/types.h"

namespace ui::detail {

inline QString q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string s(const QString& q) { return q.toUtf8().toStdString(); }
inline QColor colour(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF colorref(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

}  // namespace ui::detail
