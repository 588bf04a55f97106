/*
 * Checks texts against declared column widths, counted in characters rather than bytes.
 * DeclaredWidth looks a column up, FitsColumns compares, and TooWideText turns a misfit into a
 * message.
 */
#include "dbops/sql/column_widths.h"

#include "win/gbk.h"

namespace dbops {

namespace {

struct ColumnWidth {
    std::string_view table;
    std::string_view column;
    int width;
};

constexpr ColumnWidth kWidths[] = {
#include "column_widths.inc"
};

}  // namespace

int DeclaredWidth(std::string_view table, std::string_view column) {
    for (const ColumnWidth& w : kWidths)
        if (win::textEqualsNoCase(w.table, table) && win::textEqualsNoCase(w.column, column)) return w.width;
    return -1;
}

size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++count) {
        uint32_t cp = 0;
        const size_t n = win::decodeUtf8(text, i, cp);
        // A decode that returns 0 still advances one byte, so the loop ends and that byte counts
        // as one character.
        i += n ? n : 1;
    }
    return count;
}

bool FitsColumns(std::string_view table, std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
    for (const auto& [column, text] : values) {
        const int width = DeclaredWidth(table, column);
        // An unlisted column (-1) does not fit; it is tested first because the cast would turn -1
        // into a huge width.
        if (width < 0 || CharacterCount(text) > static_cast<size_t>(width)) return false;
    }
    return true;
}

std::string TooWideText(std::string_view label, std::string_view table, std::string_view column, std::string_view text) {
    if (FitsColumns(table, {{column, text}})) return {};
    return std::string(label) + "过长，不能超过" + std::to_string(DeclaredWidth(table, column)) + "个字符!";
}

}  // namespace dbops
