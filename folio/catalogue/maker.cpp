// ZLIST's drawing routine and the page placement of the built-in layouts.
#include "catalogue/maker.h"

#include "cad/editor.h"
#include "cad/operations.h"
#include "catalogue/dwg_list_dlg.h"
#include "catalogue/layouts.h"
#include "catalogue/row_file.h"
#include "query/catalogue_rows.h"
#include "query/people_lists.h"
#include "query/shared_queries.h"
#include "ui/message_box.h"

namespace folio {

// Runs the catalogue command and supplies its data. Draw asks for a base point and the dialog's
// choices, loads the row file into lines, and hands over to a template or to DrawPages, which
// places the pages and calls DrawFrame and DrawRows for each. The CatalogueData methods wrap the
// project queries for the frame texts and turn most failures into empty text. lines, rowCount and
// createdIds are set anew each round, before any drawing.
bool CatalogueData::topProjectName(int projectId, std::string& name) { return GetPprjName(projectId, name); }
bool CatalogueData::builderUnit(int projectId, std::string& unit) { return getBuilderUnit(projectId, unit); }
std::string CatalogueData::customerName(int projectId) { return getCustomerName(projectId); }
std::string CatalogueData::parentProjectName(int projectId) {
    std::string name;
    return GetParentProjectName(projectId, name) > 0 ? name : std::string();
}
void CatalogueData::areaAndCost(int projectId, std::string& area, std::string& cost) {
    // Both are cleared on failure, so no half-filled pair reaches the frame.
    if (!getPrjAreaAndValues(projectId, area, cost)) area.clear(), cost.clear();
}
bool CatalogueData::serverDate(win::DateTime& date) { return GetServerDate(date) == 1; }

namespace {
cad::Database* workingDatabase() {
    auto* ed = cad::Editor::current();
    return ed ? ed->database() : nullptr;
}
}  // namespace

CDwgListMaker::CDwgListMaker(cad::Database* db) : m_db(db ? db : workingDatabase()) { InitTextStyle(); }

// Returns the row after the page's last one. With 45 rows and 20 per page, first 0, 20 and 40 give
// 20, 40 and 45.
int CDwgListMaker::GetPageEndRow(int first, int total, int perPage) {
    if (total <= 0) return first == 0 && total == 0 ? 0 : -1;
    if (total <= perPage) return total;
    if (first == 0) return perPage;
    // Integer division gives 0 when less than a full page is left, so the end stops at total.
    if ((total - first) / perPage == 0) return total;
    return first + perPage;
}

int CDwgListMaker::DrawPages(int layoutNo, const cad::Point3d& base) {
    const layout::Table* table = layout::BuiltIn(layoutNo);
    return table ? DrawPages(*table, base) : 0;
}

int CDwgListMaker::DrawPages(const layout::Table& table, const cad::Point3d& base) {
    const int perPage = table.rowsPerPage;
    // Rounds up, so 41 rows at 20 per page need 3 pages; an empty catalogue still gets one page
    // with its frame.
    const int pages = rowCount > 0 ? (rowCount + perPage - 1) / perPage : 1;
    currentRow = 0;
    for (int k = 1; k <= pages; ++k) {
        // Pages stack upwards with the last at the base: of three pages, page 1 lies 620 above it.
        const cad::Point3d origin{base.x + table.originDx, base.y + 310.0 * (pages - k), base.z};
        if (!layout::DrawFrame(*this, table, origin, k, pages)) return 0;
        if (!layout::DrawRows(*this, table, origin, k, pages)) return 0;
    }
    return 1;
}

void CDwgListMaker::Draw() {
    auto* ed = cad::Editor::current();
    for (;;) {
        m_db = workingDatabase();
        if (!ed || !m_db) return;
        if (!IsCurrentLayerUnlocked(*m_db)) {
            ui::AfxMessageBox("当前图层已锁定，请先解锁后再绘制图纸目录!", ui::MB_ICONINFORMATION);
            return;
        }
        cad::Point3d base;
        const int rc = ed->getPoint("\n请选择左下角基点[原点]:", nullptr, base);
        if (rc == cad::RTCAN) {
            ed->print("操作取消\n");
            return;
        }
        if (rc == cad::RTNONE) base = {0, 0, 0};
        else if (rc != cad::RTNORM) return;

        CDwgListDlg dlg;
        // Style problems, here and when setting the font, only warn; drawing goes on.
        if (!ListTextStyles(*m_db, dlg.textStyleNames)) ui::AfxMessageBox("获取字体类型失败！");
        if (dlg.DoModal() != ui::IDOK) return;
        rowFids = dlg.rowFileIds;
        if (!SetTextStyleByName(dlg.fontName)) ui::AfxMessageBox("设置字体类型失败！");
        lines.clear();
        if (!ReadRowFile(lines)) return;
        // A file cut short keeps its missing header lines empty.
        if (lines.size() < static_cast<size_t>(kRowFileHeaderLines)) lines.resize(kRowFileHeaderLines);
        rowCount = static_cast<int>(lines.size()) - kRowFileHeaderLines;
        // Must be emptied before drawing, or the scaling below would hit an earlier round's
        // entities again.
        createdIds.clear();
        // A catalogue that failed is left as drawn, unscaled, and not
        // offered again.
        if (!(dlg.useTemplate ? DrawFromTemplate(dlg.templateId, base) : DrawPages(dlg.layoutNo, base))) return;
        // Scaling is centred on the base point, which therefore stays put while page spacing grows
        // too: at scale 2 the 310 step becomes 620.
        const cad::Matrix3d scaling = cad::Matrix3d::scaling(dlg.scale, dlg.scale, dlg.scale, base);
        for (cad::ObjectId id : createdIds) cad::transformEntity(*m_db, id, scaling);
        ed->markModified();
        ed->zoomExtents();
        if (ui::AfxMessageBox("图纸目录绘制成功,是否继续!", ui::MB_YESNO | ui::MB_ICONINFORMATION) != ui::IDYES) return;
    }
}

}  // namespace folio
