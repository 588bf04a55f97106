/*
 * Shows the attributes beside editable keywords, keeps the attribute table in step with the grid,
 * and hands the result to the wizard's sheet. An add or delete goes to the database first and
 * reaches the grid only if that succeeded. Leaving the page rebuilds the sheet's keyword list and
 * writes a text copy. Row 0 is the heading, and grid row r and element r - 1 of m_rowIds describe
 * the same attribute, so the two must change together.
 */
#include "checkin/set_keyword.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "checkin/keyword_sheet.h"
#include "dbops/drawings/attributes.h"
#include "dbops/sql/conn.h"
#include "query/query_pattern.h"
#include "shell/db_connection.h"
#include "shell/system_settings.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/help.h"
#include "ui/message_box.h"
#include "win/files.h"

namespace folio {

namespace {

constexpr unsigned kKeywordCentred = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE;

// The module connection as the data layer takes it; not ok when it cannot be opened.
dbops::Conn moduleConn() {
    CDBConnection& m = ModuleConnection();
    m.Open();
    m.EnsureOpen();
    dataaccess::CAdoDatabase* db = m.Database();
    if (db && db->IsOpen()) return dbops::Conn::Use(*db);
    return dbops::Conn::PerCall();
}

}  // namespace

std::string FstampHelpFile() {
    CSystemSettings& s = ModuleSettings();
    s.LoadConfig();
    // The two parts are joined with no separator between them, so serverDir has to bring its own
    // trailing slash.
    return s.serverDir + "bin/ZUNRO.HLP";
}

CSetKeyword::CSetKeyword(int wizardKind) : PropertyPage("CSetKeyword", "Step 1 of 2 选择关键字"), m_nWizardKind(wizardKind) {}

void CSetKeyword::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* hint = new QLabel(
        "    请将图档中的图签上所有的固定文本列为图签上的关键字,并与左边的属性名一一对应,然后点击[下一步]按钮。"
        "注意:图档中的图签必须相同,否则将无法自动识别!");
    hint->setWordWrap(true);
    lay->addWidget(hint);
    m_grid = &Add<ui::GridCtrl>(IDC_GRID);
    m_grid->widget()->setMinimumSize(400, 220);
    lay->addWidget(m_grid->widget(), 1);
    auto* box = new QGroupBox("添加属性");
    auto* row = new QHBoxLayout(box);
    row->addWidget(new QLabel("属性名:"));
    row->addWidget(Add<ui::Edit>(IDC_NEW_ATTR).widget(), 1);
    row->addWidget(Add<ui::Button>(IDC_ADD, "添加").widget());
    row->addWidget(Add<ui::Button>(IDC_DELETE, "删除属性").widget());
    lay->addWidget(box);
    widget()->resize(460, 360);
    OnCommand(IDC_ADD, [this] { OnAddAttribute(); });
    OnCommand(IDC_DELETE, [this] { OnDeleteAttribute(); });
}

void CSetKeyword::DoDataExchange(ui::DataExchange& dx) { dx.Text(IDC_NEW_ATTR, m_strNewAttr); }

bool CSetKeyword::OnInitDialog() {
    PropertyPage::OnInitDialog();
    ModuleConnection().Open();
    if (ui::PropertySheet* sheet = GetSheet()) sheet->PostWizardButtons(ui::PSWIZB_NEXT);
    // Kept with the other temporary files, never in the host's current folder.
    std::string temp;
    GetZTempPath(260, temp);
    m_strKeywordFile = temp + "Dor2ovu_kword.dat";
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetColumnCount(2);
    m_grid->SetRowCount(1);
    // The page is laid out first, so the grid knows the width it fills.
    if (QLayout* lay = widget()->layout()) lay->activate();
    m_grid->SetColumnWidth(0, 25);
    m_grid->ExpandColumnsToFit(true);
    m_grid->SetItemText(0, 0, "属性名");
    m_grid->SetItemText(0, 1, "图签上的关键字");
    m_grid->SetItemFormat(0, 0, kKeywordCentred);
    m_grid->SetItemFormat(0, 1, kKeywordCentred);
    m_grid->SetFixedRowSelection(false);
    m_grid->SetFixedColumnSelection(false);
    FillAttributeRows();
    m_grid->SetEditable(true);
    SetHelpTopic(FstampHelpFile(), kFstampHelpTopic);
    return true;
}

void CSetKeyword::FillAttributeRows() {
    std::vector<dbops::AttributeDef> defs;
    {
        dbops::Conn c = moduleConn();
        // A failed read may leave some rows in defs, so they are dropped and the page shows the
        // heading alone.
        if (!c.ok() || !dbops::ReadAttributeDefs(c, defs)) defs.clear();
    }
    m_rowIds.clear();
    m_grid->SetRowCount(static_cast<int>(defs.size()) + 1);
    for (size_t i = 0; i < defs.size(); ++i) {
        const int r = static_cast<int>(i) + 1;
        m_grid->SetItemText(r, 0, defs[i].name);
        // The keyword starts as the attribute's own name, so only labels that read differently on
        // the drawing need typing.
        m_grid->SetItemText(r, 1, defs[i].name);
        m_grid->SetItemFormat(r, 0, kKeywordCentred);
        m_grid->SetItemFormat(r, 1, kKeywordCentred);
        m_rowIds.push_back(defs[i].id);
    }
}

void CSetKeyword::warn(const std::string& text) { ui::MessageBox(this, text, "", ui::MB_OK | ui::MB_ICONEXCLAMATION); }

bool CSetKeyword::AddAttributeToDb() {
    UpdateData(true);
    if (m_strNewAttr.empty()) {
        warn("新属性名不能为空!");
        return false;
    }
    // The comparison is exact, so names that differ only in case count as different. The heading
    // in row 0 is passed over.
    for (int r = 1; r < m_grid->GetRowCount(); ++r)
        if (m_grid->GetItemText(r, 0) == m_strNewAttr) {
            warn("属性名： " + m_strNewAttr + " 已存在，不能重复添加。");
            return false;
        }
    dbops::Conn c = moduleConn();
    dbops::NewAttribute a;
    a.name = m_strNewAttr;
    const int id = dbops::AddAttribute(c, a);
    if (id < 1) return false;
    // The id goes in before its grid row exists; OnAddAttribute must append that row next, or ids
    // and rows no longer match.
    m_rowIds.push_back(id);
    return true;
}

void CSetKeyword::OnAddAttribute() {
    if (!AddAttributeToDb()) return;
    const int r = m_grid->GetRowCount();
    m_grid->SetRowCount(r + 1);
    m_grid->SetItemText(r, 0, m_strNewAttr);
    m_grid->SetItemText(r, 1, m_strNewAttr);
    m_grid->SetItemFormat(r, 0, kKeywordCentred);
    m_grid->SetItemFormat(r, 1, kKeywordCentred);
    m_grid->SetFocusCell(r, 0);
    m_grid->Refresh();
}

bool CSetKeyword::DeleteAttributeFromDb(const std::string& name) {
    dbops::Conn c = moduleConn();
    int id = 0;
    // found is negative on failure and 0 when no attribute has the name; otherwise id holds the
    // one to remove.
    const int found = dbops::FindAttributeByName(c, name, id);
    // A lookup that fails keeps the row: only an attribute the table no longer has leaves.
    if (found < 0) return false;
    if (found == 0) return true;
    // Only a result of 1 counts as success; with any other the row stays in the grid.
    return dbops::RemoveAttribute(c, id) == 1;
}

void CSetKeyword::OnDeleteAttribute() {
    // Row 0 is the heading, so the ten protected attributes stand in rows 1 to 10 and row 11 is
    // the first that can go. A negative row is refused by the same test.
    const int row = m_grid->GetFocusCell().row;
    // The first ten attributes are the system's own.
    if (row < 11 || row >= m_grid->GetRowCount()) {
        warn(kInUseMessage);
        return;
    }
    if (!DeleteAttributeFromDb(m_grid->GetItemText(row, 0))) {
        warn(kInUseMessage);
        return;
    }
    m_grid->DeleteRow(row);
    // Row 11 owns element 10; erasing it moves the later ids up together with their rows.
    if (static_cast<size_t>(row - 1) < m_rowIds.size()) m_rowIds.erase(m_rowIds.begin() + (row - 1));
    m_grid->Refresh();
}

int CSetKeyword::OnWizardNext() {
    CMyPropSheet* sheet = KeywordSheetOf(*this);
    if (sheet) sheet->PostWizardButtons(ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
    if (sheet) {
        // Started anew, so going back and then forward again does not double the list.
        sheet->m_keywords.clear();
        int count = 0;
        for (int r = 1; r < m_grid->GetRowCount(); ++r) {
            KeywordItem item;
            item.strAttrName = m_grid->GetItemText(r, 0);
            // A blank keyword still yields an item with its attributeId, but nIndex stays -1 and
            // the keyword "void". A keyword in row 3 gives nIndex 2. The count covers only filled
            // keywords, so it can be less than the list's size.
            const std::string keyword = m_grid->GetItemText(r, 1);
            item.attributeId = static_cast<size_t>(r - 1) < m_rowIds.size() ? m_rowIds[r - 1] : 0;
            if (!keyword.empty()) {
                item.nIndex = r - 1;
                item.strKeyword = keyword;
                ++count;
            }
            sheet->m_keywords.push_back(item);
        }
        sheet->m_nKeywordCount = count;
    }
    writeKeywordFile();
    return PropertyPage::OnWizardNext();
}

void CSetKeyword::writeKeywordFile() {
    std::string text;
    // Starts at row 0, so the first line of the copy holds the headings.
    for (int r = 0; r < m_grid->GetRowCount(); ++r) {
        for (int c = 0; c < m_grid->GetColumnCount(); ++c) text += (c ? "," : "") + m_grid->GetItemText(r, c);
        text += "\n";
    }
    // Nothing reads the copy back: a failure is told and the wizard goes on.
    if (m_strKeywordFile.empty() || !win::ReplaceFile(m_strKeywordFile, text))
        ui::MessageBox(this, "Unable to save grid list", "", ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

bool CSetKeyword::OnCommandHelp() {
    // Help opens for wizard kind 2 alone, yet the request counts as handled either way.
    if (m_nWizardKind == 2) ui::ShowHelp(FstampHelpFile(), kFstampHelpTopic);
    return true;
}

}  // namespace folio
