#pragma once
// The list with check boxes and a sortable header of the standard-layers
// dialog: it remembers the row whose check box was last clicked and, as the
// category list (1126), reloads the categories itself when sorted.
#include <memory>

#include "ui/list_ctrl.h"

class QObject;

namespace folio {

class CLayerCheckListCtrl : public ui::ListCtrl {
public:
    static constexpr int kCategoryListId = 1126;
    CLayerCheckListCtrl();
    ~CLayerCheckListCtrl() override;
    void Create(ui::Wnd& parent, int id, unsigned style = 0);
    // Stores the column and direction and shows the arrow; the category list
    // also reloads its rows (by name in that direction unless unordered).
    void Sort(int column, bool ascending, bool unordered);
    // The row whose check box the last press hit; -1 when it hit none.
    int GetLastCheckedItem() const { return m_lastCheckedItem; }
    bool IsAscending() const { return m_ascending; }
    int SortColumn() const { return m_sortColumn; }

private:
    void OnLeftButtonDown(int x, int y);
    bool m_ascending = true;
    int m_sortColumn = 0;
    int m_lastCheckedItem = -1;
    std::unique_ptr<QObject> m_pressFilter;
};

}  // namespace folio
