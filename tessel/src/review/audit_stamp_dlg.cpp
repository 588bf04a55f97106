/*
 * Runs two dialogs over the redline annotations of the open drawing: one checks the drawing in as
 * a review, the other only shows, hides and flashes annotations. Both fill their list from
 * ListAnnotationTexts, and a row number is also the index into m_rows, which is how a click finds
 * its annotation. After that the bulb image holds the visible state. The check-in dialog settles
 * role, owner, record and design drawing while it opens; OK relies on those values, hands the
 * steps to CheckInReview, and marks and renames the drawing once it is stored.
 */
#include "review/audit_stamp_dlg.h"

#include <QGridLayout>
#include <QLabel>

#include <filesystem>

#include "adodb/adodb.h"
#include "app.h"
#include "cad/editor.h"
#include "cad/sds_resbuf.h"
#include "dbops/settings/workstation.h"
#include "drawing_walk.h"
#include "reviewui/review_checkin.h"
#include "reviewui/review_copy.h"
#include "reviewui/review_levels.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"
#include "win/gbk.h"

namespace tessel {

namespace sds = cad::sds;

namespace {

// Bulb image numbers that double as the row's state: clicks read and change the image, while
// AnnotationRow::visible only serves to fill the list.
constexpr int kShown = 1, kHidden = 2;

// Ends the dialog but not the calling function, so the caller has to return right after it.
void closeWith(ui::Dialog& d, const char* text) {
    ui::MessageBox(&d, text, "提示", ui::MB_OK | ui::MB_ICONQUESTION);
    d.EndDialog(ui::IDCANCEL);
}

// One row per annotation: number, bulb, text, time stamp; the row value is
// the row index.
void addNoteRows(CColorListCtrl& list, const std::vector<AnnotationRow>& rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        const int row = list.InsertItem(static_cast<int>(i), std::to_string(i + 1));
        list.SetItemText(row, 2, rows[i].content);
        list.SetItemImage(row, 1, rows[i].visible ? kShown : kHidden);
        list.SetItemText(row, 3, rows[i].stamp);
        list.SetItemData(row, row);
    }
    // The set widths are the least: a longer text (the time) widens its
    // column, and the list grows to show every column.
    for (int c = 0; c < 4; ++c) list.FitColumnToContents(c);
    list.FitColumns();
}

void addNoteColumns(CColorListCtrl& list, const int widths[4], int firstFormat, int otherFormat) {
    list.SetExStyle(ui::LVS_EX_GRIDLINES);
    const char* headings[4] = {"序号", "开", "批注内容", "批注时间"};
    // The bulb column is centred whatever formats are passed; firstFormat goes to column 0 and
    // otherFormat to columns 2 and 3.
    for (int c = 0; c < 4; ++c) list.InsertColumn(c, headings[c], c == 1 ? ui::LVCFMT_CENTER : c == 0 ? firstFormat : otherFormat, widths[c]);
    list.SetImageList(IDB_BULBS, ui::RGB(255, 0, 255));
}

}  // namespace

CAuditStampDlg::CAuditStampDlg(ui::Wnd* parent) : Dialog("CAuditStampDlg", "校审图入库", parent) {}

void CAuditStampDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    const struct {
        const char* label;
        int id;
    } edits[] = {{"校审图名称：", IDC_REVIEW_NAME}, {"设计图名称：", IDC_DESIGN_NAME}, {"校审时间：", IDC_REVIEW_TIME}};
    int r = 0;
    for (const auto& e : edits) {
        lay->addWidget(new QLabel(QString::fromUtf8(e.label)), r, 0);
        lay->addWidget(Add<ui::Edit>(e.id).widget(), r++, 1, 1, 2);
    }
    lay->addWidget(new QLabel(QString::fromUtf8("红线批注明细：")), r++, 0);
    m_list = &Add<CColorListCtrl>(IDC_NOTES);
    lay->addWidget(m_list->widget(), r++, 0, 1, 3);
    lay->addWidget(Add<ui::Button>(ui::IDOK, "入库").widget(), r, 1);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), r, 2);
    widget()->resize(420, 420);
    OnNotify(IDC_NOTES, ui::NM_CLICK, [this](ui::NotifyInfo& n) { click(n.item, n.subItem); });
}

// Each refusal ends the dialog and returns before the list gets its columns. The order matters:
// the role is needed to look up a record, and the design drawing must be known before the user's
// part in it can be judged.
bool CAuditStampDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    const std::optional<std::string> role = ReviewMark("REQUIRED");
    if (!role) {
        closeWith(*this, "当前图档不包含设校审信息，不能入库");
        return true;
    }
    m_role = std::atoi(role->c_str());
    std::string uid = ReadUIDText();
    const std::optional<std::string> owner = ReviewMark("UIDREQUIRE");
    // A drawing without an owner mark passes, as before a first check-in, because OnOK writes that
    // mark only after storing. With one, only the same user goes on, letter case ignored.
    if (owner && !win::textEqualsNoCase(Trimmed(*owner), uid)) {
        closeWith(*this, "您不是该校审图的所有人，不能执行入库命令！");
        return true;
    }
    // Without this mark m_recordId keeps its -1, which selects the first branch below.
    if (const std::optional<std::string> record = ReviewMark("VOVUZ_ERAVEDEDI")) m_recordId = std::atol(record->c_str());
    std::string first, name;
    Vaultdb().getUserInformation(uid, first, name, 0);
    const char* kind = reviewui::ReviewLevelWord(m_role);
    if (kind) {
        SetDlgItemText(IDC_REVIEW_NAME, std::string(kind) + "_" + name);
        SetWindowText(std::string(kind) + "图入库，当前登陆用户：" + name);
    }
    CTesselApp& app = TheApp();
    // The two branches work in opposite directions. Without a record number the design drawing
    // comes from the review context, and a record is sought by that drawing and the role; with
    // one, the design drawing is looked up from the record.
    if (m_recordId == -1) {
        app.FindReviewContext();
        int markup = -1;
        Vaultdb().GetAuditFidByDrfid(markup, app.reviewId, m_role);
        if (markup != -1) {
            m_recordId = markup;
            // Tells OnOK that the number belongs to an existing record although the drawing itself
            // carries no mark, so no new record is made.
            m_found = true;
        }
    } else {
        int fid = 0;
        if (Vaultdb().GetFidByAuditXrefId(m_recordId, fid)) {
            app.reviewId = fid;
            app.reviewKind = 1;
        }
    }
    if (!Vaultdb().JudgeForDesProfCheck(app.reviewId, app.reviewKind)) {
        ui::MessageBox(this, "您不是当前设计图档的相关人员，无法进行入库操作！", "提示", ui::MB_OK);
        EndDialog(ui::IDCANCEL);
        return true;
    }
    std::vector<std::string> texts;
    Vaultdb().GetFilenameAndTime(app.reviewId, texts);
    if (!texts.empty()) SetDlgItemText(IDC_DESIGN_NAME, texts[0]);
    if (texts.size() > 1) SetDlgItemText(IDC_REVIEW_TIME, texts[1]);
    // Kept in the dialog because app.reviewId belongs to the whole application, while OnOK must
    // store under the drawing shown here.
    m_designFid = app.reviewId;
    const int widths[4] = {40, 25, 185, 130};
    addNoteColumns(*m_list, widths, ui::LVCFMT_CENTER, ui::LVCFMT_CENTER);
    fill();
    return true;
}

void CAuditStampDlg::fill() {
    // OK stays off until at least one annotation is found, so a drawing without remarks cannot be
    // checked in from here.
    if (auto* ok = GetDlgItem(ui::IDOK)) ok->EnableWindow(false);
    m_list->DeleteItems(ui::RC_ANY);
    // Emptied before the loop below so that a second fill does not double the notes. The array
    // follows the order of m_rows and is what the store step passes on.
    AuditNoteArray.clear();
    // The chunks are wanted here because this content is stored as the remark, not just listed.
    m_rows = ListAnnotationTexts(true);
    if (!m_rows.empty())
        if (auto* ok = GetDlgItem(ui::IDOK)) ok->EnableWindow(true);
    addNoteRows(*m_list, m_rows);
    for (const AnnotationRow& r : m_rows) {
        vaultdb::AuditNoteItem note;
        note.content = r.content;
        note.modifyTime = r.stamp;
        AuditNoteArray.push_back(note);
    }
}

void CAuditStampDlg::click(int row, int column) {
    // A click on no row can bring a row of -1.
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    const AnnotationRow& r = m_rows[static_cast<size_t>(row)];
    std::vector<EntityName> entities{r.text};
    // Only polylines with the text's stamp join it, so other entity types of the annotation are
    // left alone here, unlike in CSHAuditDlg.
    for (EntityName e : EntitiesOfStamp(r.stamp, "LWPOLYLINE")) entities.push_back(e);
    sds::redraw({}, 4);
    if (column == 1) {
        const int image = m_list->GetItemImage(row, 1) == kShown ? kHidden : kShown;
        m_list->SetItemImage(row, 1, image);
        for (EntityName e : entities) SetVisible(e, image == kShown);
        return;
    }
    // Six steps starting visible end hidden after about 600 ms; the last argument then restores
    // the state the bulb shows.
    FlashAnnotation(entities, 6, false, m_list->GetItemImage(row, 1) != kHidden);
}

void CAuditStampDlg::OnOK() {
    const std::string reviewName = GetDlgItemText(IDC_REVIEW_NAME);
    const std::string uid = ReadUIDText();
    cad::Editor* ed = cad::Editor::current();
    if (!ed || !ed->database()) return;
    reviewui::ReviewCheckinPlan plan;
    // A copy checked in before names its record; a first check-in files under
    // its reviewer's record of the drawing, or under a new one.
    plan.marked = ReviewMark("VOVUZ_ERAVEDEDI").has_value();
    // Three cases: a marked drawing is not new; an unmarked one whose record was found is not new
    // either; unmarked with none found is new, and recordId is then still -1.
    plan.isNew = !plan.marked && !m_found;
    plan.recordId = m_recordId;
    plan.reviewer = std::atol(uid.c_str());
    plan.designFid = m_designFid;
    Vaultdb().GetZTempPath(260, plan.folder);
    plan.noFolderText = dbops::NoCheckinFolderText();
    // Hyphens also part the time, as in 14-05-09, because a Windows file name cannot contain
    // colons.
    plan.stamp = LocalTimeText("%Y-%m-%d %H-%M-%S");
    // Taken before any step runs, so that the refused step and the final message both ask about
    // failures from the same starting point.
    const uint64_t mark = adodb::FailureMark();
    reviewui::ReviewCheckinSteps steps;
    // Written as a copy: the open drawing is renamed only once it is stored.
    steps.saveDrawing = [&](const std::string& path) { return ed->saveCopy(path) == cad::RTNORM; };
    steps.nextId = [] { return static_cast<long>(Vaultdb().getNewTableID("auditxref_id", "zunro_auditxref")); };
    steps.store = [&](long id, const std::string& copy) {
        // Only a return of exactly 1 counts as stored.
        return Vaultdb().InsertFlieToDataBase(reviewName, copy, m_role, m_designFid, id, plan.isNew ? 1 : 0,
                                              &AuditNoteArray) == 1;
    };
    steps.refused = [mark] { return !WriteRefusal(mark).empty(); };
    const reviewui::ReviewCheckinResult done = reviewui::CheckInReview(plan, steps);
    if (done.stored) {
        const auto quietly = [](const ResBuf& command) {
            sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, 0));
            sds::command(command);
            sds::setvar("CMDECHO", sds::Item(sds::RTSHORT, 1));
        };
        // Written only on the first check-in. When the copy is opened again, these two marks lead
        // OnInitDialog straight to its record and keep other users out.
        if (!plan.marked) {
            m_recordId = done.recordId;
            m_found = false;
            WriteReviewMark("VOVUZ_ERAVEDEDI", std::to_string(done.recordId));
            WriteReviewMark("UIDREQUIRE", uid);
        }
        // The open drawing becomes the review drawing in the temporary
        // folder, marks included; the file written before the store makes
        // way for it.
        std::error_code ec;
        // The error_code form reports a failed removal through ec instead of throwing out of the
        // handler.
        std::filesystem::remove(done.saved, ec);
        quietly(ResBuf{sds::Item(sds::RTSTR, "saveas"), sds::Item(sds::RTSTR, " "), sds::Item(sds::RTSTR, done.saved)});
    }
    // The most specific reason wins: the check-in's own text, then the library's refusal, then the
    // general failure text.
    std::string refusal = !done.refusal.empty() ? done.refusal : WriteRefusal(mark);
    if (refusal.empty()) refusal = reviewui::kReviewFailedText;
    ui::MessageBox(this, done.stored ? reviewui::kReviewStoredText : refusal.c_str(), "", ui::MB_OK);
    // IDOK means the attempt is over, whether or not the drawing was stored; a refusal closes the
    // dialog too.
    EndDialog(ui::IDOK);
}

CSHAuditDlg::CSHAuditDlg(ui::Wnd* parent) : Dialog("CSHAuditDlg", "红线批注管理", parent) {}

void CSHAuditDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    m_list = &Add<CColorListCtrl>(IDC_NOTES);
    lay->addWidget(m_list->widget(), 0, 0, 1, 4);
    lay->addWidget(Add<ui::Button>(IDC_ALL_ON, "全开").widget(), 1, 0);
    lay->addWidget(Add<ui::Button>(IDC_ALL_OFF, "全关").widget(), 1, 1);
    lay->addWidget(Add<ui::Button>(ui::IDOK, "OK").widget(), 1, 2);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), 1, 3);
    widget()->resize(400, 360);
    OnNotify(IDC_NOTES, ui::NM_CLICK, [this](ui::NotifyInfo& n) { click(n.item, n.subItem); });
    OnCommand(IDC_ALL_ON, [this] { showAll(true); });
    OnCommand(IDC_ALL_OFF, [this] { showAll(false); });
}

bool CSHAuditDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    const int widths[4] = {40, 24, 160, 130};
    addNoteColumns(*m_list, widths, ui::LVCFMT_LEFT, ui::LVCFMT_LEFT);
    // The content comes from group 1 alone here; the rows are only listed, not stored.
    m_rows = ListAnnotationTexts(false);
    addNoteRows(*m_list, m_rows);
    return true;
}

void CSHAuditDlg::click(int row, int column) {
    if (row < 0 || row >= static_cast<int>(m_rows.size())) return;
    const std::string& stamp = m_rows[static_cast<size_t>(row)].stamp;
    sds::redraw({}, 4);
    const int image = m_list->GetItemImage(row, 1);
    if (column == 1) {
        const int now = image == kShown ? kHidden : kShown;
        m_list->SetItemImage(row, 1, now);
        // No type is given, so everything with this stamp changes together.
        ShowAnnotation(stamp, now == kShown);
        return;
    }
    if (image != kShown && image != kHidden) return;
    // Starts with the opposite of the present state, so the first step is already noticeable: a
    // shown annotation goes hidden, shown, hidden and is then shown again; a hidden one goes
    // shown, hidden, shown and ends hidden.
    FlashAnnotation(EntitiesOfStamp(stamp), 3, image == kShown, image == kShown);
}

void CSHAuditDlg::showAll(bool visible) {
    // Goes by the annotated entities rather than the rows, which also reaches those that have no
    // text in the list. The bulbs are then set to match.
    for (EntityName e : AnnotatedEntities()) SetVisible(e, visible);
    for (int r = 0; r < m_list->GetItemCount(); ++r) m_list->SetItemImage(r, 1, visible ? kShown : kHidden);
}

}  // namespace tessel
