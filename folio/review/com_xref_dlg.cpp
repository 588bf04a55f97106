#include "review/com_xref_dlg.h"

#include <QLabel>
#include <QVBoxLayout>

#include "cad/references.h"
#include "query/review_fetch.h"
#include "query/review_records.h"
#include "review/review_icons.h"
#include "review/review_marks.h"
#include "review/review_references.h"
#include "ui/message_box.h"

namespace folio {

namespace {
constexpr int kOnImage = 1, kOffImage = 2;
constexpr int kSwitchColumn = 1;

// Where a markup of the frame's drawing goes. It is drawn over the stored
// design drawing, which keeps the frame where its check-in cut it (in place,
// or moved by a base point): it takes the move from that frame onto this one.
// Only the frame's position is read: the drawing without its reference files.
// The file is the version's copy in the temp folder, which a drawing opened
// from there may be: it stays.
cad::Point3d overStoredFrame(long fid, const cad::BlockReference& frame) {
    const int version = GetFileMaxVersion(fid);
    std::string path;
    if (version < 0 || !ComposeFile(fid, version, path, false)) return {};
    return cad::insertionOntoReference(path, frame.name, frame.position);
}
}  // namespace

CComXrefDlg::CComXrefDlg(ui::Wnd* parent) : Dialog("CComXrefDlg", "设校审图档管理", parent) {}

std::intptr_t CComXrefDlg::PackKey(long id, int number) {
    return static_cast<std::intptr_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(number)) << 32) |
                                      static_cast<std::uint32_t>(id));
}

CComXrefDlg::RowKey CComXrefDlg::UnpackKey(std::intptr_t data) {
    const auto v = static_cast<std::uint64_t>(data);
    return {static_cast<long>(static_cast<std::int32_t>(v & 0xFFFFFFFFu)),
            static_cast<int>(static_cast<std::int32_t>(v >> 32))};
}

void CComXrefDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    lay->addWidget(new QLabel(QString::fromUtf8("相关联图档列表：")));
    m_list = &Add<ui::CColorListCtrl>(IDC_RELATED_LIST, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    lay->addWidget(m_list->widget());
    widget()->resize(500, 300);
    OnNotify(IDC_RELATED_LIST, ui::NM_CLICK, [this](ui::NotifyInfo& n) { OnListClick(n); });
}

bool CComXrefDlg::ScanDrawing(cad::Editor& ed) {
    cad::Database& db = *ed.database();
    const cad::SelectionFilter filter{cad::Group::str(0, "INSERT")};
    cad::SelectionSet refs;
    if (ed.ssget("A", nullptr, nullptr, &filter, refs) != cad::RTNORM) return false;
    for (cad::ObjectId id : refs) {
        auto* ref = db.get<cad::BlockReference>(id);
        if (!ref) continue;
        long fid = 0;
        if (IsDesignReference(ref->name, &fid)) {
            m_fileId = fid;
            m_fileKind = 2;
            m_isDesignDrawing = false;
            m_elements.push_back({fid, 2});
            return true;
        }
        if (IsSystemFrame(ref->name)) {
            m_isDesignDrawing = true;
            // A frame whose FILE is 0 names no drawing and leaves the one
            // found before as the drawing the user must belong to.
            if (auto file = FrameFileId(db, *ref); file && *file != 0) {
                m_fileId = *file;
                m_fileKind = 1;
                m_elements.push_back({*file, 1});
                m_frames.push_back(id);
            }
        }
    }
    return !m_elements.empty();
}

bool CComXrefDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    m_list->SetExStyle(0x23);
    AddReferenceStateIcons(m_images);
    m_list->SetImageList(&m_images);
    const struct {
        const char* heading;
        int width, format;
    } columns[] = {{"序号", 40, ui::LVCFMT_CENTER},   {"开", 24, ui::LVCFMT_CENTER},
                   {"图档名称", 150, ui::LVCFMT_LEFT}, {"状态", 65, ui::LVCFMT_CENTER},
                   {"所有人", 75, ui::LVCFMT_CENTER},  {"修改时间", 100, ui::LVCFMT_CENTER}};
    for (int c = 0; c < 6; ++c) m_list->InsertColumn(c, columns[c].heading, columns[c].format, columns[c].width);
    cad::Editor* ed = cad::Editor::current();
    if (!ed || !ed->database() || !ScanDrawing(*ed)) {
        ui::MessageBox(this, "无法从图中取得相图档关联ID，请确认图档的正确性！", "提示", ui::MB_OK);
        EndDialog(ui::IDCANCEL);
        return true;
    }
    if (!JudgeForDesProfCheck(m_fileId, m_fileKind)) {
        ui::MessageBox(this, "您不是当前设计图档的相关人员，无法进行当前操作！", "提示", ui::MB_OK);
        EndDialog(ui::IDCANCEL);
        return true;
    }
    for (size_t e = 0; e < m_elements.size(); ++e) {
        std::vector<AuditInfoItem> records;
        GetTongBuInfo(m_elements[e].fileId, m_elements[e].kind, records);
        for (const AuditInfoItem& rec : records) {
            const int row = m_list->InsertItem(m_list->GetItemCount(), std::to_string(m_list->GetItemCount() + 1));
            m_list->SetItemText(row, 2, rec.file);
            m_list->SetItemText(row, 3, rec.role);
            m_list->SetItemText(row, 4, rec.person);
            m_list->SetItemText(row, 5, rec.time);
            m_rowElement.push_back(static_cast<unsigned>(e));
            long id = 0;
            int number = 0;
            if (!SplitReviewKey(rec.key, id, number)) {
                // The design drawing's key is its name and "_999", which may
                // hold no number: the row is the element's own drawing.
                if (rec.key.size() < 4 || rec.key.compare(rec.key.size() - 4, 4, "_999") != 0) continue;
                id = m_elements[e].fileId;
                number = kDesignLevel;
            }
            m_list->SetItemData(row, PackKey(id, number));
            // A review copy comes afresh from the library; it stays on or off
            // as the drawing had it. The design drawing is never attached here.
            if (number != kDesignLevel) AttachReviewReference(*ed, id, number, false);
            const bool on = !cad::blockReferencesTo(*ed->database(), ReviewBlockName(id, number)).empty();
            m_list->SetItemImage(row, kSwitchColumn, on ? kOnImage : kOffImage);
        }
    }
    // The set widths are the least: a longer value (the time) widens its
    // column, and the list grows to show every column.
    for (int c = 0; c < 6; ++c) m_list->FitColumnToContents(c);
    m_list->FitColumns();
    return true;
}

void CComXrefDlg::OnListClick(ui::NotifyInfo& info) {
    const int row = m_list->GetNextSelectedItem();
    cad::Editor* ed = cad::Editor::current();
    if (row < 0 || !ed || !ed->database()) return;
    cad::Database& db = *ed->database();
    for (cad::ObjectId id : std::vector<cad::ObjectId>(ed->highlighted().begin(), ed->highlighted().end()))
        ed->highlight(id, false);
    if (m_isDesignDrawing && static_cast<size_t>(row) < m_rowElement.size() &&
        m_rowElement[static_cast<size_t>(row)] < m_frames.size())
        ed->highlight(m_frames[m_rowElement[static_cast<size_t>(row)]], true);
    if (info.subItem != kSwitchColumn) return;
    const RowKey key = UnpackKey(m_list->GetItemData(row));
    if (key.number == kDesignLevel) {
        ui::MessageBox(this, "您不能将设计图参照关闭！", "提示", ui::MB_OK | ui::MB_ICONQUESTION);
        return;
    }
    const int image = m_list->GetItemImage(row, kSwitchColumn) == kOnImage ? kOffImage : kOnImage;
    m_list->SetItemImage(row, kSwitchColumn, image);
    UpdateRelationXrefUser(key.id, 0, image);
    const std::string name = ReviewBlockName(key.id, key.number);
    if (image == kOffImage) {
        const auto refs = cad::blockReferencesTo(db, name);
        if (!refs.empty()) db.erase(refs.front()->handle);
        ed->markModified();
        ed->command({"zoom", "e"});
        return;
    }
    ui::WaitCursor wait;
    if (!db.block(name)) {
        m_list->SetItemImage(row, kSwitchColumn, kOffImage);
        ui::MessageBox(this, "该同步图档为不兼容的版本所创建！", "同步错误", ui::MB_OK | ui::MB_ICONQUESTION);
        return;
    }
    auto ref = std::make_unique<cad::BlockReference>();
    ref->name = name;
    // A review copy shows the design drawing at the origin, as its markups do.
    const size_t element = static_cast<size_t>(row) < m_rowElement.size() ? m_rowElement[static_cast<size_t>(row)]
                                                                          : m_frames.size();
    if (m_isDesignDrawing && element < m_frames.size())
        if (auto* frame = db.get<cad::BlockReference>(m_frames[element]))
            ref->position = overStoredFrame(m_elements[element].fileId, *frame);
    if (db.appendEntity(db.modelSpace(), std::move(ref))) {
        ed->markModified();
        ed->command({"zoom", "e"});
    }
}

}  // namespace folio
