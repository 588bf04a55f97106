#include "checkin_dialog.h"

#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>

#include "checkin.h"
#include "frames.h"
#include "messages.h"
#include "module.h"
#include "project_structure.h"
#include "drawing_store.h"
#include "sheetguard_binding.h"
#include "ui/controls.h"
#include "ui/frame.h"
#include "ui/list_ctrl.h"
#include "ui/message_box.h"

namespace sigil {

namespace {

const int kModeRadios[3] = {IDC_CI_NEW, IDC_CI_VERSION, IDC_CI_OVERWRITE};
const int kModeOfRadio[3] = {kModeNewDrawing, kModeNewVersion, kModeOverwrite};
constexpr const char* kAutoRecipient = "<自动>";
// Menu 121 on a frame row: the modes in the order new drawing, new version, overwrite.
const int kModeMenuIds[3] = {40001, 40002, 40003};

bool namesStoredDrawing(const FrameRecord& frame) { return frame.fid > 0 && IsFidInDrFiles(static_cast<int>(frame.fid)) == 1; }

QGroupBox* group(const char* title, QLayout* inner) {
    auto* box = new QGroupBox(QString::fromUtf8(title));
    box->setLayout(inner);
    return box;
}

}  // namespace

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
    choices->addWidget(Add<ui::ComboBox>(IDC_CI_STAGE, ui::CBS_DROPDOWNLIST).widget(), 0, 1);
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
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "入库").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);

    for (int k = 0; k < 3; ++k)
        OnCommand(kModeRadios[k], [this] {
            for (int j = 0; j < 3; ++j)
                if (IsDlgButtonChecked(kModeRadios[j])) return applyMode(kModeOfRadio[j]);
        });
    OnCommand(IDC_CI_ALL, [this] {
        const bool all = IsDlgButtonChecked(IDC_CI_ALL) != 0;
        for (int r = 0; r < m_frames->GetItemCount(); ++r) m_frames->SetCheck(r, all);
    });
    OnCommand(IDC_CI_RIGHTS, [] { CallSetUnExistFidDwgRights(FrameList()); });
    OnNotify(IDC_CI_FRAMES, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo& info) {
        if (!m_filling && (info.newState & ui::LVIS_SELECTED) && !(info.oldState & ui::LVIS_SELECTED))
            selectFrame(info.item);
    });
    OnNotify(IDC_CI_FRAMES, ui::NM_RCLICK, [this](ui::NotifyInfo& info) { modeMenu(info.item); });
    for (int k = 0; k < 3; ++k)
        OnCommand(kModeMenuIds[k], [this, k] {
            auto& frames = FrameList();
            if (m_menuRow < 0 || m_menuRow >= static_cast<int>(frames.size()) || !m_stored[m_menuRow]) return;
            frames[m_menuRow].mode = kModeOfRadio[k];
            m_frames->SetItemText(m_menuRow, 0, CheckinModeText(frames[m_menuRow].mode, true));
        });
    OnNotify(IDC_CI_REMARK, ui::EN_CHANGE, [this](ui::NotifyInfo&) {
        auto& frames = FrameList();
        if (m_filling || m_selected < 0 || m_selected >= static_cast<int>(frames.size())) return;
        std::string text = GetDlgItemText(IDC_CI_REMARK);
        if (text.size() > 250) text.resize(250);
        frames[m_selected].desc = text;
    });
}

bool CCheckinDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    BuildFileRightsList(FrameList());
    std::string name;
    ReadUserFirstName(State().currentUserId, name);
    SetWindowText("为文件选图框, 当前用户为: " + name);
    if (auto* remark = Item<ui::Edit>(IDC_CI_REMARK)) remark->SetLimitText(250);
    CheckDlgButton(IDC_CI_CUT, 1);
    CheckDlgButton(IDC_CI_BIND, 1);

    ReadWorkStages(m_stages);
    auto* stages = Item<ui::ComboBox>(IDC_CI_STAGE);
    for (const auto& s : m_stages) stages->AddString(s.name);
    if (!m_stages.empty()) stages->SetCurSel(0);
    ReadAllUsers(m_users);
    auto* users = Item<ui::ComboBox>(IDC_CI_RECIPIENT);
    users->AddString(kAutoRecipient);
    for (const auto& u : m_users) users->AddString(u.firstName);
    users->SetCurSel(0);
    std::vector<std::string> projects;
    ReadAllProjectNames(projects);
    auto* project = Item<ui::ComboBox>(IDC_CI_PROJECT);
    for (const auto& p : projects) project->AddString(p);
    project->SetWindowText("none");

    fillFrames();
    selectFrame(m_frames->GetItemCount() > 0 ? 0 : -1);
    return true;
}

void CCheckinDlg::fillFrames() {
    m_filling = true;
    m_frames->SetExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES | ui::LVS_EX_CHECKBOXES);
    m_frames->InsertColumn(0, "入库方式", ui::LVCFMT_LEFT, 100);
    m_frames->InsertColumn(1, "图框", ui::LVCFMT_LEFT, 300);
    auto& frames = FrameList();
    const auto& templates = ModuleTemplateList();
    m_stored.assign(frames.size(), false);
    for (size_t i = 0; i < frames.size(); ++i) {
        FrameRecord& f = frames[i];
        m_stored[i] = namesStoredDrawing(f);
        if (!m_stored[i]) f.mode = kModeNewDrawing;
        const int row = m_frames->InsertItem(static_cast<int>(i), CheckinModeText(f.mode, m_stored[i]));
        std::string values;
        if (f.templateIndex >= 0 && f.templateIndex < static_cast<int>(templates.size()))
            values = templates[f.templateIndex].label;
        for (const auto& v : f.values)
            if (!v.empty()) values += (values.empty() ? "" : " ") + v;
        m_frames->SetItemText(row, 1, values);
        m_frames->SetCheck(row, (f.flags & kFrameChosen) != 0);
    }
    m_filling = false;
}

void CCheckinDlg::selectFrame(int row) {
    auto& frames = FrameList();
    m_selected = row >= 0 && row < static_cast<int>(frames.size()) ? row : -1;
    const bool was = m_filling;
    m_filling = true;
    SetDlgItemText(IDC_CI_REMARK, m_selected >= 0 ? frames[m_selected].desc : std::string());
    m_filling = was;
}

void CCheckinDlg::modeMenu(int row) {
    if (row < 0 || row >= static_cast<int>(m_stored.size())) return;
    m_frames->SetItemSelected(row);
    m_menuRow = row;
    ui::MenuHolder menu({ui::Popup("入库方式", {ui::Command(kModeMenuIds[0], "新图"), ui::Command(kModeMenuIds[1], "新版本"),
                                                ui::Command(kModeMenuIds[2], "覆盖")})});
    // Only a frame that names a stored drawing has a mode to choose.
    if (!m_stored[row])
        for (int id : kModeMenuIds) menu.GetSubMenu(0).EnableMenuItem(id, ui::MF_GRAYED);
    const QPoint p = QCursor::pos();
    menu.TrackPopup(0, {p.x(), p.y()}, this);
}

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
        if (m_frames->GetCheck(static_cast<int>(i))) frames[i].flags |= kFrameChosen;
        else frames[i].flags &= ~kFrameChosen;
    }
}

void CCheckinDlg::OnOK() {
    CheckinChoices& c = CheckinState();
    c.reviewNotice = IsDlgButtonChecked(IDC_CI_REVIEW) != 0;
    c.notify = IsDlgButtonChecked(IDC_CI_NOTIFY) != 0;
    c.cutOption = IsDlgButtonChecked(IDC_CI_CUT) != 0 ? 1 : 0;
    c.bindOption = IsDlgButtonChecked(IDC_CI_BIND) != 0 ? 1 : 0;
    takeTicks();
    int counts[3] = {0, 0, 0};
    int total = 0;
    for (const auto& f : FrameList())
        if (f.flags & kFrameChosen) {
            ++total;
            if (f.mode >= 0 && f.mode <= 2) ++counts[f.mode];
        }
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
    c.nextUserId = recipient == 0 || recipient > static_cast<int>(m_users.size()) ? -1 : m_users[recipient - 1].id;
    c.nextUserName = GetDlgItemText(IDC_CI_RECIPIENT);
    const std::string project = GetDlgItemText(IDC_CI_PROJECT);
    if (project.empty() || project == " ") return;
    EndDialog(ui::IDOK);
}

void CCheckinDlg::OnCancel() {
    takeTicks();
    EndDialog(ui::IDCANCEL);
}

int ShowCheckinDialog(ui::Wnd* owner) {
    CCheckinDlg dlg(owner);
    return dlg.DoModal() == ui::IDOK ? 0 : -1;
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
}

bool CBackupDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    std::vector<std::string> names;
    std::vector<int> ids;
    ReadUserOpenTreeProjects(State().currentUserId, names, ids);
    if (ids.empty()) {
        ui::MessageBox(this, "您没有参与任何项目！", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
        return true;
    }
    // A sub-project right after its parent, four blanks deeper; one whose
    // parent is not listed is left out.
    std::vector<int> depth;
    for (size_t i = 0; i < ids.size(); ++i) {
        const int parent = GetParentProjectCode(ids[i]);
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
