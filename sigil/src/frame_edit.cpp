/*
 * Runs a modal dialog over a working copy of one frame's attribute values and, once accepted,
 * stores them in the frame and carries the ticked ones to other frames. RunFrameEditDialog fills a
 * FrameEditState from the frame record and builds a new dialog for each round, so the values live
 * on in the state while the dialog is closed for a pick in the drawing. Inside the dialog,
 * showAttribute moves a row from the state into the edits and onValueEdited moves it back.
 * EditFrameAttributes copies the state into the record, then writes the drawing, and propagates
 * last because propagation reads the updated record.
 */
#include "frame_edit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSizePolicy>
#include <QString>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "cad/editor.h"
#include "drawing_ops.h"
#include "helpers.h"
#include "messages.h"
#include "sheetguard_binding.h"
#include "stamp_command.h"
#include "template_list.h"
#include "typed_values.h"
#include "utilities.h"
#include "value_controls.h"
#include "ui/message_box.h"
#include "ui/pick_place.h"
#include "win/gbk.h"

namespace sigil {

namespace {

constexpr int kMsgNoFrame = 7;
// Listed in left-to-right order of the parts. The ids do not run in sequence (1065, 1063, 1064,
// 1066), so layOutParts has to go through this table instead of counting up from the first.
constexpr int kPartEdits[4] = {CFrameEditDlg::IDC_VALUE, CFrameEditDlg::IDC_PART2, CFrameEditDlg::IDC_PART3,
                               CFrameEditDlg::IDC_PART4};

// The number of texts an attribute's value goes to: 1 to 4.
int partCount(const StampTemplateEntry& entry, int position) {
    // A position outside the template counts as one text, so a caller gets a usable count without
    // checking first.
    if (position < 0 || position >= entry.attributeCount()) return 1;
    // The upper bound is the number of part edits there are, and the lower one keeps layOutParts
    // from dividing by zero: a count of 6 gives 4, a count of 0 gives 1.
    return std::clamp(CountBracketParts(entry.handleTexts[static_cast<size_t>(position)]), 1, 4);
}

// One decimal matches the spelling of the entries in the spacing box, which showAttribute looks up
// by text: 1.5 becomes "1.5" and is found, while 1.3 becomes "1.3" and is not.
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
}

}  // namespace

// Both references are kept, not copied: the state and the template entry must outlive the dialog.
// The state belongs to the caller so that it survives this dialog being closed and built again.
CFrameEditDlg::CFrameEditDlg(ui::Wnd* parent, FrameEditState& state, const StampTemplateEntry& entry)
    : ui::Dialog("CFrameEditDlg", "修改图框属性", parent), m_state(state), m_entry(entry) {
    SetHelpTopic(ModuleHelpFile(), "HID_DIR_MSTAMP");
}

void CFrameEditDlg::CreateControls() {
    QWidget* w = widget();
    auto* lay = new QVBoxLayout(w);
    // One attribute is edited at a time, hence the single selection, which stays visible while the
    // focus is in the edits. The check boxes are independent of it and mark what goes to the other
    // frames.
    m_list.Create(*this, IDC_LIST, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    m_list.SetExtendedStyle(ui::LVS_EX_CHECKBOXES | ui::LVS_EX_FULLROWSELECT);
    lay->addWidget(m_list.widget(), 1);
    lay->addWidget(new QLabel(QString::fromUtf8("选中复选框表示将属性值同时更新到所有图框。"), w));
    auto* value = new QHBoxLayout;
    value->addWidget(Add<ui::Static>(IDC_NAME, "名称").widget());
    // The part edits are placed by hand over one area, as many side by side
    // as the attribute has texts.
    auto* area = new QWidget(w);
    for (int id : kPartEdits) Add<ui::Edit>(id).widget()->setParent(area);
    // The area has no layout to give it a size, so its size is fixed here; layOutParts later
    // divides exactly this width among the parts.
    area->setFixedSize(kValueAreaWidth, GetDlgItem(IDC_VALUE)->widget()->sizeHint().height());
    value->addWidget(area);
    value->addWidget(Add<ui::Button>(IDC_PICK, ">>").widget());
    value->addWidget(Add<ui::Button>(IDC_SYMBOL, "符号...").widget());
    value->addWidget(Add<ui::Button>(IDC_CHARMAP, "符号...").widget());
    GetDlgItem(IDC_CHARMAP)->ShowWindow(ui::SW_HIDE);
    lay->addLayout(value);
    // The three metrics share the row alike: the line spacing box is as
    // wide as the height and width edits beside it.
    auto* metrics = new QHBoxLayout;
    metrics->addWidget(new QLabel(QString::fromUtf8("字高"), w));
    metrics->addWidget(Add<ui::Edit>(IDC_HEIGHT).widget(), 1);
    metrics->addWidget(new QLabel(QString::fromUtf8("行距"), w));
    QWidget* spacing = Add<ui::ComboBox>(IDC_SPACING).widget();
    spacing->setSizePolicy(QSizePolicy::Expanding, spacing->sizePolicy().verticalPolicy());
    metrics->addWidget(spacing, 1);
    metrics->addWidget(new QLabel(QString::fromUtf8("行宽"), w));
    metrics->addWidget(Add<ui::Edit>(IDC_WIDTH).widget(), 1);
    lay->addLayout(metrics);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_TASKS, "提取任务安排").widget());
    buttons->addWidget(Add<ui::Button>(IDC_REMARK_TOGGLE, "备注").widget());
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "完成", ui::BS_DEFPUSHBUTTON).widget());
    lay->addLayout(buttons);
    lay->addWidget(Add<ui::Static>(IDC_REMARK_LABEL, "备注：").widget());
    lay->addWidget(Add<ui::Edit>(IDC_REMARK, "", ui::ES_MULTILINE).widget());

    // The same notification arrives for a row being left or a box being ticked. Only the change
    // from unselected to selected loads a row into the edits.
    OnNotify(IDC_LIST, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo& info) {
        if (info.item >= 0 && (info.newState & ui::LVIS_SELECTED) && !(info.oldState & ui::LVIS_SELECTED))
            showAttribute(info.item);
    });
    OnNotify(IDC_LIST, ui::NM_DBLCLK, [this](ui::NotifyInfo&) { FocusValueText(valueControls()); });
    // These also fire when the program sets a text. onValueEdited tells the two apart by the
    // filling flag, so code that sets these edits from the state has to raise it.
    for (int id : {IDC_VALUE, IDC_PART2, IDC_PART3, IDC_PART4, IDC_HEIGHT, IDC_WIDTH})
        OnNotify(id, ui::EN_CHANGE, [this](ui::NotifyInfo&) { onValueEdited(); });
    OnNotify(IDC_SPACING, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) { onValueEdited(); });
    OnCommand(IDC_TASKS, [this] { fillList(true); });
    OnCommand(IDC_SYMBOL, [this] { symbolIntoValue(); });
    // The private characters and the character map are not on this platform:
    // the special-character picker stands in for them.
    OnCommand(IDC_CHARMAP, [this] {
        if (!symbolIntoValue()) ui::MessageBox(this, "对不起，您的操作系统不支持字符映射表程序!", "修改图框", ui::MB_OK);
    });
    OnCommand(IDC_REMARK_TOGGLE, [this] {
        // The setting is kept in the state and not in the dialog, so a remark the user opened is
        // still open after a pick.
        m_state.remarkHidden = !m_state.remarkHidden;
        showRemark();
    });
    OnCommand(IDC_PICK, [this] {
        // The ticks exist only in the list control, so they are saved before the dialog goes;
        // fillList of the next dialog sets them again.
        collectChecked();
        BeginTypedValues(nullptr, nullptr);
        // Opened anew after the pick, where the user had it.
        ui::ReopenWhereItStands(*this);
        // This end code makes the loop in RunFrameEditDialog do the pick and open a new dialog.
        // The accepted flag stays false.
        EndDialog(kPickCode);
    });
}

bool CFrameEditDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    m_list.InsertColumn(0, "属性名", ui::LVCFMT_LEFT, 100);
    m_list.InsertColumn(1, "属性值", ui::LVCFMT_LEFT, 200);
    m_list.StretchLastColumn();
    Item<ui::Edit>(IDC_VALUE)->SetLimitText(200);
    AttachHistoryList(*GetDlgItem(IDC_VALUE));
    // Must be set before fillList below, which ends in showAttribute and so in layOutParts, where
    // this rectangle is divided. Its origin is 0, 0 because the edits are children of the area.
    m_valueArea = {0, 0, kValueAreaWidth, GetDlgItem(IDC_VALUE)->widget()->parentWidget()->height()};
    Item<ui::Edit>(IDC_REMARK)->SetLimitText(250);
    auto* spacing = Item<ui::ComboBox>(IDC_SPACING);
    // The entries must be there before the first attribute is shown, as showAttribute selects one
    // by its text.
    for (const char* s : {"1.0", "1.5", "2.0"}) spacing->AddString(s);
    SetDlgItemText(IDC_REMARK, m_state.remark);
    showRemark();
    fillList(false);
    return true;
}

// Rebuilds the rows from the state, first replacing values by those of the assignment when
// withTasks is set. Row i is attribute i; collectChecked and onValueEdited use the row number as
// the position, so the list must not be sorted or thinned out.
void CFrameEditDlg::fillList(bool withTasks) {
    m_state.filling = true;
    m_list.DeleteAllItems();
    for (int i = 0; i < m_entry.attributeCount(); ++i) {
        auto& value = m_state.values[static_cast<size_t>(i)];
        if (withTasks) {
            // Only an attribute the assignment names a value for changes.
            std::string task;
            DefaultAttributeValue(m_entry.templateId, m_entry.attributeNames[static_cast<size_t>(i)], task);
            if (!task.empty()) value = task;
        }
        const int row = m_list.InsertItem(i, m_entry.attributeNames[static_cast<size_t>(i)]);
        // The list shows the value without its brackets, but the state keeps them, since they are
        // what divides a value into its parts.
        m_list.SetItemText(row, 1, ValueWithoutBrackets(value));
        if (std::find(m_state.checked.begin(), m_state.checked.end(), i) != m_state.checked.end())
            m_list.SetCheck(row, true);
    }
    m_state.filling = false;
    const int rows = m_list.GetItemCount();
    if (rows == 0) return;
    // A new state has current at -1, so the first opening starts on the last row: with 5
    // attributes, row 4. After a pick the row is still in range and is kept.
    if (m_state.current < 0 || m_state.current >= rows) m_state.current = rows - 1;
    // The row shown is also the one the keys move from.
    m_list.SetItemSelected(m_state.current);
    m_list.SetFocusItem(m_state.current);
    m_list.EnsureVisible(m_state.current);
    // Called directly so that the edits are filled whether or not selecting the row raised a
    // notification.
    showAttribute(m_state.current);
}

void CFrameEditDlg::showAttribute(int position) {
    if (position < 0 || position >= m_entry.attributeCount()) return;
    // Setting the edits below raises change notifications one by one. Without the flag, the first
    // would make onValueEdited store the height and width still showing from the row left under
    // the new position.
    m_state.filling = true;
    m_state.current = position;
    const auto at = static_cast<size_t>(position);
    // The value typed for the row left goes to its history first.
    BeginTypedValues(&m_entry.attributeNames[at], GetDlgItem(IDC_VALUE));
    SetDlgItemText(IDC_NAME, m_entry.attributeNames[at]);
    const int n = partCount(m_entry, position);
    // The first edit is hidden while the parts are moved and filled, and shown again afterwards,
    // as an attribute has at least one part.
    GetDlgItem(IDC_VALUE)->ShowWindow(ui::SW_HIDE);
    layOutParts(n);
    ShowValueParts(valueControls(), m_state.values[at], n);
    GetDlgItem(IDC_VALUE)->ShowWindow(ui::SW_SHOW);
    SetDlgItemText(IDC_HEIGHT, number(m_state.heights[at]));
    SetDlgItemText(IDC_WIDTH, number(m_state.widths[at]));
    // A text of one line keeps no spacing of its own: it shows the usual one.
    if (auto* spacing = Item<ui::ComboBox>(IDC_SPACING); spacing->SelectString(-1, number(m_state.spacings[at])) < 0)
        spacing->SelectString(-1, "1.0");
    m_state.filling = false;
}

// n edits side by side over the value area, 4 pixels apart.
void CFrameEditDlg::layOutParts(int n) {
    // The gaps are taken off before dividing. For 4 parts in 300 pixels that is (300 - 16 + 4) / 4
    // = 72, giving left edges at 0, 76, 152 and 228 and the last right edge at 300. For 3 parts it
    // is 292 / 3 = 97, and the pixel left over stays unused at the right.
    const int width = (m_valueArea.Width() - 4 * n + 4) / n;
    for (int k = 0; k < n; ++k) {
        const int left = m_valueArea.left + k * (width + 4);
        GetDlgItem(kPartEdits[k])->MoveWindow({left, m_valueArea.top, left + width, m_valueArea.bottom});
    }
}

// The picker of the rights library with no template name, so it offers the
// plain code forms; the chosen code goes to the end of the value. false
// when the library is not there.
bool CFrameEditDlg::symbolIntoValue() {
    // The result tells whether the library was there, not whether a character was chosen: a picker
    // left without a choice still gives true, so the message of the character map button appears
    // only for a missing library.
    if (!LoadSheetguard()) return false;
    if (InsertSpecialCharacter(valueControls(), std::string(), CharacterPlace::AtEnd)) onValueEdited();
    FreeSheetguard();
    return true;
}

// The dialog ends at the remark label while the remark is hidden.
void CFrameEditDlg::showRemark() {
    GetDlgItem(IDC_REMARK)->ShowWindow(m_state.remarkHidden ? ui::SW_HIDE : ui::SW_SHOW);
    GetDlgItem(IDC_REMARK_LABEL)->ShowWindow(m_state.remarkHidden ? ui::SW_HIDE : ui::SW_SHOW);
    // Hiding the two controls does not shrink the window by itself; it has to be fitted to what is
    // still visible.
    if (auto* w = widget()) w->adjustSize();
}

// The parts are handed over in the same order as kPartEdits, so that filling, composing and
// placing them agree on which is which.
ValueControls CFrameEditDlg::valueControls() {
    return {GetDlgItem(IDC_VALUE), {Item<ui::Edit>(IDC_PART2), Item<ui::Edit>(IDC_PART3), Item<ui::Edit>(IDC_PART4)}};
}

void CFrameEditDlg::OnDestroy() { BeginTypedValues(nullptr, nullptr); }

// Stores all the edits of the current row, whichever of them changed, so one handler serves them
// all.
void CFrameEditDlg::onValueEdited() {
    if (m_state.filling) return;
    const int position = m_state.current;
    if (position < 0 || position >= m_entry.attributeCount() || m_list.GetNextSelectedItem() < 0) return;
    MarkTypedValueChanged();
    const auto at = static_cast<size_t>(position);
    const std::string value = ComposeValueParts(valueControls());
    m_state.values[at] = value;
    m_list.SetItemText(position, 1, ValueWithoutBrackets(value));
    // A text that is empty or does not start with a number is stored as 0.
    m_state.heights[at] = std::atof(GetDlgItemText(IDC_HEIGHT).c_str());
    m_state.widths[at] = std::atof(GetDlgItemText(IDC_WIDTH).c_str());
    auto* spacing = Item<ui::ComboBox>(IDC_SPACING);
    // With nothing selected the stored spacing stays. A spacing of 0, which showAttribute shows as
    // "1.0", becomes 1.0 with the next edit of any field of the row.
    if (spacing->GetCurSel() >= 0) m_state.spacings[at] = std::atof(spacing->GetLBText(spacing->GetCurSel()).c_str());
    if (m_state.frameIndex >= 0 && m_state.frameIndex < static_cast<int>(FrameList().size()))
        FrameList()[static_cast<size_t>(m_state.frameIndex)].flags |= kFrameValuesChanged;
}

void CFrameEditDlg::collectChecked() {
    m_state.checked.clear();
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (m_list.GetCheck(row)) m_state.checked.push_back(row);
}

// The remark and the ticks are read while the controls still exist. The accepted flag is set
// nowhere else, so a dialog ended in another way counts as not accepted.
void CFrameEditDlg::OnOK() {
    m_state.remark = win::gbkTruncate(GetDlgItemText(IDC_REMARK), 249);
    collectChecked();
    BeginTypedValues(nullptr, nullptr);
    m_state.accepted = true;
    EndDialog(ui::IDOK);
}

// frameIndex must be a valid index into the frame list; it is not checked here. A frame whose
// template is not found gives false before the state is touched.
bool RunFrameEditDialog(ui::Wnd* owner, int frameIndex, FrameEditState& state) {
    const FrameRecord& frame = FrameList()[static_cast<size_t>(frameIndex)];
    const StampTemplateEntry* entry = FrameTemplateEntry(frame);
    if (!entry) return false;
    state = FrameEditState{};
    state.frameIndex = frameIndex;
    const size_t n = static_cast<size_t>(entry->attributeCount());
    // The lists are sized by the template, not by the record. If the template has 5 attributes and
    // the record 3 values, positions 3 and 4 start as an empty text with metrics of 0.
    state.values.assign(n, "");
    state.heights.assign(n, 0);
    state.spacings.assign(n, 0);
    state.widths.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        if (i < frame.values.size()) state.values[i] = frame.values[i];
        if (i < frame.textHeights.size()) state.heights[i] = frame.textHeights[i];
        if (i < frame.lineSpacings.size()) state.spacings[i] = frame.lineSpacings[i];
        if (i < frame.widths.size()) state.widths[i] = frame.widths[i];
    }
    state.remark = frame.desc;
    for (;;) {
        CFrameEditDlg dlg(owner, state, *entry);
        // Any end code other than the one for a pick leaves the loop, OK and closing alike; the
        // accepted flag tells them apart below.
        if (dlg.DoModal() != CFrameEditDlg::kPickCode) break;
        std::optional<std::string> picked;
        PickTextValue(picked);
        // A pick that sets nothing leaves the value as it was. A picked text replaces the whole
        // value, and the next dialog shows it on the same row.
        if (picked && state.current >= 0 && state.current < static_cast<int>(n))
            state.values[static_cast<size_t>(state.current)] = *picked;
    }
    return state.accepted;
}

void PropagateCheckedAttributes(int editedIndex, const std::vector<int>& checkedPositions) {
    auto& frames = FrameList();
    if (checkedPositions.empty() || editedIndex < 0 || editedIndex >= static_cast<int>(frames.size())) return;
    const FrameRecord& edited = frames[static_cast<size_t>(editedIndex)];
    const StampTemplateEntry* source = FrameTemplateEntry(edited);
    if (!source || !IsValidObjectId(edited.blockRefId)) return;
    for (size_t f = 0; f < frames.size(); ++f) {
        if (static_cast<int>(f) == editedIndex) continue;
        FrameRecord& other = frames[f];
        const StampTemplateEntry* target = FrameTemplateEntry(other);
        if (!target || !IsValidObjectId(other.blockRefId)) continue;
        bool changed = false;
        for (int position : checkedPositions) {
            if (position < 0 || position >= source->attributeCount()) continue;
            const auto from = static_cast<size_t>(position);
            if (from >= edited.values.size()) continue;
            // The same attribute, whatever position it has in the other
            // frame's template.
            const int id = source->attributeIds[from];
            // If the edited template has the ids 7, 3, 9 and the other one 9, 4, the checked
            // position 2 stands for id 9 and goes to position 0 there. An id the other template
            // lacks is skipped.
            const auto it = std::find(target->attributeIds.begin(), target->attributeIds.end(), id);
            if (it == target->attributeIds.end()) continue;
            const auto to = static_cast<size_t>(it - target->attributeIds.begin());
            if (to >= other.values.size()) continue;
            other.values[to] = edited.values[from];
            // An empty value clears the text in the other frame but leaves that frame's own
            // height, spacing and width.
            if (!edited.values[from].empty()) {
                other.textHeights[to] = edited.textHeights[from];
                other.lineSpacings[to] = edited.lineSpacings[from];
                other.widths[to] = edited.widths[from];
            }
            changed = true;
        }
        // A frame that took over nothing is not written to the drawing.
        if (!changed) continue;
        WriteFrameAttributeValues(other);
        WriteFrameTextValues(other);
    }
}

void EditFrameAttributes(bool fromCopy) {
    auto* ed = cad::Editor::current();
    if (!ed) return;
    int index = -1;
    const cad::SelectionSet& chosen = fromCopy ? ed->previousSelection() : ed->impliedSelection();
    for (cad::ObjectId id : chosen)
        if ((index = FindFrameByBlockRef(id)) >= 0) break;
    // On an empty list this gives -1, so the command goes on to let the user pick a frame.
    if (fromCopy) index = static_cast<int>(FrameList().size()) - 1;
    if (index < 0) {
        index = PickFrame();
        // The result -2 ends the command without a word; any other negative result is reported as
        // no frame found.
        if (index == -2) return;
        if (index < 0) {
            ShowResMessage(nullptr, kMsgNoFrame, kCaptionError);
            return;
        }
    }
    FrameEditState state;
    if (!RunFrameEditDialog(nullptr, index, state)) return;
    FrameRecord& frame = FrameList()[static_cast<size_t>(index)];
    // Bounded by both lists, as the record may hold fewer values than its template has attributes;
    // the surplus ones of the state are not stored.
    for (size_t i = 0; i < state.values.size() && i < frame.values.size(); ++i) {
        frame.values[i] = state.values[i];
        frame.textHeights[i] = state.heights[i];
        frame.lineSpacings[i] = state.spacings[i];
        frame.widths[i] = state.widths[i];
    }
    frame.desc = state.remark;
    WriteFrameAttributeValues(frame);
    WriteFrameTextValues(frame);
    PropagateCheckedAttributes(index, state.checked);
}

}  // namespace sigil
