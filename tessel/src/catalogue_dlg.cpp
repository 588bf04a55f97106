/*
 * Collects the drawings of a project's specialty into an editable table and draws that table as a
 * catalogue. Data flows down a chain: state, project, specialty, rows, and a change at one level
 * refills the levels below it. The rows vector is the master copy. Handlers change it, renumber it
 * and let showRows rebuild the list control, so list positions and vector positions agree. On OK
 * the choices and rows go into the row file, from which the catalogue is drawn and from which the
 * next opening by the same user restores the choices.
 */
#include "catalogue_dlg.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "app.h"
#include "cad/database.h"
#include "cad/sds_resbuf.h"
#include "catalogue_drawing.h"
#include "catalogue_templates.h"
#include "catalogue_text.h"
#include "dbops/text/numbers.h"
#include "drawing_walk.h"
#include "stamp_frame_dlg.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"
#include "win/gbk.h"

namespace tessel {

namespace sds = cad::sds;
using catalogue_text::fmt;
using catalogue_text::field;
using catalogue_text::split;

namespace {

constexpr const char* kCatalogueCaption = "图纸目录";
// The text style a catalogue is drawn in unless the user chooses another.
constexpr const char* kCatalogueStyle = "zList";
constexpr const char* kInfoCaption = "提示信息";
constexpr const char* kSizeNames[] = {"A0", "A1", "A2", "A3", "A4"};
// Runs parallel to kSizeNames: index k means the same paper size in both, and that size's sheet
// count stands in cells[4 + k] of a row.
constexpr int kSizeRadios[] = {IDC_ROW_A0, IDC_ROW_A1, IDC_ROW_A2, IDC_ROW_A3, IDC_ROW_A4};

// Missing or negative entries of the row file become 0, which the index and flag fields accept as
// their plain start value.
int intOrZero(const std::string& text) { return IdOfText(Trimmed(text)) < 0 ? 0 : IdOfText(Trimmed(text)); }

void tell(ui::Wnd* owner, const std::string& text, const char* caption = kInfoCaption, unsigned flags = ui::MB_OK) {
    ui::MessageBox(owner, text, caption, flags);
}

}  // namespace

// ---------------------------------------------------------------- row moves

bool MoveRowsUp(std::vector<CatalogueRow>& rows, std::vector<int>& selected) {
    // The positions must be ascending. Going from the front, each swap moves the unselected row
    // above the block one place down through it: A B C D with {1, 2} becomes B A C D, then B C A
    // D, and the selection becomes {0, 1}. If the first selected row is already at the top,
    // nothing moves at all, so the selection keeps its shape.
    if (selected.empty() || selected.front() <= 0) return false;
    for (int& at : selected) {
        std::swap(rows[static_cast<size_t>(at)], rows[static_cast<size_t>(at - 1)]);
        --at;
    }
    return true;
}

// Mirror image of MoveRowsUp, and it has to run from the back: A B C D with {1, 2} becomes A B D
// C, then A D B C, with selection {2, 3}. From the front, the first swap would carry a row into
// the place of the next selected one.
bool MoveRowsDown(std::vector<CatalogueRow>& rows, std::vector<int>& selected) {
    if (selected.empty() || selected.back() >= static_cast<int>(rows.size()) - 1) return false;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        std::swap(rows[static_cast<size_t>(*it)], rows[static_cast<size_t>(*it + 1)]);
        ++*it;
    }
    return true;
}

// Takes the selected rows out and puts them back as one block ahead of the row that stood at the
// 1-based target. For A B C D E with {0, 1} and target 4, both positions lie below 3, so above is
// 2; C D E remain, start is 1, and the result is C A B D E. Rows that were scattered end up
// adjacent in their former order, and selected then holds their new positions.
void MoveRowsTo(std::vector<CatalogueRow>& rows, std::vector<int>& selected, int target) {
    std::vector<CatalogueRow> block;
    int above = 0;
    for (int at : selected) {
        block.push_back(rows[static_cast<size_t>(at)]);
        if (at < target - 1) ++above;
    }
    // Erasing from the back keeps the smaller positions valid. The rows were copied into block
    // beforehand.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) rows.erase(rows.begin() + *it);
    // Removed rows ahead of the target shift it up, hence the subtraction; the two limits keep the
    // insert position within the remaining rows.
    const size_t start = std::min(rows.size(), static_cast<size_t>(std::max(0, target - 1 - above)));
    rows.insert(rows.begin() + static_cast<long>(start), block.begin(), block.end());
    selected.clear();
    for (size_t i = 0; i < block.size(); ++i) selected.push_back(static_cast<int>(start + i));
}

// Cell 0 shows the position counted from 1. Handlers that move, add, edit or remove rows call this
// before showRows, so a number typed in the row dialog serves as a position and not as a lasting
// label.
void RenumberRows(std::vector<CatalogueRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) rows[i].cells[0] = std::to_string(i + 1);
}

// A row counts as one sheet, and a filled size cell adds its count less one. Two rows with counts
// 1 under A1 and 3 under A3 give extra = 0 + 2, a total of 4, and the sizes "A1: 1， A3: 3". A row
// without any size still counts as one sheet, so the total can exceed the sum of the sizes.
std::string CatalogueStatusText(const std::vector<CatalogueRow>& rows) {
    if (rows.empty()) return "当前项目对应的专业没有图纸，若绘制将只生成目录表头";
    // Each cell counts at most kMaxSheetCount: the sums stay far inside 64 bits.
    long long counts[5] = {0, 0, 0, 0, 0};
    long long extra = 0;
    for (const CatalogueRow& r : rows)
        for (size_t k = 0; k < 5; ++k) {
            const std::string cell = Trimmed(r.cells[4 + k]);
            if (cell.empty()) continue;
            const int n = SheetCount(cell);
            counts[k] += n;
            extra += n - 1;
        }
    const long long all = static_cast<long long>(rows.size());
    std::string sizes;
    for (size_t k = 0; k < 5; ++k)
        if (counts[k] != 0) sizes += (sizes.empty() ? "" : "， ") + fmt("%s: %lld", kSizeNames[k], counts[k]);
    if (sizes.empty()) return fmt("共 %lld 张图纸", all);
    return fmt("共 %lld 张图纸\n（", all + extra) + sizes + "）";
}

// The command reports RTNORM however the dialog ends.
int ZlistCommand() {
    CDrawCatalogueDlg dlg(MainWnd());
    dlg.DoModal();
    return RTNORM;
}

// ---------------------------------------------------------------- dialog 145

CEditCatalogueRowDlg::CEditCatalogueRowDlg(ui::Wnd* parent, bool addMode, const CatalogueRow& row, int rowCount)
    : Dialog("CEditCatalogueRowDlg", addMode ? "新增一条图纸信息" : "编辑图纸信息", parent),
      m_add(addMode),
      m_row(row),
      m_rows(rowCount) {}

void CEditCatalogueRowDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    int r = 0;
    for (auto [id, label] : {std::pair{IDC_ROW_NUMBER, "序号"}, {IDC_ROW_CATEGORY, "图别"},
                             {IDC_ROW_DRAWING_NUMBER, "图号"}, {IDC_ROW_NAME, "图纸名称"}, {IDC_ROW_COUNT, "张数"},
                             {IDC_ROW_REMARK, "备注"}}) {
        lay->addWidget(new QLabel(label), r, 0);
        lay->addWidget(Add<ui::Edit>(id).widget(), r++, 1, 1, 5);
    }
    // One shared group makes the five size buttons exclude each other, so an edited row has a
    // single paper size.
    QButtonGroup* group = NewRadioGroup();
    for (size_t k = 0; k < 5; ++k)
        lay->addWidget(Add<ui::Button>(kSizeRadios[k], kSizeNames[k], ui::BS_AUTORADIOBUTTON, group).widget(), r,
                       static_cast<int>(k) + 1);
    ++r;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    lay->addLayout(buttons, r, 0, 1, 6);
}

bool CEditCatalogueRowDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetDlgItemText(IDC_ROW_NUMBER, Trimmed(m_row.cells[0]));
    SetDlgItemText(IDC_ROW_CATEGORY, Trimmed(m_row.cells[1]));
    SetDlgItemText(IDC_ROW_DRAWING_NUMBER, Trimmed(m_row.cells[2]));
    SetDlgItemText(IDC_ROW_NAME, Trimmed(m_row.cells[3]));
    SetDlgItemText(IDC_ROW_REMARK, Trimmed(m_row.cells[9]));
    // The first filled size cell supplies both the size button and the count. If all five are
    // blank, A0 is marked and the count stays empty. Cells are trimmed before the test because
    // unused sizes are filled with a space.
    int chosen = 0;
    for (size_t k = 0; k < 5; ++k)
        if (!Trimmed(m_row.cells[4 + k]).empty()) {
            chosen = static_cast<int>(k);
            SetDlgItemText(IDC_ROW_COUNT, Trimmed(m_row.cells[4 + k]));
            break;
        }
    CheckDlgButton(kSizeRadios[chosen], 1);
    return true;
}

void CEditCatalogueRowDlg::OnOK() {
    const std::string n = Trimmed(GetDlgItemText(IDC_ROW_NUMBER));
    if (IsNotAllDigits(n)) return tell(this, "请输入整数值!");
    // Ten or more digits could overflow std::stoi, so such input becomes 0 and is refused by the
    // range check, as is an empty field.
    const int value = n.empty() || n.size() > 9 ? 0 : std::stoi(n);
    // One more than the number of rows is allowed, meaning the place after the last row: with 4
    // rows the range is 1 to 5.
    if (value < 1 || value > m_rows + 1)
        return tell(this, fmt("您输入的行数超出了移动范围（1 至 %d ），请重新输入！", m_rows + 1));
    const std::string c = Trimmed(GetDlgItemText(IDC_ROW_COUNT));
    if (IsNotAllDigits(c)) return tell(this, "请输入整数值!");
    // The catalogue counts a cell up to kMaxSheetCount sheets.
    if (dbops::AtoiLike(c) > kMaxSheetCount) return tell(this, fmt("张数不能超过%d!", kMaxSheetCount));
    // Writing the checked value back turns "007" into "7". The callers convert this text with
    // std::stoi without a check of their own and rely on it being at least 1.
    number = std::to_string(value);
    category = Trimmed(GetDlgItemText(IDC_ROW_CATEGORY));
    drawingNumber = Trimmed(GetDlgItemText(IDC_ROW_DRAWING_NUMBER));
    name = Trimmed(GetDlgItemText(IDC_ROW_NAME));
    count = c;
    remark = Trimmed(GetDlgItemText(IDC_ROW_REMARK));
    for (size_t k = 0; k < 5; ++k)
        if (IsDlgButtonChecked(kSizeRadios[k]) == 1) size = static_cast<int>(k);
    EndDialog(ui::IDOK);
}

// ---------------------------------------------------------------- dialog 144

CMoveToRowDlg::CMoveToRowDlg(ui::Wnd* parent, int rowCount)
    : Dialog("CMoveToRowDlg", "将所选图纸记录移至第", parent), m_rows(rowCount) {}

void CMoveToRowDlg::CreateControls() {
    auto* lay = new QHBoxLayout(widget());
    lay->addWidget(new QLabel("将所选图纸记录移至第"));
    lay->addWidget(Add<ui::Edit>(IDC_MOVE_TARGET).widget());
    lay->addWidget(new QLabel("行"));
    lay->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
}

bool CMoveToRowDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetDlgItemInt(IDC_MOVE_TARGET, target);
    return true;
}

// The member target changes only after all checks have passed, so the caller gets a position from
// 1 to the row count.
void CMoveToRowDlg::OnOK() {
    bool ok = false;
    const int value = GetDlgItemInt(IDC_MOVE_TARGET, &ok);
    if (!ok) return tell(this, "请输入整数值!", "");
    if (value <= 0) return tell(this, "您输入的记录须大于 0 ！", "");
    if (value > m_rows) return tell(this, fmt("您所输入的最大记录只能为 %d ！", m_rows), "");
    target = value;
    EndDialog(ui::IDOK);
}

// ---------------------------------------------------------------- dialog 143

CDrawCatalogueDlg::CDrawCatalogueDlg(ui::Wnd* parent) : Dialog("CDrawCatalogueDlg", "绘制图纸目录", parent) {}

void CDrawCatalogueDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(new QLabel("设计院名称："), 0, 0);
    lay->addWidget(Add<ui::ComboBox>(IDC_CAT_INSTITUTE, ui::CBS_DROPDOWN).widget(), 0, 1, 1, 3);
    QButtonGroup* group = NewRadioGroup();
    // The two state buttons share a group; their handlers pass 0 and 1, the values that
    // stateChoice holds and the row file stores.
    lay->addWidget(Add<ui::Button>(IDC_CAT_RUNNING, "进行", ui::BS_AUTORADIOBUTTON, group).widget(), 1, 0);
    lay->addWidget(Add<ui::Button>(IDC_CAT_FINISHED, "完成", ui::BS_AUTORADIOBUTTON, group).widget(), 1, 1);
    lay->addWidget(new QLabel("项目："), 2, 0);
    lay->addWidget(Add<ui::ComboBox>(IDC_CAT_PROJECT, ui::CBS_DROPDOWNLIST).widget(), 2, 1);
    lay->addWidget(new QLabel("专业："), 2, 2);
    lay->addWidget(Add<ui::ComboBox>(IDC_CAT_SPECIALTY, ui::CBS_DROPDOWNLIST).widget(), 2, 3);
    lay->addWidget(Add<ui::ListCtrl>(IDC_CAT_ROWS, ui::LVS_SHOWSELALWAYS).widget(), 3, 0, 1, 4);
    auto* side = new QVBoxLayout;
    for (auto [id, text] : {std::pair{IDC_CAT_UP, "↑"}, {IDC_CAT_DOWN, "↓"}, {IDC_CAT_MOVE_TO, "↑↓"},
                            {IDC_CAT_REMOVE, "移除"}, {IDC_CAT_ADD, "新增"}, {IDC_CAT_EDIT, "编辑"}})
        side->addWidget(Add<ui::Button>(id, text).widget());
    side->addStretch(1);
    lay->addLayout(side, 3, 4);
    lay->addWidget(Add<ui::Static>(IDC_CAT_STATUS).widget(), 4, 0, 1, 4);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Add<ui::Button>(IDC_CAT_CUSTOM, "自定义模板", ui::BS_AUTOCHECKBOX).widget());
    bottom->addWidget(Add<ui::Button>(IDC_CAT_TEMPLATE_SETTINGS, "模板设置").widget());
    bottom->addWidget(Add<ui::Button>(IDC_CAT_TEMPLATES, "模 板 管 理").widget());
    bottom->addWidget(new QLabel("字体类型："));
    QWidget* styles = Add<ui::ComboBox>(IDC_CAT_STYLE, ui::CBS_DROPDOWNLIST).widget();
    styles->setMinimumWidth(140);
    bottom->addWidget(styles);
    bottom->addStretch(1);
    bottom->addWidget(Add<ui::Button>(ui::IDOK, "绘制", ui::BS_DEFPUSHBUTTON).widget());
    bottom->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(bottom, 5, 0, 1, 5);
    widget()->resize(900, 560);

    OnCommand(IDC_CAT_RUNNING, [this] { onState(0); });
    OnCommand(IDC_CAT_FINISHED, [this] { onState(1); });
    // A new project reloads specialties and rows, while a new specialty reloads the rows alone.
    OnNotify(IDC_CAT_PROJECT, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { onProject(); });
    OnNotify(IDC_CAT_SPECIALTY, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { FillCatalogueRows(); });
    OnNotify(IDC_CAT_ROWS, ui::NM_CLICK, [this](ui::NotifyInfo&) { enableRowButtons(); });
    OnNotify(IDC_CAT_ROWS, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { onEdit(); });
    OnCommand(IDC_CAT_UP, [this] { onUp(); });
    OnCommand(IDC_CAT_DOWN, [this] { onDown(); });
    OnCommand(IDC_CAT_MOVE_TO, [this] { onMoveTo(); });
    OnCommand(IDC_CAT_REMOVE, [this] { onRemove(); });
    OnCommand(IDC_CAT_ADD, [this] { onAdd(); });
    OnCommand(IDC_CAT_EDIT, [this] { onEdit(); });
    OnCommand(IDC_CAT_TEMPLATES, [this] { onTemplates(); });
    // The two template buttons are alternatives: template management goes with a custom template,
    // template settings with the other case.
    OnCommand(IDC_CAT_CUSTOM, [this] {
        const bool custom = IsDlgButtonChecked(IDC_CAT_CUSTOM) == 1;
        EnableDlgItem(IDC_CAT_TEMPLATES, custom);
        EnableDlgItem(IDC_CAT_TEMPLATE_SETTINGS, !custom);
    });
}

// The dialog is hidden so that the drawing can be clicked, and the main window is enabled to
// receive the click. RTNONE, a plain Enter, stands for the origin offered in the prompt. Any other
// result leaves the dialog hidden and returns false, so the caller must end it.
bool CDrawCatalogueDlg::PickCatalogueBasePoint() {
    ShowWindow(ui::SW_HIDE);
    if (MainWnd()) MainWnd()->EnableWindow(true);
    cad::Point3d at;
    const int r = sds::getpoint(nullptr, "\n请选择左下角基点[原点]：", at);
    if (r == RTNORM) base = at;
    else if (r == RTNONE) base = {};
    else return false;
    ShowWindow(ui::SW_SHOW);
    return true;
}

bool CDrawCatalogueDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // A cancelled base point ends the command; the dialog is never left hidden.
    if (!PickCatalogueBasePoint()) {
        EndDialog(ui::IDCANCEL);
        return true;
    }
    // The user id is read before the row file because saved choices are taken over only if the
    // file's first line names the same user.
    uid = ReadUIDText();
    std::string login, name, id = uid;
    Vaultdb().getUserInformation(id, login, name, 0);
    SetWindowText(fmt("绘制图纸目录 (当前用户: %s)", name.c_str()));
    std::string institutes;
    Vaultdb().GetRefCompanyName(institutes, 0);
    auto& institute = *Item<ui::ComboBox>(IDC_CAT_INSTITUTE);
    for (const std::string& n : split(institutes, ";"))
        if (!n.empty()) institute.AddString(n);
    if (institute.GetCount() > 0) institute.SetCurSel(0);

    std::vector<std::string> lines;
    if (ReadCatalogueRowFile(CatalogueRowFilePath(), lines) && !lines.empty() && lines[0] == uid) {
        if (!field(lines, 1).empty()) {
            // An institute that is no longer in the list is put into the edit part as text, which
            // this drop-down style permits.
            const int at = institute.FindStringExact(-1, field(lines, 1));
            if (at >= 0) institute.SetCurSel(at);
            else institute.SetWindowText(field(lines, 1));
        }
        // From here on the line positions must match those that rowFileLines writes. The project
        // and specialty entries are list positions and may be out of date; the fill methods fall
        // back to 0 when one is out of range.
        stateChoice = intOrZero(field(lines, 2)) == 1 ? 1 : 0;
        projectIndex = intOrZero(field(lines, 3));
        specialtyIndex = intOrZero(field(lines, 4));
        layoutCode = intOrZero(field(lines, 11));
        customFlag = intOrZero(field(lines, 17));
        templateId = intOrZero(field(lines, 18));
        // std::atof gives 0 for text without a number, and a scale of 0 or less is replaced by
        // 100.
        scale = std::atof(field(lines, 19).c_str());
        if (scale <= 0) scale = 100;
    } else {
        templateId = Vaultdb().getDefaultStampId();
    }
    CheckRadioButton(IDC_CAT_RUNNING, IDC_CAT_FINISHED, stateChoice == 1 ? IDC_CAT_FINISHED : IDC_CAT_RUNNING);
    auto& list = *Item<ui::ListCtrl>(IDC_CAT_ROWS);
    list.SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT);
    const std::pair<const char*, int> columns[] = {{"序号", 45}, {"图别", 50}, {"图号", 72}, {"图纸名称", 155},
                                                   {"A0", 40},   {"A1", 40},   {"A2", 40},   {"A3", 40},
                                                   {"A4", 40},   {"备注", 130}};
    // Columns 4 to 8 hold the sheet counts and are centred. Widths are enlarged by half in whole
    // numbers, so 45 becomes 67.
    for (int c = 0; c < 10; ++c)
        list.InsertColumn(c, columns[c].first, c >= 4 && c <= 8 ? ui::LVCFMT_CENTER : ui::LVCFMT_LEFT,
                          columns[c].second * 3 / 2);
    // The order is fixed by dependence: specialties need a chosen project, and rows need both. If
    // either list cannot be filled, only the status text is set, for an empty table.
    if (FillProjectList() && FillSpecialtyList()) FillCatalogueRows();
    else UpdateCatalogueTotals();
    customFlag = 1;
    CheckDlgButton(IDC_CAT_CUSTOM, 1);
    EnableDlgItem(IDC_CAT_TEMPLATE_SETTINGS, false);
    fillTextStyles();
    enableRowButtons();
    return true;
}

void CDrawCatalogueDlg::fillTextStyles() {
    auto& box = *Item<ui::ComboBox>(IDC_CAT_STYLE);
    box.ResetContent();
    int chosen = -1;
    ResBuf entry;
    // The first call rewinds the style table and the later ones step through it until tblnext
    // finds no further entry.
    for (bool rewind = true; sds::tblnext("STYLE", rewind, entry) == RTNORM; rewind = false) {
        const std::string name = TextOf(entry, 2);
        const int at = box.AddString(name);
        std::string upper = name;
        // Upper-casing lets the style be found however its name is written. The unsigned char
        // parameter matters because std::toupper is undefined for negative values, which bytes of
        // a non-ASCII name can be.
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char ch) { return std::toupper(ch); });
        if (upper == "ZLIST") chosen = at;
    }
    // The catalogue's own style is offered; it is made when a catalogue is
    // drawn with it, so a dialog closed without drawing leaves the drawing as it was.
    if (chosen < 0) chosen = box.AddString(kCatalogueStyle);
    box.SetCurSel(chosen);
}

// Creates a style only when the catalogue's own one is chosen and the drawing does not have it
// yet; an existing definition is left untouched. Height 0 (group 40) leaves the text height to
// each text, and group 41 narrows the letters to 0.75 of their width.
void CDrawCatalogueDlg::makeCatalogueStyle(const std::string& chosen) {
    ResBuf found;
    if (!cad::sameName(chosen, kCatalogueStyle) || sds::tblsearch("STYLE", chosen, false, found) == RTNORM) return;
    sds::entmake(ResBuf{sds::Item(0, "STYLE"), sds::Item(2, kCatalogueStyle), sds::Item(70, 0), sds::Item(40, 0.0),
                        sds::Item(41, 0.75), sds::Item(50, 0.0), sds::Item(71, 0), sds::Item(42, 2.5),
                        sds::Item(3, "SimSun.ttf")});
}

// Turns the flat list of nodes into an indented tree in the combo box. Returns false when nothing
// can be shown, and the callers then skip the specialties.
bool CDrawCatalogueDlg::FillProjectList() {
    auto& box = *Item<ui::ComboBox>(IDC_CAT_PROJECT);
    box.ResetContent();
    projects.clear();
    vaultdb::CProjectNodeArray nodes;
    Vaultdb().GetMyChildProjects(IdOfText(uid), nodes);
    // The user's projects of the chosen state, with the levels above them.
    auto wanted = [&](unsigned status) { return stateChoice == 0 ? status == 0 : (status == 1 || status == 2); };
    for (const vaultdb::ProjectNodeItem& n : nodes.nodes)
        if (wanted(n.status) || n.status == 3)
            projects.push_back({n.name, std::to_string(n.id), n.parentCode > 0 ? std::to_string(n.parentCode) : "",
                                static_cast<int>(n.status)});
    // True when the entry itself or anything below it has the chosen state, so a branch of nothing
    // but status 3 entries does not appear. The lambda gets itself as a parameter in order to
    // recurse. This search and addChildren both depend on the parent keys forming no loop.
    auto hasWanted = [&](const std::string& key, auto& self) -> bool {
        for (const ProjectEntry& p : projects)
            if (p.key == key && p.state != 3) return true;
        for (const ProjectEntry& p : projects)
            if (p.parentKey == key && self(p.key, self)) return true;
        return false;
    };
    // Each top-level project, then its sub-projects indented, the indent
    // doubling with each level; every entry keeps its record index.
    std::function<void(const std::string&, int)> addChildren = [&](const std::string& key, int depth) {
        for (size_t i = 0; i < projects.size(); ++i) {
            if (projects[i].parentKey != key || !hasWanted(projects[i].key, hasWanted)) continue;
            // The shift gives one space at depth 1, two at depth 2 and four at depth 3.
            // rowFileLines trims this indent off again before saving the name.
            const std::string indent(static_cast<size_t>(1) << (depth - 1), ' ');
            // The box is in tree order and leaves entries out, so its positions differ from those
            // in projects. The item data holds the real index, which chosenProject reads back.
            box.SetItemData(box.AddString(indent + projects[i].name), static_cast<std::intptr_t>(i));
            addChildren(projects[i].key, depth + 1);
        }
    };
    for (size_t i = 0; i < projects.size(); ++i) {
        // An entry whose parent was not collected, for instance because of its status, is treated
        // as top-level; otherwise it would be reachable from nowhere and vanish from the box.
        const std::string& parent = projects[i].parentKey;
        const bool top = parent.empty() || std::none_of(projects.begin(), projects.end(),
                                                         [&](const ProjectEntry& p) { return p.key == parent; });
        if (!top || !hasWanted(projects[i].key, hasWanted)) continue;
        box.SetItemData(box.AddString(projects[i].name), static_cast<std::intptr_t>(i));
        addChildren(projects[i].key, 1);
    }
    if (box.GetCount() == 0) {
        tell(this, "您没有参与任何项目!\n将继续以绘制图纸目录框架!", kInfoCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return false;
    }
    // A remembered position is used only if the box still has that many entries.
    box.SetCurSel(projectIndex >= 0 && projectIndex < box.GetCount() ? projectIndex : 0);
    return true;
}

// Gives null when nothing is selected. The pointer refers into projects, so it must not be kept
// across FillProjectList, which clears and refills that vector.
const ProjectEntry* CDrawCatalogueDlg::chosenProject() const {
    auto& box = *Item<ui::ComboBox>(IDC_CAT_PROJECT);
    const int at = box.GetCurSel();
    if (at < 0) return nullptr;
    const std::intptr_t i = box.GetItemData(at);
    return i >= 0 && static_cast<size_t>(i) < projects.size() ? &projects[static_cast<size_t>(i)] : nullptr;
}

// Returns the vault's id of the specialty, or -1 without a selection, which FillCatalogueRows and
// OnOK both read as "none".
int CDrawCatalogueDlg::chosenSpecialtyKey() const {
    auto& box = *Item<ui::ComboBox>(IDC_CAT_SPECIALTY);
    const int at = box.GetCurSel();
    if (at < 0) return -1;
    const std::intptr_t i = box.GetItemData(at);
    return i >= 0 && static_cast<size_t>(i) < specialties.size() ? static_cast<int>(specialties[static_cast<size_t>(i)].second)
                                                                 : -1;
}

// False means no project is chosen or the query failed. A project without specialties still gives
// true; the box is then empty, chosenSpecialtyKey returns -1 and the table comes out empty.
bool CDrawCatalogueDlg::FillSpecialtyList() {
    auto& box = *Item<ui::ComboBox>(IDC_CAT_SPECIALTY);
    box.ResetContent();
    specialties.clear();
    const ProjectEntry* p = chosenProject();
    if (!p) return false;
    std::vector<vaultdb::NameIdItem> found;
    if (!Vaultdb().GetSpecialName(IdOfText(p->key), found)) return false;
    for (const auto& s : found) {
        box.SetItemData(box.AddString(s.name), static_cast<std::intptr_t>(specialties.size()));
        specialties.emplace_back(s.name, s.id);
    }
    if (box.GetCount() > 0) box.SetCurSel(specialtyIndex >= 0 && specialtyIndex < box.GetCount() ? specialtyIndex : 0);
    return true;
}

void CDrawCatalogueDlg::FillCatalogueRows() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    rows.clear();
    projectNumber.clear();
    const ProjectEntry* p = chosenProject();
    const int specialty = chosenSpecialtyKey();
    std::vector<std::string> lines;
    std::vector<unsigned> fids;
    // Layouts 7 and 8 print an edition in the remark column, so only for them is the vault asked
    // to include it.
    const bool withEdition = layoutCode == 7 || layoutCode == 8;
    if (p && specialty >= 0)
        Vaultdb().getDwgList(IdOfText(p->key), specialty, lines, projectNumber, withEdition ? 1 : 0, fids);
    for (size_t k = 0; k < lines.size(); ++k) {
        // A line splits at "&" and its third part again at "@". From "k&P1&x@S@Plan@07&A1&2" come
        // category S, drawing number 07, name Plan, size A1 and edition 2. The name stands before
        // the number in the line but after it in the row.
        const auto parts = split(lines[k], "&");
        const auto fields = split(field(parts, 2), "@");
        CatalogueRow row;
        row.cells[0] = std::to_string(k + 1);
        row.cells[1] = field(fields, 1);
        row.cells[2] = field(fields, 3);
        row.cells[3] = field(fields, 2);
        // Two characters decide the size, so "A1+" counts as A1. A size outside A0 to A4 leaves
        // all five cells blank.
        const std::string size = field(parts, 3).substr(0, 2);
        for (size_t s = 0; s < 5; ++s) row.cells[4 + s] = win::textEqualsNoCase(size, kSizeNames[s]) ? "1" : " ";
        const std::string& edition = field(parts, 4);
        row.cells[9] = layoutCode == 7 ? "第 " + edition + " 版" : layoutCode == 8 ? edition : " ";
        // File ids belong to lines by position; a line without one gets 0.
        row.fileId = k < fids.size() ? static_cast<std::intptr_t>(fids[k]) : 0;
        rows.push_back(row);
    }
    // The project number as the first line gives it.
    if (!lines.empty()) projectNumber = field(split(lines[0], "&"), 1);
    showRows({});
    QApplication::restoreOverrideCursor();
}

// Rebuilds the whole list control from rows, then restores the selection, the totals and the
// button states. Positions in selected refer to the rows as they are now, after any move.
void CDrawCatalogueDlg::showRows(const std::vector<int>& selected) {
    auto& list = *Item<ui::ListCtrl>(IDC_CAT_ROWS);
    list.DeleteAllItems();
    for (size_t i = 0; i < rows.size(); ++i) {
        const int at = list.InsertItem(static_cast<int>(i), rows[i].cells[0]);
        for (int c = 1; c < 10; ++c) list.SetItemText(at, c, rows[i].cells[static_cast<size_t>(c)]);
        list.SetItemData(at, rows[i].fileId);
    }
    for (int at : selected) list.SetItemSelected(at, true);
    if (!selected.empty()) list.EnsureVisible(selected.front());
    UpdateCatalogueTotals();
    enableRowButtons();
}

std::vector<int> CDrawCatalogueDlg::selectedRows() const { return Item<ui::ListCtrl>(IDC_CAT_ROWS)->GetSelectedItems(); }

void CDrawCatalogueDlg::UpdateCatalogueTotals() { SetDlgItemText(IDC_CAT_STATUS, CatalogueStatusText(rows)); }

// All five buttons act on selected rows. Adding is left out because it works without a selection.
void CDrawCatalogueDlg::enableRowButtons() {
    const bool any = !selectedRows().empty();
    for (int id : {IDC_CAT_UP, IDC_CAT_DOWN, IDC_CAT_MOVE_TO, IDC_CAT_REMOVE, IDC_CAT_EDIT}) EnableDlgItem(id, any);
}

// A click on the state already chosen is ignored, so edits made to the table survive it. A real
// change clears rows and specialties first, since FillCatalogueRows is not reached when the new
// state has no projects.
void CDrawCatalogueDlg::onState(int choice) {
    if (choice == stateChoice) return;
    stateChoice = choice;
    rows.clear();
    Item<ui::ComboBox>(IDC_CAT_SPECIALTY)->ResetContent();
    specialties.clear();
    if (FillProjectList() && FillSpecialtyList()) FillCatalogueRows();
    else showRows({});
}

void CDrawCatalogueDlg::onProject() {
    const ProjectEntry* p = chosenProject();
    if (!p) return;
    // A result of 0 means the user has no part in the project. The old specialties and rows are
    // then removed, so that they do not stand under the newly selected project.
    if (Vaultdb().hasShowPrj(IdOfText(uid), IdOfText(p->key)) == 0) {
        tell(this, "您未参与此项目!");
        rows.clear();
        Item<ui::ComboBox>(IDC_CAT_SPECIALTY)->ResetContent();
        specialties.clear();
        showRows({});
        return;
    }
    // The remembered position belonged to the previous project's list.
    specialtyIndex = 0;
    if (FillSpecialtyList()) FillCatalogueRows();
    else showRows({});
}

// Works on a copy of the selection, which MoveRowsUp updates to the new positions, so the same
// rows stay selected and the button can be pressed repeatedly.
void CDrawCatalogueDlg::onUp() {
    std::vector<int> selected = selectedRows();
    if (selected.empty()) return tell(this, "至少选择一条记录!");
    if (!MoveRowsUp(rows, selected)) return tell(this, "待移记录已经置首，无法再上移！");
    RenumberRows(rows);
    showRows(selected);
}

void CDrawCatalogueDlg::onDown() {
    std::vector<int> selected = selectedRows();
    if (selected.empty()) return tell(this, "请选择一条记录!");
    if (!MoveRowsDown(rows, selected)) return tell(this, "待移记录已经置尾，无法再下移！");
    RenumberRows(rows);
    showRows(selected);
}

void CDrawCatalogueDlg::onMoveTo() {
    std::vector<int> selected = selectedRows();
    if (selected.empty()) return tell(this, "请选择一条记录!");
    // The row count is the upper limit for the target, which MoveRowsTo then takes as a number
    // counted from 1.
    CMoveToRowDlg dlg(this, static_cast<int>(rows.size()));
    if (dlg.DoModal() != ui::IDOK) return;
    MoveRowsTo(rows, selected, dlg.target);
    RenumberRows(rows);
    showRows(selected);
}

void CDrawCatalogueDlg::onRemove() {
    const std::vector<int> selected = selectedRows();
    if (selected.empty()) return tell(this, "请选择一条记录!");
    if (ui::MessageBox(this, "是否确定要删除所选图纸记录!", "警告", ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDOK)
        return;
    // Back to front, so that an erased row does not shift the positions still to be erased.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) rows.erase(rows.begin() + *it);
    RenumberRows(rows);
    showRows({});
}

namespace {

// Builds a row from the dialog's results. The count goes under the chosen size and the other four
// are emptied, so a row that had several sizes filled keeps one.
CatalogueRow editedRow(const CEditCatalogueRowDlg& dlg, std::intptr_t fileId) {
    CatalogueRow r;
    r.cells[0] = dlg.number;
    r.cells[1] = dlg.category;
    r.cells[2] = dlg.drawingNumber;
    r.cells[3] = dlg.name;
    for (int k = 0; k < 5; ++k) r.cells[4 + static_cast<size_t>(k)] = k == dlg.size ? dlg.count : "";
    r.cells[9] = dlg.remark;
    r.fileId = fileId;
    return r;
}

}  // namespace

void CDrawCatalogueDlg::onEdit() {
    const std::vector<int> selected = selectedRows();
    if (selected.empty()) return tell(this, "请选择一条记录!");
    // With several rows chosen, the first one is edited and replaced.
    const size_t at = static_cast<size_t>(selected.front());
    CEditCatalogueRowDlg dlg(this, false, rows[at], static_cast<int>(rows.size()));
    if (dlg.DoModal() != ui::IDOK) return;
    // Must be built before the erase, because it reads the file id of the row about to go. Keeping
    // the id preserves the row's link to its file.
    const CatalogueRow r = editedRow(dlg, rows[at].fileId);
    rows.erase(rows.begin() + static_cast<long>(at));
    // The number typed is the new position. With 5 rows, 4 remain after the erase, so both 5 and 6
    // lead to index 4, the end of the list.
    const size_t to = std::min(rows.size(), static_cast<size_t>(std::stoi(dlg.number) - 1));
    rows.insert(rows.begin() + static_cast<long>(to), r);
    RenumberRows(rows);
    showRows({static_cast<int>(to)});
}

void CDrawCatalogueDlg::onAdd() {
    const std::vector<int> selected = selectedRows();
    CatalogueRow copy;
    // The new row starts as a copy of the first selected row, or else of the last one, with a
    // number one higher. With row 3 selected the dialog offers 4, which places the new row
    // directly below it; in an empty table 0 becomes 1.
    copy.cells[0] = "0";
    if (!selected.empty()) copy = rows[static_cast<size_t>(selected.front())];
    else if (!rows.empty()) copy = rows.back();
    copy.cells[0] = std::to_string(static_cast<long long>(dbops::AtoiLike(copy.cells[0])) + 1);
    CEditCatalogueRowDlg dlg(this, true, copy, static_cast<int>(rows.size()));
    if (dlg.DoModal() != ui::IDOK) return;
    const size_t to = std::min(rows.size(), static_cast<size_t>(std::stoi(dlg.number) - 1));
    // A row added by hand belongs to no file of the vault, hence the id 0.
    rows.insert(rows.begin() + static_cast<long>(to), editedRow(dlg, 0));
    RenumberRows(rows);
    showRows({static_cast<int>(to)});
}

void CDrawCatalogueDlg::onTemplates() {
    CCatalogueTemplateManagerDlg dlg(this, templateId, scale);
    // Template and scale are taken over together on OK; after a cancel both keep their former
    // values.
    if (dlg.DoModal() != ui::IDOK) return;
    templateId = dlg.templateId;
    scale = dlg.scale;
}

std::vector<std::string> CDrawCatalogueDlg::rowFileLines() {
    std::vector<std::string> lines(kRowFileHeader);
    lines[0] = uid;
    lines[1] = Item<ui::ComboBox>(IDC_CAT_INSTITUTE)->GetWindowText();
    lines[2] = fmt("%d", stateChoice);
    const ProjectEntry* p = chosenProject();
    auto& projectBox = *Item<ui::ComboBox>(IDC_CAT_PROJECT);
    auto& specialtyBox = *Item<ui::ComboBox>(IDC_CAT_SPECIALTY);
    if (p) {
        lines[3] = fmt("%d", projectBox.GetCurSel());
        lines[5] = Trimmed(projectBox.GetWindowText());
        lines[6] = p->key;
    }
    if (specialtyBox.GetCurSel() >= 0) {
        lines[4] = fmt("%d", specialtyBox.GetCurSel());
        lines[8] = specialtyBox.GetWindowText();
    }
    lines[7] = projectNumber;
    lines[9] = fmt("%d", static_cast<int>(rows.size()));
    lines[11] = fmt("%d", layoutCode);
    lines[17] = customFlag ? "1" : "0";
    lines[18] = fmt("%d", templateId);
    lines[19] = fmt("%.2f", scale);
    for (const CatalogueRow& r : rows) {
        // The ten cells are joined by nine "$" signs, as in "1$S$07$Plan$ $1$ $ $ $ " for one A1
        // sheet. Blank cells keep their place, so a reader can count columns.
        std::string line = r.cells[0];
        for (size_t c = 1; c < 10; ++c) line += "$" + r.cells[c];
        lines.push_back(line);
    }
    return lines;
}

void CDrawCatalogueDlg::OnOK() {
    // Without a default template the dialog stays open, and nothing has been written or drawn.
    if (Vaultdb().getDefaultStampId() == 0) {
        return tell(this, "未找到图纸目录模板，请先建立模板后再绘制！", kCatalogueCaption,
                    ui::MB_OK | ui::MB_ICONINFORMATION);
    }
    std::vector<std::string> lines = rowFileLines();
    const ProjectEntry* p = chosenProject();
    const int specialty = chosenSpecialtyKey();
    // With no project or specialty chosen these header lines stay empty and the catalogue is drawn
    // all the same.
    if (p && specialty >= 0) {
        std::string s1, s2, s3, s4, s5, organizer;
        if (!Vaultdb().GetNeedName(IdOfText(p->key), specialty, s1, s5, s3, s4, organizer, s2))
            return tell(this, "获取该项目对应专业的信息失败！", kCatalogueCaption, ui::MB_OK | ui::MB_ICONSTOP);
        lines[10] = s1;
        lines[12] = s2;
        lines[13] = s3;
        lines[14] = s4;
        lines[15] = s5;
        lines[16] = organizer;
    }
    // The catalogue is drawn from the file just written, never from an older one.
    if (!WriteCatalogueRowFile(CatalogueRowFilePath(), lines))
        return tell(this, "写入图纸目录数据失败！", kCatalogueCaption, ui::MB_OK | ui::MB_ICONSTOP);
    std::vector<unsigned> fids;
    // Built in table order, so the id at index i belongs to the i-th row line of the file,
    // including rows that were moved or added.
    for (const CatalogueRow& r : rows) fids.push_back(static_cast<unsigned>(r.fileId));
    const std::string style = Item<ui::ComboBox>(IDC_CAT_STYLE)->GetWindowText();
    // The style has to exist in the drawing before DrawCatalogue uses its name.
    makeCatalogueStyle(style);
    drawn = DrawCatalogue(base, style, fids);
    EndDialog(ui::IDOK);
}

}  // namespace tessel
