/*
 * Checks the open review copy in to the database together with its annotations. OnInitDialog reads
 * the review marks, finds the design drawing behind the copy, tests the user and fills the list; a
 * failed test shows a message and closes the dialog. OnOK then builds a plan and a set of steps
 * from the members filled there, and CheckInReview carries them out. m_recordId, m_fileId and
 * m_foundInDatabase carry the findings from opening to storing and decide whether a record is
 * created or rewritten.
 */
#include "review/audit_stamp_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <ctime>
#include <optional>

#include "cad/entities/insert.h"
#include "adodb/adodb.h"
#include "dbops/settings/workstation.h"
#include "dbops/sql/write_refusal.h"
#include "query/people_lists.h"
#include "query/query_pattern.h"
#include "review/review_marks.h"
#include "reviewui/review_checkin.h"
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
    // Single selection, because the double-click handler acts on the one selected row.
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

// Returns true so that OnInitDialog can hand the result straight back after closing the dialog.
bool CAuditStampDlg::refuse(const char* text) {
    ui::MessageBox(this, text, "提示", ui::MB_OK);
    EndDialog(ui::IDCANCEL);
    return true;
}

bool CAuditStampDlg::findDesignDrawing(cad::Editor& ed) {
    cad::Database& db = *ed.database();
    // A known record leads directly to its design drawing; the references in the drawing are
    // searched only without one.
    if (m_recordId >= 0) {
        long fid = 0;
        if (GetFidByAuditXrefId(m_recordId, fid) != 1) return false;
        m_fileId = fid;
        return true;
    }
    const cad::SelectionFilter filter{cad::Group::str(0, "INSERT")};
    cad::SelectionSet refs;
    // A design reference ends the search, while a system frame is only a provisional answer that a
    // later one replaces. Frames of files 12 and 15 followed by a design reference to 7 give 7;
    // without that reference the result is 15.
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
    // A record of this design drawing at the same level is taken over, and the flag makes OnOK
    // rewrite it instead of creating another.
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
    // Only a mark naming another user refuses; a copy without a reviewer mark goes on.
    if (const auto owner = ReadReviewMark(db, kReviewerKey); owner && *owner != uid)
        return refuse("您不是该校审图的所有人，不能执行入库命令！");
    // Must be read before findDesignDrawing, which chooses its way by m_recordId.
    if (const auto record = ReadReviewMark(db, kReviewRecordKey)) m_recordId = *record;
    std::string name;
    getUserName(uid, name);
    // A level without a word leaves title and record name as they were.
    if (const char* word = reviewui::ReviewLevelWord(m_level)) {
        SetWindowText(std::string(word) + "图入库，当前登陆用户：" + name);
        SetDlgItemText(IDC_RECORD_NAME, std::string(word) + "_" + name);
    }
    // The order matters: findDesignDrawing fills m_fileId, which the right check then uses. Either
    // failure gives the same message.
    if (!findDesignDrawing(*ed) || !JudgeForDesProfCheck(m_fileId, 1))
        return refuse("您不是当前设计图档的相关人员，无法进行入库操作！");
    std::vector<std::string> design;
    if (GetFilenameAndTime(m_fileId, design) && design.size() >= 2) {
        SetDlgItemText(IDC_DESIGN_NAME, design[0]);
        SetDlgItemText(IDC_TIME, design[1]);
    }
    // Storing stays disabled until Fill has found at least one annotation.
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
    std::vector<RecordPair> notes;
    // The notes are the rows Fill read when the dialog opened; the drawing is not searched again.
    for (const AnnotationRow& row : m_rows.rows()) notes.push_back({row.plainText, row.stamp, 0});
    reviewui::ReviewCheckinPlan plan;
    plan.marked = ReadReviewMark(db, kReviewRecordKey).has_value();
    // A first check-in of a copy without a record of its reviewer makes a
    // new record; one found is rewritten.
    plan.isNew = !plan.marked && !m_foundInDatabase;
    plan.recordId = m_recordId;
    plan.reviewer = ReadUID();
    plan.designFid = m_fileId;
    GetZTempPath(260, plan.folder);
    plan.noFolderText = dbops::NoCheckinFolderText();
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // Hyphens separate the time parts here, unlike the colons of AnnotationTimeNow, so this text
    // never equals an annotation's stamp.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &tm);
    plan.stamp = stamp;
    rec.isNew = plan.isNew ? 1 : 0;
    // Taken before any step runs, so that steps.refused and the final message both look at
    // failures from the same point on.
    const uint64_t mark = adodb::FailureMark();
    // The steps borrow ed, rec and notes from this call, so they may run only before OnOK returns.
    reviewui::ReviewCheckinSteps steps;
    // Written as a copy: the document keeps its name.
    steps.saveDrawing = [&](const std::string& path) { return ed->saveCopy(path) == cad::RTNORM; };
    steps.nextId = [] { return static_cast<long>(GetTableNewId2("id", "auditxref")); };
    // The id and the path of the copy are known only while the check-in runs, so rec is completed
    // here just before it is stored.
    steps.store = [&](long id, const std::string& copy) {
        rec.recordId = static_cast<int>(id);
        rec.localPath = copy;
        return InsertFlieToDataBase(rec, notes) == 1;
    };
    steps.refused = [mark] { return dbops::WriteRefusalText(mark) != nullptr; };
    const reviewui::ReviewCheckinResult done = reviewui::CheckInReview(plan, steps);
    if (done.stored) {
        m_recordId = done.recordId;
        // The open drawing names what was stored only now.
        if (!plan.marked) {
            WriteReviewMark(db, kReviewRecordKey, done.recordId);
            WriteReviewMark(db, kReviewerKey, plan.reviewer);
            ed->markModified();
        }
    }
    // The check-in's own refusal comes first, then one the database gave since mark, and the
    // general failure text last.
    const char* refusal = !done.refusal.empty() ? done.refusal.c_str() : dbops::WriteRefusalText(mark);
    ui::AfxMessageBox(done.stored ? reviewui::kReviewStoredText : refusal ? refusal : reviewui::kReviewFailedText);
    // IDOK means that storing was attempted, not that it succeeded; the message box tells which.
    EndDialog(ui::IDOK);
}

}  // namespace folio
