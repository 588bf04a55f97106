#include "review/audit_stamp_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <ctime>
#include <filesystem>
#include <optional>

#include "cad/entities/insert.h"
#include "dbops/projects/moved_out.h"
#include "query/people_lists.h"
#include "query/query_pattern.h"
#include "review/review_marks.h"
#include "reviewui/review_copy.h"
#include "reviewui/review_levels.h"
#include "shell/login_values.h"
#include "ui/message_box.h"

namespace folio {

CAuditStampDlg::CAuditStampDlg(ui::Wnd* parent) : Dialog("CAuditStampDlg", "校审图入库", parent) {}

void CAuditStampDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    auto* info = new QGroupBox(QString::fromUtf8("校审图档基本信息"));
    auto* infoLay = new QGridLayout(info);
    const struct {
        const char* label;
        int id;
    } edits[] = {{"校审图名：", IDC_RECORD_NAME}, {"设计图名：", IDC_DESIGN_NAME}, {"校审时间：", IDC_TIME}};
    int r = 0;
    for (const auto& e : edits) {
        infoLay->addWidget(new QLabel(QString::fromUtf8(e.label)), r, 0);
        infoLay->addWidget(Add<ui::Edit>(e.id).widget(), r++, 1);
    }
    lay->addWidget(info, 0, 0, 1, 2);
    lay->addWidget(new QLabel(QString::fromUtf8("红线批注明细：")), 1, 0, 1, 2);
    m_list = &Add<ui::CColorListCtrl>(IDC_LIST, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    lay->addWidget(m_list->widget(), 2, 0, 1, 2);
    lay->addWidget(Add<ui::Button>(ui::IDOK, "入库").widget(), 3, 0);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), 3, 1);
    widget()->resize(420, 400);
    OnNotify(IDC_LIST, ui::NM_DBLCLK, [this](ui::NotifyInfo& n) {
        const int row = m_list->GetNextSelectedItem();
        if (cad::Editor* ed = cad::Editor::current(); ed && ed->database() && row >= 0) m_rows.Click(*ed, row, n.subItem);
    });
}

bool CAuditStampDlg::refuse(const char* text) {
    ui::MessageBox(this, text, "提示", ui::MB_OK);
    EndDialog(ui::IDCANCEL);
    return true;
}

bool CAuditStampDlg::findDesignDrawing(cad::Editor& ed) {
    cad::Database& db = *ed.database();
    if (m_recordId >= 0) {
        long fid = 0;
        if (GetFidByAuditXrefId(m_recordId, fid) != 1) return false;
        m_fileId = fid;
        return true;
    }
    const cad::SelectionFilter filter{cad::Group::str(0, "INSERT")};
    cad::SelectionSet refs;
    std::optional<long> found;
    if (ed.ssget("A", nullptr, nullptr, &filter, refs) == cad::RTNORM) {
        for (cad::ObjectId id : refs) {
            auto* ref = db.get<cad::BlockReference>(id);
            if (!ref) continue;
            long fid = 0;
            if (IsDesignReference(ref->name, &fid)) {
                found = fid;
                break;
            }
            if (IsSystemFrame(ref->name))
                if (auto file = FrameFileId(db, *ref)) found = *file;
        }
    }
    if (!found) return false;
    m_fileId = *found;
    long existing = -1;
    if (GetAuditFidByDrfid(existing, m_fileId, m_level) == 1) {
        m_recordId = existing;
        m_foundInDatabase = true;
    }
    return true;
}

bool CAuditStampDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    cad::Editor* ed = cad::Editor::current();
    if (!ed || !ed->database()) return refuse("当前图档不包含设校审信息，不能入库");
    cad::Database& db = *ed->database();
    const std::optional<long> level = ReadReviewMark(db, kReviewLevelKey);
    if (!level) return refuse("当前图档不包含设校审信息，不能入库");
    m_level = static_cast<int>(*level);
    const int uid = ReadUID();
    if (const auto owner = ReadReviewMark(db, kReviewerKey); owner && *owner != uid)
        return refuse("您不是该校审图的所有人，不能执行入库命令！");
    if (const auto record = ReadReviewMark(db, kReviewRecordKey)) m_recordId = *record;
    std::string name;
    getUserName(uid, name);
    if (const char* word = reviewui::ReviewLevelWord(m_level)) {
        SetWindowText(std::string(word) + "图入库，当前登陆用户：" + name);
        SetDlgItemText(IDC_RECORD_NAME, std::string(word) + "_" + name);
    }
    if (!findDesignDrawing(*ed) || !JudgeForDesProfCheck(m_fileId, 1))
        return refuse("您不是当前设计图档的相关人员，无法进行入库操作！");
    std::vector<std::string> design;
    if (GetFilenameAndTime(m_fileId, design) && design.size() >= 2) {
        SetDlgItemText(IDC_DESIGN_NAME, design[0]);
        SetDlgItemText(IDC_TIME, design[1]);
    }
    EnableDlgItem(ui::IDOK, false);
    const int widths[4] = {40, 25, 185, 130};
    m_rows.Setup(*m_list, widths, true);
    EnableDlgItem(ui::IDOK, !m_rows.Fill(*ed).empty());
    return true;
}

void CAuditStampDlg::OnOK() {
    cad::Editor* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    cad::Database& db = *ed->database();
    AuditFileRecord rec;
    rec.fileName = GetDlgItemText(IDC_RECORD_NAME);
    rec.level = m_level;
    rec.fid = static_cast<int>(m_fileId);
    const bool marked = ReadReviewMark(db, kReviewRecordKey).has_value();
    // A first check-in of a copy without a record of its reviewer makes a
    // new record, whose id the store allocates; one found is rewritten.
    rec.isNew = !marked && !m_foundInDatabase ? 1 : 0;
    rec.recordId = rec.isNew ? -1 : static_cast<int>(m_recordId);
    std::string folder;
    GetZTempPath(260, folder);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &tm);
    const std::string saved = folder + "auditfile_" + std::to_string(m_fileId) + "_" + stamp + ".dxf";
    const std::string copy = folder + "auditfilecpy_" + std::to_string(m_fileId) + "_" + stamp + ".dxf";
    rec.localPath = copy;
    std::vector<RecordPair> notes;
    for (const AnnotationRow& row : m_rows.rows()) notes.push_back({row.plainText, row.stamp, 0});
    // The first check-in's marks go into the stored copy alone; the open
    // drawing takes them once the copy is stored, so a failed store leaves it
    // as it was. The drawing is written as a copy: the document keeps its name.
    reviewui::RemoveLeftReviewCopies(folder);
    reviewui::HeldReviewCopy held;
    const auto writeCopy = [&](long id) {
        std::optional<reviewui::ReviewOwnerMarks> marks;
        if (!marked) marks = reviewui::ReviewOwnerMarks{id, ReadUID()};
        return ed->saveCopy(saved) == cad::RTNORM &&
               held.Make(copy, [&] { return reviewui::WriteReviewCopy(saved, copy, marks); });
    };
    long stored = -1;
    const bool ok = InsertFlieToDataBase(rec, notes, &stored, writeCopy) == 1;
    if (ok) {
        m_recordId = stored;
        if (!marked) {
            WriteReviewMark(db, kReviewRecordKey, stored);
            WriteReviewMark(db, kReviewerKey, ReadUID());
            ed->markModified();
        }
    }
    ui::AfxMessageBox(ok ? "入库成功！" : dbops::RefusedAsMovedOut() ? dbops::kMovedOutRefusal : "入库失败");
    EndDialog(ui::IDOK);
}

}  // namespace folio
