/*
 * Lets the user define one title-block template by picking rectangles in the drawing, and stores
 * it through dbops. Entry i of m_entries belongs to grid row i + 1, so whatever adds or removes
 * one must do the same to the other. The entries hold boxes in drawing coordinates, while the
 * stored template holds them relative to the frame's corner1 and divided by the scale.
 * OnInitDialog builds the rows and loads an existing template over them; grid events then set the
 * current cell that the picks work on. OnOK reads the key cells back, converts through
 * CheckGeometry and saves before closing the window.
 */
#include "history/old_stamp_def_dlg.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <strings.h>

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dbops/drawings/attributes.h"
#include "dbops/sql/conn.h"
#include "history/drawing_picks.h"
#include "ui/controls.h"
#include "ui/grid_ctrl.h"
#include "ui/message_box.h"

namespace folio {

namespace {

constexpr const char* kCaption = "提示";
constexpr const char* kPickFirst = "请选择一个顶点:";
constexpr const char* kPickSecond = "请选择另一个顶点:";
// Entry 0 is the prompt, so an entry's index is the size code plus one: "A3" is entry 4 and is
// stored as size 3.
const char* const kSizes[] = {"请选择图纸大小", "A0", "A1", "A2", "A3", "A4"};

std::string frameText(const cad::Point3d& a, const cad::Point3d& b) {
    char text[256];
    std::snprintf(text, sizeof text, "x1=%f y1=%f \nx2=%f y2=%f", a.x, a.y, b.x, b.y);
    return text;
}

// Case is ignored because loadTemplate writes "TRUE" while the combo cells offer "True". Other
// text, an empty cell included, counts as false.
bool isTrue(const std::string& text) { return strcasecmp(text.c_str(), "True") == 0; }

}  // namespace

// For an existing template the caller must pass the right size text and name: loadTemplate does
// not read them from the stored record, and OnOK writes back what stands here and in the size box.
COldStampDefDlg::COldStampDefDlg(int mode, int templateId, std::string sizeText, std::string name, ui::Wnd* parent)
    : Dialog("COldStampDefDlg", "选择属性名和属性值坐标", parent),
      m_mode(mode),
      m_templateId(templateId),
      m_sizeText(std::move(sizeText)),
      m_name(std::move(name)) {}

COldStampDefDlg::~COldStampDefDlg() = default;

void COldStampDefDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* top = new QGridLayout;
    top->addWidget(new QLabel("名称"), 0, 0);
    top->addWidget(Add<ui::Edit>(IDC_NAME).widget(), 0, 1);
    top->addWidget(new QLabel("描述"), 0, 2);
    top->addWidget(Add<ui::Edit>(IDC_REMARKS).widget(), 0, 3);
    top->addWidget(new QLabel("图纸大小:"), 1, 0);
    top->addWidget(Add<ui::ComboBox>(IDC_SIZE, ui::CBS_DROPDOWNLIST).widget(), 1, 1);
    lay->addLayout(top);
    auto* attrs = new QHBoxLayout;
    attrs->addWidget(Add<ui::Button>(IDC_DELETE_ATTR, "删除属性").widget());
    attrs->addWidget(Add<ui::Button>(IDC_ADD_ATTR, "增加属性").widget());
    attrs->addWidget(Add<ui::Edit>(IDC_NEW_ATTR).widget(), 1);
    lay->addLayout(attrs);
    m_grid = &Add<ui::GridCtrl>(IDC_GRID);
    m_grid->widget()->setMinimumSize(700, 240);
    lay->addWidget(m_grid->widget(), 1);
    auto* frame = new QGridLayout;
    frame->addWidget(Add<ui::Button>(IDC_PICK_FRAME, "图签外框坐标").widget(), 0, 0);
    frame->addWidget(Add<ui::Edit>(IDC_FRAME, "", ui::ES_MULTILINE | ui::WS_DISABLED).widget(), 0, 1, 1, 2);
    frame->addWidget(Add<ui::Button>(IDC_FRAME_PLINE, "外框是多义线", ui::BS_AUTOCHECKBOX).widget(), 0, 3);
    frame->addWidget(Add<ui::Button>(IDC_PICK_BOX, "选择范围").widget(), 1, 0);
    frame->addWidget(Add<ui::Button>(IDC_EXPLODED, "属性名已炸开", ui::BS_AUTOCHECKBOX).widget(), 1, 1);
    frame->addWidget(new QLabel("图框抽取所需最少属性匹配数:"), 1, 2);
    frame->addWidget(Add<ui::Edit>(IDC_MIN_MATCH, "", ui::ES_NUMBER).widget(), 1, 3);
    lay->addLayout(frame);
    lay->addWidget(new QLabel("注：请选择图签上的属性名,并与系统的属性名一一对应, \n然后双击选择各属性名，属性值和图框的坐标范围．"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);
    widget()->setWindowFlags(widget()->windowFlags() | Qt::WindowMinMaxButtonsHint);
    widget()->resize(760, 520);

    OnCommand(IDC_PICK_FRAME, [this] { OnPickFrame(); });
    OnCommand(IDC_PICK_BOX, [this] { OnPickBox(); });
    OnCommand(IDC_ADD_ATTR, [this] { OnAddAttribute(); });
    OnCommand(IDC_DELETE_ATTR, [this] { OnDeleteAttribute(); });
    // The Delete key in the grid takes the same path as the button, so both keep rows and entries
    // in step.
    ui::OnDeleteKey(m_grid->widget(), [this] { OnDeleteAttribute(); });
    OnNotify(IDC_GRID, ui::NM_CLICK, [this](ui::NotifyInfo& n) { OnGridClick(n.row, n.column); });
    OnNotify(IDC_GRID, ui::NM_DBLCLK, [this](ui::NotifyInfo& n) { OnGridDblClick(n.row, n.column); });
    OnNotify(IDC_GRID, ui::GVN_SELCHANGING, [this](ui::NotifyInfo& n) { OnGridSelChanging(n.row, n.column); });
}

void COldStampDefDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_NAME, m_name);
    dx.Text(IDC_REMARKS, m_remarks);
    dx.Text(IDC_FRAME, m_frameText);
    dx.Check(IDC_FRAME_PLINE, m_framePline);
    dx.Check(IDC_EXPLODED, m_exploded);
    dx.Text(IDC_MIN_MATCH, m_minMatch);
    dx.Text(IDC_NEW_ATTR, m_newAttrName);
    // The same limit of 30 is set on the edit control in OnInitDialog; change both together.
    dx.MaxChars(m_newAttrName, 30);
}

bool COldStampDefDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    Item<ui::Edit>(IDC_NEW_ATTR)->SetLimitText(30);
    // The rows must exist before loadTemplate runs, because it matches the stored attributes
    // against m_entries and would find nothing in an empty list.
    InitAttributeGrid();
    auto* sizes = Item<ui::ComboBox>(IDC_SIZE);
    for (const char* s : kSizes) sizes->AddString(s);
    sizes->SetCurSel(0);
    if (m_mode == dbops::kHistoryNew) {
        m_remarks.clear();
        m_frameText.clear();
        m_exploded = 0;
        m_minMatch = 3;
    } else {
        // A size text that is not in the list falls back to the prompt, which OnOK refuses, so the
        // user has to choose a size before saving.
        const int at = sizes->FindStringExact(-1, m_sizeText);
        sizes->SetCurSel(at >= 0 ? at : 0);
        loadTemplate();
        Item<ui::Edit>(IDC_NAME)->SetReadOnly(true);
    }
    // Copies the members into the controls, so it has to follow the branch above that clears or
    // loads them. The size box is not part of the exchange and was set directly.
    UpdateData(false);
    return true;
}

void COldStampDefDlg::InitAttributeGrid() {
    std::vector<dbops::AttributeDef> defs;
    {
        dbops::Conn c = dbops::Conn::PerCall();
        // Without a connection defs stays empty, and the grid shows its heading row alone.
        if (c.ok()) dbops::ReadAttributeDefs(c, defs);
    }
    m_entries.clear();
    m_grid->SetEditable(true);
    m_grid->SetColumnCount(7);
    m_grid->SetFixedRowCount(1);
    m_grid->SetFixedColumnCount(1);
    m_grid->SetRowCount(1 + static_cast<int>(defs.size()));
    const char* headers[] = {"系统属性名", "图签属性名", "属性名坐标范围", "图签属性值", "属性值坐标范围", "项目主键", "图签主键"};
    const int widths[] = {100, 100, 125, 100, 125, 65, 65};
    // The box columns are as wide as a box of the widest coordinates a sheet
    // gives from the start, so that a pick never widens them.
    const QFontMetrics fm(m_grid->widget()->font());
    const int box = fm.horizontalAdvance(QString::fromStdString(BoxCellText(-99999.9, -99999.9, 0, 0, " \n"))) + 12;
    for (int col = 0; col < 7; ++col) {
        m_grid->SetItemText(0, col, headers[col]);
        m_grid->SetItemFormat(0, col, ui::DT_CENTER | ui::DT_VCENTER | ui::DT_SINGLELINE);
        m_grid->SetColumnWidth(col, col == 2 || col == 4 ? std::max(widths[col], box) : widths[col]);
    }
    fitGridWidth();
    for (size_t i = 0; i < defs.size(); ++i) {
        OldStampAttrRow e;
        e.id = defs[i].id;  // the attribute's own id, never its place in the list
        e.name = defs[i].name;
        m_entries.push_back(e);
        fillRow(static_cast<int>(i) + 1, e);
    }
}

// Columns 1 and 3 start with the system name and change when a pick finds text in the drawing. The
// box columns 2 and 4 stay empty, which OnOK counts as not picked.
void COldStampDefDlg::fillRow(int row, const OldStampAttrRow& e) {
    m_grid->SetItemText(row, 0, e.name);
    m_grid->SetItemText(row, 1, e.name);
    m_grid->SetItemText(row, 3, e.name);
    m_grid->SetItemText(row, 5, "False");
    m_grid->SetItemText(row, 6, "False");
    // Columns 1 to 4 cannot be typed into, since their content comes from picks; the key columns 5
    // and 6 stay editable. The flag is added to the present state so that other state bits
    // survive.
    for (int col = 1; col <= 4; ++col) m_grid->SetItemState(row, col, m_grid->GetItemState(row, col) | ui::GVIS_READONLY);
}

// Lays the stored template over the rows made by InitAttributeGrid, then drops the rows of
// attributes the template does not use.
void COldStampDefDlg::loadTemplate() {
    dbops::HistoryTemplate t;
    std::vector<dbops::HistoryTemplateAttr> stored;
    {
        dbops::Conn c = dbops::Conn::PerCall();
        // Nothing is loaded in this case: m_framePicked stays false, so OnOK still asks for a
        // frame.
        if (!c.ok()) return;
        const std::string id = std::to_string(m_templateId);
        dbops::GetHistoryTemplateAttrs(c, id, stored);
        dbops::GetHistoryTemplate(c, id, t);
    }
    m_scale = t.scale;
    m_frame = FrameFromTemplate(t);
    m_framePicked = true;
    m_frameText = frameText(m_frame.corner1, m_frame.corner2);
    m_remarks = t.remarks;
    m_framePline = t.framePline ? 1 : 0;
    m_exploded = t.attrNameExploded ? 1 : 0;
    m_minMatch = t.minAttrNumber;
    std::set<int> kept;
    for (const auto& a : stored) {
        // Matched by attribute id, not by position, because the system's list can hold other
        // attributes, or hold them in another order, than the template.
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [&](const OldStampAttrRow& e) { return e.id == a.aid; });
        if (it == m_entries.end()) continue;  // an attribute that is gone
        const int row = static_cast<int>(it - m_entries.begin()) + 1;
        kept.insert(a.aid);
        // A box never picked (all zero) leaves its cell empty, as in a new template.
        auto cell = [](const dbops::HistoryBox& b, const char* separator) {
            return b == dbops::HistoryBox{0, 0, 0, 0} ? std::string() : BoxCellText(b[0], b[1], b[2], b[3], separator);
        };
        m_grid->SetItemText(row, 2, cell(a.nameBox, "\n"));
        m_grid->SetItemText(row, 4, cell(a.valueBox, " \n"));
        m_grid->SetItemText(row, 5, a.projKey ? "TRUE" : "FALSE");
        m_grid->SetItemText(row, 6, a.stampKey ? "TRUE" : "FALSE");
        m_grid->SetRowHeight(row, 30);
        for (int col : {2, 4}) fitBoxCell(row, col);
        // The cells above show the stored template units; the entry gets drawing coordinates,
        // which BlinkBox and CheckGeometry work with. m_frame and m_scale must already be set for
        // this.
        it->label = BoxFromTemplate(m_frame, m_scale, a.nameBox);
        it->value = BoxFromTemplate(m_frame, m_scale, a.valueBox);
        it->projKey = a.projKey;
        it->stampKey = a.stampKey;
    }
    // Runs from the last entry to the first, because a deletion shifts what comes after it. Going
    // down, the entries still to be visited keep their place, and entry i still matches row i + 1.
    for (int i = static_cast<int>(m_entries.size()); i-- > 0;) {
        if (kept.count(m_entries[i].id)) continue;
        m_grid->DeleteRow(i + 1);
        m_entries.erase(m_entries.begin() + i);
    }
}

// Measures the cell line by line, split at the line feed, and adds a margin of 12 to the width and
// 6 to the height. Call it after the cell's text is set.
void COldStampDefDlg::fitBoxCell(int row, int col) {
    const QFontMetrics fm(m_grid->widget()->font());
    const QStringList lines = QString::fromStdString(m_grid->GetItemText(row, col)).split('\n');
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
    // Only a box beyond the widest coordinates foreseen widens its column.
    if (widest + 12 > m_grid->GetColumnWidth(col)) {
        m_grid->SetColumnWidth(col, widest + 12);
        fitGridWidth();
    }
    // With a line spacing of 15, two lines need 2 * 15 + 6 = 36, so a row of 30 grows to 36; with
    // a spacing of 12 they need exactly 30 and the row stays.
    const int high = static_cast<int>(lines.size()) * fm.lineSpacing() + 6;
    if (high > m_grid->GetRowHeight(row)) m_grid->SetRowHeight(row, high);
}

// The floor of 700 is the minimum width that CreateControls gives the grid, so narrow columns
// never shrink it below that.
void COldStampDefDlg::fitGridWidth() {
    // Every column is shown whole, the last one (图签主键) included.
    m_grid->widget()->setMinimumWidth(std::max(700, m_grid->ColumnsExtent()));
}

// Returns void, which lets OnOK report a problem and leave in one statement with return tell(...).
void COldStampDefDlg::tell(const std::string& text) { ui::MessageBox(this, text, kCaption, ui::MB_OK | ui::MB_ICONINFORMATION); }

void COldStampDefDlg::OnPickFrame() {
    // Comes before m_frameText is set below, because the exchange reads the frame field too and
    // would put the old text back.
    UpdateData(true);
    ModelessPick pick(*this);
    cad::Editor* ed = pick.editor();
    if (!ed) return;
    // The old width and corner are taken before m_frame is overwritten, since the boxes are moved
    // relative to them. A width of 0 stands for no earlier frame and stops the move below.
    const double oldWidth = m_framePicked ? m_frame.width() : 0;
    const cad::Point3d oldRef = m_frame.corner1;
    cad::Point3d a, b;
    // A cancelled pick leaves the former frame, its text and the boxes as they were.
    if (PickTwoCorners(*ed, kPickFirst, kPickSecond, a, b) != cad::RTNORM) return;
    // The text shows the corners in the order they were picked, while m_frame keeps them
    // normalised, with corner1 at the largest x and smallest y.
    m_frameText = frameText(a, b);
    m_frame = NormaliseFrame(a, b);
    m_framePicked = true;
    SetDlgItemText(IDC_FRAME, m_frameText);
    // In a new template the boxes stay where they were picked. The negated tests also stop on a
    // value that is not a number.
    if (m_mode == dbops::kHistoryNew || !(oldWidth > 0) || !(m_scale > 0)) return;
    // The boxes go with the frame; the cells keep their template units.
    const double ratio = m_frame.width() / oldWidth;
    // Scaling m_scale by the same ratio keeps the template values constant. With the corner moving
    // from x 840 to 1000, ratio 2 and scale 1 becoming 2, a box edge at 820 goes to (820 - 840) *
    // 2 + 1000 = 960, and its cell shows (960 - 1000) / 2 = -20, as (820 - 840) / 1 did before.
    m_scale *= ratio;
    const cad::Point3d& ref = m_frame.corner1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        OldStampAttrRow& e = m_entries[i];
        e.label = MoveBox(e.label, oldRef, ref, ratio);
        e.value = MoveBox(e.value, oldRef, ref, ratio);
        const int row = static_cast<int>(i) + 1;
        auto cell = [&](const OldStampBox& box) {
            return BoxCellText((box.x1 - ref.x) / m_scale, (box.y1 - ref.y) / m_scale, (box.x2 - ref.x) / m_scale,
                               (box.y2 - ref.y) / m_scale, "\n ");
        };
        if (e.label.picked()) m_grid->SetItemText(row, 2, cell(e.label));
        if (e.value.picked()) m_grid->SetItemText(row, 4, cell(e.value));
        for (int col : {2, 4}) fitBoxCell(row, col);
    }
    m_grid->Refresh();
}

void COldStampDefDlg::OnPickBox() {
    // Works on the current cell: column 2 takes the box of the attribute's name, column 4 the box
    // of its value. In other columns there is nothing to pick.
    if (m_curCol != 2 && m_curCol != 4) return;
    if (m_curRow < 1 || m_curRow > static_cast<int>(m_entries.size())) return;
    // Copied so that the result goes to the cell chosen at the start, even if the current cell
    // changes while the pick runs.
    const int row = m_curRow, col = m_curCol;
    ModelessPick pick(*this);
    cad::Editor* ed = pick.editor();
    if (!ed) return;
    ed->setStatusText("请选择一个范围");
    cad::Point3d a, b;
    if (PickTwoCorners(*ed, kPickFirst, kPickSecond, a, b) == cad::RTNORM) {
        BlinkBox(a.x, a.y, b.x, b.y);
        std::string text;
        FindTextInWindow(*ed, text, a, b);
        SetEntryBox(col == 2, a, b, row);
        // Set before fitBoxCell, which can then raise the height; the other way round a taller row
        // would be cut back to 30.
        m_grid->SetRowHeight(row, 30);
        // This text is for display. Saving takes the box from m_entries, and OnOK looks at the
        // cell just to see whether it is empty.
        m_grid->SetItemText(row, col, BoxCellText(a.x, a.y, b.x, b.y, " \n"));
        m_grid->SetItemFormat(row, col, ui::DT_CENTER | ui::DT_VCENTER);
        fitBoxCell(row, col);
        // When no text lies in the window the cell keeps what it had, so a pick never blanks a
        // name or value.
        if (!text.empty()) m_grid->SetItemText(row, col == 2 ? 1 : 3, text);
        m_grid->Refresh();
    }
    // Reached after a cancelled pick as well, so the prompt does not linger in the status line.
    ed->setStatusText("");
}

// The row is a grid row, hence the - 1; rows outside the entries are ignored. The corners are
// stored as picked, in either order.
void COldStampDefDlg::SetEntryBox(bool labelBox, const cad::Point3d& a, const cad::Point3d& b, int row) {
    if (row < 1 || row > static_cast<int>(m_entries.size())) return;
    OldStampBox& box = labelBox ? m_entries[row - 1].label : m_entries[row - 1].value;
    box = {a.x, a.y, b.x, b.y};
}

void COldStampDefDlg::BlinkBox(double x1, double y1, double x2, double y2) {
    cad::Editor* ed = cad::Editor::current();
    if (!ed) return;
    int px1, py1, px2, py2;
    ed->worldToPixel({x1, y1, 0}, px1, py1);
    ed->worldToPixel({x2, y2, 0}, px2, py2);
    // A box partly off the screen is cut at its edge: on a screen 1000 wide, corners at 1200 and
    // 300 give a rectangle from 300 to 1000. Minimum and maximum are taken because the corners may
    // come in any order.
    auto clampX = [&](int v) { return std::clamp(v, 0, ed->screenWidth()); };
    auto clampY = [&](int v) { return std::clamp(v, 0, ed->screenHeight()); };
    const cad::Editor::PixelRect r{clampX(std::min(px1, px2)), clampY(std::min(py1, py2)), clampX(std::max(px1, px2)),
                                   clampY(std::max(py1, py2))};
    for (int i = 0; i < 15; ++i) {
        // No pause before the first pass, so 15 inversions take 14 pauses of 20 ms, about 280 ms
        // in all.
        if (i) ed->clock().pause(std::chrono::milliseconds(20));
        ed->invertRect(r);
    }
}

void COldStampDefDlg::OnGridClick(int row, int col) {
    // Row 0 is the heading and has no entry, so a click there leaves the current cell alone.
    if (row < 1 || row > static_cast<int>(m_entries.size())) return;
    m_curRow = row;
    m_curCol = col;
    const OldStampAttrRow& e = m_entries[row - 1];
    const OldStampBox* box = col == 2 ? &e.label : col == 4 ? &e.value : nullptr;
    if (box && box->picked()) BlinkBox(box->x1, box->y1, box->x2, box->y2);
}

void COldStampDefDlg::OnGridDblClick(int row, int col) {
    if (row >= 1 && row <= static_cast<int>(m_entries.size())) {
        m_curRow = row;
        m_curCol = col;
    }
    // OnPickBox checks the cell itself, so a double click on a key column or a name column starts
    // no pick.
    OnPickBox();
}

// Turns one key cell into a True/False combo or back into text. Other columns, the heading row and
// invalid cells are ignored, so callers may pass the initial -1 for row and column.
void COldStampDefDlg::setComboCell(int row, int col, bool combo) {
    if ((col != 5 && col != 6) || !m_grid->IsValid(row, col) || row < 1) return;
    if (!combo) {
        m_grid->SetCellType(row, col, ui::GridCellType::Text);
        return;
    }
    m_grid->SetCellType(row, col, ui::GridCellType::Combo);
    m_grid->SetCellOptions(row, col, {"True", "False"}, true);
    if (m_grid->GetItemText(row, col).empty()) m_grid->SetItemText(row, col, "False");
}

void COldStampDefDlg::OnGridSelChanging(int row, int col) {
    if (row == m_curRow && col == m_curCol) return;
    // The cell being left goes back to text before the new one becomes a combo, so this handler
    // moves the combo along with the selection.
    setComboCell(m_curRow, m_curCol, false);
    setComboCell(row, col, true);
    if (row >= 1) {
        m_curRow = row;
        m_curCol = col;
    }
}

void COldStampDefDlg::OnDeleteAttribute() {
    if (m_curRow < 1 || m_curRow > static_cast<int>(m_entries.size())) return;
    m_grid->DeleteRow(m_curRow);
    m_entries.erase(m_entries.begin() + (m_curRow - 1));
    // No row is current after a deletion, so a second one needs a fresh selection and cannot hit
    // the row that moved up.
    m_curRow = -1;
    // Once attributes are added or removed, an opened template is saved in rewrite mode instead of
    // change mode; a new template stays new.
    if (m_mode == dbops::kHistoryChange) m_mode = dbops::kHistoryRewrite;
    m_grid->Refresh();
}

void COldStampDefDlg::OnAddAttribute() {
    if (!UpdateData(true)) return;
    if (m_newAttrName.empty()) {
        tell("请输入属性名");
        return;
    }
    // The attribute and its column are one write; a failure adds no row.
    int id = -1;
    {
        dbops::Conn c = dbops::Conn::PerCall();
        // The attribute is stored at once, ahead of the template, and OnCancel does not take it
        // back. An id below 0 means failure, which also covers a missing connection.
        if (c.ok()) id = dbops::InsertTextAttribute(c, m_newAttrName);
    }
    if (id < 0) {
        tell("增加属性失败!");
        return;
    }
    OldStampAttrRow e;
    e.id = id;
    e.name = m_newAttrName;
    m_entries.push_back(e);
    // Counts the entry just pushed plus the heading: with 4 entries before, there are now 5, the
    // grid gets 6 rows and the new one is row 5.
    m_grid->SetRowCount(1 + static_cast<int>(m_entries.size()));
    fillRow(static_cast<int>(m_entries.size()), e);
    m_grid->Refresh();
    if (m_mode == dbops::kHistoryChange) m_mode = dbops::kHistoryRewrite;
}

bool COldStampDefDlg::CheckGeometry(dbops::HistoryTemplate& t, std::vector<dbops::HistoryTemplateAttr>& attrs) {
    const int size = Item<ui::ComboBox>(IDC_SIZE)->GetCurSel() - 1;
    GeometryCheck check = CheckFrameAndBoxes(m_frame, size, m_entries, false);
    if (check.result == GeometryCheck::SizeQuestion) {
        if (ui::MessageBox(this, SizeQuestionText(size, m_frame, check.scale), kCaption,
                           ui::MB_YESNO | ui::MB_ICONINFORMATION) != ui::IDYES)
            return false;
        // The first check stopped at the size question before it looked at the boxes, so it runs
        // again with the size accepted.
        check = CheckFrameAndBoxes(m_frame, size, m_entries, true);
    }
    switch (check.result) {
    case GeometryCheck::Ok: break;
    case GeometryCheck::LabelOutside: tell("图签属性名'" + check.attribute + "'超出图签外框范围!"); return false;
    case GeometryCheck::ValueOutside: tell("图签属性值'" + check.attribute + "'超出图签外框范围!"); return false;
    default: return false;
    }
    // Reached when all checks have passed; on every earlier return t and attrs are untouched.
    ToTemplate(m_frame, check.scale, t);
    attrs.clear();
    for (const auto& e : m_entries) {
        dbops::HistoryTemplateAttr a;
        a.aid = e.id;
        a.name = e.name;
        // A box that was never picked becomes four zeros, which loadTemplate later shows as an
        // empty cell.
        a.nameBox = BoxToTemplate(m_frame, check.scale, e.label);
        a.valueBox = BoxToTemplate(m_frame, check.scale, e.value);
        a.projKey = e.projKey;
        a.stampKey = e.stampKey;
        attrs.push_back(a);
    }
    return true;
}

bool COldStampDefDlg::SaveTemplate(dbops::HistoryTemplate& t, const std::vector<dbops::HistoryTemplateAttr>& attrs) {
    dbops::Conn c = dbops::Conn::PerCall();
    // The mode is the present one, which adding or deleting attributes may have changed. t is
    // passed on as modifiable, and OnOK takes the template's id from it afterwards.
    return c.ok() && dbops::SaveHistoryTemplateWhole(c, m_mode, t, attrs);
}

void COldStampDefDlg::OnOK() {
    if (!UpdateData(true)) return;
    const int sizeEntry = Item<ui::ComboBox>(IDC_SIZE)->GetCurSel();
    if (m_name.empty()) return tell("请输入图签名字!");
    if (m_frameText.empty() || !m_framePicked) return tell("请选择图签外框坐标!");
    if (sizeEntry <= 0) return tell("请选择图签大小!");
    const int rows = static_cast<int>(m_entries.size());
    int names = 0, labels = 0, values = 0, projKeys = 0, stampKeys = 0;
    for (int r = 1; r <= rows; ++r) {
        names += !m_grid->GetItemText(r, 1).empty();
        labels += !m_grid->GetItemText(r, 2).empty();
        values += !m_grid->GetItemText(r, 4).empty();
        // The key flags live in the grid while the user edits; they must reach the entries here
        // because CheckGeometry copies them from there.
        OldStampAttrRow& e = m_entries[r - 1];
        e.projKey = isTrue(m_grid->GetItemText(r, 5)) ? 1 : 0;
        e.stampKey = isTrue(m_grid->GetItemText(r, 6)) ? 1 : 0;
        projKeys += e.projKey;
        stampKeys += e.stampKey;
    }
    if (names == 0) return tell("请选择图签属性名!");
    if (labels == 0) return tell("请选择图签属性名范围!");
    if (values == 0) return tell("请选择图签属性值范围!");
    if (projKeys == 0) return tell("请选择项目主键!");
    if (stampKeys == 0) return tell("请选择图签主键!");
    // One filled cell of each kind is required, a full set is not: with 6 rows and 5 name boxes
    // the user is asked, and any answer but yes returns to the open editor.
    if ((names < rows || labels < rows || values < rows) &&
        ui::MessageBox(this, "属性名和坐标数据没填完整,\n会影响入库识别精度,\n您想保存并退出吗?", kCaption,
                       ui::MB_YESNO | ui::MB_ICONINFORMATION) != ui::IDYES)
        return;
    dbops::HistoryTemplate t;
    std::vector<dbops::HistoryTemplateAttr> attrs;
    if (!CheckGeometry(t, attrs)) return;
    t.id = m_templateId;
    t.name = m_name;
    t.remarks = m_remarks;
    t.size = sizeEntry - 1;
    t.framePline = m_framePline ? 1 : 0;
    t.attrNameExploded = m_exploded ? 1 : 0;
    t.minAttrNumber = m_minMatch;
    if (!SaveTemplate(t, attrs)) {
        // Nothing was stored; the picks stay for another try.
        tell("保存数据出错!");
        return;
    }
    m_templateId = t.id;
    tell("成功创建历史图签模板!");
    // Must stay the last step, since PostNcDestroy deletes this object when the window goes.
    DestroyWindow();
}

void COldStampDefDlg::OnCancel() { DestroyWindow(); }

// The object must therefore come from new, and nobody else may delete it once its window exists.
void COldStampDefDlg::PostNcDestroy() { delete this; }

}  // namespace folio
