// Dialog 136 open: the frames found and checked, the list of rows with their
// labels, the mode buttons and the start of the run.
#include "frame_checkin_dlg.h"

#include <dlfcn.h>

#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>

#include "adodb/adodb.h"
#include "cad/database.h"
#include "cad/sds_resbuf.h"
#include "drawing_walk.h"
#include "framekit/frame_reading.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"
#include "win/paths.h"

namespace tessel {

namespace sds = cad::sds;

namespace {

// These labels are both what the user reads in column 0 and the state of a row: relabel and OnOK
// compare the column's text with them, so display and tests must go on using the same constants.
constexpr const char* kNewNew = "新图/新图";
constexpr const char* kNewOld = "新图/旧图";
constexpr const char* kVersionOld = "新版本/旧图";
constexpr const char* kOverwriteOld = "覆盖/旧图";
constexpr int kRightCheckIn = 112;  // 图档入库

// The value of the first attribute of the tag (without case) after the insert.
bool attributeValue(EntityName insert, const char* tag, std::string& value) {
    // The order of AttributesOf decides between repeated tags. Without a match value stays as the
    // caller set it, so callers go by the returned bool and pick their own default.
    for (const auto& [t, v] : AttributesOf(insert))
        if (cad::sameName(t, tag)) {
            value = v;
            return true;
        }
    return false;
}

}  // namespace

CFrameCheckinDlg::CFrameCheckinDlg(ui::Wnd* parent) : Dialog("CFrameCheckinDlg", "为文件选图框", parent) {}

// Covers the ways out that end the dialog from OnInitDialog without releasing anything. After OnOK
// or OnCancel it runs a second time and finds an empty set and a null handle.
CFrameCheckinDlg::~CFrameCheckinDlg() { releaseResources(); }

// A frame clicked in the list shows highlighted while the dialog shows only.
void CFrameCheckinDlg::unhighlightFrames() {
    // Mode 4 takes the highlight off an entity, the counterpart of mode 3 in highlight.
    for (EntityName e : frameSet) sds::redraw(e, 4);
}

void CFrameCheckinDlg::releaseResources() {
    // Has to come before the set is cleared, since frameSet is what tells which entities to
    // restore.
    unhighlightFrames();
    frameSet.clear();
    if (sheetguardModule) ::dlclose(sheetguardModule);
    // The null handle keeps a later call from closing the library twice.
    sheetguardModule = nullptr;
}

void CFrameCheckinDlg::CreateControls() {
    QWidget* w = widget();
    auto* lay = new QVBoxLayout(w);
    auto* modes = new QGroupBox(QString::fromUtf8("入库方式"), w);
    auto* modeLay = new QHBoxLayout(modes);
    // Opens the group for the three mode buttons that follow. Their ids run 1047 to 1049 without a
    // gap, which CheckRadioButton in OnInitDialog relies on when it is given the first and last
    // id.
    NewRadioGroup();
    modeLay->addWidget(Add<ui::Button>(IDC_CHECKIN_NEW, "作为一张新图", ui::BS_AUTORADIOBUTTON).widget());
    modeLay->addWidget(Add<ui::Button>(IDC_CHECKIN_VERSION, "作为已有图的新版本", ui::BS_AUTORADIOBUTTON).widget());
    modeLay->addWidget(Add<ui::Button>(IDC_CHECKIN_OVERWRITE, "覆盖已有图（版本号不变）", ui::BS_AUTORADIOBUTTON).widget());
    modeLay->addWidget(Add<ui::Button>(IDC_CHECKIN_REVIEW_NOTICE, "发送校审通知", ui::BS_AUTOCHECKBOX).widget());
    lay->addWidget(modes);
    // The controls of this row are created although they are hidden below, because OnInitDialog
    // still fills and selects in the two combo boxes.
    auto* hidden = new QHBoxLayout;
    auto* stageLabel = new QLabel(QString::fromUtf8("下一工作阶段："), w);
    auto* receiverLabel = new QLabel(QString::fromUtf8("通知接受对象："), w);
    hidden->addWidget(stageLabel);
    hidden->addWidget(Add<ui::ComboBox>(IDC_CHECKIN_STAGE).widget());
    hidden->addWidget(receiverLabel);
    hidden->addWidget(Add<ui::ComboBox>(IDC_CHECKIN_RECEIVER).widget());
    hidden->addWidget(Add<ui::Button>(IDC_CHECKIN_TASK_NOTICE, "发送任务通知", ui::BS_AUTOCHECKBOX).widget());
    lay->addLayout(hidden);
    m_list.Create(*this, IDC_CHECKIN_LIST);
    lay->addWidget(m_list.widget(), 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(IDC_CHECKIN_ALL, "全选", ui::BS_AUTOCHECKBOX).widget());
    buttons->addWidget(new QLabel(QString::fromUtf8("注：双击表框可对图档文件进行编辑"), w));
    buttons->addStretch();
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "入 库").widget());
    buttons->addWidget(Add<ui::Button>(IDC_CHECKIN_SECURITY, "安全设置").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    buttons->addWidget(Add<ui::Button>(IDC_CHECKIN_HIDDEN_OK, "入库", ui::BS_DEFPUSHBUTTON).widget());
    lay->addLayout(buttons);
    for (int id : {IDC_CHECKIN_STAGE, IDC_CHECKIN_RECEIVER, IDC_CHECKIN_TASK_NOTICE, IDC_CHECKIN_HIDDEN_OK})
        GetDlgItem(id)->ShowWindow(ui::SW_HIDE);
    // The two labels have no dialog id, so they are hidden through their own pointers and not in
    // the loop over ids.
    stageLabel->hide();
    receiverLabel->hide();
    w->resize(780, 440);

    OnNotify(IDC_CHECKIN_LIST, ui::NM_CLICK, [this](ui::NotifyInfo& n) {
        // A negative item means the click hit no row, and there is no item data to read.
        if (n.item < 0) return;
        // The item data is the frame's index as FillFrameList stored it. It fits frameSet too,
        // because LoadFrames adds to frameSet and frames in step for each frame it accepts.
        highlight({static_cast<int>(m_list.GetItemData(n.item))});
    });
    OnNotify(IDC_CHECKIN_LIST, ui::NM_DBLCLK, [this](ui::NotifyInfo& n) {
        if (n.item < 0) return;
        const ui::Rect r = GetWindowRect();
        CFrameAttrEditDlg edit(*this, static_cast<int>(m_list.GetItemData(n.item)), (r.right - r.left) / 2,
                               QCursor::pos().y());
        edit.DoModal();
    });
    OnCommand(IDC_CHECKIN_ALL, [this] {
        const bool all = IsDlgButtonChecked(IDC_CHECKIN_ALL) != 0;
        for (int row = 0; row < m_list.GetItemCount(); ++row) m_list.SetCheck(row, all);
    });
    OnCommand(IDC_CHECKIN_NEW, [this] {
        modeChosen = true;
        relabel(kNewOld);
    });
    // Does not set modeChosen, unlike the other two: with stored drawings and no choice made OnOK
    // takes the new version anyway, and after an earlier choice it reads the buttons.
    OnCommand(IDC_CHECKIN_VERSION, [this] { relabel(kVersionOld); });
    OnCommand(IDC_CHECKIN_OVERWRITE, [this] {
        modeChosen = true;
        relabel(kOverwriteOld);
    });
    OnCommand(IDC_CHECKIN_SECURITY, [] {});
}

// Indexes outside frameSet are skipped. LoadFrames calls this for a frame that is in frameSet but
// not yet in frames, so the range is checked against frameSet.
void CFrameCheckinDlg::highlight(const std::vector<int>& indexes) {
    sds::redraw({}, 4);
    for (int i : indexes)
        if (i >= 0 && static_cast<size_t>(i) < frameSet.size()) sds::redraw(frameSet[static_cast<size_t>(i)], 3);
}

// Returns false when it has already told the user and ended the dialog. A drawing without frames
// gives true with frames empty, and OnInitDialog reports that case.
bool CFrameCheckinDlg::LoadFrames() {
    frames.clear();
    frameGeometry.clear();
    frameKeys.clear();
    frameKeyRows.clear();
    duplicateRows.clear();
    frameSet.clear();
    CTesselApp& app = TheApp();
    // The application's list is shared beyond this dialog, so it is loaded just when it is still
    // empty.
    if (app.frameList.empty()) {
        app.LoadDrawingFrames();
        m_listFilledHere = true;
    }
    // The -4 items bracket the alternatives: an entity passes if its type is INSERT or BLOCK.
    const ResBuf filter{sds::Item(-4, "<OR"), sds::Item(0, "INSERT"), sds::Item(0, "BLOCK"), sds::Item(-4, "OR>")};
    sds::PickSet all;
    if (sds::ssget("X", nullptr, nullptr, &filter, all) != RTNORM) return true;
    TemplateScales scales;
    for (EntityName e : TakeSetMembers(all)) {
        const std::string name = BlockNameOf(e);
        int templateId = 0, running = 0, third = 0, fourth = 0;
        // The block name carries the numbers used below: running is the zero-based place in the
        // application's frame list, third and fourth are the frame's width and height.
        if (!StartsWithNoCase(name, "_TOLVA_") || !SplitFrameBlockName(name, templateId, running, third, fourth))
            continue;
        // Added before the checks so that highlight can reach the frame if it is refused.
        frameSet.push_back(e);
        const int index = static_cast<int>(frameSet.size()) - 1;
        std::string file;
        int fileId = attributeValue(e, "FILE", file) ? std::atoi(file.c_str()) : 0;
        // A missing FILE, "0" and text without a leading number all end as -1, the mark for a
        // frame not yet stored; "57" stays 57.
        if (fileId == 0) fileId = -1;
        // With nothing loaded every running number would fail the range check and be reported as a
        // foreign frame. Leaving here keeps frames empty, which leads to the message that there is
        // nothing to check in.
        if (app.frameList.empty()) return true;
        if (running < 0 || static_cast<size_t>(running) >= app.frameList.size()) {
            highlight({index});
            ui::MessageBox(MainWnd(), "图中高亮的图框不是系统图框，请删除！", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
            EndDialog(ui::IDCANCEL);
            return false;
        }
        // A reference, so the changes below also stay in the application's list. The dialog works
        // on the copy pushed into frames at the end, and later edits of that copy do not reach the
        // list.
        FrameEntry& entry = app.frameList[static_cast<size_t>(running)];
        entry.fileId = fileId;
        // The sheet of the frame at its own scale: the block name's sides
        // are the sheet's only for a frame at 1 : 100.
        entry.paperCode = FramePaperCode(name, templateId, running, &scales);
        // Fallback when no code is found: a name with 420 and 297 asks for the size with 2.97 and
        // 4.2, height first.
        if (entry.paperCode.empty()) entry.paperCode = std::to_string(Vaultdb().getDwgSizeID(fourth * 0.01, third * 0.01));
        // How the frame lies, from what says it: "Desc" where it holds
        // "orientation,corner", else the frame's border (the stamp module
        // writes its remark there).
        framekit::FrameReading reading;
        // If the reading gives neither source, the entry keeps the orientation and corner it came
        // with.
        if (ReadFrameOf(e, reading) && (reading.descLayout || reading.hasBorder)) {
            entry.orientation = reading.layout.orientation;
            entry.baseCorner = reading.layout.corner;
        }
        // Pairs this frame with each earlier one of the same running number, before its own key is
        // added so that it cannot meet itself. Copies at indexes 0, 2 and 5 give (0,2), (0,5) and
        // (2,5).
        for (size_t k = 0; k < frameKeys.size(); ++k)
            if (frameKeys[k] == running) duplicateRows.emplace_back(frameKeyRows[k], index);
        frameKeys.push_back(running);
        frameKeyRows.push_back(index);
        frames.push_back(entry);
        std::string scaleText, dists;
        const double scale = attributeValue(e, "SCALE", scaleText) ? std::atof(scaleText.c_str()) : 1.0;
        // Margins that are absent or cannot be parsed stay 0, so "10,5" gives 10, 5, 0, 0.
        double m[4] = {0, 0, 0, 0};
        if (attributeValue(e, "stamp_dists", dists)) std::sscanf(dists.c_str(), "%lf,%lf,%lf,%lf", &m[0], &m[1], &m[2], &m[3]);
        // The first two margins come off the width, the last two off the height, and all is then
        // scaled. For 420 by 297, margins 25,5,5,5 and scale 2 the border is 780 by 574 and the
        // margins are 50, 10, 10, 10.
        frameGeometry.push_back({(third - m[0] - m[1]) * scale, (fourth - m[2] - m[3]) * scale, m[0] * scale,
                                 m[1] * scale, m[2] * scale, m[3] * scale});
    }
    return true;
}

bool CFrameCheckinDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    CheckDlgButton(IDC_CHECKIN_REVIEW_NOTICE, 1);
    if (!LoadFrames()) return true;
    if (frames.empty()) {
        ui::MessageBox(MainWnd(), "当前没有设计图可以入库！", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        EndDialog(ui::IDCANCEL);
        return true;
    }
    // The right to check drawings in, asked as the other host asks it.
    if (UserHoldsRight(IdOfText(ReadUIDText()), kRightCheckIn) < 1) {
        ui::MessageBox(MainWnd(), "您无入库的权限", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        EndDialog(ui::IDCANCEL);
        return true;
    }
    std::string speciality;
    Vaultdb().readSpecial(speciality);
    if (Trimmed(speciality).empty()) {
        ui::MessageBox(MainWnd(), "您不属于任何专业不能入库", "入库提示", ui::MB_OK | ui::MB_ICONQUESTION);
        EndDialog(ui::IDCANCEL);
        return true;
    }
    // Loaded beside the module for as long as the dialog is open; nothing of it is called.
    const std::string self = LoadedModulePath(kModuleFile);
    // A failed load leaves the handle null and the dialog goes on. Reading dlerror clears the
    // pending error, so that a later dlerror call does not report this one.
    if (!self.empty()) {
        sheetguardModule = ::dlopen((win::FolderOf(self) + "Sheetguard.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!sheetguardModule) (void)::dlerror();
    }
    auto* receivers = Item<ui::ComboBox>(IDC_CHECKIN_RECEIVER);
    receivers->SetItemData(receivers->AddString("<自动>"), -1);
    receivers->SetCurSel(0);
    Item<ui::ComboBox>(IDC_CHECKIN_STAGE)->SetCurSel(0);

    m_list.SetExtendedStyle(ui::LVS_EX_GRIDLINES | ui::LVS_EX_CHECKBOXES | ui::LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, "入库方式", ui::LVCFMT_LEFT, 92);
    int column = 1;
    // The first frame's attributes set the headings. Attribute k stands in column k + 1, the rule
    // FillFrameList follows when it writes values; front() needs the check for empty frames above.
    for (const FrameAttribute& a : frames.front().attributes) m_list.InsertColumn(column++, a.name, ui::LVCFMT_LEFT, 78);

    if (!duplicateRows.empty()) {
        std::vector<int> both;
        for (const auto& [a, b] : duplicateRows) both.insert(both.end(), {a, b});
        highlight(both);
        ui::MessageBox(MainWnd(), "图中高亮的为属性相同的图框，系统不能识别，\n请勿使用复制命令来复制图框！", "", ui::MB_OK);
        EndDialog(ui::IDCANCEL);
        return true;
    }
    // Must precede the lines that test hasStoredDrawings, as this call sets it.
    FillFrameList();
    m_userId = ReadUIDText();
    std::string login, name;
    Vaultdb().getUserInformation(m_userId, login, name, 0);
    SetWindowText("为文件选图框，当前登陆用户: " + name);
    if (hasStoredDrawings) relabel(kVersionOld);
    // The way in force is shown chosen: a new version where the drawing
    // holds stored frames, else new drawings. The buttons' commands (and
    // with them the user's own choice) are not run by this.
    CheckRadioButton(IDC_CHECKIN_NEW, IDC_CHECKIN_OVERWRITE, hasStoredDrawings ? IDC_CHECKIN_VERSION : IDC_CHECKIN_NEW);
    return true;
}

// Needs at least one frame. It sets hasStoredDrawings but does not reset it, and sourceFileId ends
// up as that of the last stored frame in the list.
void CFrameCheckinDlg::FillFrameList() {
    m_list.DeleteAllItems();
    const std::vector<FrameAttribute>& heads = frames.front().attributes;
    for (size_t i = 0; i < frames.size(); ++i) {
        const FrameEntry& entry = frames[i];
        const char* label = kNewNew;
        if (entry.fileId != -1) {
            hasStoredDrawings = true;
            sourceFileId = Vaultdb().GetSrcFidByFid(entry.fileId);
            label = kNewOld;
        }
        const int row = m_list.InsertItem(static_cast<int>(i), label);
        // Each value under the heading of its attribute: a frame of another
        // template shows only the attributes the first one has too.
        for (const FrameAttribute& a : entry.attributes)
            for (size_t k = 0; k < heads.size(); ++k)
                if (heads[k].id == a.id) m_list.SetItemText(row, static_cast<int>(k + 1), a.value);
        m_list.SetItemData(row, static_cast<std::intptr_t>(i));
    }
    // The set widths are the least: a longer value widens its column.
    for (size_t c = 0; c <= heads.size(); ++c) m_list.FitColumnToContents(static_cast<int>(c));
}

// Rebuilds the rows from frames and puts ticks and labels back by position, which holds as long as
// the order of frames is unchanged. Without the saved labels, stored frames would fall back to the
// new-drawing label whatever mode was chosen.
void CFrameCheckinDlg::RefreshFrameList() {
    std::vector<bool> ticked;
    for (int row = 0; row < m_list.GetItemCount(); ++row) ticked.push_back(m_list.GetCheck(row));
    std::vector<std::string> labels;
    for (int row = 0; row < m_list.GetItemCount(); ++row) labels.push_back(m_list.GetItemText(row, 0));
    FillFrameList();
    for (int row = 0; row < m_list.GetItemCount() && static_cast<size_t>(row) < ticked.size(); ++row) {
        m_list.SetCheck(row, ticked[static_cast<size_t>(row)]);
        m_list.SetItemText(row, 0, labels[static_cast<size_t>(row)]);
    }
}

// Rows of frames without a stored drawing keep their label, since there is nothing for them to
// version or overwrite.
void CFrameCheckinDlg::relabel(const char* label) {
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (m_list.GetItemText(row, 0).substr(0, 92) != kNewNew) m_list.SetItemText(row, 0, label);
}

void CFrameCheckinDlg::OnOK() {
    checkedRows.clear();
    // Collects frame indexes from the item data, not row numbers.
    for (int row = 0; row < m_list.GetItemCount(); ++row)
        if (m_list.GetCheck(row)) checkedRows.push_back(static_cast<int>(m_list.GetItemData(row)));
    // Returns before EndDialog, so the dialog stays open for another try.
    if (checkedRows.empty()) {
        ui::MessageBox(this, "入库图档数为0！", "提示信息", ui::MB_OK);
        return;
    }
    firstFrameOfRun = true;
    // 0 stands for checking in as new drawings.
    mode = IsDlgButtonChecked(IDC_CHECKIN_VERSION)     ? IDC_CHECKIN_VERSION
           : IsDlgButtonChecked(IDC_CHECKIN_OVERWRITE) ? IDC_CHECKIN_OVERWRITE
                                                       : 0;
    // Without a click on new or overwrite, a drawing with stored frames goes in as new versions. A
    // click on new sets modeChosen, and the 0 from above stands.
    if (hasStoredDrawings && !modeChosen) mode = IDC_CHECKIN_VERSION;
    EnableWindow(false);
    // Counted from the labels and not from mode, because one run can mix them: with new version
    // chosen, one unstored and two stored frames give 3 in total, 1 new, 2 versions, 0
    // overwritten.
    int newCount = 0, versionCount = 0, otherCount = 0;
    for (int row = 0; row < m_list.GetItemCount(); ++row) {
        if (!m_list.GetCheck(row)) continue;
        const std::string label = m_list.GetItemText(row, 0).substr(0, 98);
        if (label == kNewNew || label == kNewOld)
            ++newCount;
        else if (label == kVersionOld)
            ++versionCount;
        else
            ++otherCount;
    }
    char summary[512];
    std::snprintf(summary, sizeof summary,
                  "当前入库方式设置如下：\n\n入库图框数：%d\n1、新图：%d\n2、新版本图：%d\n3、覆盖旧图：%d\n"
                  "  注：产生新图是在数据库中不存在或是想要将一张旧作为一张新图入库",
                  static_cast<int>(checkedRows.size()), newCount, versionCount, otherCount);
    ui::MessageBox(this, summary, "图档入库", ui::MB_OK | ui::MB_ICONINFORMATION);
    // The flag changes its meaning here. Up to now it said that the drawing holds stored frames,
    // which the choice of mode needed; after RunCheckin it is read as whether the run stored
    // something.
    hasStoredDrawings = false;
    {
        // The inner block ends the mouse capture and the wait cursor before the result messages
        // appear.
        ui::MouseCapture capture(widget());
        ui::WaitCursor wait;
        sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, 0));
        ShowWindow(ui::SW_HIDE);
        // The run may put the frames anew: what was lit goes before it does.
        unhighlightFrames();
        // Taken before the run, so that WriteRefusal can tell the failures of this run from
        // earlier ones.
        const uint64_t mark = adodb::FailureMark();
        RunCheckin();
        // A run the catalog itself refused says why, and what to do.
        if (!m_failure.empty() && !hasStoredDrawings)
            if (std::string named = WriteRefusal(mark); !named.empty()) m_failure = named;
        sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, 1));
    }
    // Owned by the main window because the dialog is hidden by now.
    if (!m_failure.empty()) ui::MessageBox(MainWnd(), m_failure, "提示", ui::MB_OK | ui::MB_ICONQUESTION);
    if (hasStoredDrawings) {
        // 64 bytes are ample: the label takes 18 bytes in UTF-8, the number at most 11 and the
        // terminator one.
        char done[64];
        std::snprintf(done, sizeof done, "入库图框数：%d", checkedInCount);
        ui::MessageBox(MainWnd(), done, "", ui::MB_OK);
    }
    TheApp().hasFrames = 1;
    firstFrameOfRun = true;
    releaseResources();
    EndDialog(ui::IDOK);
}

void CFrameCheckinDlg::OnCancel() {
    releaseResources();
    EndDialog(ui::IDCANCEL);
}

}  // namespace tessel
