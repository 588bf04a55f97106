/*
 * Watches left presses on the rows ahead of the list's own handling and notes which check box was
 * hit, so that a later click handler can ask GetLastCheckedItem. Sort keeps the column and
 * direction for its owner, and in the category list it also refills the rows from the database.
 */
#include "layers/layer_check_list.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTreeWidget>

#include <functional>

#include "dbops/sql/conn.h"
#include "dbops/templates/standard_layers.h"
#include "ui/message_box.h"

namespace folio {

namespace {

// Sees a left press on the rows before the list handles it.
class PressFilter : public QObject {
public:
    explicit PressFilter(std::function<void(QPoint)> onPress) : m_onPress(std::move(onPress)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (me->button() == Qt::LeftButton) m_onPress(me->position().toPoint());
        }
        // The base class lets the event pass, so the list still selects and toggles as usual.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QPoint)> m_onPress;
};

}  // namespace

// Defined here because the header only forward-declares QObject, and unique_ptr needs the full
// type to delete the filter.
CLayerCheckListCtrl::CLayerCheckListCtrl() = default;
CLayerCheckListCtrl::~CLayerCheckListCtrl() = default;

void CLayerCheckListCtrl::Create(ui::Wnd& parent, int id, unsigned style) {
    ui::ListCtrl::Create(parent, id, style);
    QTreeWidget* t = tree();
    if (!t) return;
    m_pressFilter = std::make_unique<PressFilter>([this, t](QPoint viewportPoint) {
        // The press comes in viewport coordinates, which start below the header; the hit test gets
        // the point relative to the whole tree widget.
        const QPoint p = t->viewport()->mapTo(t, viewportPoint);
        OnLeftButtonDown(p.x(), p.y());
    });
    t->viewport()->installEventFilter(m_pressFilter.get());
}

void CLayerCheckListCtrl::OnLeftButtonDown(int x, int y) {
    // Cleared first, so a press beside the check boxes does not leave the row of an earlier one.
    m_lastCheckedItem = -1;
    const ui::LvHitTest hit = HitTest({x, y});
    if (hit.item >= 0 && hit.onCheckBox) m_lastCheckedItem = hit.item;
}

void CLayerCheckListCtrl::Sort(int column, bool ascending, bool unordered) {
    m_sortColumn = column;
    m_ascending = ascending;
    SetSortArrow(column, ascending);
    if (GetDlgCtrlID() != kCategoryListId) return;
    DeleteAllItems();
    std::vector<dbops::LayerTypeRow> types;
    auto conn = dbops::Conn::PerCall();
    if (!dbops::getlayname(conn, types, ascending, unordered)) {
        // The old rows are gone by now, so a failed read leaves the list empty.
        ui::MessageBox(GetParent(), "读取图层失败", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    for (size_t i = 0; i < types.size(); ++i) {
        const int row = InsertItem(static_cast<int>(i), types[i].name);
        SetItemData(row, types[i].id);
    }
}

}  // namespace folio
