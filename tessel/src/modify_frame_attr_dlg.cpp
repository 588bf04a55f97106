/*
 * Edits the texts of drawing frames' title blocks through a list with one row per attribute. The
 * picked frames are resolved from their block names, and the last one becomes the current frame:
 * its title block's texts fill m_items and its FrameEntry supplies the rows. A row finds its text
 * by position among the TEXT and MTEXT entities of the block, so titleTexts, m_items and
 * FrameAttribute::textPosition must count in the same order. Typing, clicking and fetching change
 * just the list and m_items; OnOK then writes the current frame, and for checked rows other frames
 * too, and keeps the entries of TheApp().frameList in step.
 */
#include "modify_frame_attr_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cad/sds_resbuf.h"
#include "framekit/frame_reading.h"
#include "stamp_frame_dlg.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"
#include "win/gbk.h"

namespace tessel {

namespace sds = cad::sds;

namespace {

// The cut applies to title texts alone: WriteTitleText shortens what goes into the entity, while
// m_items and the FrameEntry keep the full string.
constexpr size_t kTextBytes = 127;
const char* const kSpacings[] = {"0.5", "1.0", "1.5", "2.0", "2.5", "3.0", "3.5", "4.0"};

// The position in the result is the index used throughout the dialog. Entities that cannot be read
// and those of other types take no number: a block holding LINE, TEXT, INSERT, MTEXT gives the
// TEXT index 0 and the MTEXT index 1.
std::vector<EntityName> titleTexts(const std::string& block) {
    std::vector<EntityName> out;
    for (EntityName e : BlockEntities(block)) {
        ResBuf l;
        if (sds::entget(e, l) != RTNORM) continue;
        const std::string type = TextOf(l, 0);
        if (type == "TEXT" || type == "MTEXT") out.push_back(e);
    }
    return out;
}

}  // namespace

bool HasTitleText(const std::string& block, int index) {
    return index >= 0 && static_cast<size_t>(index) < titleTexts(block).size();
}

// Rewrites the text at that index and returns false, with the entity left alone, when the index is
// out of range or the entity cannot be read. With a null item just the string in group 1 changes
// and the sizes stay, which is how other frames than the current one are written.
bool WriteTitleText(const std::string& block, int index, const std::string& value, const TitleTextItem* item) {
    const std::vector<EntityName> texts = titleTexts(block);
    if (index < 0 || static_cast<size_t>(index) >= texts.size()) return false;
    ResBuf l;
    if (sds::entget(texts[static_cast<size_t>(index)], l) != RTNORM) return false;
    l.set(sds::Item(1, win::gbkTruncate(value, kTextBytes)));
    if (item) {
        // Only the groups the entity carries: a text has no line spacing.
        for (const auto& [code, v] : {std::pair{40, item->height}, {41, item->width}, {44, item->spacing}})
            if (sds::Item* it = l.find(code)) *it = sds::Item(code, v);
    }
    if (sds::entmod(l) != RTNORM) return false;
    // The text sits inside a block definition, so entmod alone does not refresh what the inserts
    // display; entupd asks for that.
    sds::entupd(texts[static_cast<size_t>(index)]);
    return true;
}

namespace {

// The frame's "A<id>" attribute of the stamp module's frames takes the value;
// false when the frame has none of that id.
bool writeValueAttribute(const framekit::FrameReading& frame, int attributeId, const std::string& value) {
    // The map is keyed by attribute id and the entity name is the first part of its value. A
    // missing id and an unreadable entity end the same way, with nothing written.
    const auto it = frame.valueAttributes.find(attributeId);
    ResBuf l;
    if (it == frame.valueAttributes.end() || sds::entget(it->second.first, l) != RTNORM) return false;
    l.set(sds::Item(1, value));
    if (sds::entmod(l) != RTNORM) return false;
    sds::entupd(it->second.first);
    return true;
}

// Everything known about a frame comes from its block name: the first number is the template id,
// the second the running number that indexes frameList. When the name does not split, out keeps
// its former content, so test the result before using it.
bool frameOf(EntityName e, CModifyFrameAttrDlg::FoundFrame& out) {
    const std::string name = BlockNameOf(e);
    int t = 0, n = 0, third = 0, fourth = 0;
    if (!SplitFrameBlockName(name, t, n, third, fourth)) return false;
    out = {e, TitleBlockOf(name), t, n};
    return true;
}

}  // namespace

// Returns the message to show, or an empty string when the boxes are acceptable. The character
// test comes first because atof would read "2x" as 2; it also refuses a minus sign. Both spacing
// limits are allowed, so 0.25 and 4 pass while 4.5 does not. A height or width of 0 passes, and so
// does an empty box, which atof reads as 0.
std::string CheckTextBoxes(const std::string& spacing, double height, double width) {
    if (spacing.empty() || spacing.find_first_not_of("0123456789.") != std::string::npos) return "行距数据须为数字！";
    const double s = std::atof(spacing.c_str());
    if (s < 0.25 || s > 4) return "行距的有效值在0.25 到 4.00范围内！";
    if (height < 0) return "字高不能小于0！";
    if (width < 0) return "行宽不能小于0！";
    return {};
}

CModifyFrameAttrDlg::CModifyFrameAttrDlg(ui::Wnd* parent) : Dialog("CModifyFrameAttrDlg", "修改图框属性", parent) {}

void CModifyFrameAttrDlg::CreateControls() {
    QWidget* w = widget();
    auto* lay = new QGridLayout(w);
    NewRadioGroup();
    lay->addWidget(new QLabel(QString::fromUtf8("复选框更新对象"), w), 0, 0);
    lay->addWidget(Add<ui::Button>(IDC_MODIFY_ALL, "所『有』图框", ui::BS_AUTORADIOBUTTON).widget(), 0, 1);
    lay->addWidget(Add<ui::Button>(IDC_MODIFY_SELECTED, "所『选』图框", ui::BS_AUTORADIOBUTTON).widget(), 0, 2);
    m_list.Create(*this, IDC_MODIFY_LIST);
    lay->addWidget(m_list.widget(), 1, 0, 1, 3);
    lay->addWidget(Add<ui::Static>(IDC_MODIFY_NAME, "名称：").widget(), 2, 0);
    lay->addWidget(Add<ui::Edit>(IDC_MODIFY_TEXT).widget(), 2, 1, 1, 2);
    auto* sizes = new QHBoxLayout;
    sizes->addWidget(new QLabel(QString::fromUtf8("字高："), w));
    sizes->addWidget(Add<ui::Edit>(IDC_MODIFY_HEIGHT).widget());
    sizes->addWidget(new QLabel(QString::fromUtf8("行距："), w));
    sizes->addWidget(Add<ui::ComboBox>(IDC_MODIFY_SPACING, ui::CBS_DROPDOWN).widget());
    sizes->addWidget(new QLabel(QString::fromUtf8("行宽："), w));
    sizes->addWidget(Add<ui::Edit>(IDC_MODIFY_WIDTH).widget());
    sizes->addWidget(Add<ui::Button>(IDC_MODIFY_TAKE_TEXT, ">>").widget());
    lay->addLayout(sizes, 3, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_MODIFY_REMARK_SWITCH, "备注").widget());
    buttons->addWidget(Add<ui::Button>(IDC_MODIFY_FETCH, "提取任务安排").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "完成", ui::BS_DEFPUSHBUTTON).widget());
    auto& cancel = Add<ui::Button>(ui::IDCANCEL, "取消");
    cancel.ShowWindow(ui::SW_HIDE);
    lay->addLayout(buttons, 4, 0, 1, 3);
    lay->addWidget(new QLabel(QString::fromUtf8("备注："), w), 5, 0);
    auto& remark = Add<ui::Edit>(IDC_MODIFY_REMARK, "", ui::ES_MULTILINE);
    lay->addWidget(remark.widget(), 5, 1, 1, 2);

    OnNotify(IDC_MODIFY_LIST, ui::NM_CLICK, [this](ui::NotifyInfo& n) { onRowClicked(n.item); });
    OnNotify(IDC_MODIFY_TEXT, ui::EN_CHANGE, [this](ui::NotifyInfo&) {
        // No row is selected, or onRowClicked is filling the boxes; in both cases the change
        // belongs to no row.
        if (m_clickedRow < 0) return;
        const std::string text = GetDlgItemText(IDC_MODIFY_TEXT);
        m_list.SetItemText(m_clickedRow, 1, text);
        const std::intptr_t data = m_list.GetItemData(m_clickedRow);
        const size_t index = static_cast<size_t>(data & 0xFFFF);
        // The upper part of the item data is the attribute's kind. Kind 90, the bar code, does not
        // take typed text into m_items, and a row without a title text has an index past the end,
        // so for such a row the list cell alone holds the typed value.
        if (data / 65536 != 90 && index < m_items.size()) m_items[index].text = text;
    });
    OnCommand(IDC_MODIFY_TAKE_TEXT, [this] { onTakeText(); });
    OnCommand(IDC_MODIFY_FETCH, [this] { onFetch(); });
    OnCommand(IDC_MODIFY_REMARK_SWITCH, [this] {
        m_remarkShown = !m_remarkShown;
        EnableDlgItem(IDC_MODIFY_REMARK, m_remarkShown);
    });
}

bool CModifyFrameAttrDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // The window stays hidden while frames are picked in the drawing and appears once a usable one
    // has been read.
    ShowWindow(ui::SW_HIDE);
    EnableDlgItem(IDC_MODIFY_REMARK, false);
    m_list.SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_CHECKBOXES);
    m_list.InsertColumn(0, "属性名", ui::LVCFMT_LEFT, 115);
    m_list.InsertColumn(1, "属性值", ui::LVCFMT_LEFT, 185);
    m_list.StretchLastColumn();
    auto* spacing = Item<ui::ComboBox>(IDC_MODIFY_SPACING);
    for (const char* s : kSpacings) spacing->AddString(s);
    // Wide enough for its longest value, in the box and in its list.
    if (auto* box = qobject_cast<QComboBox*>(spacing->widget())) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        box->setMinimumContentsLength(static_cast<int>(std::strlen(kSpacings[0])) + 1);
    }

    // The caller may have supplied the objects; otherwise the user picks them now, and a pick that
    // yields nothing closes the dialog as cancelled.
    std::vector<EntityName> objects = m_given;
    if (!m_useGiven) {
        sds::PickSet picked;
        if (sds::ssget("", nullptr, nullptr, nullptr, picked) != RTNORM) {
            EndDialog(ui::IDCANCEL);
            return true;
        }
        objects = TakeSetMembers(picked);
    }
    sds::redraw({}, 1);
    for (EntityName e : objects) sds::redraw(e, 3);
    // This has to succeed before loadTexts, which takes m_frames.back() without checking for an
    // empty list.
    if (!collectFrames(objects)) {
        ShowWindow(ui::SW_HIDE);
        ui::MessageBox(MainWnd(), "您所选择的实体不是系统图框，请重新选择！", "错误", ui::MB_OK | ui::MB_ICONQUESTION);
        sds::redraw({}, 4);
        EndDialog(ui::IDCANCEL);
        return true;
    }
    loadTexts();
    ShowWindow(ui::SW_SHOW);
    Item<ui::ComboBox>(IDC_MODIFY_SPACING)->SetCurSel(0);
    CheckDlgButton(IDC_MODIFY_ALL, 1);
    CheckDlgButton(IDC_MODIFY_SELECTED, 0);
    return true;
}

// The result speaks for the last picked object, not for the whole pick, because m_frames.back()
// has to be that object. Picking a frame and then a line gives false although one frame was
// collected; a line and then a frame gives true. An empty pick gives false.
bool CModifyFrameAttrDlg::collectFrames(const std::vector<EntityName>& picked) {
    m_frames.clear();
    bool lastIsFrame = false;
    for (EntityName e : picked) {
        FoundFrame f;
        lastIsFrame = frameOf(e, f);
        if (lastIsFrame) m_frames.push_back(f);
    }
    return lastIsFrame;
}

// A negative running number turns into a huge size_t and fails the bound check, so it yields null
// like a number past the end. The pointer leads into frameList itself: changes through it are
// lasting, and it should not be kept across a change of the list's size.
FrameEntry* CModifyFrameAttrDlg::currentEntry() {
    if (m_frames.empty()) return nullptr;
    const size_t n = static_cast<size_t>(m_frames.back().running);
    auto& list = TheApp().frameList;
    return n < list.size() ? &list[n] : nullptr;
}

void CModifyFrameAttrDlg::loadTexts() {
    m_items.clear();
    TitleTextItem last;
    for (EntityName e : titleTexts(m_frames.back().titleBlock)) {
        ResBuf l;
        sds::entget(e, l);
        // Starting from the previous text's item fills in groups this entity lacks. A TEXT after
        // an MTEXT with spacing 1.5 shows 1.5 too, though it has no group 44; WriteTitleText skips
        // absent groups, so the borrowed number does not reach the drawing.
        TitleTextItem item = last;
        item.text = TextOf(l, 1);
        item.remark.clear();
        if (const sds::Item* h = l.find(40)) item.height = h->real();
        if (const sds::Item* s = l.find(44)) item.spacing = s->real();
        // In DXF, group 41 is the box width of an MTEXT but the width factor of a TEXT, so the
        // width box edits whichever of the two the entity carries.
        if (const sds::Item* w = l.find(41)) item.width = w->real();
        m_items.push_back(item);
        last = item;
    }
    if (FrameEntry* entry = currentEntry()) fillRows(entry->attributes);
}

void CModifyFrameAttrDlg::fillRows(const std::vector<FrameAttribute>& attributes) {
    m_list.DeleteAllItems();
    // The old row number means nothing in the new list; left in place, the next storeBoxes would
    // put the boxes into a wrong row.
    m_clickedRow = -1;
    int row = 0;
    for (const FrameAttribute& a : attributes) {
        const size_t index = static_cast<size_t>(a.textPosition);
        const int r = m_list.InsertItem(row++, a.name);
        // A value no text shows stands in the frame's own attribute, where it has one.
        m_list.SetItemText(r, 1, a.textPosition >= 0 && index < m_items.size() ? m_items[index].text
                                 : a.carried                                   ? a.value
                                                                               : std::string());
        // Packs kind and text position into one number. Kind 90 at position 2 gives 90 * 65536 + 2
        // = 5898242, from which / 65536 returns 90 and & 0xFFFF returns 2. Position -1 becomes
        // 65535, which lies past the end of m_items and so reads as "no text".
        m_list.SetItemData(r, static_cast<std::intptr_t>(a.kind) * 65536 + (a.textPosition & 0xFFFF));
    }
}

// Moves the boxes into the clicked row's item and returns false when CheckTextBoxes refuses them,
// leaving the item's sizes as they were. With no row clicked, or a row without a title text, there
// is nothing to store and the result is true.
bool CModifyFrameAttrDlg::storeBoxes(bool quiet) {
    if (m_clickedRow < 0) return true;
    const std::string spacing = Item<ui::ComboBox>(IDC_MODIFY_SPACING)->GetWindowText();
    const double height = std::atof(GetDlgItemText(IDC_MODIFY_HEIGHT).c_str());
    const double width = std::atof(GetDlgItemText(IDC_MODIFY_WIDTH).c_str());
    const std::string fault = CheckTextBoxes(spacing, height, width);
    if (!fault.empty()) {
        if (!quiet) ui::MessageBox(MainWnd(), fault, {}, ui::MB_OK);
        return false;
    }
    const std::intptr_t data = m_list.GetItemData(m_clickedRow);
    const size_t index = static_cast<size_t>(data & 0xFFFF);
    if (index >= m_items.size()) return true;
    TitleTextItem& item = m_items[index];
    if (data / 65536 != 90) item.text = GetDlgItemText(IDC_MODIFY_TEXT);
    item.remark = GetDlgItemText(IDC_MODIFY_REMARK);
    item.height = height;
    item.spacing = std::atof(spacing.c_str());
    item.width = width;
    return true;
}

void CModifyFrameAttrDlg::onRowClicked(int row) {
    if (row == m_clickedRow) return;
    // Refused boxes keep the old row current, so the user can correct them before moving on.
    if (m_clickedRow >= 0 && !storeBoxes(false)) return;
    m_clickedRow = row;
    if (row < 0 || row >= m_list.GetItemCount()) return;
    const std::intptr_t data = m_list.GetItemData(row);
    const size_t index = static_cast<size_t>(data & 0xFFFF);
    SetDlgItemText(IDC_MODIFY_NAME, m_list.GetItemText(row, 0) + "：");
    const bool barCode = data / 65536 == 90;
    // A value the drawing could not take is not offered for typing.
    for (int id : {IDC_MODIFY_TEXT, IDC_MODIFY_HEIGHT, IDC_MODIFY_SPACING, IDC_MODIFY_WIDTH, IDC_MODIFY_TAKE_TEXT})
        EnableDlgItem(id, !barCode && rowTakesValue(row));
    const int clicked = m_clickedRow;
    m_clickedRow = -1;  // the boxes are filled, not typed
    if (index < m_items.size()) {
        const TitleTextItem& item = m_items[index];
        SetDlgItemText(IDC_MODIFY_TEXT, item.text);
        char buf[64];
        std::snprintf(buf, sizeof buf, "%g", item.height);
        SetDlgItemText(IDC_MODIFY_HEIGHT, buf);
        std::snprintf(buf, sizeof buf, "%g", item.width);
        SetDlgItemText(IDC_MODIFY_WIDTH, buf);
        std::snprintf(buf, sizeof buf, "%f", item.spacing);
        // The combo box offers one decimal, so the six that %f prints are cut to three characters:
        // 1.5 is printed as 1.500000 and shown as 1.5.
        Item<ui::ComboBox>(IDC_MODIFY_SPACING)->SetWindowText(std::string(buf).substr(0, 3));
    } else {
        // No text of the title block shows the attribute: nothing to edit.
        SetDlgItemText(IDC_MODIFY_TEXT, "");
    }
    SetDlgItemText(IDC_MODIFY_REMARK, "");
    m_clickedRow = clicked;
}

void CModifyFrameAttrDlg::onTakeText() {
    if (m_clickedRow < 0) {
        ui::MessageBox(this, "请先选中要修改的属性", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        return;
    }
    // The dialog steps aside while texts are picked and returns whether or not any were; without a
    // pick the box keeps its text.
    ShowWindow(ui::SW_HIDE);
    std::string joined;
    if (PickedTexts(joined)) {
        Item<ui::Edit>(IDC_MODIFY_TEXT)->SetWindowText("");
        Item<ui::Edit>(IDC_MODIFY_TEXT)->UserType(joined);
    }
    ShowWindow(ui::SW_SHOW);
}

// Loads the attribute values for the current frame's project key into m_items and rebuilds the
// rows. A failed fetch changes nothing. The first attribute standing on a text supplies its value,
// and kind 90 is passed over, so a bar code's text stays as read from the drawing.
void CModifyFrameAttrDlg::onFetch() {
    FrameEntry* current = currentEntry();
    if (!current) return;
    FrameEntry fresh;
    vaultdb::StampAttrItem work{-1, -1, -1, "", ""};
    if (!GetTemplateAttributes(current->projectKey, fresh, work)) return;
    for (size_t i = 0; i < m_items.size(); ++i)
        for (const FrameAttribute& a : fresh.attributes)
            if (a.textPosition == static_cast<int>(i) && a.kind != 90) {
                m_items[i].text = a.value;
                break;
            }
    fillRows(fresh.attributes);
}

// Writes one row's value into another frame. Within the same template the text index carries over;
// otherwise the attribute id is looked up in that frame's own entry. If id 7 stands on text 3 here
// and on text 5 there, text 5 is written. A frame of another template without an entry, or without
// that id, is left untouched.
void CModifyFrameAttrDlg::applyToFrame(const FoundFrame& f, int attributeId, int textIndex, const std::string& value) {
    // A frame of another template shows the value where its own attribute
    // of that id stands, or nowhere.
    int index = textIndex;
    auto& list = TheApp().frameList;
    FrameEntry* entry = f.running >= 0 && static_cast<size_t>(f.running) < list.size() ? &list[static_cast<size_t>(f.running)] : nullptr;
    if (f.templateId != m_frames.back().templateId) {
        index = -1;
        if (entry)
            for (const FrameAttribute& a : entry->attributes)
                if (a.id == attributeId) {
                    index = a.textPosition;
                    break;
                }
        if (index < 0) return;
    }
    WriteTitleText(f.titleBlock, index, value, nullptr);
    if (entry)
        for (FrameAttribute& a : entry->attributes)
            if (a.textPosition == index) {
                a.value = value;
                break;
            }
}

// A row's value reaches the drawing through its text of the title block, or,
// when no attribute of the frame stands on that text, through the frame's own
// attribute (as 完成 writes it); a row with neither would lose what is typed.
bool CModifyFrameAttrDlg::rowTakesValue(int row) {
    const int h = static_cast<int>(m_list.GetItemData(row) & 0xFFFF);
    if (static_cast<size_t>(h) < m_items.size()) return true;
    FrameEntry* entry = currentEntry();
    if (!entry) return false;
    // An attribute that claims a text the title block lacks blocks the row. Position -1 does not
    // match here, since the row's packed value is 65535, so such a row goes on to the test for an
    // attribute carried by the frame.
    for (const FrameAttribute& a : entry->attributes)
        if (a.textPosition == h) return false;
    return row < static_cast<int>(entry->attributes.size()) && entry->attributes[static_cast<size_t>(row)].carried;
}

void CModifyFrameAttrDlg::OnOK() {
    // The boxes of the last clicked row have not been stored by a further click, so their sizes
    // must be taken over before the rows are written.
    storeBoxes(false);
    FrameEntry* entry = currentEntry();
    const bool selectedOnly = IsDlgButtonChecked(IDC_MODIFY_SELECTED) != 0;
    const FoundFrame current = m_frames.back();
    std::vector<FoundFrame> everyFrame;
    if (!selectedOnly) {
        const ResBuf filter{sds::Item(0, "insert")};
        sds::PickSet all;
        // The filter admits block inserts alone, and frameOf then drops those whose block name is
        // not a frame's.
        if (sds::ssget("A", nullptr, nullptr, &filter, all) == RTNORM)
            for (EntityName e : TakeSetMembers(all)) {
                FoundFrame f;
                if (frameOf(e, f)) everyFrame.push_back(f);
            }
    }
    // The rows write title texts only: the frame's attributes stay as read here.
    framekit::FrameReading frame;
    // With the map empty, writeValueAttribute finds no id and returns false, so an unreadable
    // frame gets no attribute writes while its title texts are still written.
    if (!ReadFrameOf(current.insert, frame)) frame.valueAttributes.clear();
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        const std::intptr_t data = m_list.GetItemData(row);
        const int h = static_cast<int>(data & 0xFFFF);
        const size_t index = static_cast<size_t>(h);
        // A row with a title text takes its value from m_items; one without has it in the list
        // cell alone.
        const std::string value = index < m_items.size() ? m_items[index].text : m_list.GetItemText(row, 1);
        int attributeId = -1;
        if (entry) {
            for (FrameAttribute& a : entry->attributes)
                if (a.textPosition == h) {
                    a.value = value;
                    attributeId = a.id;
                    break;
                }
            entry->text10 = GetDlgItemText(IDC_MODIFY_REMARK);
        }
        if (m_list.GetCheck(row)) {
            if (selectedOnly) {
                // Stops before the last element, which is the current frame and is written below
                // together with its sizes.
                for (size_t k = 0; k + 1 < m_frames.size(); ++k) applyToFrame(m_frames[k], attributeId, h, value);
            } else {
                for (const FoundFrame& f : everyFrame)
                    if (f.titleBlock != current.titleBlock) applyToFrame(f, attributeId, h, value);
            }
        }
        // The current frame is written whether or not the row is checked; the check mark governs
        // just the spread to other frames.
        if (index < m_items.size()) WriteTitleText(current.titleBlock, h, value, &m_items[index]);
        else if (attributeId < 0 && entry && row < static_cast<int>(entry->attributes.size())) {
            FrameAttribute& a = entry->attributes[static_cast<size_t>(row)];
            if (a.carried && writeValueAttribute(frame, a.id, value)) a.value = value;
        }
    }
    bool otherEntities = false;
    for (EntityName e : BlockEntities(current.titleBlock)) {
        ResBuf l;
        if (sds::entget(e, l) == RTNORM && TextOf(l, 0) != "TEXT" && TextOf(l, 0) != "MTEXT") otherEntities = true;
    }
    // The title block also holds something other than text, so the whole drawing is regenerated,
    // with command echo off while that runs.
    if (otherEntities) {
        sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, 0));
        sds::command(ResBuf{sds::Item(sds::RTSTR, "re")});
        sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, 1));
    }
    // The frames picked for the dialog are no longer highlighted after it.
    sds::redraw({}, 4);
    EndDialog(ui::IDOK);
}

// Needs no undoing of edits, because typed and fetched values reach the drawing and frameList in
// OnOK; just the highlighting is removed.
void CModifyFrameAttrDlg::OnCancel() {
    sds::redraw({}, 4);
    EndDialog(ui::IDCANCEL);
}

}  // namespace tessel
