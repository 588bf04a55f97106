/*
 * Gives a report list a header that can draw chosen columns itself, with a triangle for the sort
 * direction. SubclassList swaps the header in and carries over the old one's settings, and
 * SetSortImage marks a column and asks for a repaint. Painting then runs from paintSection through
 * a HeaderPainter to DrawItem, while unmarked columns keep Qt's drawing. The header refers to the
 * control and its click handler to the list, so both must stay alive while it is in use.
 */
#include "controls/sort_header_ctrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>

#include "ui/list_ctrl.h"

namespace helmapp {

namespace {

QColor colorOf(HeaderColor c) {
    // The palette is read on each call, so a changed colour scheme shows at the next paint.
    const QPalette p = QApplication::palette();
    switch (c) {
    case HeaderColor::Face: return p.color(QPalette::Button);
    case HeaderColor::Highlight: return p.color(QPalette::Light);
    case HeaderColor::Shadow: return p.color(QPalette::Dark);
    }
    return {};
}

class QtHeaderPainter : public HeaderPainter {
public:
    explicit QtHeaderPainter(QPainter& p) : p_(p) {}
    void Fill(const ui::Rect& r, HeaderColor c) override {
        p_.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), colorOf(c));
    }
    void Text(const std::string& text, const ui::Rect& r, unsigned flags) override {
        const QRect rect(r.left, r.top, r.Width(), r.Height());
        // Only the two alignment flags are read; vertical centring and the ellipsis apply whatever
        // the flags say.
        const int align = (flags & kDtCenter ? Qt::AlignHCenter : flags & kDtRight ? Qt::AlignRight : Qt::AlignLeft) |
                          Qt::AlignVCenter;
        const QString elided =
            p_.fontMetrics().elidedText(QString::fromStdString(text), Qt::ElideRight, rect.width());
        p_.drawText(rect, align, elided);
    }
    void Line(ui::Point from, ui::Point to, HeaderColor pen) override {
        p_.setPen(QPen(colorOf(pen), 1));
        p_.drawLine(from.x, from.y, to.x, to.y);
    }

private:
    QPainter& p_;
};

// A Qt header whose owner-drawn sections the control draws.
class SortHeaderView : public QHeaderView {
public:
    SortHeaderView(const CSortHeaderCtrl& ctrl, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), ctrl_(ctrl) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int section) const override {
        if (!ctrl_.IsOwnerDrawn(section)) {
            QHeaderView::paintSection(painter, rect, section);
            return;
        }
        HeaderItem item;
        item.column = section;
        // QRect::right() is the last pixel inside, while ui::Rect has its edge one past it: a
        // section at 0 with width 100 gives 99, stored as 100.
        item.rect = {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1};
        item.text = model()->headerData(section, Qt::Horizontal).toString().toStdString();
        // A column without an alignment reads as 0 and so falls through to the left format.
        const int align = model()->headerData(section, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        item.format = align & Qt::AlignHCenter ? ui::LVCFMT_CENTER : align & Qt::AlignRight ? ui::LVCFMT_RIGHT : 0;
        // Line changes the painter's pen; the save keeps that from reaching the sections painted
        // next.
        painter->save();
        QtHeaderPainter p(*painter);
        ctrl_.DrawItem(item, p);
        painter->restore();
    }

private:
    const CSortHeaderCtrl& ctrl_;
};

}  // namespace

CSortHeaderCtrl::~CSortHeaderCtrl() = default;

void CSortHeaderCtrl::SubclassList(ui::ListCtrl& list) {
    m_list = &list;
    QTreeWidget* tree = list.tree();
    if (!tree) return;
    // A new header view starts with default sizes: the list keeps its own.
    std::vector<int> widths;
    for (int c = 0; c < list.GetColumnCount(); ++c) widths.push_back(list.GetColumnWidth(c));
    // The old header's settings must be read before setHeader, which deletes the header it
    // replaces.
    QHeaderView* before = tree->header();
    auto* header = new SortHeaderView(*this, tree);
    const bool clickable = before->sectionsClickable();
    header->setStretchLastSection(before->stretchLastSection());
    header->setSortIndicatorShown(before->isSortIndicatorShown());
    tree->setHeader(header);
    // The view makes a new header as clickable as its own sorting, which the
    // list leaves off: the titles take clicks as the list's own header did.
    header->setSectionsClickable(clickable);
    m_header = header;
    // Clicks on the titles still reach the list's owner as column clicks.
    QObject::connect(header, &QHeaderView::sectionClicked, tree, [&list](int col) { list.NotifyColumnClick(col); });
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) list.SetColumnWidth(c, widths[size_t(c)]);
}

int CSortHeaderCtrl::columnCount() const { return m_list ? m_list->GetColumnCount() : 0; }

void CSortHeaderCtrl::SetSortImage(int column, bool ascending) {
    m_nSortColumn = column;
    m_bSortAscending = ascending;
    // Columns drawn by the control earlier stay so: they draw without the triangle.
    m_ownerDrawn.insert(column);
    // A header view paints in its viewport, so that is what needs the update. Without a header the
    // sort state is only stored.
    if (m_header) m_header->viewport()->update();
}

void CSortHeaderCtrl::DrawItem(const HeaderItem& item, HeaderPainter& p) const {
    p.Fill(item.rect, HeaderColor::Face);
    unsigned flags = kDtSingleLine | kDtVCenter | kDtNoPrefix | kDtNoClip | kDtEndEllipsis;
    if (item.format == ui::LVCFMT_CENTER) flags |= kDtCenter;
    else if (item.format == ui::LVCFMT_RIGHT) flags |= kDtRight;

    ui::Rect text = item.rect;
    if (item.pressed) {
        text.left += 1;
        text.right += 1;
        text.top += 2;
    }
    // A quarter of the height is the unit for margins and triangle. In a section from 0 to 100
    // with height 20, h is 5: the text of the sorted column runs from 5 to 80, and the triangle
    // lies between 83 and 95.
    const int h = item.rect.Height() / 4;
    const bool sorted = item.column == m_nSortColumn;
    if (sorted) text.right -= 3 * h;
    text.left += h;
    text.right -= h;
    // In a section too narrow for text, the title is left out but the triangle is still drawn.
    if (text.left < text.right) p.Text(item.text, text, flags);

    if (!sorted) return;
    const int R = item.rect.right, b = item.rect.bottom;
    using ui::Point;
    if (m_bSortAscending) {
        // Points up: with the numbers above, from the tip at (90, 5) down to (95, 14), back along
        // the base to (83, 14), and up again in the shadow colour.
        p.Line(Point{R - 2 * h, h}, Point{R - h, b - h - 1}, HeaderColor::Highlight);
        p.Line(Point{R - h, b - h - 1}, Point{R - 3 * h - 2, b - h - 1}, HeaderColor::Highlight);
        p.Line(Point{R - 3 * h - 1, b - h - 1}, Point{R - 2 * h, h - 1}, HeaderColor::Shadow);
    } else {
        // Points down: from (94, 5) to the tip near (89, 15), up to (84, 5), and along the top
        // edge.
        p.Line(Point{R - h - 1, h}, Point{R - 2 * h - 1, b - h}, HeaderColor::Highlight);
        p.Line(Point{R - 2 * h - 2, b - h}, Point{R - 3 * h - 1, h}, HeaderColor::Shadow);
        p.Line(Point{R - 3 * h - 1, h}, Point{R - h - 1, h}, HeaderColor::Shadow);
    }
}

void CSortHeaderCtrl::Serialize(std::vector<std::uint8_t>& archive, bool storing) {
    auto put = [&](std::uint32_t v) {
        // Lowest byte first: a width of 300 (0x12C) is stored as 2C 01 00 00.
        for (int i = 0; i < 4; ++i) archive.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // Loading reads from the front of the vector, whereas storing appends to its end.
    size_t at = 0;
    auto get = [&](std::uint32_t& v) {
        if (at + 4 > archive.size()) return false;
        v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(archive[at + size_t(i)]) << (8 * i);
        at += 4;
        return true;
    };
    const int n = columnCount();
    if (storing) {
        put(static_cast<std::uint32_t>(n));
        for (int c = 0; c < n; ++c) put(static_cast<std::uint32_t>(m_list->GetColumnWidth(c)));
        return;
    }
    std::uint32_t count = 0;
    if (!get(count) || static_cast<int>(count) != n) return;
    // All widths are read before one is applied, so an archive that ends early leaves the columns
    // unchanged.
    std::vector<int> widths;
    for (int c = 0; c < n; ++c) {
        std::uint32_t w = 0;
        if (!get(w)) return;
        widths.push_back(static_cast<int>(w));
    }
    for (int c = 0; c < n; ++c) m_list->SetColumnWidth(c, widths[size_t(c)]);
}

}  // namespace helmapp
