/*
 * Leads the user through making a title-block template out of ten drawings and stores the result.
 * CreateStampTemplate checks the login and the right, then a notice and a file dialog fill a
 * TemplateDrawings with paths, loadTemplateDrawings opens the files and gathers their texts, and
 * defineTemplate runs the two remaining dialogs before it stores. The dialogs hold references to
 * their caller's objects: the file and parameter dialogs write them on an accepted OK, while
 * CNewTemplateDlg edits the entry as the user works. In that dialog a grabbed text leaves the
 * value list when an attribute takes it and returns when the attribute gives it up.
 */
#include "template_creation_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QStyle>
#include <QString>
#include <QVBoxLayout>

#include <cstdlib>

#include "build.h"
#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "command_frame.h"
#include "drawing_ops.h"
#include "helpers.h"
#include "messages.h"
#include "queries.h"
#include "release2004.h"
#include "template_queries.h"
#include "ui/message_box.h"
#include "utilities.h"
#include "win/gbk.h"
#include "workstation.h"

namespace sigil {

namespace {

constexpr int kMsgNoRight = 39;
constexpr int kMsgCreateFailed = 37;
constexpr int kMsgCreated = 38;
constexpr int kMsgNeedTenFiles = 10;
constexpr int kMsgNoName = 2;
constexpr int kMsgNameExists = 3;
constexpr int kMsgBadScale = 4;
constexpr int kMsgDuplicateName = 23;
constexpr int kMsgValueTooLong = 30;
constexpr int kRightCreateTemplates = 32;
// Measured with win::gbkLength in addValue, separately for the row's present value, its name and
// the text to add: 127 passes, 128 is refused. The joined value is not measured against it.
constexpr size_t kGrabPartLimit = 127;
// The characters a path field of the ten files shows.
constexpr int kPathFieldChars = 36;

// The parent deletes the label, as Qt does with child widgets, so callers need to keep no pointer.
QLabel* label(QWidget* parent, const char* text) { return new QLabel(QString::fromUtf8(text), parent); }

// Gives the accepting button IDOK and makes it the default; the stretch before the buttons pushes
// them to the right edge. The callers' DoModal results are compared with this IDOK.
void okCancel(ui::Dialog& dlg, QBoxLayout* lay, const char* ok, const char* cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(dlg.Add<ui::Button>(ui::IDOK, ok, ui::BS_DEFPUSHBUTTON).widget());
    row->addWidget(dlg.Add<ui::Button>(ui::IDCANCEL, cancel).widget());
    lay->addLayout(row);
}

// A positive whole number as the scale fields take it.
bool readScaleValue(const std::string& text, long& value) {
    // Blanks before the digits pass, since strtol skips them, but the number must reach the end of
    // the text. "100" gives 100; "1.5" stops at the point, an empty text leaves end at its start,
    // and "0" fails the lower bound. On a refusal value stays as it was.
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || v < 1) return false;
    value = v;
    return true;
}

}  // namespace

// --- 114 --------------------------------------------------------------------

CTemplateNoticeDlg::CTemplateNoticeDlg(ui::Wnd* parent) : ui::Dialog("CTemplateNoticeDlg", "注意", parent) {}

// The first button returns IDOK, the one answer with which CreateStampTemplate goes on to the file
// dialog.
void CTemplateNoticeDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    lay->addWidget(Add<ui::Static>(1001, kTemplateNotice).widget());
    okCancel(*this, lay, "继续", "取消");
}

// --- 115 --------------------------------------------------------------------

CTemplateFilesDlg::CTemplateFilesDlg(ui::Wnd* parent, TemplateDrawings& drawings)
    : ui::Dialog("CTemplateFilesDlg", "请指定图签和会签图形文件", parent), m_drawings(drawings) {
    SetHelpTopic(ModuleHelpFile(), "HID_DIR_CSTAMP_FILE");
}

void CTemplateFilesDlg::CreateControls() {
    QWidget* w = widget();
    auto* lay = new QVBoxLayout(w);
    auto* grid = new QGridLayout;
    grid->addWidget(label(w, "图签"), 0, 1);
    grid->addWidget(label(w, "会签"), 0, 3);
    // Every field keeps its width, showing the end of its path: a browse
    // that fills a column moves no button from under the mouse.
    const auto field = [this](int id) {
        auto& e = Add<ui::Edit>(id);
        e.ShowPathEnds(kPathFieldChars);
        return e.widget();
    };
    for (int k = 0; k < 5; ++k) {
        grid->addWidget(new QLabel(QString("A%1").arg(k), w), k + 1, 0);
        grid->addWidget(field(kStampEdits[k]), k + 1, 1);
        grid->addWidget(Add<ui::Button>(kStampBrowse[k], "...").widget(), k + 1, 2);
        grid->addWidget(field(kSealEdits[k]), k + 1, 3);
        grid->addWidget(Add<ui::Button>(kSealBrowse[k], "...").widget(), k + 1, 4);
        // k is captured by value, because the loop is long over when a button is pressed. The flag
        // tells OnBrowse which column the button belongs to.
        OnCommand(kStampBrowse[k], [this, k] { OnBrowse(false, k); });
        OnCommand(kSealBrowse[k], [this, k] { OnBrowse(true, k); });
    }
    lay->addLayout(grid);
    okCancel(*this, lay, "确定", "取消");
}

// Reads the whole column, lets ProposeSiblingPaths work on the five texts and writes all of them
// back. A nonzero result of the browse leaves the fields untouched.
void CTemplateFilesDlg::OnBrowse(bool seal, int row) {
    const std::string title = std::string(seal ? "Seal" : "Stamp") + " file for A" + std::to_string(row);
    std::string path;
    if (BrowseDwgFile(this, title, path)) return;
    const int* edits = seal ? kSealEdits : kStampEdits;
    std::array<std::string, 5> rows;
    for (int k = 0; k < 5; ++k) rows[static_cast<size_t>(k)] = GetDlgItemText(edits[k]);
    // Proposals go into empty rows, so the chosen row is emptied first; its former path would
    // otherwise stay. Rows already filled keep their paths. With "A2.dxf" chosen in row 2, an
    // empty row 3 is offered "A3.dxf" if that file exists.
    rows[static_cast<size_t>(row)].clear();
    ProposeSiblingPaths(path, row, rows);
    for (int k = 0; k < 5; ++k) SetDlgItemText(edits[k], rows[static_cast<size_t>(k)]);
}

// Checks the title-block column from A0 to A4 and then the countersign column. The first empty or
// missing path brings the message and leaves the dialog open.
void CTemplateFilesDlg::OnOK() {
    std::array<std::string, 5> stamps, seals;
    for (int column = 0; column < 2; ++column) {
        for (int k = 0; k < 5; ++k) {
            const std::string text = GetDlgItemText(column == 0 ? kStampEdits[k] : kSealEdits[k]);
            if (text.empty() || !FileExists(text)) {
                ShowResMessage(this, kMsgNeedTenFiles, kCaptionMaker);
                return;
            }
            (column == 0 ? stamps : seals)[static_cast<size_t>(k)] = text;
        }
    }
    // Written only now that all ten files were found, so a refused OK leaves the caller's paths
    // unchanged.
    m_drawings.stampPaths = stamps;
    m_drawings.sealPaths = seals;
    EndDialog(ui::IDOK);
}

// --- 122 --------------------------------------------------------------------

CTemplateParamsDlg::CTemplateParamsDlg(ui::Wnd* parent, TemplateParams& params)
    : ui::Dialog("CTemplateParamsDlg", "图签参数设置", parent), m_params(params) {
    SetHelpTopic(ModuleHelpFile(), "HID_DIR_CSTAMP_CREATE");
}

// Grid row 0 leaves room for the group's title, row 1 holds the headers, rows 2 to 6 the papers A0
// to A4, and row 7 a small margin under the group.
void CTemplateParamsDlg::CreateControls() {
    QWidget* w = widget();
    auto* lay = new QVBoxLayout(w);
    auto* grid = new QGridLayout;
    const char* headers[kParamColumns] = {"内外框间距, 左", "右", "上", "下", "内外框线粗, 内", "外", "图签位置"};
    // The position boxes say where the title block goes when the frame is
    // turned by 90 degrees: they stand in a group of that name, each in the
    // row of its paper.
    const int placeColumn = kParamPosition + 1;
    // The group box shares its grid cells with controls made later. Qt stacks later children of
    // the same parent on top, so creating the box after them would cover them.
    auto* turned = new QGroupBox(QString::fromUtf8("图框旋转90度"), w);
    grid->addWidget(turned, 0, placeColumn, 8, 1);
    grid->addItem(new QSpacerItem(0, turned->fontMetrics().height()), 0, placeColumn);
    grid->addItem(new QSpacerItem(0, turned->fontMetrics().height() / 2), 7, placeColumn);
    // The wrapping layout insets a control on both sides, so that it does not touch the border of
    // the group box lying under the same cell.
    const auto inGroup = [grid, placeColumn](QWidget* control, int row) {
        auto* cell = new QHBoxLayout;
        const int inset = control->style()->pixelMetric(QStyle::PM_LayoutLeftMargin);
        cell->setContentsMargins(inset, 0, inset, 0);
        cell->addWidget(control);
        grid->addLayout(cell, row, placeColumn);
    };
    for (int column = 0; column < kParamPosition; ++column) grid->addWidget(label(w, headers[column]), 1, column + 1);
    inGroup(label(w, headers[kParamPosition]), 1);
    for (int k = 0; k < 5; ++k) {
        grid->addWidget(new QLabel(QString("A%1").arg(k), w), k + 2, 0);
        for (int column = 0; column < kParamPosition; ++column)
            grid->addWidget(Add<ui::Edit>(kControls[column][k]).widget(), k + 2, column + 1);
        auto& place = Add<ui::ComboBox>(kControls[kParamPosition][k]);
        place.FitToItems();
        inGroup(place.widget(), k + 2);
    }
    lay->addLayout(grid);
    lay->addWidget(label(w, "注意:以上数值按1:100的比例计算, 单位是毫米."));
    okCancel(*this, lay, "确定", "取消");
}

// Gives every paper the same starting values. They are frame millimetres at 1 : 100, so a left
// margin of 2500 is 25 mm on the printed sheet.
bool CTemplateParamsDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    const char* initial[kParamPosition] = {"2500", "1000", "1000", "1000", "100", "0"};
    for (int k = 0; k < 5; ++k) {
        for (int column = 0; column < kParamPosition; ++column) SetDlgItemText(kControls[column][k], initial[column]);
        auto* combo = Item<ui::ComboBox>(kControls[kParamPosition][k]);
        // The three position texts are string resources 48 to 50, with item data 0 to 2. OnOK
        // reads back the shown text, not the item data.
        for (int item = 0; item < 3; ++item) combo->SetItemData(combo->AddString(LoadResString(48 + item)), item);
        combo->SetCurSel(0);
    }
    return true;
}

// Collects all fields into a local TemplateParams and copies it to the caller's only after the
// length check, so a refusal changes nothing there.
void CTemplateParamsDlg::OnOK() {
    TemplateParams read;
    for (int column = 0; column < kParamColumns; ++column)
        for (int k = 0; k < 5; ++k)
            read.texts[static_cast<size_t>(column)][static_cast<size_t>(k)] =
                win::gbkTruncate(GetDlgItemText(kControls[column][k]), 64);
    // The result packs the column and the paper into one number. For example 27 is column 27 / 5 =
    // 5, the outer line width, and paper 27 % 5 = 2, A2; the focus goes to that field.
    const int tooLong = FindLongParamText(read);
    if (tooLong >= 0) {
        ui::MessageBox(this, "输入数字过长!", "图签创建", ui::MB_OK);
        GotoDlgCtrl(kControls[tooLong / 5][tooLong % 5]);
        return;
    }
    m_params = read;
    EndDialog(ui::IDOK);
}

// --- 101 --------------------------------------------------------------------

CNewTemplateDlg::CNewTemplateDlg(ui::Wnd* parent, StampTemplateEntry& entry, const std::vector<GrabPair>& pairs,
                                 TemplateScale& scale)
    : ui::Dialog("CNewTemplateDlg", "产生新图框", parent), m_entry(entry), m_pairs(pairs), m_scale(scale) {
    SetHelpTopic(ModuleHelpFile(), "HID_DIR_CSTAMP_CREATE");
}

// Builds the attribute list on the left and the two lists of grabbed texts on the right, then ties
// buttons, double clicks and drags to the same few methods. Whichever way the user takes, a change
// passes through addValue, removeLastValue, deleteRow or their neighbours, which keep list and
// entry in step.
void CNewTemplateDlg::CreateControls() {
    QWidget* w = widget();
    auto* lay = new QVBoxLayout(w);
    auto* head = new QGridLayout;
    head->addWidget(label(w, "名称"), 0, 0);
    head->addWidget(Add<ui::Edit>(IDC_NAME).widget(), 0, 1, 1, 3);
    head->addWidget(label(w, "描述"), 1, 0);
    head->addWidget(Add<ui::Edit>(IDC_DESCRIPTION).widget(), 1, 1, 1, 3);
    head->addWidget(label(w, "比例"), 2, 0);
    head->addWidget(Add<ui::Edit>(IDC_NUMERATOR).widget(), 2, 1);
    head->addWidget(label(w, ":"), 2, 2);
    head->addWidget(Add<ui::Edit>(IDC_DENOMINATOR).widget(), 2, 3);
    lay->addLayout(head);
    lay->addWidget(label(w, "属性名和属性值均可抓取图框文件中文字值。每个属性可由多个值组合而成。"));
    auto* body = new QHBoxLayout;
    m_list.Create(*this, IDC_ATTRIBUTES, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS | ui::LVS_EDITLABELS);
    m_list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    body->addWidget(m_list.widget(), 2);
    auto* names = new QVBoxLayout;
    names->addWidget(Add<ui::Button>(IDC_ADD_NAMED, "==>").widget());
    names->addWidget(Add<ui::Button>(IDC_DELETE_LEFT, "<==").widget());
    names->addWidget(Add<ui::Button>(IDC_ADD_VALUE, "<==").widget());
    names->addWidget(Add<ui::Button>(IDC_REMOVE_VALUE, "==>").widget());
    body->addLayout(names);
    auto* lists = new QVBoxLayout;
    lists->addWidget(label(w, "可抓取属性名:"));
    m_names.Create(*this, IDC_NAME_LIST);
    lists->addWidget(m_names.widget(), 1);
    lists->addWidget(label(w, "可抓取属性值:"));
    m_values.Create(*this, IDC_VALUE_LIST);
    lists->addWidget(m_values.widget(), 1);
    body->addLayout(lists, 1);
    lay->addLayout(body, 1);
    auto* foot = new QHBoxLayout;
    foot->addWidget(Add<ui::Button>(IDC_ADD_PLACEHOLDER, "加属性").widget());
    foot->addWidget(Add<ui::Button>(IDC_DELETE, "删除").widget());
    foot->addWidget(label(w, "对应项目名称的属性名"));
    m_projectCombo.Create(*this, IDC_PROJECT_NAME);
    foot->addWidget(m_projectCombo.widget());
    lay->addLayout(foot);
    okCancel(*this, lay, "确定", "取消");

    OnCommand(IDC_ADD_NAMED, [this] { addNamed(); });
    OnCommand(IDC_ADD_VALUE, [this] { addValue(m_values.GetCurSel(), selectedRow()); });
    OnCommand(IDC_REMOVE_VALUE, [this] { removeLastValue(selectedRow()); });
    OnCommand(IDC_ADD_PLACEHOLDER, [this] { addPlaceholder(); });
    OnCommand(IDC_DELETE, [this] { deleteRow(selectedRow()); });
    OnCommand(IDC_DELETE_LEFT, [this] { deleteRow(selectedRow()); });
    OnNotify(IDC_VALUE_LIST, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { addValue(m_values.GetCurSel(), selectedRow()); });
    OnNotify(IDC_NAME_LIST, ui::LBN_DBLCLK, [this](ui::NotifyInfo&) { addNamed(); });
    // A grabbed text dragged onto an attribute row joins that row's list.
    OnNotify(IDC_VALUE_LIST, ui::DL_BEGINDRAG, [](ui::NotifyInfo& info) { info.result = 1; });
    // The cursor follows the same row test as the drop below, so it shows beforehand whether
    // letting go would bind the text.
    OnNotify(IDC_VALUE_LIST, ui::DL_DRAGGING, [this](ui::NotifyInfo& info) {
        info.result = rowAtScreen(info.point) >= 0 ? ui::DL_MOVECURSOR : ui::DL_STOPCURSOR;
    });
    OnNotify(IDC_VALUE_LIST, ui::DL_DROPPED, [this](ui::NotifyInfo& info) {
        const int row = rowAtScreen(info.point);
        if (row >= 0) addValue(info.item, row);
    });
    // A dragged row moves its attribute; the row under the cursor shows
    // where it will go.
    OnNotify(IDC_ATTRIBUTES, ui::LVN_BEGINDRAG, [this](ui::NotifyInfo& info) {
        m_dragRow = info.item;
        info.result = 1;
    });
    OnNotify(IDC_ATTRIBUTES, ui::DL_DRAGGING, [this](ui::NotifyInfo& info) {
        const int row = rowAtScreen(info.point);
        if (row >= 0)
            for (int r = 0; r < m_list.GetItemCount(); ++r) m_list.SetItemSelected(r, r == row);
        // The dragged row and the one below it get the stop cursor, since dropRow does nothing
        // there: moving before the next row is no move. Off the rows the arrow stays, because a
        // drop outside the list gives back the attribute's last text.
        info.result = row >= 0 && (row == m_dragRow || row == m_dragRow + 1) ? ui::DL_STOPCURSOR : ui::DL_UPARROWCURSOR;
    });
    OnNotify(IDC_ATTRIBUTES, ui::DL_DROPPED, [this](ui::NotifyInfo& info) {
        dropRow(info.item, info.point);
        m_dragRow = -1;
    });
    // Attributes can be added, renamed or deleted at any moment, so the names are gathered afresh
    // each time the box is opened.
    OnNotify(IDC_PROJECT_NAME, ui::CBN_DROPDOWN, [this](ui::NotifyInfo&) { refillProjectCombo(); });
    // A cancelled edit leaves the name alone. Otherwise the entry takes the new name first, and
    // the result 1 accepts the edit.
    OnNotify(IDC_ATTRIBUTES, ui::LVN_ENDLABELEDIT, [this](ui::NotifyInfo& info) {
        if (info.cancelled) return;
        OnEndLabelEdit(info.item, info.text);
        info.result = 1;
    });
}

bool CNewTemplateDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_list.InsertColumn(0, "属性名", ui::LVCFMT_LEFT, 120);
    m_list.InsertColumn(1, "属性值", ui::LVCFMT_LEFT, 200);
    m_list.StretchLastColumn();
    // Row i of the list shows element i of the entry's parallel vectors. Every method here indexes
    // both with the same number, so whatever inserts, moves or deletes in one must do so in the
    // other.
    for (int i = 0; i < m_entry.attributeCount(); ++i) showRow(m_list.InsertItem(i, m_entry.attributeNames[i]));
    if (m_list.GetItemCount() > 0) m_list.SetItemSelected(0);
    SetDlgItemText(IDC_NAME, m_entry.label);
    SetDlgItemText(IDC_DESCRIPTION, m_entry.description);
    // Both lists get the same texts in group order, with the group number as item data; addValue
    // writes that number into the grab list. Names stay in their list after use, whereas values
    // are taken out.
    for (const GrabPair& pair : m_pairs) {
        m_names.SetItemData(m_names.AddString(pair.text), std::atoi(pair.label.c_str()));
        m_values.SetItemData(m_values.AddString(pair.text), std::atoi(pair.label.c_str()));
    }
    SetDlgItemText(IDC_NUMERATOR, std::to_string(m_scale.numerator));
    SetDlgItemText(IDC_DENOMINATOR, std::to_string(m_scale.denominator));
    if (m_names.GetCount() > 0) m_names.SetCurSel(0);
    m_names.MakeDragList();
    m_values.MakeDragList();
    m_projectCombo.AddString(" ");
    m_projectCombo.SetCurSel(0);
    return true;
}

int CNewTemplateDlg::selectedRow() const { return m_list.GetNextSelectedItem(); }

// Composes the value again from the row's grab list rather than editing the shown text, so
// handleTexts is what counts and attributeValues follows from it. Call it after each change to a
// row's name or grab list.
void CNewTemplateDlg::showRow(int row) {
    if (row < 0 || row >= m_entry.attributeCount()) return;
    m_entry.attributeValues[static_cast<size_t>(row)] =
        ComposeAttrValue(m_entry.handleTexts[static_cast<size_t>(row)], m_pairs);
    m_list.SetItemText(row, 0, m_entry.attributeNames[static_cast<size_t>(row)]);
    m_list.SetItemText(row, 1, m_entry.attributeValues[static_cast<size_t>(row)]);
}

// Binds one text of the value list to an attribute and moves on to the next one without a text. A
// negative index, meaning no selection or no row, does nothing.
void CNewTemplateDlg::addValue(int listIndex, int row) {
    if (listIndex < 0 || row < 0 || row >= m_entry.attributeCount()) return;
    const auto at = static_cast<size_t>(row);
    const std::string text = m_values.GetText(listIndex);
    if (win::gbkLength(m_entry.attributeValues[at]) > kGrabPartLimit ||
        win::gbkLength(m_entry.attributeNames[at]) > kGrabPartLimit || win::gbkLength(text) > kGrabPartLimit) {
        ShowResMessage(this, kMsgValueTooLong, kCaptionMaker);
        return;
    }
    // The label goes at the end, so the order of adding is the order in the composed value: "3"
    // with the text of group 7 becomes "3,7".
    const std::string labelText = std::to_string(m_values.GetItemData(listIndex));
    std::string& list = m_entry.handleTexts[at];
    list = list.empty() ? labelText : list + "," + labelText;
    showRow(row);
    // Taken out so that the same entry cannot be bound twice. The index is valid until here, which
    // is why text and item data are read before.
    m_values.DeleteString(listIndex);
    // On to the next attribute still waiting for a text.
    int next = -1;
    // Looks below the row first and then from the top down to it. With five attributes and row 3
    // just filled, the order is 4, 0, 1, 2. When none is waiting, next stays -1, the row selection
    // is kept and offerTextFor clears the value selection.
    for (int r = row + 1; r < m_entry.attributeCount() && next < 0; ++r)
        if (m_entry.handleTexts[static_cast<size_t>(r)].empty()) next = r;
    for (int r = 0; r < row && next < 0; ++r)
        if (m_entry.handleTexts[static_cast<size_t>(r)].empty()) next = r;
    if (next >= 0)
        for (int r = 0; r < m_list.GetItemCount(); ++r) m_list.SetItemSelected(r, r == next);
    offerTextFor(next);
}

// The text named as the attribute is, or none: the neighbour of the text
// just taken is no better guess than any other, and a second "<==" would
// bind it unasked.
void CNewTemplateDlg::offerTextFor(int row) {
    // A row of -1 gives an empty name and so no selection, as does a name that no remaining text
    // matches.
    std::string name = row >= 0 && row < m_entry.attributeCount() ? m_entry.attributeNames[static_cast<size_t>(row)] : "";
    TrimBlanks(name);
    m_values.SetCurSel(name.empty() ? -1 : m_values.FindStringExact(-1, name));
}

// The list converts rectangles, so the point travels as one of zero size. Callers take a negative
// result as a place without a row.
int CNewTemplateDlg::rowAtScreen(ui::Point p) const {
    ui::Rect at{p.x, p.y, p.x, p.y};
    m_list.ScreenToClient(at);
    return m_list.HitTest({at.left, at.top}).item;
}

// Dropped on another row: the attribute moves before it; on itself or the
// row below: nothing; outside the list: its last text goes back.
void CNewTemplateDlg::dropRow(int row, ui::Point p) {
    if (row < 0 || row >= m_entry.attributeCount()) return;
    // The list's own rectangle, not the row test, decides what counts as outside: blank space
    // under the last row is still inside, and a drop there changes nothing.
    const ui::Rect box = m_list.GetWindowRect();
    if (p.x < box.left || p.x >= box.right || p.y < box.top || p.y >= box.bottom) {
        removeLastValue(row);
        return;
    }
    const int target = rowAtScreen(p);
    if (target < 0 || target == row || target == row + 1) return;
    MoveTemplateAttr(m_entry, row, target);
    for (int r = 0; r < m_entry.attributeCount(); ++r) showRow(r);
    // Taking the row out shifts those after it up by one. Row 1 dropped on row 4 ends as row 3;
    // row 4 dropped on row 1 ends as row 1.
    const int now = target > row ? target - 1 : target;
    for (int r = 0; r < m_list.GetItemCount(); ++r) m_list.SetItemSelected(r, r == now);
}

void CNewTemplateDlg::returnToValueList(const std::string& labelText) {
    // Back to the place it had among the texts still in the list, which
    // keep the order the list was filled in.
    auto rank = [this](std::intptr_t group) {
        for (size_t i = 0; i < m_pairs.size(); ++i)
            if (std::atoi(m_pairs[i].label.c_str()) == group) return i;
        return m_pairs.size();
    };
    // Finds the pair by its label and inserts it before the first remaining text that ranks after
    // it. With groups 0, 1 and 4 in the list, group 3 goes in at place 2, giving 0, 1, 3, 4. A
    // label that no pair carries adds nothing.
    for (size_t mine = 0; mine < m_pairs.size(); ++mine) {
        const GrabPair& pair = m_pairs[mine];
        if (pair.label != labelText) continue;
        int place = 0;
        while (place < m_values.GetCount() && rank(m_values.GetItemData(place)) < mine) ++place;
        m_values.SetItemData(m_values.InsertString(place, pair.text), std::atoi(pair.label.c_str()));
    }
}

// Undoes the latest addValue of a row: "3,7,2" gives 2 back to the value list and leaves "3,7",
// and a single "3" leaves an empty list. The label is read before the list is cut.
void CNewTemplateDlg::removeLastValue(int row) {
    if (row < 0 || row >= m_entry.attributeCount()) return;
    std::string& list = m_entry.handleTexts[static_cast<size_t>(row)];
    if (list.empty()) return;
    const size_t comma = list.rfind(',');
    returnToValueList(comma == std::string::npos ? list : list.substr(comma + 1));
    list = comma == std::string::npos ? std::string() : list.substr(0, comma);
    showRow(row);
}

// Adds an attribute named after a grabbed text, without binding a text to it. The name is trimmed
// before the comparison, so blanks around it do not hide a duplicate.
void CNewTemplateDlg::addNamed() {
    const int index = m_names.GetCurSel();
    if (index < 0) return;
    std::string name = m_names.GetText(index);
    TrimBlanks(name);
    for (const std::string& existing : m_entry.attributeNames) {
        if (existing == name) {
            ShowResMessage(this, kMsgDuplicateName, kCaptionMaker);
            return;
        }
    }
    AddTemplateAttr(m_entry, name, 0, "", "", "", "");
    showRow(m_list.InsertItem(m_list.GetItemCount(), name));
}

// The row is meant to be renamed in place, which the list's label editing allows. Left without a
// grabbed text, it is dropped by OnOK like any other.
void CNewTemplateDlg::addPlaceholder() {
    AddTemplateAttr(m_entry, "<click to change>", 0, "", "", "", "");
    showRow(m_list.InsertItem(m_list.GetItemCount(), "<click to change>"));
}

// The single blank stands for no project-name attribute; OnOK tests for exactly that text.
void CNewTemplateDlg::refillProjectCombo() {
    m_projectCombo.ResetContent();
    m_projectCombo.AddString(" ");
    for (const std::string& name : m_entry.attributeNames) m_projectCombo.AddString(name);
    m_projectCombo.SetCurSel(0);
}

void CNewTemplateDlg::OnEndLabelEdit(int row, const std::string& text) {
    if (row < 0 || row >= m_entry.attributeCount()) return;
    m_entry.attributeNames[static_cast<size_t>(row)] = text;
    // The id went with the old name. Setting it to 0 cuts the row loose from the attribute it was
    // before.
    m_entry.attributeIds[static_cast<size_t>(row)] = 0;
    showRow(row);
}

// Gives back every text the attribute holds before removing it, or they could not be grabbed
// again. For "3,7" the first turn returns "3" and moves pos to 2, the second finds no comma,
// returns "7" and ends the loop at pos 4.
void CNewTemplateDlg::deleteRow(int row) {
    if (row < 0 || row >= m_entry.attributeCount()) return;
    const std::string list = m_entry.handleTexts[static_cast<size_t>(row)];
    for (size_t pos = 0; pos < list.size();) {
        const size_t comma = list.find(',', pos);
        const size_t end = comma == std::string::npos ? list.size() : comma;
        returnToValueList(list.substr(pos, end - pos));
        pos = end + 1;
    }
    RemoveTemplateAttr(m_entry, row);
    m_list.DeleteItem(row);
}

void CNewTemplateDlg::OnOK() {
    const std::string name = GetDlgItemText(IDC_NAME);
    if (name.empty()) {
        ShowResMessage(this, kMsgNoName, kCaptionError);
        return;
    }
    // An early check while the user can still change the name. Another user may take it after
    // this, so InsertStampTemplate can still answer kTemplateNameTaken.
    if (GetTemplateIdByName(name) >= 1) {
        ShowResTextMessage(this, kMsgNameExists, name);
        return;
    }
    m_entry.label = name;
    m_entry.description = GetDlgItemText(IDC_DESCRIPTION);
    // Both halves are read into a local scale, and m_scale changes only when both are good. The
    // label and description are already in the entry by then, but another OK simply writes them
    // again.
    TemplateScale scale;
    const std::string denominator = GetDlgItemText(IDC_DENOMINATOR);
    if (!readScaleValue(denominator, scale.denominator)) {
        ShowResTextMessage(this, kMsgBadScale, denominator);
        return;
    }
    const std::string numerator = GetDlgItemText(IDC_NUMERATOR);
    if (!readScaleValue(numerator, scale.numerator)) {
        ShowResTextMessage(this, kMsgBadScale, numerator);
        return;
    }
    m_scale = scale;
    const std::string project = m_projectCombo.GetWindowText();
    // Only an attribute with a text of the frame is kept: a project-name
    // attribute without one would be dropped, and the choice with it.
    if (CurrentBuild().release2004Extras && !project.empty() && project != " ")
        for (int i = 0; i < m_entry.attributeCount(); ++i)
            if (m_entry.attributeNames[static_cast<size_t>(i)] == project &&
                m_entry.handleTexts[static_cast<size_t>(i)].empty()) {
                ShowTextMessage(this, "对应项目名称的属性“" + project + "”没有抓取图框中的文字，请为它抓取文字或另选属性。",
                                kCaptionMaker);
                return;
            }
    if (!project.empty() && project != " ") m_projectName = win::gbkTruncate(project, 100);
    // Runs backwards because a removal shifts the later attributes down: going forwards, the one
    // after a removed attribute would be skipped. It comes after the last check, since the list on
    // screen still has the removed rows and the dialog must not go on with them.
    for (int i = m_entry.attributeCount() - 1; i >= 0; --i)
        if (m_entry.handleTexts[static_cast<size_t>(i)].empty()) RemoveTemplateAttr(m_entry, i);
    EndDialog(ui::IDOK);
}

// --- the command --------------------------------------------------------------

namespace {

// An empty path matches nothing, so a drawing without a file name is not taken for one of the ten.
bool sameFile(const std::string& a, const std::string& b) { return !a.empty() && cad::sameName(a, b); }

// The ten drawings, each from its file or, when it is the drawing open in the
// editor, from that drawing as it stands.
bool loadTemplateDrawings(TemplateDrawings& d) {
    auto* ed = cad::Editor::current();
    cad::Database* working = ed ? ed->database() : nullptr;
    // The open drawing is cloned, so the text copies added later go into the clone and not into
    // the user's drawing. A reader that throws gives null, which the loops below turn into a
    // message and a failure.
    auto open = [&](const std::string& path) -> std::unique_ptr<cad::Database> {
        if (working && sameFile(path, working->path)) return working->clone();
        try {
            return cad::readDxfFile(path);
        } catch (...) {
            return nullptr;
        }
    };
    for (size_t k = 0; k < 5; ++k) {
        d.seals[k] = open(d.sealPaths[k]);
        if (!d.seals[k]) {
            ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
            return false;
        }
    }
    for (size_t k = 0; k < 5; ++k) {
        d.stamps[k] = open(d.stampPaths[k]);
        if (!d.stamps[k] || !CollectGrabTexts(*d.stamps[k], static_cast<int>(k), d.texts, d.stampBoxes[k])) {
            ShowResMessage(nullptr, kMsgInternalError, kCaptionError);
            return false;
        }
    }
    // Grouping needs the texts of all five title-block drawings, hence after the loop. With no
    // text common to all five there would be nothing to grab, and the command ends with the
    // caller's message.
    const int groups = GroupGrabTexts(d.texts);
    if (groups < 1) return false;
    d.pairs = MakeGrabPairs(d.texts, groups);
    return true;
}

// Asks for the parameters and the attributes, then stores. Nothing is stored until both dialogs
// are accepted, and false covers a cancel as well as a failure.
bool defineTemplate(ui::Wnd* owner, TemplateDrawings& d, StampTemplateEntry& entry) {
    for (size_t k = 0; k < 5; ++k)
        if (GetModelSpaceExtents(*d.seals[k], d.sealBoxes[k])) return false;
    // Only a proposal: CNewTemplateDlg shows it and writes the user's scale back into this
    // variable through its reference. It needs the countersign boxes measured just above and the
    // title-block boxes from loading.
    TemplateScale scale = ChooseTemplateScale(d.stampBoxes, d.sealBoxes);
    if (LoadAttributeNameList(entry) != 0) return false;
    entry.label = "新图框名";
    entry.description = " ";
    TemplateParams params;
    CTemplateParamsDlg paramsDlg(owner, params);
    if (paramsDlg.DoModal() != ui::IDOK) return false;
    CNewTemplateDlg newDlg(owner, entry, d.pairs, scale);
    if (newDlg.DoModal() != ui::IDOK) return false;
    // Must come before InsertStampTemplate, which writes the template's files from these drawings;
    // copies added afterwards would be missing from them.
    if (!AppendGrabTextCopies(d)) {
        ShowResMessage(owner, kMsgInternalError, kCaptionError);
        return false;
    }
    if (const int stored = InsertStampTemplate(entry, d, params, scale); stored <= 0) {
        if (stored == kTemplateNameTaken) ShowResTextMessage(owner, kMsgNameExists, entry.label);
        return false;
    }
    // After the template's own rows, so that an attribute the template brings
    // can be the one marked.
    if (CurrentBuild().release2004Extras) {
        KeepProjectNameChoice(newDlg.projectNameAttribute());
        // The template is already stored here, so a failure is printed in the editor and the
        // result stays true. The dialog's choice is kept first, as ProjectNameChoice() is asked
        // for it here.
        if (MarkProjectNameAttribute(entry.attributeNames, ProjectNameChoice(), 1) != 0)
            if (auto* ed = cad::Editor::current()) ed->print("\n项目名称属性设置失败。\n");
    }
    return true;
}

}  // namespace

// Returns 0 only when the template is stored, and 1 for a refusal, a cancel or a failure. Login
// and right are checked before the first dialog, so a user without them is spared the work.
int CreateStampTemplate(ui::Wnd* owner) {
    const int user = ReadUID();
    if (user < 1) {
        ShowLoginRefusal(owner);
        return 1;
    }
    if (UserHasRight(user, kRightCreateTemplates) < 1) {
        ShowResMessage(owner, kMsgNoRight, kCaptionMaker);
        return 1;
    }
    CTemplateNoticeDlg notice(owner);
    if (notice.DoModal() != ui::IDOK) return 1;
    // Owns the ten databases until the command returns. It is declared before the dialog, which
    // keeps a reference to it.
    TemplateDrawings drawings;
    CTemplateFilesDlg files(owner, drawings);
    if (files.DoModal() != ui::IDOK) return 1;
    if (!loadTemplateDrawings(drawings)) {
        ShowResMessage(owner, kMsgCreateFailed, kCaptionMaker);
        return 1;
    }
    StampTemplateEntry entry;
    if (!defineTemplate(owner, drawings, entry)) {
        ShowResMessage(owner, kMsgCreateFailed, kCaptionMaker);
        return 1;
    }
    ShowResMessage(owner, kMsgCreated, kCaptionMaker);
    std::string firstName;
    ReadUserFirstName(user, firstName);
    WriteModuleLog(firstName, "创建图框" + entry.label, "成功");
    // The list in memory gets the entry only after the database has it, so a failed or cancelled
    // run leaves no template there.
    AppendTemplateEntry(entry);
    return 0;
}

}  // namespace sigil
