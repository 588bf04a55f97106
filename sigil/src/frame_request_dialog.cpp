/*
 * Lets the user put together the request for a new frame: template, sheet size, orientation,
 * scale, base corner, insertion point and attribute values. Choices go straight into FrameDialog()
 * and the template entries as they are made, not at OK, so the dialog can close for a drag or a
 * pick and be built again from them. The handlers change that state first and then refresh the
 * controls and the outline preview that depend on it. m_filling marks changes made by the program
 * itself, so that they are not read back as input. Run turns the end code into the result its
 * caller acts on.
 */
#include "frame_request_dialog.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>

#include "frames.h"
#include "helpers.h"
#include "messages.h"
#include "module.h"
#include "queries.h"
#include "sheetguard_binding.h"
#include "stamp_command.h"
#include "template_queries.h"
#include "typed_values.h"
#include "utilities.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"
#include "ui/pick_place.h"
#include "value_controls.h"
#include "workstation.h"

namespace sigil {

namespace {

// The index is the template list mode that onModeChosen passes on and stores, so the order here
// must not change.
const int kModeIds[3] = {IDC_MODE_ONGOING, IDC_MODE_MINE, IDC_MODE_ALL};
// The index is the size group used with SizeGroupRows and sizeRow. Index 4, the A4 group, is also
// tested by number in fillSizeList.
const int kSizeIds[6] = {IDC_SIZE_A0, IDC_SIZE_A0 + 1, IDC_SIZE_A0 + 2, IDC_SIZE_A0 + 3, IDC_SIZE_A4, IDC_SIZE_CUSTOM};
const char* const kSizeNames[6] = {"A0", "A1", "A2", "A3", "A4", "自定义"};
// The index is stored as the base corner and goes to FrameOutlineRect, so ids, names and that
// function must agree on the order.
const int kCornerIds[4] = {IDC_CORNER_UL, IDC_CORNER_LL, IDC_CORNER_UR, IDC_CORNER_LR};
const char* const kCornerNames[4] = {"左上角", "左下角", "右上角", "右下角"};
// The dialog's own end codes for the picks, apart from IDOK and IDCANCEL.
constexpr int kEndDrag = IDC_DRAG, kEndPickText = IDC_PICK_TEXT, kEndPickPoint = IDC_PICK_POINT;
const char* const kScales[] = {"1", "2", "5", "10", "20", "25", "30", "50", "100", "150", "200", "250", "300", "500", "1000"};
// An attribute whose required text reads as this number holds the drawing scale; onScaleEdited
// writes its value.
constexpr int kRequiredScale = 100;

// An empty text passes, so a scale box can be cleared before a new number is typed. Signs, spaces
// and decimal points do not: "2.5" is refused.
bool digitsOnly(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// One button of a group checked by its index. The groups' ids are not
// ranges of their own (the size buttons' range holds the orientation's), so
// each button is set by itself.
template <size_t N>
void checkOne(ui::Dialog& dlg, const int (&ids)[N], int index) {
    // An index outside the group leaves none of its buttons checked.
    for (size_t k = 0; k < N; ++k)
        if (auto* b = dlg.Item<ui::Button>(ids[k])) b->SetCheck(static_cast<int>(k) == index ? 1 : 0);
}

const int kOrientationIds[2] = {IDC_UPRIGHT, IDC_LYING};

// Setting the layout moves the widgets in it into the box, so a control created on the dialog
// becomes a child of its group. The box itself gets its parent when it is put into the dialog's
// layout.
QGroupBox* requestGroup(const char* title, QLayout* inner) {
    auto* box = new QGroupBox(QString::fromUtf8(title));
    box->setLayout(inner);
    return box;
}

}  // namespace

// The rows follow the attributes: with 5 attributes, rows 0 to 4 are theirs, row 5 is the file
// state and row 6 its English name. The last two count only when the template has file states, and
// any other row is ignored.
void StoreAttributeRowValue(StampTemplateEntry& entry, int row, const std::string& value) {
    const int n = entry.attributeCount();
    if (row >= 0 && row < n) {
        entry.attributeValues[row] = value;
    } else if (row == n && entry.fileStateCount() > 0) {
        // Only the name of a listed state is taken. While the user is still typing a name, nothing
        // matches and the earlier state stays.
        for (const auto& state : entry.fileStates)
            if (state.name == value) {
                // Name, id and English name are set together so that they keep describing the same
                // state.
                entry.paperStyleName = state.name;
                entry.paperStyleId = state.id;
                entry.paperStyleEnglish = state.englishName;
            }
    } else if (row == n + 1 && entry.fileStateCount() > 0) {
        // Changes the English text alone; choosing a file state again replaces it with that
        // state's own.
        entry.paperStyleEnglish = value;
    }
}

std::string AttributeRowText(const StampTemplateEntry& entry, int row) {
    const int n = entry.attributeCount();
    if (row >= 0 && row < n) return ValueWithoutBrackets(entry.attributeValues[row]);
    if (row == n) return entry.paperStyleName;
    if (row == n + 1) return entry.paperStyleEnglish;
    return {};
}

namespace {
constexpr int kShownAttributeRows = 18;
}  // namespace

// The list is kept by reference and must outlive the dialog. Values typed here are written into
// its entries directly.
CFrameRequestDlg::CFrameRequestDlg(std::vector<StampTemplateEntry>& list, ui::Wnd* parent)
    : Dialog("CFrameRequestDlg", "申请图框", parent), m_list(list) {
    SetHelpTopic(ModuleHelpFile(), "HID_DIR_STAMP");
    RememberPlacement();
}

CFrameRequestDlg::~CFrameRequestDlg() = default;

int CFrameRequestDlg::Run() {
    const int r = DoModal();
    if (r == ui::IDOK) return kFrameDialogOk;
    if (r == kEndDrag) return kFrameDialogDrag;
    if (r == kEndPickText) return kFrameDialogPickText;
    if (r == kEndPickPoint) return kFrameDialogPickPoint;
    // Any other end code, such as that of a closed window, counts as a cancel.
    return kFrameDialogCancel;
}

ValueControls CFrameRequestDlg::valueControls() const { return {m_value, {m_parts[0], m_parts[1], m_parts[2]}}; }

// Null when the current index is not in the list, as with an empty list, so callers have to check.
// The entry is looked up anew at each use, because the template and the list can change while the
// dialog is open.
StampTemplateEntry* CFrameRequestDlg::entry() const {
    const int i = FrameDialog().currentTemplate;
    return i >= 0 && i < static_cast<int>(m_list.size()) ? &m_list[i] : nullptr;
}

void CFrameRequestDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());

    auto* modes = new QHBoxLayout;
    const char* modeNames[3] = {"进行项目", "参与项目", "全部项目"};
    // The group style on the first button starts a new set of radio buttons, which keeps the
    // modes, sizes, orientations and corners from clearing one another.
    for (int m = 0; m < 3; ++m)
        modes->addWidget(Add<ui::Button>(kModeIds[m], modeNames[m], ui::BS_AUTORADIOBUTTON | (m == 0 ? unsigned(ui::WS_GROUP) : 0u)).widget());
    auto* projects = new QVBoxLayout;
    projects->addLayout(modes);
    m_projects = &Add<ui::ComboBox>(IDC_PROJECT, ui::CBS_DROPDOWNLIST);
    projects->addWidget(m_projects->widget());
    projects->addWidget(Add<ui::Static>(IDC_DESCRIPTION, "图框描述").widget());
    lay->addWidget(requestGroup("分类", projects), 0, 0, 1, 2);

    auto* sizes = new QGridLayout;
    for (int g = 0; g < 6; ++g)
        sizes->addWidget(Add<ui::Button>(kSizeIds[g], kSizeNames[g], ui::BS_AUTORADIOBUTTON | (g == 0 ? unsigned(ui::WS_GROUP) : 0u)).widget(), g / 3, g % 3);
    m_sizes = &Add<ui::ListBox>(IDC_SIZE_LIST);
    sizes->addWidget(m_sizes->widget(), 2, 0, 1, 3);
    sizes->addWidget(new QLabel(QString::fromUtf8("高度")), 3, 0);
    sizes->addWidget(Add<ui::Edit>(IDC_HEIGHT).widget(), 3, 1, 1, 2);
    sizes->addWidget(new QLabel(QString::fromUtf8("宽度")), 4, 0);
    sizes->addWidget(Add<ui::Edit>(IDC_WIDTH).widget(), 4, 1, 1, 2);
    lay->addWidget(requestGroup("尺寸", sizes), 1, 0);

    auto* format = new QGridLayout;
    format->addWidget(Add<ui::Button>(IDC_UPRIGHT, "竖立", ui::BS_AUTORADIOBUTTON | ui::WS_GROUP).widget(), 0, 0);
    format->addWidget(Add<ui::Button>(IDC_LYING, "横立", ui::BS_AUTORADIOBUTTON).widget(), 0, 1);
    format->addWidget(Add<ui::Button>(IDC_NINETY, "90度图纸", ui::BS_AUTOCHECKBOX).widget(), 1, 0);
    format->addWidget(Add<ui::Button>(IDC_RULER, "边框标尺", ui::BS_AUTOCHECKBOX).widget(), 1, 1);
    auto* scale = new QHBoxLayout;
    scale->addWidget(Add<ui::ComboBox>(IDC_SCALE_LEFT, ui::CBS_DROPDOWN).widget());
    scale->addWidget(new QLabel(": "));
    scale->addWidget(Add<ui::ComboBox>(IDC_SCALE_RIGHT, ui::CBS_DROPDOWN).widget());
    format->addLayout(scale, 2, 0, 1, 2);
    auto* corners = new QGridLayout;
    // The table runs down the left side and then down the right, so each button stands in the
    // corner it names: index 2, the upper right, goes to row 0, column 1.
    for (int c = 0; c < 4; ++c)
        corners->addWidget(Add<ui::Button>(kCornerIds[c], kCornerNames[c], ui::BS_AUTORADIOBUTTON | (c == 0 ? unsigned(ui::WS_GROUP) : 0u)).widget(), c % 2, c / 2);
    auto* right = new QVBoxLayout;
    right->addWidget(requestGroup("格式/比例", format));
    right->addWidget(requestGroup("基点位置", corners));
    auto* point = new QGridLayout;
    point->addWidget(new QLabel("X :"), 0, 0);
    point->addWidget(Add<ui::Edit>(IDC_X).widget(), 0, 1);
    point->addWidget(new QLabel("Y :"), 1, 0);
    point->addWidget(Add<ui::Edit>(IDC_Y).widget(), 1, 1);
    point->addWidget(Add<ui::Button>(IDC_PICK_POINT, "选择输入点").widget(), 2, 0);
    point->addWidget(Add<ui::Button>(IDC_DRAG, "在视图上选").widget(), 2, 1);
    right->addWidget(requestGroup("输入点", point));
    lay->addLayout(right, 1, 1);

    auto* attrs = new QGridLayout;
    m_attributes = &Add<ui::ListCtrl>(IDC_ATTRIBUTES, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    attrs->addWidget(m_attributes->widget(), 0, 0, 1, 4);
    attrs->addWidget(Add<ui::Static>(IDC_ATTR_NAME, "名称").widget(), 1, 0);
    auto* editors = new QHBoxLayout;
    m_value = &Add<ui::ComboBox>(IDC_VALUE, ui::CBS_DROPDOWN);
    editors->addWidget(m_value->widget(), 1);
    // Relies on the ids of the three extra parts following one another from IDC_VALUE2; the
    // handlers below count up in the same way.
    for (int k = 0; k < 3; ++k) {
        m_parts[k] = &Add<ui::Edit>(IDC_VALUE2 + k);
        editors->addWidget(m_parts[k]->widget(), 1);
    }
    attrs->addLayout(editors, 1, 1);
    attrs->addWidget(Add<ui::Button>(IDC_PICK_TEXT, ">>").widget(), 1, 2);
    attrs->addWidget(Add<ui::Button>(IDC_SPECIAL, "字符").widget(), 1, 3);
    auto& charmap = Add<ui::Button>(IDC_CHARMAP, "符号...");
    charmap.ShowWindow(ui::SW_HIDE);
    lay->addWidget(requestGroup("图框属性", attrs), 2, 0, 1, 2);
    // Extra height of the window goes to the attribute list and not to the groups above it.
    lay->setRowStretch(2, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    lay->addLayout(buttons, 3, 0, 1, 2);

    for (int m = 0; m < 3; ++m) OnCommand(kModeIds[m], [this, m] { onModeChosen(m); });
    OnNotify(IDC_PROJECT, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) {
        if (m_filling) return;
        // The position in the box is the index in the list, as fillProjects adds the labels in
        // list order.
        FrameDialog().currentTemplate = m_projects->GetCurSel();
        if (auto* e = entry()) SetDlgItemText(IDC_DESCRIPTION, e->description);
        fillAttributes();
    });
    for (int g = 0; g < 6; ++g)
        OnCommand(kSizeIds[g], [this, g] {
            FrameDialog().sizeGroup = g;
            // Must come before the preview: it puts a remembered row that is out of range back to
            // 0, and updatePreview draws nothing for such a row.
            fillSizeList();
            updatePreview();
        });
    OnNotify(IDC_SIZE_LIST, ui::LBN_SELCHANGE, [this](ui::NotifyInfo&) {
        if (m_filling) return;
        // Each size group remembers its own row, so going back to a group finds the size chosen
        // there before.
        FrameDialog().sizeRow[FrameDialog().sizeGroup] = m_sizes->GetCurSel();
        showRowSizes();
        updatePreview();
    });
    for (int id : {IDC_HEIGHT, IDC_WIDTH})
        OnNotify(id, ui::EN_CHANGE, [this](ui::NotifyInfo&) {
            if (m_filling) return;
            storeCustomSizes();
            updatePreview();
        });
    // Turning the frame changes no stored size; it only swaps the sides shown and the outline
    // drawn.
    OnCommand(IDC_UPRIGHT, [this] { FrameDialog().upright = true, showRowSizes(), updatePreview(); });
    OnCommand(IDC_LYING, [this] { FrameDialog().upright = false, showRowSizes(), updatePreview(); });
    OnCommand(IDC_NINETY, [this] { FrameDialog().ninetyDegree = IsDlgButtonChecked(IDC_NINETY) != 0; });
    OnCommand(IDC_RULER, [this] { FrameDialog().ruler = IsDlgButtonChecked(IDC_RULER) != 0; });
    for (int c = 0; c < 4; ++c) OnCommand(kCornerIds[c], [this, c] { FrameDialog().baseCorner = c, updatePreview(); });
    for (int id : {IDC_SCALE_LEFT, IDC_SCALE_RIGHT}) {
        OnNotify(id, ui::CBN_EDITCHANGE, [this, id](ui::NotifyInfo&) { onScaleEdited(id); });
        OnNotify(id, ui::CBN_SELCHANGE, [this, id](ui::NotifyInfo&) {
            auto* box = Item<ui::ComboBox>(id);
            // The notification can arrive before the edit part shows the new choice. onScaleEdited
            // reads the text, so the chosen entry is put there first.
            if (!m_filling && box->GetCurSel() >= 0) box->SetWindowText(box->GetLBText(box->GetCurSel()));
            onScaleEdited(id);
        });
    }
    for (int id : {IDC_X, IDC_Y})
        OnNotify(id, ui::EN_CHANGE, [this](ui::NotifyInfo&) {
            if (m_filling) return;
            readPoint();
            updatePreview();
        });
    OnNotify(IDC_ATTRIBUTES, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo& info) {
        if (!m_filling && (info.newState & ui::LVIS_SELECTED) && !(info.oldState & ui::LVIS_SELECTED)) selectAttribute(info.item);
    });
    // A click on a row that the list holds selected already still edits it.
    OnNotify(IDC_ATTRIBUTES, ui::NM_CLICK, [this](ui::NotifyInfo& info) {
        if (info.item >= 0 && info.item != FrameDialog().selectedAttribute) selectAttribute(info.item);
    });
    OnNotify(IDC_ATTRIBUTES, ui::NM_DBLCLK, [this](ui::NotifyInfo& info) {
        if (info.item >= 0 && info.item != FrameDialog().selectedAttribute) selectAttribute(info.item);
        FocusValueText(valueControls());
    });
    OnNotify(IDC_VALUE, ui::CBN_EDITCHANGE, [this](ui::NotifyInfo&) { onValueEdited(); });
    OnNotify(IDC_VALUE, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) {
        // As with the scales, the chosen entry is put into the edit part before the value is read
        // from it.
        if (!m_filling && m_value->GetCurSel() >= 0) m_value->SetWindowText(m_value->GetLBText(m_value->GetCurSel()));
        onValueEdited();
    });
    for (int k = 0; k < 3; ++k) OnNotify(IDC_VALUE2 + k, ui::EN_CHANGE, [this](ui::NotifyInfo&) { onValueEdited(); });
    // The button ids serve as end codes, which Run translates. The typed values and the flashing
    // preview are closed down first, while the dialog and its value box still exist.
    for (int id : {kEndDrag, kEndPickText, kEndPickPoint})
        OnCommand(id, [this, id] {
            BeginTypedValues(nullptr, nullptr);
            SetPreviewFlash(false);
            // Opened anew after the drag or pick, where the user had it.
            ui::ReopenWhereItStands(*this);
            EndDialog(id);
        });
    OnCommand(IDC_SPECIAL, [this] {
        auto* e = entry();
        if (InsertSpecialCharacter(valueControls(), e ? e->label : std::string(), CharacterPlace::AtCaret))
            onValueEdited();
    });
}

bool CFrameRequestDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // Held up while the controls get their first values, or filling the point and scale boxes
    // would be taken for typing and stored.
    m_filling = true;
    FrameDialogState& s = FrameDialog();
    m_attributes->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    m_attributes->InsertColumn(0, "属性名", ui::LVCFMT_LEFT, 100);
    m_attributes->InsertColumn(1, "属性值", ui::LVCFMT_LEFT, 200);
    m_attributes->StretchLastColumn();
    // A frame template carries up to about eighteen attributes: all of them
    // show without scrolling.
    m_attributes->ShowRows(kShownAttributeRows);
    m_attributes->FitColumns();
    AttachHistoryList(*m_value);
    // A stored mode outside 0 to 2 is shown as the last one, all projects; the stored mode itself
    // is left alone.
    const int mode = State().templateListMode >= 0 && State().templateListMode <= 2 ? State().templateListMode : 2;
    checkOne(*this, kModeIds, mode);
    fillProjects();
    checkOne(*this, kOrientationIds, s.upright ? 0 : 1);
    CheckDlgButton(IDC_NINETY, s.ninetyDegree ? 1 : 0);
    CheckDlgButton(IDC_RULER, s.ruler ? 1 : 0);
    checkOne(*this, kSizeIds, s.sizeGroup);
    checkOne(*this, kCornerIds, s.baseCorner);
    for (int id : {IDC_SCALE_LEFT, IDC_SCALE_RIGHT}) {
        auto* box = Item<ui::ComboBox>(id);
        for (const char* v : kScales) box->AddString(v);
    }
    SetDlgItemInt(IDC_SCALE_LEFT, s.scaleLeft);
    SetDlgItemInt(IDC_SCALE_RIGHT, s.scaleRight);
    // Read back from the boxes as the last valid texts, which onScaleEdited puts back after a
    // wrong entry.
    m_scaleText[0] = GetDlgItemText(IDC_SCALE_LEFT);
    m_scaleText[1] = GetDlgItemText(IDC_SCALE_RIGHT);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.02lf", s.x);
    SetDlgItemText(IDC_X, buf);
    std::snprintf(buf, sizeof buf, "%.02lf", s.y);
    SetDlgItemText(IDC_Y, buf);
    m_filling = false;
    // Follows the end of the filling above, since both fill methods raise the flag and lower it
    // themselves. The preview comes after them because it needs the corrected size row.
    fillSizeList();
    fillAttributes();
    updatePreview();
    SetPreviewFlash(true);
    return true;
}

void CFrameRequestDlg::fillProjects() {
    // The earlier state of the flag is restored, not simply cleared, because OnInitDialog calls
    // this in the middle of its own filling.
    const bool was = m_filling;
    m_filling = true;
    m_projects->ResetContent();
    for (const auto& e : m_list) m_projects->AddString(e.label);
    FrameDialogState& s = FrameDialog();
    // An empty list also ends up at 0; entry() then gives null and the description stays as it is.
    if (s.currentTemplate < 0 || s.currentTemplate >= static_cast<int>(m_list.size())) s.currentTemplate = 0;
    m_projects->SetCurSel(s.currentTemplate);
    if (auto* e = entry()) SetDlgItemText(IDC_DESCRIPTION, e->description);
    m_filling = was;
}

// Lowers the flag at the end whatever it was before, so it must not be called from inside another
// filling.
void CFrameRequestDlg::fillSizeList() {
    FrameDialogState& s = FrameDialog();
    m_filling = true;
    m_sizes->ResetContent();
    const auto& rows = SizeGroupRows(s.sizeGroup);
    for (const auto& r : rows) m_sizes->AddString(r.name);
    int& row = s.sizeRow[s.sizeGroup];
    // The reference points into the dialog state, so the corrected row is also the one remembered.
    if (row < 0 || row >= static_cast<int>(rows.size())) row = 0;
    m_sizes->SetCurSel(row);
    const bool custom = s.sizeGroup == kCustomGroup;
    // The sides of a standard sheet are shown but cannot be typed; only the custom group takes
    // them from the user.
    EnableDlgItem(IDC_HEIGHT, custom);
    EnableDlgItem(IDC_WIDTH, custom);
    // Only a sheet of the A4 group can be turned by ninety degrees.
    EnableDlgItem(IDC_NINETY, s.sizeGroup == 4);
    m_filling = false;
    showRowSizes();
}

void CFrameRequestDlg::showRowSizes() {
    const FrameDialogState& s = FrameDialog();
    const auto& rows = SizeGroupRows(s.sizeGroup);
    const int row = s.sizeRow[s.sizeGroup];
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    // The sides as the frame will stand: a lying frame is its long side wide.
    const bool lying = !s.upright;
    m_filling = true;
    // Rows hold the sides of the upright sheet. One of height 420 and width 297 shows just that
    // when upright, and height 297 and width 420 when lying.
    SetDlgItemInt(IDC_HEIGHT, lying ? rows[row].width : rows[row].height);
    SetDlgItemInt(IDC_WIDTH, lying ? rows[row].height : rows[row].width);
    m_filling = false;
}

void CFrameRequestDlg::storeCustomSizes() {
    FrameDialogState& s = FrameDialog();
    if (s.sizeGroup != kCustomGroup) return;
    bool okH = false, okW = false;
    const int h = GetDlgItemInt(IDC_HEIGHT, &okH), w = GetDlgItemInt(IDC_WIDTH, &okW);
    // Both sides must read as numbers, so a box that is empty for the moment leaves the stored
    // size alone.
    if (!okH || !okW) return;
    // A typed size overwrites the first row of the custom group, which therefore has to have at
    // least one row.
    auto& first = SizeGroupRows(kCustomGroup)[0];
    // Undoes the swap of showRowSizes: 300 high and 500 wide typed for a lying frame is stored as
    // height 500 and width 300, and shows again as it was typed.
    first.height = s.upright ? h : w;
    first.width = s.upright ? w : h;
    // If another custom row was chosen, the selection moves to the first, as that is where the
    // typed size now is and where the preview looks.
    if (s.sizeRow[kCustomGroup] != 0) {
        s.sizeRow[kCustomGroup] = 0;
        m_filling = true;
        m_sizes->SetCurSel(0);
        m_filling = false;
    }
}

void CFrameRequestDlg::fillAttributes() {
    auto* e = entry();
    m_filling = true;
    m_attributes->DeleteAllItems();
    if (!e) {
        m_filling = false;
        return;
    }
    // Defaults are fetched once per entry. Later calls, after a pick or a change of template,
    // would otherwise overwrite what the user has typed.
    if (!e->defaultsApplied) {
        for (int k = 0; k < e->attributeCount(); ++k)
            DefaultAttributeValue(e->templateId, e->attributeNames[k], e->attributeValues[k]);
        // Without a chosen state the first one is taken, through the same method as a choice by
        // hand, so that its id and English name come along.
        if (e->fileStateCount() > 0 && e->paperStyleName.empty())
            StoreAttributeRowValue(*e, e->attributeCount(), e->fileStates[0].name);
        e->defaultsApplied = 1;
    }
    const int n = e->attributeCount();
    // With 5 attributes there are 7 rows if the template has file states, else 5.
    const int rows = n + (e->fileStateCount() > 0 ? 2 : 0);
    for (int r = 0; r < rows; ++r) {
        const std::string name = r < n ? e->attributeNames[r] : r == n ? kFileStateRow : kEnglishNameRow;
        InsertListRow(*m_attributes, {name, AttributeRowText(*e, r)}, -1, 2, r, false, r, false);
    }
    int& selected = FrameDialog().selectedAttribute;
    // A row remembered from a longer template is pulled back: row 6 in a list of 5 becomes 4. With
    // no rows it becomes -1 and nothing is selected.
    if (selected >= rows) selected = rows - 1;
    if (selected < 0 && rows > 0) selected = 0;
    m_filling = false;
    if (selected >= 0) {
        SelectListItem(*m_attributes, selected);
        m_attributes->EnsureVisible(selected);
        // Called directly, as the editors must be filled even when the list raises no selection
        // change.
        selectAttribute(selected);
    }
}

void CFrameRequestDlg::selectAttribute(int row) {
    auto* e = entry();
    if (!e || row < 0) return;
    FrameDialog().selectedAttribute = row;
    const int n = e->attributeCount();
    // The value typed for the row left is saved before its editor is cleared.
    if (row < n) BeginTypedValues(&e->attributeNames[row], m_value);
    else BeginTypedValues(nullptr, nullptr);
    m_filling = true;
    // Parts left over from an attribute of several texts would otherwise stay beside a row that
    // has a single value.
    for (auto* part : m_parts) part->ShowWindow(ui::SW_HIDE);
    m_value->ResetContent();
    if (row < n) {
        const std::string& name = e->attributeNames[row];
        std::vector<std::string> choices;
        // The drop-down offers the values known for the user's specialty first and the ones typed
        // earlier after them.
        ReadSpecialtyAttrValues(ReadSpecialty(), name, choices);
        for (const auto& v : TypedValueEntries()) choices.push_back(v);
        for (const auto& v : choices) m_value->AddString(v);
        SetDlgItemText(IDC_ATTR_NAME, name);
        ShowValueParts(valueControls(), e->attributeValues[row], CountBracketParts(e->handleTexts[row]));
    } else if (row == n) {
        SetDlgItemText(IDC_ATTR_NAME, kFileStateRow);
        for (const auto& s : e->fileStates) m_value->AddString(s.name);
        m_value->SetWindowText(e->paperStyleName);
        // The file state is picked from a fixed set, so its list opens at once.
        m_value->ShowDropDown(true);
    } else {
        SetDlgItemText(IDC_ATTR_NAME, kEnglishNameRow);
        m_value->SetWindowText(e->paperStyleEnglish);
    }
    m_filling = false;
}

void CFrameRequestDlg::onValueEdited() {
    auto* e = entry();
    const int row = FrameDialog().selectedAttribute;
    if (m_filling || !e || row < 0) return;
    // An attribute's value is put together from all its parts; the file state and English name
    // rows use the first box alone.
    const std::string value = row < e->attributeCount() ? ComposeValueParts(valueControls()) : m_value->GetWindowText();
    MarkTypedValueChanged();
    StoreAttributeRowValue(*e, row, value);
    m_attributes->SetItemText(row, 1, AttributeRowText(*e, row));
    // A new file state brings its own English name, so the row below is refreshed too.
    if (row == e->attributeCount()) m_attributes->SetItemText(row + 1, 1, AttributeRowText(*e, row + 1));
}

void CFrameRequestDlg::onModeChosen(int mode) {
    const int previous = State().templateListMode;
    // Clicking the mode already in force does not load the list again.
    if (mode == previous) return;
    if (ReloadTemplateList(mode) == 0) {
        ui::MessageBox(this, "对不起，找不到项目!", "盖图框", ui::MB_OK);
        // The stored mode is still the earlier one here, so only the buttons have to go back to
        // it.
        checkOne(*this, kModeIds, previous >= 0 && previous <= 2 ? previous : 2);
        return;
    }
    State().templateListMode = mode;
    // Projects come first, since they bring the current template into the range of the new list
    // before its attributes are shown.
    fillProjects();
    fillAttributes();
}

bool CFrameRequestDlg::onScaleEdited(int id) {
    if (m_filling) return true;
    const int side = id == IDC_SCALE_LEFT ? 0 : 1;
    const std::string text = GetDlgItemText(id);
    if (!digitsOnly(text)) {
        char message[256];
        std::snprintf(message, sizeof message, "'%s'一个无效的比例, 请重新输入!", text.c_str());
        ShowTextMessage(this, message, kCaptionMaker);
        // Putting the old text back raises the edit notification again; the flag keeps it from
        // running through this method a second time. After "50" became "50a", the box shows "50"
        // again.
        m_filling = true;
        SetDlgItemText(id, m_scaleText[side]);
        m_filling = false;
        return false;
    }
    // Kept per side as the text to go back to. An empty text is accepted here and counts as a
    // scale of 0, which OnOK then refuses.
    m_scaleText[side] = text;
    FrameDialogState& s = FrameDialog();
    (side == 0 ? s.scaleLeft : s.scaleRight) = text.empty() ? 0 : std::atoi(text.c_str());
    if (auto* e = entry())
        for (int k = 0; k < e->attributeCount(); ++k)
            if (std::atoi(e->requiredTexts[k].c_str()) == kRequiredScale) {
                // With 1 on the left and 50 on the right the attribute becomes "1:50", replacing
                // whatever it held.
                e->attributeValues[k] = m_scaleText[0] + ":" + m_scaleText[1];
                m_attributes->SetItemText(k, 1, AttributeRowText(*e, k));
            }
    updatePreview();
    return true;
}

void CFrameRequestDlg::readPoint() {
    // Both coordinates are read whichever was edited. The boxes show two decimals, so after an
    // edit of Y a stored X of 12.3456 becomes the 12.35 on display.
    FrameDialog().x = std::atof(GetDlgItemText(IDC_X).c_str());
    FrameDialog().y = std::atof(GetDlgItemText(IDC_Y).c_str());
}

// Works from the stored state and not from the controls, so a handler has to store its change
// before calling this.
void CFrameRequestDlg::updatePreview() {
    const FrameDialogState& s = FrameDialog();
    const auto& rows = SizeGroupRows(s.sizeGroup);
    const int row = s.sizeRow[s.sizeGroup];
    if (row < 0 || row >= static_cast<int>(rows.size())) return;
    double w = 0, h = 0, r[4];
    // The size comes first, from the sheet's sides and the dialog's settings; the rectangle is
    // then placed so that the chosen corner lies on the point.
    FrameOutlineSize(s, rows[row].width, rows[row].height, w, h);
    FrameOutlineRect(s.x, s.y, w, h, s.baseCorner, r);
    ShowFrameOutlinePreview(r[0], r[1], r[2], r[3]);
}

void CFrameRequestDlg::OnOK() {
    // Every scale must be a number of at least 1: the request divides by it.
    const FrameDialogState& s = FrameDialog();
    for (int id : {IDC_SCALE_LEFT, IDC_SCALE_RIGHT}) {
        const int value = id == IDC_SCALE_LEFT ? s.scaleLeft : s.scaleRight;
        // Catches a typed 0 as well as a box left empty. The dialog stays open with its entries,
        // and the left side is reported first if both are wrong.
        if (value < 1) {
            char message[256];
            std::snprintf(message, sizeof message, "'%s'一个无效的比例, 请重新输入!", GetDlgItemText(id).c_str());
            ShowTextMessage(this, message, kCaptionMaker);
            return;
        }
    }
    BeginTypedValues(nullptr, nullptr);
    SetPreviewFlash(false);
    EndDialog(ui::IDOK);
}

// Nothing is rolled back: choices already stored in the dialog state and the template entries
// remain after a cancel.
void CFrameRequestDlg::OnCancel() {
    BeginTypedValues(nullptr, nullptr);
    SetPreviewFlash(false);
    EndDialog(ui::IDCANCEL);
}

}  // namespace sigil
