/*
 * Manages the title-block templates in a tree and, in a second dialog, the name and frame sizes of
 * one system template. FillTree creates the items and keeps a copy of each record in m_items under
 * its tree item; the commands go from the selected item through TemplateOf to that record. Labels
 * and records therefore have to change together. OnModifyTemplate hands sid and sfid to
 * CStampConfigDlg, which loads them in ShowStored, checks all input in OnOK and stores it in one
 * call.
 */
#include "projects/stamp_template_dlg.h"

#include <climits>
#include <cstdlib>

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

#include "admin/catalog_reach.h"
#include "admin/system_settings.h"
#include "dbops/projects/tree.h"
#include "dbops/text/trims.h"
#include "people/rights.h"
#include "projects/stamp_templates.h"
#include "ui/typed_number.h"
#include "win/gbk.h"

namespace helmapp {

namespace {

namespace rights = helm::rights;

constexpr const char* kCaption = "图签模板管理";
constexpr const char* kNoSelection = "请先选择一个图签模板名称后再进行此操作!";
constexpr const char* kConfirm =
    "注意：删除系统存在的图签模板将可能导致要重新用CStamp命令建立图签，请确认您是否要进行此项操作?";
constexpr const char* kNoTemplate = "无此图签模板!";
constexpr const char* kTemplateInUse =
    "项目图签模板: %s 正被使用，无法删除!!!\n请先删除有用到此图签模板的图档，再进行删除。";
constexpr const char* kSetInUse =
    "项目图签模板: %s 正被使用，无法删除!!!\n请先删除有用到相应图签模板的图档，再进行删除。";
constexpr const char* kOnlySystem = "只能修改系统图签模板!";
constexpr const char* kReadFailed = "读取数据库失败";
constexpr const char* kDeleteFailed = "删除失败!";
constexpr const char* kCreateCaption = "图签创建";
constexpr const char* kNameTooLong = "名称过长，请重新输入!";
constexpr const char* kTemplateNameTaken = "系统图签名称已存在，请重新命名!";
constexpr const char* kNumberTooLong = "输入数字过长!";
constexpr const char* kTemplateSaveFailed = "保存失败!";
constexpr const char* kPositions[] = {"默认位置", "原来位置", "另一边位置"};

// Only a result of 1 or more counts as holding the right; 0 and negative results deny it.
bool holds(int right) { return helm::checkUserRight(helm::g_sysSettings.m_nUserId, right) >= 1; }

// The format must contain "%s": without it find gives npos and replace throws std::out_of_range.
// The name is inserted as plain text, so a percent sign in it does no harm.
std::string withName(const char* format, const std::string& name) {
    std::string text = format;
    text.replace(text.find("%s"), 2, name);
    return text;
}

}  // namespace

// Empties the tree, gives it its images and its root, and reads the template list, which the
// caller then turns into items. The root is returned even when the read fails; the list is then
// empty.
ui::HTREEITEM StartTemplateTree(ui::TreeCtrl& tree, ui::ImageList& images, const char* rootText,
                                std::vector<dbops::StampTemplateItem>& list) {
    tree.DeleteAllItems();
    images.clear();
    QStyle* style = QApplication::style();
    // The order of these calls fixes the image indexes: 0 file, 1 folder, 2 detailed view. The
    // root uses 1, FillTree uses 0 and 2, so a new image belongs at the end.
    images.Add(style->standardIcon(QStyle::SP_FileIcon));
    images.Add(style->standardIcon(QStyle::SP_DirIcon));
    images.Add(style->standardIcon(QStyle::SP_FileDialogDetailedView));
    tree.SetImageList(&images);
    ui::HTREEITEM root = tree.InsertItem(rootText, 1, 1);
    // The other items carry a project id or 0 here. With -1 the root can match neither the parent
    // search in FillTree nor the test for a system template.
    tree.SetItemData(root, -1);
    list.clear();
    dbops::Conn c = dbops::Conn::PerCall();
    // A read that breaks off may have left entries behind; a partial list is dropped rather than
    // shown.
    if (!c.ok() || !dbops::getStamplateAtt(c, list)) list.clear();
    return root;
}

// --- the template tree ------------------------------------------------------

CStampTemplateDlg::CStampTemplateDlg(ui::Wnd* parent) : Dialog("CStampTemplateDlg", kCaption, parent) {}

int CStampTemplateDlg::Message(const std::string& text, unsigned flags) { return MessageBox(text, kCaption, flags); }

void CStampTemplateDlg::CreateControls() {
    auto* top = new QVBoxLayout(widget());
    m_tree = &Add<ui::TreeCtrl>(IDC_TREE, ui::TVS_HASLINES | ui::TVS_HASBUTTONS | ui::TVS_EDITLABELS |
                                              ui::TVS_SHOWSELALWAYS);
    top->addWidget(m_tree->widget(), 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(Add<ui::Button>(IDC_MODIFY, "修改").widget());
    row->addWidget(Add<ui::Button>(IDC_DELETE, "删除").widget());
    row->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    top->addLayout(row);
    widget()->resize(360, 420);
    OnCommand(IDC_DELETE, [this] { OnDeleteTemplate(); });
    OnCommand(IDC_MODIFY, [this] { OnModifyTemplate(); });
    OnNotify(IDC_TREE, ui::TVN_ENDLABELEDIT, [this](ui::NotifyInfo& info) { OnEndLabelEditTree(info); });
}

bool CStampTemplateDlg::OnInitDialog() {
    // Reads that meet the catalog gone end the dialog before it shows.
    const uint64_t openMark = helm::FailureMark();
    Dialog::OnInitDialog();
    // Missing rights switch off the buttons only. Labels can still be edited in the tree, so
    // OnEndLabelEditTree checks the modify right itself.
    if (!holds(rights::kStampTemplateDelete)) EnableDlgItem(IDC_DELETE, false);
    if (!holds(rights::kStampTemplateModify)) EnableDlgItem(IDC_MODIFY, false);
    FillTree();
    if (helm::EndedByLostCatalog(*this, openMark)) return false;
    return true;
}

// Gives nullptr for the root, which has no record, and when nothing is selected. The pointer leads
// into m_items and is valid until that entry is erased or FillTree clears the map.
const dbops::StampTemplateItem* CStampTemplateDlg::TemplateOf(ui::HTREEITEM item) const {
    const auto it = m_items.find(item);
    return it == m_items.end() ? nullptr : &it->second;
}

ui::HTREEITEM CStampTemplateDlg::AddItem(const dbops::StampTemplateItem& t, ui::HTREEITEM parent, int image) {
    ui::HTREEITEM item = m_tree->InsertItem(t.sname, image, image, parent);
    // The project id is the key by which FillTree finds the sets of a parent project, and its 0
    // marks a system template for the commands.
    m_tree->SetItemData(item, t.pid);
    m_items[item] = t;
    return item;
}

void CStampTemplateDlg::FillTree() {
    ui::TreeCtrl& tree = *m_tree;
    m_items.clear();
    std::vector<dbops::StampTemplateItem> list;
    ui::HTREEITEM root = StartTemplateTree(tree, m_images, kRootText, list);
    dbops::Conn c = dbops::Conn::PerCall();
    // Every project's parent from one read, not one statement per template.
    const auto parentCodes = c.ok() ? dbops::ReadAllParentCodes(c) : std::nullopt;
    // The order of the list matters: a set is placed under parent sets already in the tree, and
    // one whose parent project has no item yet gets none.
    for (const auto& t : list) {
        if (t.pid == 0) {
            AddItem(t, root, t.tag == 0 ? 2 : 0);
            tree.Expand(root, ui::TVE_EXPAND);
            continue;
        }
        // -1 stands for a parent table that could not be read. System templates need no parent and
        // are still shown; the first project set then ends the filling with a message.
        const int parent = parentCodes ? dbops::ParentOf(*parentCodes, t.pid) : -1;
        if (parent < 0) {
            MessageBox(kReadFailed, "错误", ui::MB_OK | ui::MB_ICONERROR);
            return;
        }
        if (parent == 0) {
            AddItem(t, root, 0);
            tree.Expand(root, ui::TVE_EXPAND);
            continue;
        }
        // Under every set of the parent project shown so far.
        std::vector<ui::HTREEITEM> parents;
        // All matches are collected before anything is inserted, so the walk does not run over its
        // own new items. If project 7 lies below project 3 and 3 has two items, 7 appears under
        // both, each with its own record in m_items.
        for (ui::HTREEITEM h = root; h; h = tree.GetNextItemInOrder(h))
            if (tree.GetItemData(h) == parent) parents.push_back(h);
        for (ui::HTREEITEM p : parents) {
            ui::HTREEITEM item = AddItem(t, p, 0);
            tree.Expand(p, ui::TVE_EXPAND);
            tree.Expand(item, ui::TVE_EXPAND);
        }
    }
}

void CStampTemplateDlg::OnDeleteTemplate() {
    ui::HTREEITEM item = m_tree->GetSelectedItem();
    const dbops::StampTemplateItem* t = TemplateOf(item);
    if (!t) {
        Message(kNoSelection, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    if (Message(kConfirm, ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) return;
    int result;
    // Collects the text to show. The calls fill in names, the results 1 and -2 turn them into a
    // message, and a failure that leaves it empty is reported as a failed write.
    std::string inUse;
    // Item data 0 means a system template, deleted alone by its sid. Any other item stands for a
    // project, and the deletion goes by project id, covering that project's sets.
    if (m_tree->GetItemData(item) == 0) {
        result = helm::DeleteSystemTemplate(t->sid, inUse);
        if (result == 1) inUse = withName(kTemplateInUse, inUse);
        if (result == -2) inUse = kNoTemplate;
    } else {
        std::vector<std::string> names;
        result = helm::DeleteProjectTemplateSets(t->pid, names);
        std::string joined;
        // The separator goes before every name but the first: "A" and "B" give "A, B".
        for (const auto& n : names) joined += (joined.empty() ? "" : ", ") + n;
        if (result == 1) inUse = withName(kSetInUse, joined);
    }
    if (result != 0) {
        if (inUse.empty()) helm::TellWriteFailure(this, kDeleteFailed, kCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        else Message(inUse, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    // t points into this entry and must not be used after this line.
    m_items.erase(item);
    m_tree->DeleteItem(item);
}

void CStampTemplateDlg::OnModifyTemplate() {
    ui::HTREEITEM item = m_tree->GetSelectedItem();
    const dbops::StampTemplateItem* t = TemplateOf(item);
    if (!t) {
        Message(kNoSelection, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    // Both conditions are needed: an entry with project id 0 but another tag sits under the root
    // too, and it can be deleted but not modified.
    if (m_tree->GetItemData(item) != 0 || t->tag != 0) {
        Message(kOnlySystem, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    // The row may have gone since the tree was filled.
    if (std::string name; !helm::ReadSystemTemplateName(t->sid, name)) {
        Message(kNoTemplate, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    CStampConfigDlg dlg(this);
    // Both ids must be set before DoModal, since the dialog loads the stored values while it
    // opens.
    dlg.m_nSfid = t->sfid;
    dlg.m_nSid = t->sid;
    // The label follows a stored name only.
    if (dlg.DoModal() == ui::IDOK) {
        m_tree->SetItemText(item, dlg.m_strName);
        // The record has to follow the label, because a later rename passes sname as the name it
        // expects to replace.
        m_items[item].sname = dlg.m_strName;
    }
}

void CStampTemplateDlg::OnEndLabelEditTree(ui::NotifyInfo& info) {
    // The result stays 0 on every path. The new text is put into the label by SetItemText below,
    // once the rename has been stored.
    info.result = 0;
    ui::HTREEITEM item = info.hItem ? info.hItem : m_tree->GetSelectedItem();
    const dbops::StampTemplateItem* t = TemplateOf(item);
    const std::string name = dbops::TrimWhiteSpace(info.text);
    // A cancelled edit, a name of blanks only, the root item and a missing right all end here
    // without a message.
    if (info.cancelled || name.empty() || !t || !holds(rights::kStampTemplateModify)) return;
    const int result = helm::RenameTemplate(t->sid, name, t->sname);
    if (result == -3) {
        // Refilling replaces every item and record, so neither item nor t may be used afterwards.
        helm::TellRecordChanged(this, kCreateCaption, [this] { FillTree(); });
        return;
    }
    if (result == -2) {
        MessageBox(kTemplateNameTaken, kCreateCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    if (result != 0) return;
    m_tree->SetItemText(item, name);
    m_items[item].sname = name;
}

// --- the frame parameters ---------------------------------------------------

const std::array<std::array<int, 7>, 5> CStampConfigDlg::kControls = {{
    {1136, 1085, 1086, 1087, 1137, 1089, 1421},
    {1138, 1088, 1090, 1091, 1139, 1092, 1422},
    {1141, 1093, 1094, 1095, 1146, 1096, 1423},
    {1149, 1097, 1098, 1099, 1154, 1100, 1424},
    {1157, 1101, 1102, 1103, 1162, 1104, 1425},
}};

CStampConfigDlg::CStampConfigDlg(ui::Wnd* parent) : Dialog("CStampConfigDlg", "图签参数设置", parent) {}

int CStampConfigDlg::Message(const std::string& text) {
    return MessageBox(text, kCreateCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
}

void CStampConfigDlg::CreateControls() {
    auto* top = new QVBoxLayout(widget());
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel("系统图框名称："));
    name->addWidget(Add<ui::Edit>(IDC_NAME).widget(), 1);
    top->addLayout(name);
    auto* grid = new QGridLayout;
    const char* heads[] = {"", "左", "右", "上", "下", "内", "外", "图签位置"};
    for (int c = 0; c < 8; ++c) grid->addWidget(new QLabel(heads[c]), 0, c);
    // Row r is paper A0 to A4. Columns 0 to 5 of kControls hold the size boxes and column 6 the
    // position list; the grid is shifted by one for the headings and paper names. So
    // kControls[2][3], id 1095, lands in grid row 3, column 4: paper A2 under "下".
    for (int r = 0; r < 5; ++r) {
        grid->addWidget(new QLabel(QString("A%1").arg(r)), r + 1, 0);
        for (int c = 0; c < 6; ++c)
            grid->addWidget(Add<ui::Edit>(kControls[size_t(r)][size_t(c)], "", ui::ES_NUMBER).widget(), r + 1, c + 1);
        auto& place = Add<ui::ComboBox>(kControls[size_t(r)][6], ui::CBS_DROPDOWNLIST);
        place.FitToItems();
        grid->addWidget(place.widget(), r + 1, 7);
    }
    top->addLayout(grid);
    top->addWidget(new QLabel("注意:以上数值按1:100的比例计算, 单位是毫米."));
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget());
    row->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    top->addLayout(row);
}

// Only the name goes through UpdateData. The size boxes may be empty, which means unset, so
// ShowStored and OnOK handle them one by one.
void CStampConfigDlg::DoDataExchange(ui::DataExchange& dx) { dx.Text(IDC_NAME, m_strName); }

bool CStampConfigDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    // A paper without parameters offers the positions all the same, so its
    // row can be stored.
    for (size_t r = 0; r < 5; ++r) {
        auto* combo = Item<ui::ComboBox>(kControls[r][6]);
        // Index and item data are the same 0 to 2. ShowStored selects by index and OnOK reads the
        // item data, so a reordered list would break the match between them.
        for (int i = 0; i < 3; ++i) combo->SetItemData(combo->InsertString(i, kPositions[i]), i);
    }
    return ShowStored();
}

// Runs when the dialog opens and again after a save refused because of a change elsewhere.
// m_loaded and m_shown are renewed together, as OnOK passes both to the save.
bool CStampConfigDlg::ShowStored() {
    m_loaded = helm::FrameParamsAsLoaded(m_nSid, m_nSfid);
    helm::ReadFrameParams(m_nSfid, m_shown);
    for (size_t r = 0; r < 5; ++r) {
        auto* combo = Item<ui::ComboBox>(kControls[r][6]);
        // A value never set shows an empty box and no position.
        const helm::FrameParams none{};
        const helm::FrameParams& p = m_shown[r] ? *m_shown[r] : none;
        for (size_t c = 0; c < 6; ++c) SetDlgItemText(kControls[r][c], p[c] ? std::to_string(*p[c]) : std::string());
        // A paper without parameters shows position 0, and one whose position is unset shows none
        // (-1). Stored values 0 to 2 select themselves; anything else, such as 7, falls back to 0.
        combo->SetCurSel(!m_shown[r] ? 0 : !p[6] ? -1 : *p[6] >= 0 && *p[6] < 3 ? *p[6] : 0);
    }
    // A template whose name cannot be read makes the call fail, and while opening that result is
    // handed on by OnInitDialog.
    if (!helm::ReadSystemTemplateName(m_nSid, m_strName)) return false;
    UpdateData(false);
    return true;
}

void CStampConfigDlg::OnOK() {
    if (!UpdateData(true)) return;
    // The length is that of the GBK form, where a Chinese character takes two bytes: 25 of them
    // make 50 and pass, 26 do not. Blanks at the ends count as well, since trimming comes only
    // after the save.
    if (win::gbkLength(m_strName) > 50) {
        Message(kNameTooLong);
        GotoDlgCtrl(IDC_NAME);
        return;
    }
    std::array<std::optional<helm::FrameParams>, 5> sizes;
    // Everything is checked before anything is stored.
    for (size_t r = 0; r < 5; ++r) {
        sizes[r].emplace();
        // A paper that already had parameters always counts as entered. Emptying all its boxes
        // thus passes a row of unset values, not a missing row.
        bool entered = m_shown[r].has_value();
        for (size_t c = 0; c < 7; ++c) {
            const int id = kControls[r][c];
            std::string text;
            if (c < 6) {
                text = dbops::TrimWhiteSpace(GetDlgItemText(id));
            } else {
                auto* combo = Item<ui::ComboBox>(id);
                // The position becomes text so that it runs through the same checks as the typed
                // numbers; no selection gives an empty text and stays unset.
                text = combo->GetCurSel() >= 0 ? std::to_string(combo->GetItemData(combo->GetCurSel())) : "";
            }
            // Position 0 is what a paper without parameters shows by itself, so it is no entry.
            // With all boxes empty, position 1 creates a row and position 0 does not.
            if (c < 6 ? !text.empty() : text != "0" && !text.empty()) entered = true;
            // An empty field stays unset; a number the column cannot hold is too long.
            if (text.empty()) continue;
            // The range is that of int, so the cast below loses nothing. The longest int,
            // -2147483648, has 11 characters; the limit of 12 therefore only stops padded input,
            // such as a 5 behind twelve zeros.
            const std::optional<long long> value = ui::ReadTypedInteger(text, INT_MIN, INT_MAX);
            if (text.size() > 12 || !value) {
                Message(kNumberTooLong);
                GotoDlgCtrl(id);
                return;
            }
            (*sizes[r])[c] = int(*value);
        }
        // A paper without parameters whose fields were left as offered gets no row.
        if (!entered) sizes[r].reset();
    }
    // Only Saved closes the dialog. The two name errors break out of the switch to put the focus
    // on the name box, while Failed and Changed return without moving it.
    switch (helm::SaveFrameParams(m_nSid, m_nSfid, m_strName, sizes, m_loaded, m_shown)) {
    case helm::FrameSaveResult::Saved:
        // OnModifyTemplate takes m_strName as the new label after IDOK, so it is trimmed before
        // the dialog ends.
        m_strName = dbops::TrimWhiteSpace(m_strName);
        EndDialog(ui::IDOK);
        return;
    case helm::FrameSaveResult::NameTooLong:
        Message(kNameTooLong);
        break;
    case helm::FrameSaveResult::NameTaken:
        Message(kTemplateNameTaken);
        break;
    case helm::FrameSaveResult::Failed:
        helm::TellWriteFailure(this, kTemplateSaveFailed, kCreateCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    case helm::FrameSaveResult::Changed:
        // The stored values replace what the user typed, and the renewed m_loaded lets a second
        // attempt be compared with them.
        helm::TellRecordChanged(this, kCreateCaption, [this] { ShowStored(); });
        return;
    }
    GotoDlgCtrl(IDC_NAME);
}

}  // namespace helmapp
