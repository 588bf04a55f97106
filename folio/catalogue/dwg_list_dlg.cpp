/*
 * Runs the dialog that puts a drawing catalogue's rows together and saves them with their settings
 * for drawing. Opening it restores the user's last choices from the row file, then fills projects,
 * specialities and rows in that order, because each query needs the selection made before it. The
 * rows as read stay in drawingRows, while moves, edits and removals work on the list control,
 * mostly by copying it out with takeRows, changing the copy and putting it back with putRows. OK
 * turns the list and the settings into the lines of the row file, whose header positions must
 * match those read back at opening.
 */
#include "catalogue/dwg_list_dlg.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "catalogue/dwg_list_stamp_dlg.h"
#include "catalogue/dwg_list_style_dlg.h"
#include "catalogue/layouts.h"
#include "catalogue/row_dialogs.h"
#include "catalogue/row_file.h"
#include "query/catalogue_rows.h"
#include "query/people_lists.h"
#include "shell/db_connection.h"
#include "shell/system_settings.h"
#include "ui/message_box.h"
#include "win/gbk.h"

namespace folio {

namespace {

constexpr const char* kInfo = "提示信息";
// The index of a heading plus 4 is its list column, so A2 at index 2 belongs to column 6; the
// widths and headings in OnInitDialog keep the same order.
constexpr const char* kSizeHeadings[5] = {"A0", "A1", "A2", "A3", "A4"};

// Empty pieces are kept, so a field's position stays meaningful: "a&&b" gives "a", "" and "b". The
// result has at least one element, and an empty text gives a single empty piece, which callers
// that list the pieces have to skip.
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t pos = 0;
    for (;;) {
        const size_t p = text.find(sep, pos);
        parts.push_back(text.substr(pos, p == std::string::npos ? std::string::npos : p - pos));
        if (p == std::string::npos) return parts;
        pos = p + 1;
    }
}

int toInt(const std::string& text) { return layout::HeaderNumber(text); }

// The module keeps the widened project drop-down while it is loaded.
bool& projectDropWidened() {
    static bool widened = false;
    return widened;
}

}  // namespace

CDwgListDlg::CDwgListDlg() : ui::Dialog("CDwgListDlg", "绘制图纸目录") {}

void CDwgListDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QString::fromUtf8("设计院名称：")), 0, 0);
    m_institutes = &Add<ui::ComboBox>(IDC_INSTITUTE, ui::CBS_DROPDOWN | ui::CBS_SORT);
    top->addWidget(m_institutes->widget(), 0, 1, 1, 3);
    auto* status = new QHBoxLayout;
    // The group has to be opened before its two buttons are added, so that 进行 and 完成 exclude each
    // other.
    NewRadioGroup();
    status->addWidget(Add<ui::Button>(IDC_RUNNING, "进行", ui::BS_AUTORADIOBUTTON | ui::WS_GROUP).widget());
    status->addWidget(Add<ui::Button>(IDC_FINISHED, "完成", ui::BS_AUTORADIOBUTTON).widget());
    top->addLayout(status, 0, 4);
    top->addWidget(new QLabel(QString::fromUtf8("项目名称：")), 1, 0);
    m_projects = &Add<ui::ComboBox>(IDC_PROJECT, ui::CBS_DROPDOWNLIST);
    top->addWidget(m_projects->widget(), 1, 1);
    top->addWidget(new QLabel(QString::fromUtf8("专业名称：")), 1, 2);
    m_specialities = &Add<ui::ComboBox>(IDC_SPECIALITY, ui::CBS_DROPDOWNLIST | ui::CBS_SORT);
    top->addWidget(m_specialities->widget(), 1, 3);
    top->addWidget(new QLabel(QString::fromUtf8("字体类型：")), 2, 0);
    m_fonts = &Add<ui::ComboBox>(IDC_FONT, ui::CBS_DROPDOWNLIST);
    top->addWidget(m_fonts->widget(), 2, 1);
    top->addWidget(Add<ui::Button>(IDC_USE_TEMPLATE, "自定义模板", ui::BS_AUTOCHECKBOX).widget(), 2, 2);
    top->addWidget(Add<ui::Button>(IDC_LAYOUT, "模板设置").widget(), 2, 3);
    top->addWidget(Add<ui::Button>(IDC_TEMPLATES, "模板管理").widget(), 2, 4);
    lay->addLayout(top);
    lay->addWidget(new QLabel(QString::fromUtf8("图纸目录：")));
    m_list = &Add<CSortableListCtrl>(IDC_ROWS, ui::LVS_SHOWSELALWAYS);
    m_list->widget()->setMinimumSize(700, 300);
    lay->addWidget(m_list->widget(), 1);
    auto* commands = new QHBoxLayout;
    for (auto [id, text] : {std::pair{int(IDC_UP), "↑"}, std::pair{int(IDC_DOWN), "↓"},
                            std::pair{int(IDC_MOVE), "↑↓"}, std::pair{int(IDC_ADD), "新增"},
                            std::pair{int(IDC_EDIT), "编辑"}, std::pair{int(IDC_REMOVE), "移除"}})
        commands->addWidget(Add<ui::Button>(id, text).widget());
    lay->addLayout(commands);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QString::fromUtf8("状态栏：")));
    bottom->addWidget(Add<ui::Static>(IDC_TOTALS).widget(), 1);
    bottom->addWidget(Add<ui::Button>(ui::IDOK, "绘制", ui::BS_DEFPUSHBUTTON).widget());
    bottom->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(bottom);

    // Handlers are bound after the controls exist. Project and speciality lead to loadRows,
    // directly or through onProjectChanged, whereas the row commands change only what is listed.
    OnNotify(IDC_PROJECT, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { onProjectChanged(); });
    OnNotify(IDC_PROJECT, ui::CBN_DROPDOWN, [this](ui::NotifyInfo&) { onDropDown(); });
    OnNotify(IDC_SPECIALITY, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { loadRows(); });
    OnCommand(IDC_RUNNING, [this] { onStatus(0); });
    OnCommand(IDC_FINISHED, [this] { onStatus(1); });
    OnCommand(IDC_USE_TEMPLATE, [this] { enableTemplateButtons(); });
    OnCommand(IDC_LAYOUT, [this] { onLayout(); });
    OnCommand(IDC_TEMPLATES, [this] { onTemplates(); });
    OnCommand(IDC_UP, [this] { onUp(); });
    OnCommand(IDC_DOWN, [this] { onDown(); });
    OnCommand(IDC_MOVE, [this] { onMoveTo(); });
    OnCommand(IDC_ADD, [this] { onAdd(); });
    OnCommand(IDC_EDIT, [this] { onEdit(); });
    OnCommand(IDC_REMOVE, [this] { onRemove(); });
    OnNotify(IDC_ROWS, ui::NM_CLICK, [this](ui::NotifyInfo& n) { onListClick(n.item); });
    OnNotify(IDC_ROWS, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { onEdit(); });
    OnNotify(IDC_ROWS, ui::LVN_COLUMNCLICK, [this](ui::NotifyInfo& n) { m_list->OnColumnClick(n.subItem); });
}

bool CDwgListDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // Nothing is selected yet, and these four commands act on selected rows; onListClick enables
    // them. 编辑 stays enabled and reports a missing selection itself.
    for (int id : {int(IDC_UP), int(IDC_DOWN), int(IDC_MOVE), int(IDC_REMOVE)}) EnableDlgItem(id, false);
    useTemplate = false;

    CSystemSettings settings;
    // The connection is opened before the first query, which is the user's name just below.
    ModuleConnection().Open();
    settings.LoadConfig();
    m_userId = settings.userId;
    std::string name;
    // Any result but 0 ends the setup here: the dialog still opens, but with empty drop-downs and
    // a list without columns.
    if (ReadUserFirstName(m_userId, name) != 0) return true;
    SetWindowText("绘制图纸目录 (当前用户: " + name + ")");

    std::string institutes;
    GetRefCompanyName(institutes, 0);
    for (const std::string& piece : split(institutes, ';'))
        if (!piece.empty()) m_institutes->AddString(piece);
    if (m_institutes->GetCount() > 0) m_institutes->SetCurSel(0);

    std::vector<std::string> saved;
    // The length is tested before any position is used, and the first line must be this user's id.
    // A file left by somebody else is ignored and the defaults below apply.
    if (ReadRowFile(saved) && saved.size() >= static_cast<size_t>(kRowFileHeaderLines) &&
        saved[0] == std::to_string(m_userId)) {
        m_institutes->SetWindowText(saved[1]);
        // Anything but 1 counts as running, so projectStatus stays 0 or 1 and fillProjects can
        // choose between its two lists by it.
        projectStatus = toInt(saved[2]) == 1 ? 1 : 0;
        savedProjectIndex = std::max(0, toInt(saved[3]));
        savedSpecialtyIndex = std::max(0, toInt(saved[4]));
        layoutNo = toInt(saved[11]);
        useTemplate = toInt(saved[17]) == 1;
        templateId = toInt(saved[18]);
        // Read as an integer: 125.50 comes back as 125.
        scale = toInt(saved[19]);
    } else {
        savedProjectIndex = savedSpecialtyIndex = 0;
        layoutNo = 0;
        templateId = getDefaultStampId();
    }
    // A layout the engine has no table for falls back to the first.
    if (!layout::BuiltIn(layoutNo)) layoutNo = 0;
    // The scale has to be positive; zero or a negative number from the file becomes 100. Without a
    // usable file the member's initial 100 stands.
    if (scale <= 0) scale = 100.0;
    // The check boxes are set from the restored values before enableTemplateButtons runs, since
    // that method reads useTemplate back from its box.
    CheckDlgButton(IDC_FINISHED, projectStatus == 1 ? 1 : 0);
    CheckDlgButton(IDC_RUNNING, projectStatus == 0 ? 1 : 0);
    CheckDlgButton(IDC_USE_TEMPLATE, useTemplate ? 1 : 0);

    // fillProjects relies on projectStatus and savedProjectIndex restored above, and
    // fillSpecialties on the project it selects. If either fails, the list gets no columns and no
    // rows.
    if (fillProjects() && fillSpecialties()) {
        const int widths[10] = {50, 50, 50, 155, 40, 40, 40, 40, 40, 135};
        const char* headings[10] = {"序号", "图别", "图号", "图纸名称", "A0", "A1", "A2", "A3", "A4", "备注"};
        m_list->SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
        for (int c = 0; c < columnCount; ++c)
            m_list->InsertColumn(c, headings[c], c >= 4 && c <= 8 ? ui::LVCFMT_CENTER : ui::LVCFMT_LEFT, widths[c]);
        loadRows();
    }
    enableTemplateButtons();
    for (const std::string& s : textStyleNames) {
        const int at = m_fonts->AddString(s);
        std::string up = s;
        for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The comparison uses an upper-cased copy, so "zlist" is found as well while the list
        // shows the style's own spelling. Without such a style no font is selected, and OnOK then
        // leaves fontName empty.
        if (up == "ZLIST") m_fonts->SetCurSel(at);
    }
    return true;
}

// Gives 0 when no project is selected, and the queries and the rows key are then given that 0. The
// id comes from the item data, because the visible text carries indentation.
int CDwgListDlg::selectedProjectId() const {
    const int sel = m_projects->GetCurSel();
    return sel < 0 ? 0 : static_cast<int>(m_projects->GetItemData(sel));
}

int CDwgListDlg::selectedSpecialityId() const {
    const int sel = m_specialities->GetCurSel();
    return sel < 0 ? 0 : static_cast<int>(m_specialities->GetItemData(sel));
}

// Lists the user's projects of the current status as an indented tree, together with the ancestors
// needed to show where they belong. Returns false when a read fails. A user without projects gets
// a message and true, so that the dialog can still be used to draw an empty frame.
bool CDwgListDlg::fillProjects() {
    m_projects->ResetContent();
    activeProjects.clear();
    finishedProjects.clear();
    if (!getUserPrj(m_userId, activeProjects, finishedProjects)) return false;
    if (activeProjects.empty() && finishedProjects.empty()) {
        ui::MessageBox(this, "您没有参与任何项目!\n将继续以绘制图纸目录框架!", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        return true;
    }
    const auto& own = projectStatus == 0 ? activeProjects : finishedProjects;
    std::vector<unsigned> ids, expanded;
    for (const auto& p : own) ids.push_back(p.id);
    if (!GetProjectsWithAncestors(ids, expanded)) {
        ui::MessageBox(this, "获取多级项目失败!", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    // The names and the parents are read once for the whole list.
    const auto names = GetPrjNames(expanded);
    // The parents are read only when there are names to list. With no names the optional stays
    // empty, which is harmless because the loop below skips every id before it reaches the
    // dereference.
    const auto parents = names.empty() ? std::optional<dbops::ParentCodes>{} : ReadProjectParents();
    if (!names.empty() && !parents) {
        ui::MessageBox(this, "读取数据库失败", "错误", ui::MB_OK | ui::MB_ICONERROR);
        return false;
    }
    for (unsigned id : expanded) {
        const auto named = names.find(static_cast<int>(id));
        if (named == names.end()) continue;
        const std::string& name = named->second;
        const int parent = dbops::ParentOf(*parents, static_cast<int>(id));
        // A parent of 0 marks a top-level project, which is appended at the end without
        // indentation.
        if (parent == 0) {
            m_projects->SetItemData(m_projects->InsertString(-1, name), id);
            continue;
        }
        int parentItem = -1;
        for (int i = 0; i < m_projects->GetCount(); ++i)
            if (static_cast<int>(m_projects->GetItemData(i)) == parent) parentItem = i;
        // A child can be placed only once its parent is listed, so expanded has to bring ancestors
        // first; a project whose parent is not found is left out.
        if (parentItem < 0) continue;
        // One level deeper than the parent, four blanks a level.
        const std::string parentText = m_projects->GetLBText(parentItem);
        const size_t parentIndent = parentText.find_first_not_of(' ') == std::string::npos
                                        ? parentText.size()
                                        : parentText.find_first_not_of(' ');
        // A parent indented by 4 blanks gives 4 / 4 * 4 + 4 = 8 for its child. The child goes
        // directly under the parent, so of two siblings the one inserted later stands above the
        // earlier one.
        const std::string indent(parentIndent / 4 * 4 + 4, ' ');
        m_projects->SetItemData(m_projects->InsertString(parentItem + 1, indent + name), id);
    }
    // Ancestors are listed only for the tree's sake, so the saved position is accepted only if it
    // falls on a project of the user's own.
    auto isOwn = [&](int item) {
        if (item < 0 || item >= m_projects->GetCount()) return false;
        const unsigned id = static_cast<unsigned>(m_projects->GetItemData(item));
        return std::any_of(own.begin(), own.end(), [&](const NameIdItem& p) { return p.id == id; });
    };
    if (isOwn(savedProjectIndex)) {
        m_projects->SetCurSel(savedProjectIndex);
    } else {
        // Otherwise the first of the user's own projects is selected. The test for an empty list
        // must come before front(); with no match the selection is left as it is.
        for (int i = 0; i < m_projects->GetCount(); ++i)
            if (!own.empty() && static_cast<unsigned>(m_projects->GetItemData(i)) == own.front().id) {
                m_projects->SetCurSel(i);
                break;
            }
    }
    return true;
}

bool CDwgListDlg::fillSpecialties() {
    m_specialities->ResetContent();
    specialties.clear();
    if (!GetSpecialName(selectedProjectId(), specialties)) return false;
    // The drop-down sorts its entries, so the id is attached at the position AddString returns and
    // not at the loop's count.
    for (const auto& s : specialties) m_specialities->SetItemData(m_specialities->AddString(s.name), s.id);
    // The saved index is a position in the sorted drop-down. If this project has fewer
    // specialities, none is selected and selectedSpecialityId gives 0.
    if (savedSpecialtyIndex < m_specialities->GetCount()) m_specialities->SetCurSel(savedSpecialtyIndex);
    return true;
}

void CDwgListDlg::loadRows() {
    // Layouts 7 and 8 both need the edition column and so share a key: switching between them
    // lists the same rows again, with the last column worded differently.
    const RowsKey key{selectedProjectId(), selectedSpecialityId(), layoutNo == 7 || layoutNo == 8};
    // A choice that leaves project, speciality and edition column as they
    // were lists the rows read for them again, without reading them again.
    if (rowsRead && *rowsRead == key) {
        showRows();
        return;
    }
    ui::WaitCursor wait;
    // The key is cleared before reading and set only after success, so a failed read is tried
    // again at the next call and cannot pass for a result.
    rowsRead.reset();
    drawingRows.clear();
    rowFileIds.clear();
    if (!getDwgList(key.project, key.speciality, drawingRows, projectNumber, key.withEdition, rowFileIds)) {
        drawingRows.clear();
        rowFileIds.clear();
        m_list->DeleteAllItems();
        updateTotals();
        return;
    }
    rowsRead = key;
    // A second copy is kept because BuildRowFileLines overwrites rowFileIds with the ids in list
    // order, which may no longer match drawingRows.
    readFileIds = rowFileIds;
    showRows();
}

void CDwgListDlg::showRows() {
    // The rows' files as read: OK's row file rewrites rowFileIds from the list.
    rowFileIds = readFileIds;
    m_list->DeleteAllItems();
    for (size_t i = 0; i < drawingRows.size(); ++i) {
        // A row is separated by '&': field 2 holds the values, themselves separated by '@', field
        // 3 the sheet size and field 4 the edition. Both lambdas give an empty text for a missing
        // piece, so a short row leaves blank cells.
        const auto fields = split(drawingRows[i], '&');
        auto field = [&](size_t k) { return k < fields.size() ? fields[k] : std::string(); };
        const auto values = split(field(2), '@');
        auto value = [&](size_t k) { return k < values.size() ? values[k] : std::string(); };
        const int row = m_list->AddItem(static_cast<int>(i), std::to_string(i + 1));
        m_list->SetItemText(row, 1, value(1));
        // The values come as name, then number, while the list shows the number first; hence value
        // 3 in column 2 and value 2 in column 3.
        m_list->SetItemText(row, 2, value(3));
        m_list->SetItemText(row, 3, value(2));
        // Only the first two characters decide the size: "a1+1/4" becomes "A1" and puts a 1 in
        // column 5. A size outside A0 to A4 marks no column.
        std::string size = field(3).substr(0, 2);
        for (char& c : size) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (int s = 0; s < 5; ++s) m_list->SetItemText(row, 4 + s, size == kSizeHeadings[s] ? "1" : " ");
        // With an edition of 2, layout 7 shows "第 2 版" and layout 8 just "2"; other layouts leave
        // the remark blank.
        m_list->SetItemText(row, 9, layoutNo == 7 ? "第 " + field(4) + " 版" : layoutNo == 8 ? field(4) : " ");
        m_list->SetItemData(row, i < rowFileIds.size() ? rowFileIds[i] : 0);
    }
    updateTotals();
}

// Works from the listed cells, so manual changes count, and sets extraSheets as a side effect,
// which the row file's sheet count relies on.
std::string CDwgListDlg::TotalsText() {
    extraSheets = 0;
    int counts[5] = {0, 0, 0, 0, 0};
    const int n = m_list->GetItemCount();
    for (int r = 0; r < n; ++r)
        for (int s = 0; s < 5; ++s) {
            const std::string cell = TrimBlanks(m_list->GetItemText(r, 4 + s));
            if (cell.empty()) continue;
            const int v = toInt(cell);
            counts[s] += v;
            // A row already counts as one sheet, so only the surplus is added. Three rows with the
            // cells 1, 1 and 2 give extraSheets 1 and a total of 3 + 1 = 4; a row without a size
            // still counts once through n.
            extraSheets += v - 1;
        }
    if (n == 0) return "当前项目对应的专业没有图纸，若绘制将只生成目录表头";
    std::string parts;
    for (int s = 0; s < 5; ++s) {
        if (counts[s] == 0) continue;
        if (!parts.empty()) parts += "， ";
        parts += std::string(kSizeHeadings[s]) + ": " + std::to_string(counts[s]);
    }
    if (parts.empty()) return "共 " + std::to_string(n) + " 张图纸";
    return "共 " + std::to_string(n + extraSheets) + " 张图纸\n（" + parts + "）";
}

void CDwgListDlg::updateTotals() { SetDlgItemText(IDC_TOTALS, TotalsText()); }

// The template and the built-in layout exclude each other, so exactly one of 模板管理 and 模板设置 is
// enabled. The check box is the source, and useTemplate follows it.
void CDwgListDlg::enableTemplateButtons() {
    useTemplate = IsDlgButtonChecked(IDC_USE_TEMPLATE) != 0;
    EnableDlgItem(IDC_TEMPLATES, useTemplate);
    EnableDlgItem(IDC_LAYOUT, !useTemplate);
}

void CDwgListDlg::onProjectChanged() {
    const int projectId = selectedProjectId();
    // The tree also shows ancestors, so the chosen project may be one the user takes no part in.
    // Its rows and specialities are then cleared and the totals brought in line.
    if (!hasShowPrj(CSystemSettings::ReadUID(), projectId)) {
        ui::MessageBox(this, "您未参与此项目!", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        m_list->DeleteAllItems();
        m_specialities->ResetContent();
        updateTotals();
        return;
    }
    // The specialities come first, because the speciality selected there is part of the key
    // loadRows reads by.
    if (fillSpecialties()) loadRows();
    std::string names;
    if (GetRefCompanyName(names, projectId) == 2) m_institutes->SetWindowText(names);
}

void CDwgListDlg::onStatus(int status) {
    // A click on the status already shown must not rebuild the lists, which would drop the current
    // selection and manual changes to the rows.
    if (projectStatus == status) return;
    projectStatus = status;
    savedProjectIndex = std::max(0, savedProjectIndex);
    savedSpecialtyIndex = std::max(0, savedSpecialtyIndex);
    if (fillProjects() && fillSpecialties()) loadRows();
}

void CDwgListDlg::onListClick(int item) {
    for (int id : {int(IDC_UP), int(IDC_DOWN), int(IDC_MOVE), int(IDC_REMOVE)}) EnableDlgItem(id, item >= 0);
}

// Copies the cells, file id and selection of each row, so a caller can reorder freely; the list
// stays unchanged until putRows.
std::vector<CDwgListDlg::ListRow> CDwgListDlg::takeRows() const {
    std::vector<ListRow> rows;
    for (int r = 0; r < m_list->GetItemCount(); ++r) {
        ListRow row;
        for (int c = 0; c < columnCount; ++c) row.cells.push_back(m_list->GetItemText(r, c));
        row.fid = m_list->GetItemData(r);
        row.selected = m_list->IsItemSelected(r);
        rows.push_back(std::move(row));
    }
    return rows;
}

// Replaces the whole list. File id and selection travel with each row, the focus goes to the first
// selected row and the view scrolls to the last. Column 0 is rewritten by renumber at the end, so
// callers need not correct the numbers.
void CDwgListDlg::putRows(const std::vector<ListRow>& rows) {
    m_list->DeleteAllItems();
    int last = -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        const int r = m_list->AddItem(static_cast<int>(i), rows[i].cells.empty() ? "" : rows[i].cells[0]);
        for (int c = 1; c < columnCount && static_cast<size_t>(c) < rows[i].cells.size(); ++c)
            m_list->SetItemText(r, c, rows[i].cells[static_cast<size_t>(c)]);
        m_list->SetItemData(r, rows[i].fid);
        if (rows[i].selected) {
            m_list->SetItemSelected(r, true);
            if (last < 0) m_list->SetFocusItem(r);
            last = r;
        }
    }
    renumber();
    if (last >= 0) m_list->EnsureVisible(last);
}

void CDwgListDlg::renumber() {
    for (int r = 0; r < m_list->GetItemCount(); ++r) m_list->SetItemText(r, 0, std::to_string(r + 1));
}

void CDwgListDlg::onUp() {
    auto rows = takeRows();
    const auto first = std::find_if(rows.begin(), rows.end(), [](const ListRow& r) { return r.selected; });
    if (first == rows.end()) {
        ui::MessageBox(this, "至少选择一条记录!", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    // With the first row selected nothing moves at all, even if other rows are selected too. This
    // also guarantees that the loop below has a row above every selected one.
    if (first == rows.begin()) {
        ui::MessageBox(this, "待移记录已经置首，无法再上移！", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    // Going from the top keeps a selected block together: with B and C selected, A B C D becomes B
    // A C D and then B C A D.
    for (size_t i = 1; i < rows.size(); ++i)
        if (rows[i].selected) std::swap(rows[i - 1], rows[i]);
    putRows(rows);
}

void CDwgListDlg::onDown() {
    auto rows = takeRows();
    if (std::none_of(rows.begin(), rows.end(), [](const ListRow& r) { return r.selected; })) {
        ui::MessageBox(this, "请选择一条记录!", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    if (rows.back().selected) {
        ui::MessageBox(this, "待移记录已经置尾，无法再下移！", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    // Starts at the last row but one and goes upwards, the mirror of onUp: with B and C selected,
    // A B C D becomes A B D C and then A D B C. Going downwards would carry one row past several
    // others.
    for (size_t i = rows.size() - 1; i-- > 0;)
        if (rows[i].selected) std::swap(rows[i], rows[i + 1]);
    putRows(rows);
}

void CDwgListDlg::onMoveTo() {
    auto rows = takeRows();
    std::vector<ListRow> moved;
    for (const auto& r : rows)
        if (r.selected) moved.push_back(r);
    if (moved.empty()) {
        ui::MessageBox(this, "请选择一条记录!", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    CMoveRowDlg dlg;
    dlg.listRowCount = static_cast<int>(rows.size());
    if (dlg.DoModal() != ui::IDOK) return;
    // The copies go in before row N, then the rows they were made from go.
    std::vector<ListRow> result;
    // The loop runs one step past the last row, so that target n + 1 can append. With B and D
    // selected in A B C D E and target 5, the copies go in before E and the result is A C B D E.
    for (size_t i = 0; i <= rows.size(); ++i) {
        if (i == static_cast<size_t>(dlg.targetRow - 1)) result.insert(result.end(), moved.begin(), moved.end());
        if (i < rows.size() && !rows[i].selected) result.push_back(rows[i]);
    }
    putRows(result);
}

// Puts one row from the row dialog into the list and leaves it as the only selected one. The
// entered values are ordered differently from the cells: entry 4 is the sheet count and goes to
// the column of its size, entry 5 is the remark and goes to column 9.
void CDwgListDlg::insertEntered(const std::vector<std::string>& entered, int sizeIndex, unsigned fid) {
    auto rows = takeRows();
    for (auto& r : rows) r.selected = false;
    ListRow row;
    row.cells.assign(10, std::string());
    row.cells[0] = entered[0];
    row.cells[1] = entered[1];
    row.cells[2] = entered[2];
    row.cells[3] = entered[3];
    if (sizeIndex >= 0 && sizeIndex < 5) row.cells[static_cast<size_t>(4 + sizeIndex)] = entered[4];
    row.cells[9] = entered[5];
    row.fid = fid;
    row.selected = true;
    // The entered number counts from 1 and is held within the list: 5 means index 4, 0 or less the
    // start, and a number past the end appends.
    const size_t at = std::min(rows.size(), static_cast<size_t>(std::max(0, toInt(entered[0]) - 1)));
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
    putRows(rows);
    updateTotals();
}

void CDwgListDlg::onAdd() {
    const auto rows = takeRows();
    CDwgListRowDlg dlg;
    dlg.addMode = true;
    dlg.listRowCount = static_cast<int>(rows.size());
    const auto first = std::find_if(rows.begin(), rows.end(), [](const ListRow& r) { return r.selected; });
    if (first != rows.end()) {
        dlg.rowValues = first->cells;
        // The new row is proposed right after the first selected one: index 2, shown as row 3,
        // gives number 4. Its values serve as a starting point; with no selection the last row
        // does the same.
        dlg.rowValues[0] = std::to_string(first - rows.begin() + 2);
    } else if (!rows.empty()) {
        dlg.rowValues = rows.back().cells;
        dlg.rowValues[0] = std::to_string(rows.size() + 1);
    } else {
        dlg.rowValues.assign(10, std::string());
        dlg.rowValues[0] = "1";
    }
    if (dlg.DoModal() != ui::IDOK) return;
    // A row added by hand has no drawing file behind it, hence the file id 0.
    insertEntered(dlg.rowValues, dlg.sizeIndex, 0);
}

void CDwgListDlg::onEdit() {
    auto rows = takeRows();
    const auto first = std::find_if(rows.begin(), rows.end(), [](const ListRow& r) { return r.selected; });
    if (first == rows.end()) {
        ui::MessageBox(this, "请选择一条记录!", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    CDwgListRowDlg dlg;
    dlg.addMode = false;
    dlg.listRowCount = static_cast<int>(rows.size());
    dlg.rowValues = first->cells;
    if (dlg.DoModal() != ui::IDOK) return;
    // The row shown is the row changed, the first selected one.
    const unsigned fid = first->fid;
    // The old row must leave the list before insertEntered, which reads the list afresh and would
    // otherwise keep both. The iterator stays usable because it points into the local copy. A
    // changed number moves the row.
    m_list->DeleteItem(static_cast<int>(first - rows.begin()));
    insertEntered(dlg.rowValues, dlg.sizeIndex, fid);
}

void CDwgListDlg::onRemove() {
    const auto selected = m_list->GetSelectedItems();
    if (selected.empty()) {
        ui::MessageBox(this, "请选择一条记录!", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    if (ui::MessageBox(this, "是否确定要删除所选图纸记录!", "警告", ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION) != ui::IDOK)
        return;
    // Deletes from the back, so that the indices still waiting are not shifted by the rows already
    // removed.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) m_list->DeleteItem(*it);
    renumber();
    updateTotals();
}

void CDwgListDlg::onLayout() {
    CDwgListStyleDlg dlg;
    dlg.layoutNo = layoutNo;
    dlg.scale = scale;
    if (dlg.DoModal() != ui::IDOK) return;
    const int before = layoutNo;
    layoutNo = dlg.layoutNo;
    scale = dlg.scale;
    if ((before == 7 && layoutNo == 8) || (before == 8 && layoutNo == 7)) loadRows();
}

void CDwgListDlg::onTemplates() {
    CDwgListStampDlg dlg(this);
    dlg.scale = scale;
    dlg.templateId = templateId;
    if (dlg.DoModal() != ui::IDOK) return;
    scale = dlg.scale;
    templateId = dlg.templateId;
}

void CDwgListDlg::onDropDown() {
    if (projectDropWidened()) return;
    projectDropWidened() = true;
    size_t longest = 0;
    for (int i = 0; i < m_projects->GetCount(); ++i) longest = std::max(longest, win::gbkLength(m_projects->GetLBText(i)));
    const int width = m_projects->GetDroppedWidth();
    // Allows 6.5 units of width a character: a longest name of 40 needs 260, so a drop-down 200
    // wide is widened and one of 260 is left alone.
    if (static_cast<double>(longest) > width * 2.0 / 13.0) m_projects->SetDroppedWidth(static_cast<int>(6.5 * longest));
}

// Fills the header in a fixed order, then one line a row. On false the lines are incomplete and
// must not be written.
bool CDwgListDlg::BuildRowFileLines(std::vector<std::string>& lines) {
    lines.clear();
    const int projectItem = m_projects->GetCurSel();
    const int specialityItem = m_specialities->GetCurSel();
    const int n = m_list->GetItemCount();
    // Refreshes extraSheets from the list before the sheet count in the header uses it.
    updateTotals();
    std::string number = projectNumber;
    // The project number of the first row read takes precedence; projectNumber serves when no rows
    // were read.
    if (!drawingRows.empty()) {
        const auto fields = split(drawingRows[0], '&');
        number = fields.size() > 1 ? fields[1] : std::string();
    }
    lines.push_back(std::to_string(m_userId));
    lines.push_back(m_institutes->GetWindowText());
    lines.push_back(std::to_string(projectStatus));
    lines.push_back(projectItem >= 0 ? std::to_string(projectItem) : std::string());
    lines.push_back(specialityItem >= 0 ? std::to_string(specialityItem) : std::string());
    lines.push_back(projectItem >= 0 ? TrimBlanks(m_projects->GetLBText(projectItem)) : std::string());
    lines.push_back(projectItem >= 0 ? std::to_string(selectedProjectId()) : std::string());
    lines.push_back(number);
    lines.push_back(specialityItem >= 0 ? m_specialities->GetLBText(specialityItem) : std::string());
    lines.push_back(std::to_string(n + extraSheets));
    std::string s1, s5, s3, s4, organizer, s2;
    if (!GetNeedName(selectedProjectId(), selectedSpecialityId(), s1, s5, s3, s4, organizer, s2)) return false;
    char scaleText[64];
    std::snprintf(scaleText, sizeof scaleText, "%.2f", scale);
    // Ten lines precede these, so layoutNo lands at position 11, useTemplate at 17, templateId at
    // 18 and scale at 19, where OnInitDialog looks for them. A line inserted earlier would shift
    // them all.
    for (const std::string& v : {s1, std::to_string(layoutNo), s5, s3, s4, organizer, s2,
                                 std::string(useTemplate ? "1" : "0"), std::to_string(templateId),
                                 std::string(scaleText)})
        lines.push_back(v);
    // Rebuilt in step with the row lines, so that entry r is the file of row r after any
    // reordering.
    rowFileIds.clear();
    for (int r = 0; r < n; ++r) {
        rowFileIds.push_back(m_list->GetItemData(r));
        std::string line = std::to_string(r + 1);
        // Cells are joined with '$' after a fresh number, and blank ones are kept, so a line has a
        // field for each column.
        for (int c = 1; c < columnCount; ++c) line += "$" + m_list->GetItemText(r, c);
        lines.push_back(std::move(line));
    }
    return true;
}

// The dialog closes only after the row file is written; a missing template, a failed query or a
// failed write leaves it open with the rows intact.
void CDwgListDlg::OnOK() {
    if (getDefaultStampId() == 0) {
        ui::MessageBox(this, "未找到图纸目录模板，请先建立模板后再绘制！", "图纸目录", ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    std::vector<std::string> lines;
    if (!BuildRowFileLines(lines)) {
        ui::MessageBox(this, "获取该项目对应专业的信息失败！", "图纸目录", ui::MB_OK | ui::MB_ICONERROR);
        return;
    }
    if (!WriteRowFile(lines)) return;
    const int font = m_fonts->GetCurSel();
    fontName = font >= 0 ? m_fonts->GetLBText(font) : std::string();
    EndDialog(ui::IDOK);
}

}  // namespace folio
