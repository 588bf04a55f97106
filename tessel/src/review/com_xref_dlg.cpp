#include "review/com_xref_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <filesystem>

#include "cad/references.h"
#include "cad/sds_resbuf.h"
#include "drawing_walk.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"

namespace tessel {

namespace sds = cad::sds;

namespace {

constexpr int kAttached = 1, kDetached = 2;
constexpr int kDesignVersion = 999;

std::string blockOf(long id, int version) {
    return "_Strakvel_" + std::to_string(id) + "_" + std::to_string(version);
}

// The id and version at the end of a related file's key: the numbers after
// the last two underscores; the design drawing's key is its name and "_999".
bool splitKey(const std::string& key, long itemId, long& id, int& version) {
    const size_t last = key.rfind('_');
    if (last == std::string::npos) return false;
    const std::string tail = key.substr(last + 1);
    if (tail == "999") {
        id = itemId;
        version = kDesignVersion;
        return true;
    }
    const size_t before = last > 0 ? key.rfind('_', last - 1) : std::string::npos;
    if (before == std::string::npos) return false;
    id = std::atol(key.c_str() + before + 1);
    version = std::atoi(tail.c_str());
    return true;
}

// Where a markup of the frame's drawing goes. It is drawn over the stored
// design drawing, which keeps the frame where its check-in cut it (in place,
// or moved by a base point): it takes the move from that frame onto this one.
cad::Point3d overStoredFrame(long fid, const std::string& frameBlock, const ReferenceItem& frame) {
    char path[1024] = {};
    if (!Vaultdb().ReadXrefFromDb(fid, kDesignVersion, path) || !path[0]) return {};
    const cad::Point3d at = cad::insertionOntoReference(path, frameBlock, {frame.x, frame.y, frame.z});
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return at;
}

}  // namespace

CComXrefDlg::CComXrefDlg(ui::Wnd* parent) : Dialog("CComXrefDlg", "设校审关联图档管理", parent) {}

void CComXrefDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(new QLabel(QString::fromUtf8("相关联图档列表")), 0, 0);
    m_list = &Add<CColorListCtrl>(IDC_FILES);
    lay->addWidget(m_list->widget(), 1, 0, 1, 3);
    lay->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget(), 2, 0);
    lay->addWidget(Add<ui::Button>(IDC_DETACH, "拆离").widget(), 2, 1);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), 2, 2);
    widget()->resize(480, 360);
    OnNotify(IDC_FILES, ui::NM_CLICK, [this](ui::NotifyInfo& n) { click(n.item, n.subItem); });
    // 确定 and 拆离 do nothing.
    OnCommand(IDC_DETACH, [] {});
}

bool CComXrefDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_list->SetExStyle(ui::LVS_EX_GRIDLINES);
    const struct {
        const char* heading;
        int width, format;
    } columns[] = {{"序号", 40, ui::LVCFMT_CENTER},   {"开", 24, ui::LVCFMT_CENTER},
                   {"图档名称", 150, ui::LVCFMT_LEFT}, {"状态", 65, ui::LVCFMT_LEFT},
                   {"所有人", 75, ui::LVCFMT_LEFT},    {"修改时间", 100, ui::LVCFMT_CENTER}};
    for (int c = 0; c < 6; ++c) m_list->InsertColumn(c, columns[c].heading, columns[c].format, columns[c].width);
    m_list->SetImageList(IDB_BULBS, ui::RGB(255, 0, 255));
    Vaultdb().GetZTempPath(260, m_folder);
    CTesselApp& app = TheApp();
    if (!app.FindReviewContext()) {
        ui::MessageBox(this, "无法从图中取得相图档关联ID，请确认图档的正确性！", "提示", ui::MB_OK);
        EndDialog(ui::IDCANCEL);
        return true;
    }
    if (!Vaultdb().JudgeForDesProfCheck(app.reviewId, app.reviewKind)) {
        ui::MessageBox(this, "您不是当前设计图档的相关人员，无法进行当前操作！", "提示", ui::MB_OK);
        EndDialog(ui::IDCANCEL);
        return true;
    }
    m_items = app.designDrawing == 1 ? app.referenceList
                                     : std::vector<ReferenceItem>{{app.reviewId, app.reviewKind, 0, 0, 0}};
    for (size_t k = 0; k < m_items.size(); ++k) {
        std::vector<vaultdb::AuditInfoItem> files;
        Vaultdb().GetTongBuInfo(m_items[k].id, m_items[k].kind, files);
        // The design drawing's key names no id: it is the item's drawing,
        // for a review record the drawing that record reviews.
        long designFid = m_items[k].id;
        if (m_items[k].kind == 0) {
            int fid = 0;
            designFid = Vaultdb().GetFidByAuditXrefId(m_items[k].id, fid) ? fid : 0;
        }
        for (const vaultdb::AuditInfoItem& f : files) {
            RowFile rf;
            rf.item = k;
            if (!splitKey(f.key, designFid, rf.id, rf.version)) continue;
            const int row = m_list->InsertItem(m_list->GetItemCount(), std::to_string(m_list->GetItemCount() + 1));
            m_list->SetItemText(row, 2, f.file);
            m_list->SetItemText(row, 3, f.role);
            m_list->SetItemText(row, 4, f.person);
            m_list->SetItemText(row, 5, f.time);
            m_list->SetItemData(row, static_cast<std::intptr_t>(m_rows.size()));
            m_rows.push_back(rf);
            const std::string block = blockOf(rf.id, rf.version);
            const std::string local = m_folder + block + ".dxf";
            char path[1024] = {};
            if (rf.version != kDesignVersion) std::snprintf(path, sizeof path, "%s", local.c_str());
            if (!m_folder.empty() && Vaultdb().ReadXrefFromDb(rf.id, rf.version, path) && rf.version == kDesignVersion &&
                path[0] && std::filesystem::path(path) != std::filesystem::path(local)) {
                std::error_code ec;
                std::filesystem::copy_file(path, local, std::filesystem::copy_options::overwrite_existing, ec);
                std::filesystem::remove(path, ec);
            }
            AttachReviewReference(local, block);
            m_list->SetItemImage(row, 1, Inserts(block).empty() ? kDetached : kAttached);
        }
    }
    // The set widths are the least: a longer value (the time) widens its
    // column, and the list grows to show every column.
    for (int c = 0; c < 6; ++c) m_list->FitColumnToContents(c);
    m_list->FitColumns();
    return true;
}

void CComXrefDlg::OnDestroy() {
    if (!m_lit.isNull()) sds::redraw(m_lit, 4);
    m_lit = {};
}

void CComXrefDlg::click(int row, int column) {
    if (row < 0 || row >= m_list->GetItemCount()) return;
    const auto index = static_cast<size_t>(m_list->GetItemData(row));
    if (index >= m_rows.size()) return;
    const RowFile& rf = m_rows[index];
    CTesselApp& app = TheApp();
    sds::redraw({}, 4);
    std::vector<EntityName> frames;
    if (app.designDrawing == 1) {
        frames = TakeSetMembers(app.frameInsertSet);
        app.frameInsertSet = {};
        for (EntityName e : frames) sds::ssadd(e, app.frameInsertSet, app.frameInsertSet);
        if (rf.item < frames.size()) {
            sds::redraw(frames[rf.item], 3);
            m_lit = frames[rf.item];
        }
    }
    if (column != 1) return;
    if (rf.version == kDesignVersion) {
        ui::MessageBox(this, "您不能将设计图参照关闭！", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        return;
    }
    const int image = m_list->GetItemImage(row, 1) == kAttached ? kDetached : kAttached;
    m_list->SetItemImage(row, 1, image);
    Vaultdb().UpdateRelationXrefUser(rf.id, 0, image);
    const std::string block = blockOf(rf.id, rf.version);
    if (image == kAttached) {
        ui::WaitCursor wait;
        // A review copy shows the design drawing at the origin, as its markups do.
        const cad::Point3d at = rf.item < frames.size()
                                    ? overStoredFrame(m_items[rf.item].id, BlockNameOf(frames[rf.item]), m_items[rf.item])
                                    : cad::Point3d{};
        sds::entmake(ResBuf{sds::Item(0, "INSERT"), sds::Item(2, block), sds::Item(10, at),
                            sds::Item(41, 1.0), sds::Item(42, 1.0), sds::Item(43, 1.0), sds::Item(50, 0.0)});
    } else {
        const std::vector<EntityName> inserts = Inserts(block);
        if (!inserts.empty()) sds::entdel(inserts.front());
    }
    sds::command(ResBuf{sds::Item(sds::RTSTR, "zoom"), sds::Item(sds::RTSTR, "e")});
}

}  // namespace tessel
