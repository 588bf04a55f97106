/*
 * Lets the user decide which frames of the drawing are checked in, in which mode and with which
 * values, and, for a drawing without frames, which project takes it. ShowCheckinDialog runs the
 * dialog in a loop: a text pick closes it, the pick runs with no dialog open, and a new one
 * continues from memory(). Modes, ticks and remarks go into FrameList, typed values into
 * FrameCopies or, with the drawing edited, into the frames themselves, and the remaining choices
 * into CheckinState. Frame rows and FrameCopies share FrameList's index, so that list must not
 * change while a dialog is open. m_filling marks changes the code makes itself, so that handlers
 * do not take them for the user's.
 */
#include "checkin_dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "build.h"
#include "cad/editor.h"
#include "checkin.h"
#include "frame_request_dialog.h"
#include "frames.h"
#include "helpers.h"
#include "messages.h"
#include "module.h"
#include "project_structure.h"
#include "drawing_store.h"
#include "release2004.h"
#include "sheetguard_binding.h"
#include "template_queries.h"
#include "typed_values.h"
#include "utilities.h"
#include "ui/controls.h"
#include "ui/frame.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"
#include "ui/pick_place.h"
#include "value_controls.h"
#include "win/gbk.h"

namespace sigil {

namespace {

// Parallel arrays: index k of the radios, of the modes and of kModeMenuIds means the same choice.
// The order is that of the screen, not of the mode values: radio 0 is a new drawing, mode 1, and
// radio 1 a new version, mode 0. A change to one array must be made in all three.
const int kModeRadios[3] = {IDC_CI_NEW, IDC_CI_VERSION, IDC_CI_OVERWRITE};
const int kModeOfRadio[3] = {kModeNewDrawing, kModeNewVersion, kModeOverwrite};
// Stands at row 0 of the recipient combo, so user u of m_users is at row u + 1.
constexpr const char* kAutoRecipient = "<自动>";
// Wide enough for "新版本/旧图".
constexpr int kModeColumnWidth = 100;
// Menu 121 on a frame row: the modes in the order new drawing, new version, overwrite.
const int kModeMenuIds[3] = {40001, 40002, 40003};

// The dialog's end code for ">>".
constexpr int kEndPick = IDC_CI_PICK;

// What lasts across the openings of the dialog.
struct CheckinDialogMemory {
    // The index in FrameList of the selected frame; -1 when there is none. Handlers test it before
    // they use the list.
    int frameRow = 0;
    // The selected row of the attribute list. What it names depends on whether the drawing is
    // edited, so it is clamped again at each refill; -1 when the list has no rows.
    int attributeRow = 0;
    // True while the attribute pane is hidden. Being kept here, the state outlasts the dialog
    // object.
    bool reduced = true;
    // The copies hold what was typed before a pick: the opening after it
    // keeps them.
    bool keepCopies = false;
    // 1102 as it stood when ">>" was pressed: what the picked text edits.
    bool pickUpdates = false;
};
// One instance for the whole process, made at the first call. ResetCheckinDialog puts it back to
// its starting values.
CheckinDialogMemory& memory() {
    static CheckinDialogMemory m;
    return m;
}

// Position k of the result is taken as the attribute with id k + 1 throughout the dialog; the
// columns, the rows of the whole list and the slots of the copies all depend on that.
std::vector<std::string> allAttributeNames() {
    StampTemplateEntry all;
    LoadAttributeNameList(all);
    return all.attributeNames;
}

// Builds one frame's copy anew, dropping what was typed into the old one. A frame without a
// template entry gets an empty record instead of being skipped, so copy i still belongs to frame
// i.
void rebuildCopy(size_t i, int count) {
    auto& frames = FrameList();
    auto& copies = FrameCopies();
    if (copies.size() < frames.size()) copies.resize(frames.size());
    if (const StampTemplateEntry* e = FrameTemplateEntry(frames[i])) copies[i] = BuildFrameCopy(frames[i], *e, count);
    else copies[i] = FrameRecord{};
}

// Discards every copy first, so nothing typed at an earlier opening survives.
void rebuildCopies(int count) {
    FrameCopies().assign(FrameList().size(), FrameRecord{});
    for (size_t i = 0; i < FrameList().size(); ++i) rebuildCopy(i, count);
}

// The attribute rows of a frame in list 1040: with the drawing edited its
// template's attributes, else the whole list; then the two file-state rows.
int attributeRowCount(const FrameRecord& frame, bool update, int allCount) {
    // The result leaves out the two file-state rows: callers treat row n as the file state and row
    // n + 1 as the English name. With the drawing edited, a frame without a template entry has n =
    // 0, so its row 0 is already the file state.
    if (!update) return allCount;
    const StampTemplateEntry* e = FrameTemplateEntry(frame);
    return e ? e->attributeCount() : 0;
}

// With the drawing edited, row < n holds only if a template entry was found, because n is 0
// without one; that is why the entry is used here without a test.
std::string rowName(const FrameRecord& frame, bool update, const std::vector<std::string>& all, int row) {
    const int n = attributeRowCount(frame, update, static_cast<int>(all.size()));
    if (row < n) return update ? FrameTemplateEntry(frame)->attributeNames[static_cast<size_t>(row)] : all[static_cast<size_t>(row)];
    return row == n ? kFileStateRow : kEnglishNameRow;
}

// The same row number reads different slots. With the drawing edited it is the position in the
// template, and row 2 reads values[2] of the frame; otherwise it is the position in the whole
// list, and row 2 reads attribute id 3 from the copy. A slot or copy that is not there reads as
// empty.
std::string rowValue(size_t i, bool update, int allCount, int row) {
    const FrameRecord& frame = FrameList()[i];
    const int n = attributeRowCount(frame, update, allCount);
    if (row < n) {
        if (update) return row < static_cast<int>(frame.values.size()) ? frame.values[static_cast<size_t>(row)] : "";
        return i < FrameCopies().size() ? CopyValueOf(FrameCopies()[i], row + 1) : "";
    }
    return row == n ? frame.fileStateName : frame.englishName;
}

// The value of a row into the frame (drawing edited: marked for writing
// back, its copy rebuilt) or into its copy only.
void storeRowValue(size_t i, bool update, int allCount, int row, const std::string& value) {
    FrameRecord& frame = FrameList()[i];
    const int n = attributeRowCount(frame, update, allCount);
    if (row < n) {
        if (update) {
            // A template may name more attributes than the frame holds values. Such a row takes no
            // value, and the frame is not marked as changed.
            if (row >= static_cast<int>(frame.values.size())) return;
            frame.values[static_cast<size_t>(row)] = value;
            frame.flags |= kFrameValuesChanged;
            // The copy is made again from the frame, so it follows the edit; values typed only
            // into this frame's copy are replaced as well.
            rebuildCopy(i, allCount);
        } else if (i < FrameCopies().size()) {
            auto& copyValues = FrameCopies()[i].values;
            if (row < static_cast<int>(copyValues.size())) copyValues[static_cast<size_t>(row)] = value;
        }
    } else if (row == n) {
        // Only a state the template offers is taken, and its name and id change together. While
        // the user is still typing a name that matches none, the frame keeps the state it had.
        if (const StampTemplateEntry* e = FrameTemplateEntry(frame))
            for (const auto& state : e->fileStates)
                if (state.name == value) {
                    frame.fileStateName = state.name;
                    frame.fileStateId = state.id;
                }
    } else if (row == n + 1) {
        // The file state and the English name have no slot in the copies, so both go into the
        // frame whether or not the drawing is edited.
        frame.englishName = value;
    }
}

// The drop-down of a combo whose longest item is longer than threshold
// characters grows by that ratio from the width it had when first opened.
void widenDropDown(ui::ComboBox& box, int& firstWidth, size_t threshold) {
    // The first width is remembered by the caller and used as the base each time; growing from the
    // current width would make the list wider at every opening.
    if (firstWidth <= 0) firstWidth = box.GetDroppedWidth();
    size_t longest = 0;
    for (int k = 0; k < box.GetCount(); ++k) longest = std::max(longest, win::gbkLength(box.GetLBText(k)));
    // Multiplying before dividing keeps the ratio in whole numbers: a first width of 200, a
    // longest item of 30 and a threshold of 20 give 200 * 30 / 20 = 300.
    if (longest > threshold) box.SetDroppedWidth(static_cast<int>(firstWidth * longest / threshold));
}

constexpr const char* kHelpTopic = "HID_DIR_FSTAMP";

// Any result but 1 counts as not stored, and the frame can then be checked in only as a new
// drawing.
bool namesStoredDrawing(const FrameRecord& frame) { return frame.fid > 0 && IsFidInDrFiles(static_cast<int>(frame.fid)) == 1; }

QGroupBox* group(const char* title, QLayout* inner) {
    auto* box = new QGroupBox(QString::fromUtf8(title));
    box->setLayout(inner);
    return box;
}

}  // namespace

// A frame without a stored drawing is shown as new whatever its mode says. For a stored one, every
// mode other than new version and overwrite reads as a new drawing.
std::string CheckinModeText(int mode, bool stored) {
    if (!stored) return "新图/新图";
    switch (mode) {
        case kModeNewVersion: return "新版本/旧图";
        case kModeOverwrite: return "覆盖/旧图";
        default: return "新图/旧图";
    }
}

CCheckinDlg::CCheckinDlg(ui::Wnd* parent) : Dialog("CCheckinDlg", "为文件选图框", parent) {}
CCheckinDlg::~CCheckinDlg() = default;

void CCheckinDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    m_frames = &Add<ui::ListCtrl>(IDC_CI_FRAMES, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    lay->addWidget(m_frames->widget(), 1);

    auto* choices = new QGridLayout;
    choices->addWidget(new QLabel(QString::fromUtf8("下一个工作阶段:")), 0, 0);
    choices->addWidget(Add<ui::ComboBox>(IDC_CI_STAGE, ui::CBS_DROPDOWN).widget(), 0, 1);
    choices->addWidget(new QLabel(QString::fromUtf8("通知接受对象:")), 1, 0);
    choices->addWidget(Add<ui::ComboBox>(IDC_CI_RECIPIENT, ui::CBS_DROPDOWNLIST).widget(), 1, 1);
    choices->addWidget(new QLabel(QString::fromUtf8("所属的项目名:")), 2, 0);
    choices->addWidget(Add<ui::ComboBox>(IDC_CI_PROJECT, ui::CBS_DROPDOWN).widget(), 2, 1);
    choices->addWidget(Add<ui::Button>(IDC_CI_NOTIFY, "发送任务通知", ui::BS_AUTOCHECKBOX).widget(), 0, 2);
    choices->addWidget(Add<ui::Button>(IDC_CI_REVIEW, "发送校审消息", ui::BS_AUTOCHECKBOX).widget(), 1, 2);
    choices->addWidget(Add<ui::Button>(IDC_CI_ALL, "全选", ui::BS_AUTOCHECKBOX).widget(), 2, 2);
    choices->addWidget(Add<ui::Button>(IDC_CI_CUT, "切割块和外部参照", ui::BS_AUTOCHECKBOX).widget(), 3, 0);
    choices->addWidget(Add<ui::Button>(IDC_CI_BIND, "合成外部参照", ui::BS_AUTOCHECKBOX).widget(), 3, 1);
    lay->addLayout(choices);

    auto* modes = new QHBoxLayout;
    const char* names[3] = {"作为一张新图", "作为已有图的新版本", "覆盖已有图(版本号不变)"};
    // The first radio alone carries WS_GROUP: it opens the group within which the three exclude
    // one another.
    for (int k = 0; k < 3; ++k)
        modes->addWidget(
            Add<ui::Button>(kModeRadios[k], names[k], ui::BS_AUTORADIOBUTTON | (k == 0 ? unsigned(ui::WS_GROUP) : 0u))
                .widget());
    lay->addWidget(group("入库方式", modes));

    auto* remark = new QHBoxLayout;
    remark->addWidget(new QLabel(QString::fromUtf8("备注：")));
    remark->addWidget(Add<ui::Edit>(IDC_CI_REMARK).widget(), 1);
    remark->addWidget(Add<ui::Button>(IDC_CI_RIGHTS, "设置图档安全").widget());
    lay->addLayout(remark);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(
        new QLabel(QString::fromUtf8("注：选择编辑按钮，点选更新到AutoCad文件选项，才会修改图档文件，否则只执行入库动作。")), 1);
    buttons->addWidget(Add<ui::Button>(IDC_CI_EDIT, "编辑").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "入库").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);

    // Below: what the reduced dialog leaves out.
    m_details = new QWidget;
    auto* attrs = new QGridLayout(m_details);
    attrs->setContentsMargins(0, 0, 0, 0);
    m_attributes = &Add<ui::ListCtrl>(IDC_CI_ATTRS, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    attrs->addWidget(m_attributes->widget(), 0, 0, 1, 5);
    attrs->addWidget(Add<ui::Static>(IDC_CI_ATTR_NAME, "名称").widget(), 1, 0);
    auto* editors = new QHBoxLayout;
    editors->setSpacing(4);
    m_value = &Add<ui::ComboBox>(IDC_CI_VALUE, ui::CBS_DROPDOWN);
    editors->addWidget(m_value->widget(), 1);
    const int partIds[3] = {IDC_CI_VALUE2, IDC_CI_VALUE3, IDC_CI_VALUE4};
    // The part editors start hidden. Selecting an attribute row tells ShowValueParts how many
    // bracket parts the value has.
    for (int k = 0; k < 3; ++k) {
        m_parts[k] = &Add<ui::Edit>(partIds[k]);
        editors->addWidget(m_parts[k]->widget(), 1);
        m_parts[k]->ShowWindow(ui::SW_HIDE);
    }
    attrs->addLayout(editors, 1, 1);
    attrs->addWidget(Add<ui::Button>(IDC_CI_SPECIAL, "符号...").widget(), 1, 2);
    // No private characters here: the picker of IDC_CI_SPECIAL stands in.
    Add<ui::Button>(IDC_CI_CHARMAP, "符号...").ShowWindow(ui::SW_HIDE);
    attrs->addWidget(Add<ui::Button>(IDC_CI_PICK, ">>").widget(), 1, 3);
    attrs->addWidget(Add<ui::Button>(IDC_CI_UPDATE, "更新到AutoCad文件", ui::BS_AUTOCHECKBOX).widget(), 1, 4);
    lay->addWidget(m_details, 1);

    // All three radios share one handler that looks for the checked one, and the mode found is
    // applied to the whole list.
    for (int k = 0; k < 3; ++k)
        OnCommand(kModeRadios[k], [this] {
            for (int j = 0; j < 3; ++j)
                if (IsDlgButtonChecked(kModeRadios[j])) return applyMode(kModeOfRadio[j]);
        });
    // Sets only the ticks in the list. The frames' flags follow when takeTicks runs, which each
    // way of closing the dialog does.
    OnCommand(IDC_CI_ALL, [this] {
        const bool all = IsDlgButtonChecked(IDC_CI_ALL) != 0;
        for (int r = 0; r < m_frames->GetItemCount(); ++r) m_frames->SetCheck(r, all);
    });
    OnCommand(IDC_CI_RIGHTS, [] {
        if (CurrentBuild().release2004Extras)
            CallSetUnExistFidDwgRights2004(FrameList());
        else
            CallSetUnExistFidDwgRights(FrameList());
    });
    // The notification comes for other changes of an item too, ticks among them. Only the step
    // from not selected to selected loads a frame, so ticking a box neither refills the editors
    // nor zooms the drawing.
    OnNotify(IDC_CI_FRAMES, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo& info) {
        if (!m_filling && (info.newState & ui::LVIS_SELECTED) && !(info.oldState & ui::LVIS_SELECTED))
            selectFrame(info.item);
    });
    OnNotify(IDC_CI_FRAMES, ui::NM_RCLICK, [this](ui::NotifyInfo& info) { modeMenu(info.item); });
    // The menu changes the one frame it was opened on, where the radios change all. The row comes
    // from m_menuRow, set by modeMenu, and is checked again here together with m_stored.
    for (int k = 0; k < 3; ++k)
        OnCommand(kModeMenuIds[k], [this, k] {
            auto& frames = FrameList();
            if (m_menuRow < 0 || m_menuRow >= static_cast<int>(frames.size()) || !m_stored[m_menuRow]) return;
            frames[m_menuRow].mode = kModeOfRadio[k];
            m_frames->SetItemText(m_menuRow, 0, CheckinModeText(frames[m_menuRow].mode, true));
            showFrameMode();
        });
    OnNotify(IDC_CI_REMARK, ui::EN_CHANGE, [this](ui::NotifyInfo&) {
        auto& frames = FrameList();
        const int selected = memory().frameRow;
        if (m_filling || selected < 0 || selected >= static_cast<int>(frames.size())) return;
        std::string text = GetDlgItemText(IDC_CI_REMARK);
        if (text.size() > 250) text.resize(250);
        frames[selected].desc = text;
    });

    OnNotify(IDC_CI_ATTRS, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo& info) {
        if (!m_filling && (info.newState & ui::LVIS_SELECTED) && !(info.oldState & ui::LVIS_SELECTED))
            selectAttribute(info.item);
    });
    for (int id : {IDC_CI_FRAMES, IDC_CI_ATTRS})
        OnNotify(id, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { FocusValueText(valueControls()); });
    OnNotify(IDC_CI_VALUE, ui::CBN_EDITCHANGE, [this](ui::NotifyInfo&) { onValueEdited(); });
    // onValueEdited reads the text of the combo, not its selection, so the chosen item is written
    // into the edit field first.
    OnNotify(IDC_CI_VALUE, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) {
        if (!m_filling && m_value->GetCurSel() >= 0) m_value->SetWindowText(m_value->GetLBText(m_value->GetCurSel()));
        onValueEdited();
    });
    for (int id : partIds) OnNotify(id, ui::EN_CHANGE, [this](ui::NotifyInfo&) { onValueEdited(); });
    // The switch changes what the attribute rows stand for, so the list is filled again. The
    // frame's row then shows the source now being edited: the frame itself when ticked, its copy
    // when not.
    OnCommand(IDC_CI_UPDATE, [this] {
        m_update = IsDlgButtonChecked(IDC_CI_UPDATE) != 0;
        fillAttributes();
        showFrameRow(memory().frameRow, !m_update);
    });
    // The picker gets no template name: it offers the plain code forms.
    OnCommand(IDC_CI_SPECIAL, [this] {
        if (InsertSpecialCharacter(valueControls(), std::string(), CharacterPlace::AtEnd)) onValueEdited();
    });
    // The ticks and m_update live only in this dialog object, which is gone before the text is
    // picked. They are saved to the frames' flags and to memory() first; the next opening reads
    // them back from there.
    OnCommand(IDC_CI_PICK, [this] {
        takeTicks();
        memory().pickUpdates = m_update;
        BeginTypedValues(nullptr, nullptr);
        // Opened anew after the pick, where the user had it.
        ui::ReopenWhereItStands(*this);
        EndDialog(kEndPick);
    });
    OnCommand(IDC_CI_EDIT, [this] {
        memory().reduced = !memory().reduced;
        applyReduced();
    });
    OnNotify(IDC_CI_PROJECT, ui::CBN_DROPDOWN, [this](ui::NotifyInfo&) {
        widenDropDown(*Item<ui::ComboBox>(IDC_CI_PROJECT), m_projectDropWidth, 20);
    });
}

ValueControls CCheckinDlg::valueControls() const { return {m_value, {m_parts[0], m_parts[1], m_parts[2]}}; }

bool CCheckinDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetHelpTopic(ModuleHelpFile(), kHelpTopic);
    BuildFileRightsList(FrameList());
    if (auto* box = qobject_cast<QComboBox*>(m_value->widget()); box && box->lineEdit())
        box->lineEdit()->setMaxLength(200);
    CheckinDialogMemory& mem = memory();
    // Back from a ">>" pick the dialog is as the user left it: what the
    // picked text edited (the frame or its copy) and what the next edits go to.
    const bool afterPick = mem.keepCopies;
    m_update = afterPick && mem.pickUpdates;
    CheckDlgButton(IDC_CI_UPDATE, m_update ? 1 : 0);
    m_allNames = allAttributeNames();
    // Copies kept for a pick are used only while there is one for each frame; if the counts differ
    // they are all built again from the frames.
    if (!mem.keepCopies || FrameCopies().size() != FrameList().size()) rebuildCopies(static_cast<int>(m_allNames.size()));
    // The mark serves one opening. Left set, it would carry typed values into a later check-in.
    mem.keepCopies = false;
    applyReduced();
    m_attributes->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT);
    m_attributes->InsertColumn(0, "属性名", ui::LVCFMT_LEFT, 100);
    m_attributes->InsertColumn(1, "属性值", ui::LVCFMT_LEFT, 200);
    m_attributes->StretchLastColumn();
    AttachHistoryList(*m_value);
    // Needs m_allNames for the columns, so the names are loaded before this.
    fillFrames();

    ReadWorkStages(m_stages);
    ReadAllUsers(m_users);
    ReadAllProjectNames(m_projectNames);
    fillChoiceCombos();
    Item<ui::ComboBox>(IDC_CI_STAGE)->SetCurSel(m_stages.empty() ? -1 : 0);
    Item<ui::ComboBox>(IDC_CI_RECIPIENT)->SetCurSel(0);
    // No project is chosen at first: a frame without a project name is given
    // only one the user picks, never a placeholder.
    SetDlgItemText(IDC_CI_PROJECT, "");

    const int rows = m_frames->GetItemCount();
    // A remembered row is brought into the present list: row 5 with 3 frames becomes 2. The empty
    // list is handled apart because clamp needs an upper bound that is not below the lower one.
    mem.frameRow = rows == 0 ? -1 : std::clamp(mem.frameRow, 0, rows - 1);
    if (mem.frameRow >= 0) {
        // The selection is made silently and selectFrame is called directly below, so the frame is
        // loaded exactly once, and the editors are cleared also when there is no row to select.
        m_filling = true;
        SelectListItem(*m_frames, mem.frameRow);
        m_filling = false;
    }
    selectFrame(mem.frameRow);
    // A value picked into the copy shows in the frame's row as in the list.
    if (afterPick && !m_update) showFrameRow(mem.frameRow, true);
    std::string name;
    ReadUserFirstName(State().currentUserId, name);
    SetWindowText("为文件选图框, 当前用户为: " + name);
    if (auto* remark = Item<ui::Edit>(IDC_CI_REMARK)) remark->SetLimitText(250);
    CheckDlgButton(IDC_CI_CUT, 1);
    CheckDlgButton(IDC_CI_BIND, 1);
    return true;
}

void CCheckinDlg::applyReduced() {
    m_details->setVisible(!memory().reduced);
    widget()->adjustSize();
}

void CCheckinDlg::fillChoiceCombos() {
    // Refilled with every attribute shown; what the user chose stays.
    auto refill = [this](int id, const std::vector<std::string>& items) {
        auto* box = Item<ui::ComboBox>(id);
        const int sel = box->GetCurSel();
        const std::string text = box->GetWindowText();
        box->ResetContent();
        for (const auto& item : items) box->AddString(item);
        // An entry chosen from the list comes back by its row, which still fits because the lists
        // are read once per opening. Text typed into the stage or project combo has no row and is
        // put back as text.
        if (sel >= 0 && sel < box->GetCount()) box->SetCurSel(sel);
        else box->SetWindowText(text);
    };
    std::vector<std::string> stages, users{kAutoRecipient};
    for (const auto& s : m_stages) stages.push_back(s.name);
    for (const auto& u : m_users) users.push_back(u.firstName);
    refill(IDC_CI_STAGE, stages);
    refill(IDC_CI_RECIPIENT, users);
    refill(IDC_CI_PROJECT, m_projectNames);
}

void CCheckinDlg::fillFrames() {
    m_filling = true;
    m_frames->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES | ui::LVS_EX_CHECKBOXES);
    auto& frames = FrameList();
    const int n = static_cast<int>(m_allNames.size());
    // Shares the list's width among the attributes, at least 1 each; 50 stands in when there are
    // none to divide by.
    const int width = n > 0 ? std::max(1, m_frames->widget()->width() / n) : 50;
    m_frames->InsertColumn(0, "入库方式", ui::LVCFMT_LEFT, 100);
    // Column 0 holds the mode, so attribute id k + 1 falls on column k + 1 and an id can be used
    // directly as a column number.
    for (int k = 0; k < n; ++k) m_frames->InsertColumn(k + 1, m_allNames[static_cast<size_t>(k)], ui::LVCFMT_LEFT, width);
    // The last frame decides for the whole list whether the two file-state columns exist;
    // attributeColumn later finds out from the column count.
    const bool fileStates = !frames.empty() && frames.back().hasFileState;
    // The columns whose width the user has not chosen: they grow to their texts.
    std::vector<int> unsized;
    if (fileStates) {
        for (int c = 0; c <= n + 2; ++c) unsized.push_back(c);
        m_frames->InsertColumn(n + 1, kFileStateRow, ui::LVCFMT_LEFT, width);
        m_frames->InsertColumn(n + 2, kEnglishNameRow, ui::LVCFMT_LEFT, width);
    } else {
        const int columns = m_frames->GetColumnCount();
        // Indexed by display place and holding the column shown there. The saved places are used
        // only if they form a full permutation: with three columns saved at places 0, 2 and 2, the
        // third finds its place taken, whole turns false and the default order stays.
        std::vector<int> order(static_cast<size_t>(columns), -1);
        bool whole = true;
        for (int c = 0; c < columns; ++c) {
            const std::string key = "header" + std::to_string(c);
            // A column shows its texts whole until the user sizes it.
            const int saved = GetProfileNumber(kHeaderWidthSection, key, -1);
            // A saved width of -1 means the user never sized the column. Its starting width is
            // temporary, since the column is fitted to its texts at the end of this method.
            m_frames->SetColumnWidth(c, saved >= 0 ? saved : c == 0 ? kModeColumnWidth : 50);
            if (saved < 0) unsized.push_back(c);
            const int place = GetProfileNumber(kHeaderOrderSection, key, c);
            if (place < 0 || place >= columns || order[static_cast<size_t>(place)] >= 0) whole = false;
            else order[static_cast<size_t>(place)] = c;
        }
        if (whole) m_frames->SetColumnOrderArray(order);
    }
    m_stored.assign(frames.size(), false);
    for (size_t i = 0; i < frames.size(); ++i) {
        FrameRecord& f = frames[i];
        m_stored[i] = namesStoredDrawing(f);
        // A mode left from before could be a new version or an overwrite, which need a stored
        // drawing to refer to.
        if (!m_stored[i]) f.mode = kModeNewDrawing;
        const int row = m_frames->InsertItem(static_cast<int>(i), CheckinModeText(f.mode, m_stored[i]));
        m_frames->SetCheck(row, (f.flags & kFrameChosen) != 0);
        if (fileStates) {
            m_frames->SetItemText(row, n + 1, f.fileStateName);
            m_frames->SetItemText(row, n + 2, f.englishName);
        }
    }
    m_filling = false;
    // The texts must be in place before the columns are fitted to them.
    for (size_t i = 0; i < frames.size(); ++i) showFrameRow(static_cast<int>(i), false);
    // Holds the width each column got by fitting, -1 for a column not fitted. saveColumns compares
    // against it to tell the user's widths from fitted ones.
    m_fitted.assign(static_cast<size_t>(m_frames->GetColumnCount()), -1);
    for (int c : unsized) {
        m_frames->FitColumnToContents(c);
        m_fitted[static_cast<size_t>(c)] = m_frames->GetColumnWidth(c);
    }
}

// The attribute columns of a frame row: from the copy every column, from
// the frame the columns of its template's attributes.
void CCheckinDlg::showFrameRow(int row, bool fromCopy) {
    auto& frames = FrameList();
    if (row < 0 || row >= static_cast<int>(frames.size())) return;
    const FrameRecord& frame = frames[static_cast<size_t>(row)];
    const StampTemplateEntry* e = FrameTemplateEntry(frame);
    const int n = static_cast<int>(m_allNames.size());
    if (fromCopy) {
        if (static_cast<size_t>(row) >= FrameCopies().size()) return;
        for (int id = 1; id <= n; ++id)
            m_frames->SetItemText(row, id, ValueWithoutBrackets(CopyValueOf(FrameCopies()[static_cast<size_t>(row)], id)));
        return;
    }
    for (int id = 1; id <= n; ++id) {
        const bool carried = e && std::find(e->attributeIds.begin(), e->attributeIds.end(), id) != e->attributeIds.end();
        // With the drawing edited, columns the template does not carry keep the text they show;
        // otherwise they are emptied, as FrameValueOf gives nothing for them.
        if (carried || !m_update) m_frames->SetItemText(row, id, ValueWithoutBrackets(e ? FrameValueOf(frame, *e, id) : ""));
    }
}

// The frame list's column of the attribute list's row.
int CCheckinDlg::attributeColumn(int row) const {
    const int frame = memory().frameRow;
    if (frame < 0 || frame >= static_cast<int>(FrameList().size())) return -1;
    const FrameRecord& f = FrameList()[static_cast<size_t>(frame)];
    const int n = attributeRowCount(f, m_update, static_cast<int>(m_allNames.size()));
    const int all = static_cast<int>(m_allNames.size());
    // Without editing, row 1 is attribute id 2 and so column 2. With editing, the template's id
    // decides: for a template with ids 3 and 7, row 1 leads to column 7.
    if (row < n) {
        if (!m_update) return row + 1;
        const StampTemplateEntry* e = FrameTemplateEntry(f);
        return e ? e->attributeIds[static_cast<size_t>(row)] : -1;
    }
    // The list may have been built without the file-state columns; -1 then tells the caller that
    // there is no cell to update.
    if (m_frames->GetColumnCount() <= all + 1) return -1;
    return row == n ? all + 1 : all + 2;
}

void CCheckinDlg::selectFrame(int row) {
    auto& frames = FrameList();
    memory().frameRow = row >= 0 && row < static_cast<int>(frames.size()) ? row : -1;
    const bool was = m_filling;
    // Putting the remark into its field raises a change notification, and its handler would write
    // the text into the frame as if typed. The previous value of m_filling is restored afterwards,
    // not simply false, so a caller that is itself filling stays muted.
    m_filling = true;
    SetDlgItemText(IDC_CI_REMARK, memory().frameRow >= 0 ? frames[static_cast<size_t>(row)].desc : std::string());
    showFrameMode();
    m_filling = was;
    fillAttributes();
    zoomToFrame();
}

// The radios show the selected frame's mode; only a click on one applies it
// to every frame.
void CCheckinDlg::showFrameMode() {
    const int row = memory().frameRow;
    if (row < 0 || row >= static_cast<int>(FrameList().size())) return;
    for (int k = 0; k < 3; ++k)
        if (kModeOfRadio[k] == FrameList()[static_cast<size_t>(row)].mode)
            CheckRadioButton(kModeRadios[0], kModeRadios[2], kModeRadios[k]);
}

void CCheckinDlg::zoomToFrame() const {
    const int row = memory().frameRow;
    auto* ed = cad::Editor::current();
    if (!ed || row < 0 || row >= static_cast<int>(FrameList().size())) return;
    const ExtentsBox& b = FrameList()[static_cast<size_t>(row)].box;
    // Only a box without size in both directions is passed over; a frame that is flat in one
    // direction is still zoomed to.
    if (b.maxX <= b.minX && b.maxY <= b.minY) return;
    ed->zoomWindow({b.minX, b.minY, 0}, {b.maxX, b.maxY, 0});
}

void CCheckinDlg::fillAttributes() {
    m_filling = true;
    m_attributes->DeleteAllItems();
    const int frame = memory().frameRow;
    int rows = 0;
    if (frame >= 0) {
        const FrameRecord& f = FrameList()[static_cast<size_t>(frame)];
        const int all = static_cast<int>(m_allNames.size());
        // Twelve attributes with a file state make 14 rows: 0 to 11 the attributes, 12 the state
        // and 13 the English name.
        rows = attributeRowCount(f, m_update, all) + (f.hasFileState ? 2 : 0);
        for (int r = 0; r < rows; ++r)
            InsertListRow(*m_attributes,
                          {rowName(f, m_update, m_allNames, r),
                           ValueWithoutBrackets(rowValue(static_cast<size_t>(frame), m_update, all, r))},
                          -1, 2, r, false, r, false);
    }
    // A reference into memory(), so the clamped row is stored at once. Moving from row 9 to a
    // frame with 4 rows leaves row 3 selected.
    int& selected = memory().attributeRow;
    selected = rows == 0 ? -1 : std::clamp(selected, 0, rows - 1);
    if (selected >= 0) {
        SelectListItem(*m_attributes, selected);
        m_attributes->EnsureVisible(selected);
    }
    m_filling = false;
    selectAttribute(selected);
}

void CCheckinDlg::selectAttribute(int row) {
    const int frame = memory().frameRow;
    const ValueControls controls = valueControls();
    // With nothing to show, the typed value is closed and the editors are emptied, so no later
    // edit can be credited to the row left.
    if (frame < 0 || row < 0) {
        BeginTypedValues(nullptr, nullptr);
        m_filling = true;
        m_value->ResetContent();
        ShowValueParts(controls, "", 1);
        SetDlgItemText(IDC_CI_ATTR_NAME, "名称");
        m_filling = false;
        return;
    }
    memory().attributeRow = row;
    const FrameRecord& f = FrameList()[static_cast<size_t>(frame)];
    const int all = static_cast<int>(m_allNames.size());
    const int n = attributeRowCount(f, m_update, all);
    const std::string name = rowName(f, m_update, m_allNames, row);
    const std::string value = rowValue(static_cast<size_t>(frame), m_update, all, row);
    // The value typed for the row left goes to its history first.
    if (row < n) BeginTypedValues(&name, m_value);
    else BeginTypedValues(nullptr, nullptr);
    m_filling = true;
    m_value->ResetContent();
    SetDlgItemText(IDC_CI_ATTR_NAME, name);
    std::vector<std::string> earlier;
    if (row < n && m_update) {
        const StampTemplateEntry* e = FrameTemplateEntry(f);
        const auto& list = ModuleTemplateList();
        // The history is looked up by the template's index. The subtraction yields it only because
        // FrameTemplateEntry points into ModuleTemplateList itself; a pointer to a copy would give
        // a meaningless number. The entry exists here, as row < n requires one.
        const int t = static_cast<int>(e - list.data());
        ReadAttributeValueList(row, t, list, earlier, GetAttributeRequired(e->attributeIds[static_cast<size_t>(row)]));
    } else if (row < n) {
        // In the whole list the row is the attribute id minus one, hence row + 1 for its Required
        // code.
        ReadAttributeValueListByIndex(row, 0, 0, earlier, GetAttributeRequired(row + 1));
    } else if (row == n) {
        // The file-state row offers the states of the frame's template; the English-name row gets
        // no suggestions.
        if (const StampTemplateEntry* e = FrameTemplateEntry(f))
            for (const auto& s : e->fileStates) earlier.push_back(s.name);
    }
    for (const auto& v : earlier) m_value->AddString(v);
    ShowValueParts(controls, value, row < n ? CountBracketParts(value) : 1);
    m_filling = false;
    fillChoiceCombos();
}

void CCheckinDlg::onValueEdited() {
    const int frame = memory().frameRow;
    const int row = memory().attributeRow;
    if (m_filling || frame < 0 || row < 0) return;
    const FrameRecord& f = FrameList()[static_cast<size_t>(frame)];
    const int all = static_cast<int>(m_allNames.size());
    const int n = attributeRowCount(f, m_update, all);
    // An attribute's value is put together from the part editors; the file state and the English
    // name are always a single text.
    const std::string value = row < n ? ComposeValueParts(valueControls()) : m_value->GetWindowText();
    MarkTypedValueChanged();
    storeRowValue(static_cast<size_t>(frame), m_update, all, row, value);
    // The value is read back instead of showing what was typed: storeRowValue may refuse it, such
    // as an unknown file state, and the lists then show what the frame or copy really holds.
    m_attributes->SetItemText(row, 1, ValueWithoutBrackets(rowValue(static_cast<size_t>(frame), m_update, all, row)));
    const int column = attributeColumn(row);
    // Column 0 belongs to the mode and -1 means no column, so neither is written.
    if (column > 0)
        m_frames->SetItemText(frame, column,
                              ValueWithoutBrackets(rowValue(static_cast<size_t>(frame), m_update, all, row)));
}

void CCheckinDlg::modeMenu(int row) {
    // A right click beside the rows gives no valid row and opens no menu.
    if (row < 0 || row >= static_cast<int>(m_stored.size())) return;
    m_frames->SetItemSelected(row);
    // The menu commands carry only their id, so the row they act on is remembered before the menu
    // opens.
    m_menuRow = row;
    ui::MenuHolder menu({ui::Popup("入库方式", {ui::Command(kModeMenuIds[0], "新图"), ui::Command(kModeMenuIds[1], "新版本"),
                                                ui::Command(kModeMenuIds[2], "覆盖")})});
    // Only a frame that names a stored drawing has a mode to choose.
    if (!m_stored[row])
        for (int id : kModeMenuIds) menu.GetSubMenu(0).EnableMenuItem(id, ui::MF_GRAYED);
    const QPoint p = QCursor::pos();
    menu.TrackPopup(0, {p.x(), p.y()}, this);
}

// Applies to every frame, ticked or not. Frames without a stored drawing stay new drawings
// whichever radio was clicked.
void CCheckinDlg::applyMode(int mode) {
    auto& frames = FrameList();
    for (size_t i = 0; i < frames.size() && i < m_stored.size(); ++i) {
        frames[i].mode = m_stored[i] ? mode : kModeNewDrawing;
        m_frames->SetItemText(static_cast<int>(i), 0, CheckinModeText(frames[i].mode, m_stored[i]));
    }
}

void CCheckinDlg::takeTicks() {
    auto& frames = FrameList();
    for (size_t i = 0; i < frames.size(); ++i) {
        // Changes the chosen bit alone; other flags, such as the mark for values to be written
        // back, must survive.
        if (m_frames->GetCheck(static_cast<int>(i))) frames[i].flags |= kFrameChosen;
        else frames[i].flags &= ~kFrameChosen;
    }
}

// Width and display place of every column, keyed by the column's index.
void CCheckinDlg::saveColumns() {
    const std::vector<int> order = m_frames->GetColumnOrderArray();
    for (int place = 0; place < static_cast<int>(order.size()); ++place) {
        const int c = order[static_cast<size_t>(place)];
        const std::string key = "header" + std::to_string(c);
        // A width only fitted to this run's texts is not kept: the next run
        // fits the column to its own, so that a longer value shows whole.
        const int width = m_frames->GetColumnWidth(c);
        // A fitted column still at its fitted width is saved as -1 and fitted anew next time. Once
        // the user drags it, or if its width came from the profile, the two differ and the real
        // width is kept.
        const bool fitted = c < static_cast<int>(m_fitted.size()) && m_fitted[static_cast<size_t>(c)] == width;
        WriteProfileNumber(kHeaderWidthSection, key, fitted ? -1 : width);
        // With the display order 0, 2, 1, column 2 is saved under its own key with place 1;
        // fillFrames turns the places back into an order.
        WriteProfileNumber(kHeaderOrderSection, key, place);
    }
}

// A copy differs from its frame where a template attribute's texts differ
// or only one of them is there.
bool CCheckinDlg::copiesDiffer() const {
    const auto& frames = FrameList();
    const auto& copies = FrameCopies();
    for (size_t i = 0; i < frames.size() && i < copies.size(); ++i) {
        const StampTemplateEntry* e = FrameTemplateEntry(frames[i]);
        if (!e) continue;
        // The two sides are indexed differently, the frame by position in the template and the
        // copy by attribute id minus one. For a template with ids 3 and 7, k = 1 compares
        // values[1] of the frame with values[6] of the copy. Copy values the template does not
        // carry are not looked at, and frames that are not ticked are compared too.
        for (int k = 0; k < e->attributeCount(); ++k) {
            const int id = e->attributeIds[static_cast<size_t>(k)];
            const bool inFrame = k < static_cast<int>(frames[i].values.size());
            const bool inCopy = id >= 1 && id <= static_cast<int>(copies[i].values.size());
            if (inFrame != inCopy) return true;
            if (inFrame && frames[i].values[static_cast<size_t>(k)] != copies[i].values[static_cast<size_t>(id - 1)])
                return true;
        }
    }
    return false;
}

void CCheckinDlg::OnOK() {
    saveColumns();
    CheckinChoices& c = CheckinState();
    c.reviewNotice = IsDlgButtonChecked(IDC_CI_REVIEW) != 0;
    c.notify = IsDlgButtonChecked(IDC_CI_NOTIFY) != 0;
    c.cutOption = IsDlgButtonChecked(IDC_CI_CUT) != 0 ? 1 : 0;
    c.bindOption = IsDlgButtonChecked(IDC_CI_BIND) != 0 ? 1 : 0;
    // The count below reads the frames' flags, so the ticks must be transferred first.
    takeTicks();
    int counts[3] = {0, 0, 0};
    int total = 0;
    for (const auto& f : FrameList())
        if (f.flags & kFrameChosen) {
            ++total;
            // Indexed by the mode value, not by the order of the radios; the message picks its
            // three numbers through the mode constants.
            if (f.mode >= 0 && f.mode <= 2) ++counts[f.mode];
        }
    // Every refusal from here on returns without EndDialog, so the dialog stays open with what the
    // user entered.
    if (total == 0) {
        ShowResMessage(this, 9, kCaptionError);
        return;
    }
    char text[512];
    std::snprintf(text, sizeof text,
                  "当前入库方式设置如下：\n\n总入库图数：%d\n1、新图：%d\n2、新版本图：%d\n3、覆盖旧图：%d\n\n"
                  "注：产生新图是在数据库中不存在，或者是想要将一张旧图其作为一张新图入库。",
                  total, counts[kModeNewDrawing], counts[kModeNewVersion], counts[kModeOverwrite]);
    if (ui::MessageBox(this, text, "图档入库", ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDOK) return;

    const std::string stage = GetDlgItemText(IDC_CI_STAGE);
    // Matched by name because the stage field can also be typed into; the first stage of that name
    // is taken.
    for (const auto& s : m_stages)
        if (s.name == stage) {
            c.nextStageId = s.id;
            break;
        }
    const int recipient = Item<ui::ComboBox>(IDC_CI_RECIPIENT)->GetCurSel();
    if (recipient < 0) {
        ui::MessageBox(this, "请选择提交用户.", "注意", ui::MB_OK);
        return;
    }
    // Row 0 is the automatic entry and becomes -1, every user of the stage. Row 3 is m_users[2].
    c.nextUserId = recipient == 0 || recipient > static_cast<int>(m_users.size()) ? -1 : m_users[recipient - 1].id;
    c.nextUserName = GetDlgItemText(IDC_CI_RECIPIENT);
    // A copy without a project name takes the chosen one; without a
    // project-name attribute nothing can be checked in. No project chosen
    // (the combo starts empty) leaves the copies' names as they are.
    const std::string project = GetDlgItemText(IDC_CI_PROJECT);
    const int projectAttr = RequiredAttributeId(1);
    if (projectAttr < 1) return;
    if (!project.empty() && project != " ")
        for (auto& copy : FrameCopies()) {
            // The copy of a frame without a template has no slots at all, so it is first grown to
            // reach the project name: id 4 needs 4 slots and is written at index 3. A value that
            // is a single blank counts as missing.
            if (static_cast<int>(copy.values.size()) < projectAttr)
                copy.values.resize(static_cast<size_t>(projectAttr));
            std::string& value = copy.values[static_cast<size_t>(projectAttr - 1)];
            if (value.empty() || value == " ") value = project;
        }
    // Compared after the project names are filled in, so a name supplied by the combo also counts
    // as a difference from the drawing. If the user goes back, the names already filled in stay in
    // the copies.
    if (copiesDiffer()) {
        CCheckinDiffDlg ask(this);
        if (ask.DoModal() != ui::IDOK) return;
    }
    // Closes the typed value while its combo still exists.
    BeginTypedValues(nullptr, nullptr);
    EndDialog(ui::IDOK);
}

// The close box ends here too.
void CCheckinDlg::OnCancel() {
    // Closing takes nothing back: the column layout, ticks, remarks and any values already written
    // into the frames remain.
    saveColumns();
    takeTicks();
    BeginTypedValues(nullptr, nullptr);
    EndDialog(ui::IDCANCEL);
}

// BeginTypedValues was handed a pointer to the value combo, so it is released however the window
// goes.
void CCheckinDlg::OnDestroy() { BeginTypedValues(nullptr, nullptr); }

CCheckinDiffDlg::CCheckinDiffDlg(ui::Wnd* parent) : Dialog("CCheckinDiffDlg", "DALVEC", parent) {}

// Asked by the check-in dialog when a copy differs from its frame: the first button lets the
// check-in go on, the second leads back to the open dialog.
void CCheckinDiffDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    lay->addWidget(new QLabel(QString::fromUtf8("您的AutoCad的内容与入库的内容不同。")));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "返回").widget());
    lay->addLayout(buttons);
}

// Clears the copies along with the memory, so the next opening starts at the first frame, with the
// attribute pane hidden and fresh copies.
void ResetCheckinDialog() {
    memory() = CheckinDialogMemory{};
    FrameCopies().clear();
}

int ShowCheckinDialog(ui::Wnd* owner) {
    for (;;) {
        int result = 0;
        {
            // The inner block ends the dialog object before the pick, so that the text is picked
            // with no dialog in the way.
            CCheckinDlg dlg(owner);
            result = dlg.DoModal();
        }
        if (result != kEndPick) return result == ui::IDOK ? 0 : -1;
        // Stays empty when no text was picked; the values are then left alone, but the dialog
        // opens again all the same.
        std::optional<std::string> picked;
        PickTextValue(picked);
        CheckinDialogMemory& mem = memory();
        // The dialog is gone, so the place for the text comes from memory(), and pickUpdates tells
        // whether it goes into the frame or only into its copy.
        const int frame = mem.frameRow;
        if (picked && frame >= 0 && frame < static_cast<int>(FrameList().size()) && mem.attributeRow >= 0)
            storeRowValue(static_cast<size_t>(frame), mem.pickUpdates, static_cast<int>(allAttributeNames().size()),
                          mem.attributeRow, *picked);
        // Set even when nothing was picked; otherwise the next opening would rebuild the copies
        // and lose everything typed before.
        mem.keepCopies = true;
    }
}

CBackupDlg::CBackupDlg(ui::Wnd* parent) : Dialog("CBackupDlg", "工程图纸备份", parent) {}

void CBackupDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("所属的项目名:")));
    m_projects = &Add<ui::ComboBox>(IDC_CI_PROJECT, ui::CBS_DROPDOWNLIST);
    row->addWidget(m_projects->widget(), 1);
    lay->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "入库").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);
    OnNotify(IDC_CI_PROJECT, ui::CBN_DROPDOWN, [this](ui::NotifyInfo&) { widenDropDown(*m_projects, m_dropWidth, 48); });
}

bool CBackupDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetHelpTopic(ModuleHelpFile(), kHelpTopic);
    std::vector<std::string> names;
    std::vector<int> ids;
    ReadUserOpenTreeProjects(State().currentUserId, names, ids);
    // The dialog still opens, with an empty combo, and OnOK then does nothing because no project
    // is selected.
    if (ids.empty()) {
        ui::MessageBox(this, "您没有参与任何项目！", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return true;
    }
    // A sub-project right after its parent, four blanks deeper; one whose
    // parent is not listed is left out.
    std::vector<int> depth;
    // depth runs parallel to the combo's items, so each insertion is made in both at the same
    // index. Project 5 with parent 0 goes in at index 0 with depth 0; project 8 with parent 5
    // finds it there and goes in at index 1 with depth 1 and four blanks. A second child of 5 also
    // goes in at index 1, ahead of the first.
    for (size_t i = 0; i < ids.size(); ++i) {
        const int parent = GetParentProjectCode(ids[i]);
        // A failed read ends the loop; the projects added so far can still be chosen.
        if (parent < 0) {
            ui::MessageBox(this, "读取数据库失败", "错误", ui::MB_OK);
            break;
        }
        if (parent == 0) {
            const int at = m_projects->AddString(names[i]);
            m_projects->SetItemData(at, ids[i]);
            depth.insert(depth.begin() + at, 0);
            continue;
        }
        int at = -1;
        // Looks only among the items already added, so a parent must come before its sub-projects
        // in ids.
        for (int k = 0; k < m_projects->GetCount(); ++k)
            if (m_projects->GetItemData(k) == parent) at = k;
        if (at < 0) continue;
        const int level = depth[at] + 1;
        const int index = m_projects->InsertString(at + 1, std::string(4 * level, ' ') + names[i]);
        m_projects->SetItemData(index, ids[i]);
        depth.insert(depth.begin() + index, level);
    }
    if (m_projects->GetCount() > 0) m_projects->SetCurSel(0);
    return true;
}

void CBackupDlg::OnOK() {
    // Without a selection the dialog stays open, so an OK result means that backupProjectId was
    // set. The id comes from the item's data, since the shown text carries leading blanks.
    const int sel = m_projects->GetCurSel();
    if (sel < 0) return;
    CheckinState().backupProjectId = static_cast<int>(m_projects->GetItemData(sel));
    EndDialog(ui::IDOK);
}

int ShowBackupDialog(ui::Wnd* owner) {
    CBackupDlg dlg(owner);
    return dlg.DoModal() == ui::IDOK ? 0 : -1;
}

}  // namespace sigil
