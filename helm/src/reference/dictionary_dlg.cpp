/*
 * One dialog for four small tables, in which ending a cell edit is the save. A constant
 * DictionaryKind supplies the texts, the rights and the table, and the overrides here work on
 * m_entries. An id below 0 marks an entry that exists only on screen: its first complete edit
 * inserts it, later ones update it. m_entries holds the texts as last read or stored, and an
 * update compares the stored row with them, so they change only after a write succeeded.
 */
#include "reference/dictionary_dlg.h"

#include "admin/catalog_reach.h"
#include "dbops/sql/column_widths.h"
#include "dbops/text/trims.h"
#include "people/rights.h"
#include "ui/grid_ctrl.h"

namespace helmapp {

namespace rights = helm::rights;

namespace {

constexpr const char* kDictionarySaveFailed = "保存失败！";

// The fields go by position. The 0 after the button text is editRight, so the grid is editable for
// everyone, though changing a stored entry still takes modifyRight; the last 0 means no built-in
// rows.
const DictionaryKind kProjectTypeKind{
    "CProjectTypeDlg", "工程类型管理", &helm::kProjectTypes, 25, {{"工程类型", 220}}, "新增", 0,
    rights::kProjectTypeAdd, rights::kProjectTypeDelete, rights::kProjectTypeEdit, "该工程类型已存在",
    "请先选择一个工程类型名后再进行此操作!", "对不起,该工程类型名正在使用中,不能删除!", 0};
const DictionaryKind kBaseTypeKind{
    "CBaseTypeDlg", "基础类型管理", &helm::kBaseTypes, 50, {{"基础类型", 220}}, "新增", 0,
    rights::kBaseTypeAdd, rights::kBaseTypeDelete, rights::kBaseTypeEdit, "该基础类型已存在",
    "请先选择一个基础类型名后再进行此操作!", "对不起,该基础类型名正在使用中,不能删除!", 0};
const DictionaryKind kStructTypeKind{
    "CStructTypeDlg", "结构质式管理", &helm::kStructTypes, 50, {{"结构质式", 220}}, "新增", 0,
    rights::kStructTypeAdd, rights::kStructTypeDelete, rights::kStructTypeEdit, "该结构质式已存在",
    "请先选择一个结构质式名后再进行此操作!", "对不起,该结构质式名正在使用中,不能删除!", 0};
// Storing a change of a stored state takes the dialog's own right: whoever may
// edit the grid may change what it shows.
const DictionaryKind kFileStateKind{
    "CFileStateDlg", "文件状态管理", &helm::kFileStates, 20, {{"文件状态名", 0}, {"别名", 0}}, "增加",
    rights::kFileStateManage, rights::kFileStateAdd, rights::kFileStateDelete, rights::kFileStateManage,
    "文件状态或文件名称重名！", "请先选择一个状态名后再进行此操作!", "对不起,该状态名正在使用中,不能删除!", 5,
    true};

ManageLayout layoutOf(const DictionaryKind& k) {
    ManageLayout l;
    l.numberWidth = k.numberWidth;
    l.columns = k.columns;
    l.editable = true;
    l.buttons = {{CDictionaryDlg::IDC_ADD, k.addText, k.addRight},
                 {CDictionaryDlg::IDC_DELETE, "删除", k.deleteRight}};
    l.addId = CDictionaryDlg::IDC_ADD;
    l.deleteId = CDictionaryDlg::IDC_DELETE;
    l.noSelection = k.noSelection;
    return l;
}

constexpr unsigned kCentred = ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE;

}  // namespace

// m_kind is a reference, so the kind must outlive the dialog; the constants above do.
CDictionaryDlg::CDictionaryDlg(const DictionaryKind& kind, ui::Wnd* parent)
    : CManageDlg(kind.className, kind.caption, layoutOf(kind), parent), m_kind(kind) {}

CProjectTypeDlg::CProjectTypeDlg(ui::Wnd* parent) : CDictionaryDlg(kProjectTypeKind, parent) {}
CBaseTypeDlg::CBaseTypeDlg(ui::Wnd* parent) : CDictionaryDlg(kBaseTypeKind, parent) {}
CStructTypeDlg::CStructTypeDlg(ui::Wnd* parent) : CDictionaryDlg(kStructTypeKind, parent) {}
CFileStateDlg::CFileStateDlg(ui::Wnd* parent) : CDictionaryDlg(kFileStateKind, parent) {}

bool CDictionaryDlg::OnInitDialog() {
    CManageDlg::OnInitDialog();
    // layoutOf makes the grid editable for every kind; here that is taken back from a user without
    // the right.
    if (m_kind.editRight != 0 && !HasRight(m_kind.editRight)) Grid().SetEditable(false);
    // "删除" acts on the focus cell's row: the row right-clicked is the one meant.
    if (m_kind.rightClickFocus)
        OnNotify(IDC_GRID, ui::NM_RCLICK, [this](ui::NotifyInfo& info) {
            if (Grid().IsValid(info.row, info.column)) Grid().SetFocusCell(info.row, info.column);
        });
    Grid().AutoSizeRows();
    Grid().ExpandColumnsToFit(false);
    return true;
}

void CDictionaryDlg::LoadRecords() {
    // A list that cannot be read leaves only the header row.
    if (!helm::LoadDictionary(*m_kind.table, m_entries)) m_entries.clear();
}

void CDictionaryDlg::FillCells(int row, int index) {
    ui::GridCtrl& g = Grid();
    const helm::DictionaryEntry& e = m_entries[size_t(index)];
    g.SetItemText(row, 1, e.name);
    if (m_kind.table->aliasColumn) g.SetItemText(row, 2, e.alias);
    for (int c = 0; c < g.GetColumnCount(); ++c) g.SetItemFormat(row, c, kCentred);
    // Built-ins are told by position: LoadDictionary orders by id, so with builtIns 5 the entries
    // 0 to 4 are the five lowest ids. Only the name is locked here, not the alias.
    if (index < m_kind.builtIns) g.SetItemState(row, 1, g.GetItemState(row, 1) | ui::GVIS_READONLY);
}

void CDictionaryDlg::RemoveRecord(int index) { m_entries.erase(m_entries.begin() + index); }

void CDictionaryDlg::OnAdd() {
    // Nothing is stored until the new row has its texts.
    m_entries.push_back({});
    const int row = AppendRow();
    Grid().SetFocus();
    Grid().SetFocusCell(row, 1);
}

std::string CDictionaryDlg::DeleteRefusal(int index, unsigned&) {
    return index < m_kind.builtIns ? "此行不可以删除!" : "";
}

std::string CDictionaryDlg::InUseMessage(int index) {
    const helm::DictionaryEntry& e = m_entries[size_t(index)];
    if (e.id < 0) return {};
    const int used = helm::IsDictionaryEntryUsed(*m_kind.table, e.id);
    // An entry whose use cannot be checked is kept.
    if (used < 0) return layout().deleteFailed;
    return used ? m_kind.inUse : "";
}

// An entry that was never stored counts as deleted without a call to the database.
bool CDictionaryDlg::DeleteFromDatabase(int index) {
    const helm::DictionaryEntry& e = m_entries[size_t(index)];
    return e.id < 0 || helm::DeleteDictionaryEntry(*m_kind.table, e.id);
}

// The edit passes its checks in a fixed order: complete texts, right, width, duplicates, then the
// write. Name and alias are both read from the row whichever cell was edited, because they are
// stored together. The result is false for an unknown row, a missing right and a failed look or
// write.
bool CDictionaryDlg::OnCellEdited(int row, int, const std::string&) {
    const int index = IndexOfRow(row);
    if (index < 0) return false;
    helm::DictionaryEntry& e = m_entries[size_t(index)];
    ui::GridCtrl& g = Grid();
    const bool withAlias = m_kind.table->aliasColumn != nullptr;
    const std::string name = dbops::TrimWhiteSpace(g.GetItemText(row, 1));
    const std::string alias = withAlias ? dbops::TrimWhiteSpace(g.GetItemText(row, 2)) : std::string();
    // An entry is stored once it has all its texts; until then the row only shows what was typed.
    if (name.empty() || (withAlias && alias.empty())) return true;
    // A change the user may not store is not shown as stored.
    if (e.id >= 0 && !HasRight(m_kind.modifyRight)) return false;
    // Neither engine holds a text to its column's width: a longer one is refused here, nothing stored.
    const helm::DictionaryTable& t = *m_kind.table;
    // The alias is measured only when the name fits, so one edit brings up one message at most.
    std::string tooWide = dbops::TooWideText(m_kind.columns[0].header, t.table, t.nameColumn, name);
    if (tooWide.empty() && withAlias) tooWide = dbops::TooWideText(m_kind.columns[1].header, t.table, t.aliasColumn, alias);
    if (!tooWide.empty()) {
        MessageBox(tooWide, "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        g.SetFocus();
        g.SetFocusCell(row, 1);
        return true;
    }
    // e.id leaves the entry's own row out of the search; the negative id of a new entry leaves out
    // none. This look tells which cells to mark, and the write asks again inside its transaction.
    const int found = helm::FindDictionaryTexts(*m_kind.table, name, alias, e.id);
    if (found < 0) {
        MessageBox(kDictionarySaveFailed, "提示", ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    if (found != 0) {
        MessageBox(m_kind.duplicate, "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        // Bit 1 stands for the name and bit 2 for the alias, so 3 marks both cells.
        if (found & 1) g.SetItemText(row, 1, g.GetItemText(row, 1) + kMarkUsed);
        if (found & 2) g.SetItemText(row, 2, g.GetItemText(row, 2) + kMarkUsed);
        g.SetFocus();
        g.SetFocusCell(row, g.GetColumnCount() - 1);
        return true;
    }
    // Texts another workstation stored since the look above: refused as a
    // duplicate, and the grid shows what is stored.
    auto tellTaken = [this] {
        MessageBox(m_kind.duplicate, "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        // LoadRecords refills m_entries, which e refers into, so e must not be used after a
        // reload; the paths that reload return at once.
        Reload();
        return true;
    };
    if (e.id < 0) {
        const int id = helm::InsertDictionaryEntry(*m_kind.table, name, alias);
        if (id == helm::kDictionaryTextsTaken) return tellTaken();
        if (id < 0) {
            helm::TellWriteFailure(this, kDictionarySaveFailed, "提示", ui::MB_OK | ui::MB_ICONERROR);
            return false;
        }
        // With the id set, the next edit of this row updates it instead of inserting a second one.
        e.id = id;
    } else if (const int stored = helm::UpdateDictionaryEntry(*m_kind.table, e, name, alias); stored == 0) {
        helm::TellRecordChanged(this, "提示", [this] { Reload(); });
        return true;
    } else if (stored == helm::kDictionaryTextsTaken) {
        return tellTaken();
    } else if (stored < 0) {
        helm::TellWriteFailure(this, kDictionarySaveFailed, "提示", ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    // The next update compares the stored row with these texts; left as they were, it would take
    // this user's own change for another workstation's.
    e.name = name;
    e.alias = alias;
    return true;
}

}  // namespace helmapp
