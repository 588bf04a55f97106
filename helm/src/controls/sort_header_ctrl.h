#pragma once
// The header of a report list that shows the column the list is sorted by,
// and the direction, as a small bevelled triangle beside the column title.
// The drawing of one column goes to a HeaderPainter, so that the header
// draws on screen through Qt and a test reads exactly what was drawn.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ui/types.h"

class QHeaderView;

namespace ui {
class ListCtrl;
}  // namespace ui

namespace helmapp {

// Text flags of a column title, as DrawText takes them.
enum : unsigned {
    kDtLeft = 0x0, kDtCenter = 0x1, kDtRight = 0x2, kDtVCenter = 0x4, kDtSingleLine = 0x20,
    kDtNoClip = 0x100, kDtNoPrefix = 0x800, kDtEndEllipsis = 0x8000,
};
enum class HeaderColor { Face, Highlight, Shadow };

class HeaderPainter {
public:
    virtual ~HeaderPainter() = default;
    virtual void Fill(const ui::Rect& r, HeaderColor c) = 0;
    virtual void Text(const std::string& text, const ui::Rect& r, unsigned flags) = 0;
    virtual void Line(ui::Point from, ui::Point to, HeaderColor pen) = 0;
};

struct HeaderItem {
    int column = 0;
    ui::Rect rect;
    std::string text;
    int format = 0;  // LVCFMT_LEFT, LVCFMT_RIGHT, LVCFMT_CENTER
    bool pressed = false;
};

class CSortHeaderCtrl {
public:
    CSortHeaderCtrl() = default;
    virtual ~CSortHeaderCtrl();

    // Takes over the header of a report list.
    void SubclassList(ui::ListCtrl& list);

    void SetSortImage(int column, bool ascending);
    int SortColumn() const { return m_nSortColumn; }
    bool SortAscending() const { return m_bSortAscending; }
    bool IsOwnerDrawn(int column) const { return m_ownerDrawn.count(column) != 0; }

    // Draws one owner-drawn column.
    virtual void DrawItem(const HeaderItem& item, HeaderPainter& painter) const;
    // Storing: the number of columns, then each width (32-bit, little-endian).
    // Loading applies the widths only when the count is the header's own.
    virtual void Serialize(std::vector<std::uint8_t>& archive, bool storing);

private:
    int columnCount() const;

    int m_nSortColumn = -1;
    bool m_bSortAscending = true;
    std::set<int> m_ownerDrawn;
    ui::ListCtrl* m_list = nullptr;
    QHeaderView* m_header = nullptr;
};

}  // namespace helmapp
