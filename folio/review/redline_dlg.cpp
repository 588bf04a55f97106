/*
 * Draws redline annotations, a shape with a leader and a text, and changes the text of existing
 * ones. For a new one, a Draw method asks for the points, adds polylines and works out where the
 * text goes; OnOK then adds the text, fits the leader to its width and groups the parts. For an
 * existing one, SetExisting comes before the dialog and OnOK replaces the contents. m_slots and
 * m_text hold the entity ids, and the time in m_stamp, written to the extended data of the parts,
 * is how okEdit finds them again.
 */
#include "review/redline_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <cmath>

#include "cad/entities/text.h"
#include "dbops/review/annotation_rules.h"
#include "dbops/review/assignments.h"
#include "dbops/sql/conn.h"
#include "review/annotations.h"
#include "review/review_marks.h"
#include "reviewui/review_levels.h"
#include "reviewui/review_lists.h"
#include "ui/message_box.h"
#include "win/gbk.h"

namespace folio {

namespace {

constexpr const char* kTextPrompt = "\n请选择批注文字的插入点：";

// Squared distance in the drawing plane; z is ignored. It serves for comparison, and
// DrawArrowLeader takes the root where it needs a length.
double dist2(const cad::Point3d& a, const cad::Point3d& b) {
    return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

// The vertex nearest to p; a later one wins only when strictly nearer.
cad::Point3d nearestVertex(const cad::LwPolyline& pl, const cad::Point3d& p) {
    cad::Point3d best;
    // -1 means no vertex seen yet, as a squared distance cannot be negative. A polyline without
    // vertices gives a default point.
    double bestD = -1;
    for (const auto& v : pl.points) {
        const cad::Point3d q{v.x, v.y, pl.elevation};
        const double d = dist2(q, p);
        if (bestD < 0 || d < bestD) {
            best = q;
            bestD = d;
        }
    }
    return best;
}

std::string trimBlanks(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

}  // namespace

CRedlineDlg::CRedlineDlg(ui::Wnd* parent) : Dialog("CRedlineDlg", "红线批注", parent) {}

void CRedlineDlg::LoadAuditParam() { m_param = folio::LoadAuditParam(); }

// Gives null also when the editor has no database, so callers need just one test before they use
// ed->database().
cad::Editor* CRedlineDlg::editor() const {
    cad::Editor* ed = cad::Editor::current();
    return ed && ed->database() ? ed : nullptr;
}

cad::Entity* CRedlineDlg::entity(cad::ObjectId id) const {
    cad::Editor* ed = editor();
    return ed && id ? dynamic_cast<cad::Entity*>(ed->database()->object(id)) : nullptr;
}

void CRedlineDlg::redraw() {
    if (cad::Editor* ed = editor()) ed->command({"REDRAWALL"});
}

// The caller's id is cleared even if the object is already gone, so a slot does not keep a stale
// id and a second call does nothing.
void CRedlineDlg::erase(cad::ObjectId& id) {
    cad::Editor* ed = editor();
    if (ed && id && ed->database()->object(id)) {
        ed->database()->erase(ed->database()->handleOf(id));
        ed->markModified();
    }
    id = {};
}

// Takes back what a Draw method has put in the slots. m_text is not touched; for a new annotation
// it is set in okNew, after the last point where this can run.
void CRedlineDlg::eraseDrawn() {
    for (cad::ObjectId& id : m_slots) erase(id);
    redraw();
}

std::vector<cad::ObjectId> CRedlineDlg::DrawnEntities() const {
    std::vector<cad::ObjectId> out;
    for (cad::ObjectId id : m_slots)
        if (id) out.push_back(id);
    if (m_text) out.push_back(m_text);
    return out;
}

// The database owns the polyline once it is appended; the returned pointer is for reading its id,
// and is null without an open drawing. m_stamp must be set before the call, because it goes into
// the extended data here.
cad::LwPolyline* CRedlineDlg::addPolyline(const std::vector<cad::Point3d>& pts, bool arrowHead, double headWidth) {
    cad::Editor* ed = editor();
    if (!ed) return nullptr;
    auto pl = std::make_unique<cad::LwPolyline>();
    pl->layer = "0";
    pl->color = 1;
    for (const cad::Point3d& p : pts) {
        cad::LwPolyline::Vertex v;
        v.x = p.x;
        v.y = p.y;
        v.startWidth = v.endWidth = m_param.lineWidth;
        pl->points.push_back(v);
    }
    if (arrowHead && !pl->points.empty()) {
        // Segment widths belong to the vertex where the segment starts. Going from 0 to headWidth
        // makes the first segment a filled triangle with its tip at the first point; the later
        // segments keep the line width.
        pl->points[0].startWidth = 0;
        pl->points[0].endWidth = headWidth;
    }
    pl->setXdata(kReviewApp, {cad::Group::str(1000, m_stamp)});
    auto* stored = static_cast<cad::LwPolyline*>(ed->database()->appendEntity(std::move(pl)));
    ed->markModified();
    redraw();
    return stored;
}

void CRedlineDlg::LayoutByAngle(double a, int flag, int& attachment, int& direction) {
    dbops::AnnotationLayoutByAngle(a, flag, attachment, direction);
}

// The rubber band starts at from, while the side on which the text lies is judged by the angle
// from base. Enter takes fallback as the point; another result cancels, and the caller must then
// remove what it has drawn.
bool CRedlineDlg::takeTextPoint(const cad::Point3d& from, const cad::Point3d& base, const cad::Point3d& fallback) {
    cad::Editor* ed = editor();
    if (!ed) return false;
    cad::Point3d p3;
    const int r = ed->getPoint(kTextPrompt, &from, p3);
    if (r == cad::RTNONE) p3 = fallback;
    else if (r != cad::RTNORM) return false;
    LayoutByAngle(cad::angleOf(base, p3), m_param.textPosFlag, m_attachment, m_direction);
    m_textPoint = p3;
    // The leader ends in a short level stroke one text height long, towards the text. With the
    // point at x = 100 and a height of 3.5 it ends at 103.5 for direction 0, otherwise at 96.5.
    m_textT = {m_direction == 0 ? p3.x + m_param.textHeight : p3.x - m_param.textHeight, p3.y, p3.z};
    return true;
}

void CRedlineDlg::addLeader(std::vector<cad::Point3d> pts) {
    pts.push_back(m_textPoint);
    pts.push_back(m_textT);
    // Pictures from 3 on are drawn as separate entities with slot 0 taken by the shape, so their
    // leader goes to slot 1. Below 3 the shape and leader are one polyline in slot 0. pictureType
    // must therefore match the Draw method that runs, and leaderPolyline must use the same split.
    const bool second = m_param.pictureType >= 3;
    cad::LwPolyline* pl = addPolyline(pts);
    (second ? m_slots[1] : m_slots[0]) = pl ? pl->id() : cad::ObjectId{};
    // Text above the line starts where the level stroke starts, not at its end. This has to follow
    // addPolyline, which needs the end of the stroke.
    if (m_param.textPosFlag == 0) m_textT.x = m_textPoint.x;
}

cad::LwPolyline* CRedlineDlg::leaderPolyline() const {
    cad::Editor* ed = editor();
    const cad::ObjectId id = m_param.pictureType >= 3 ? m_slots[1] : m_slots[0];
    return ed && id ? ed->database()->get<cad::LwPolyline>(id) : nullptr;
}

bool CRedlineDlg::twoCorners(const char* first, const char* second, bool rectangle, cad::Point3d& p1, cad::Point3d& p2) {
    cad::Editor* ed = editor();
    if (!ed) return false;
    if (ed->getPoint(first, nullptr, p1) != cad::RTNORM) return false;
    const int r = rectangle ? ed->getCorner(second, p1, p2) : ed->getPoint(second, &p1, p2);
    if (r != cad::RTNORM) return false;
    // Taken once, after both points are known and before the first entity is added, so that the
    // parts of one annotation carry the same time.
    m_stamp = AnnotationTimeNow();
    return true;
}

bool CRedlineDlg::DrawArrowLeader() {
    cad::Point3d p1, p2;
    if (!twoCorners("请选择箭头引线的第一个插入点[原点]：", "请选择箭头引线的下一个插入点：", false, p1, p2)) return false;
    const double a = cad::angleOf(p1, p2);
    const double size = m_param.arrowSize;
    const cad::Point3d q{p1.x + size * std::cos(a), p1.y + size * std::sin(a), p1.z};
    const double w = size * dbops::kArrowHeadRatio;
    // The head needs a line longer than itself. With size 5, a line from (0,0) to (10,0) gets the
    // extra vertex (5,0) and a head; one to (4,0) stays a plain line of two points.
    const bool head = std::sqrt(dist2(p1, p2)) > size;
    const std::vector<cad::Point3d> shape = head ? std::vector<cad::Point3d>{p1, q, p2} : std::vector<cad::Point3d>{p1, p2};
    // Shows the shape while the text point is being chosen. It is not in a slot, so both ways out
    // must erase it through previewId.
    cad::LwPolyline* preview = addPolyline(shape, head, w);
    cad::ObjectId previewId = preview ? preview->id() : cad::ObjectId{};
    if (!takeTextPoint(p2, p2, p2)) {
        erase(previewId);
        redraw();
        return false;
    }
    std::vector<cad::Point3d> pts = shape;
    pts.push_back(m_textPoint);
    pts.push_back(m_textT);
    // Repeats the steps of addLeader because that one passes no head to addPolyline.
    cad::LwPolyline* leader = addPolyline(pts, head, w);
    m_slots[0] = leader ? leader->id() : cad::ObjectId{};
    if (m_param.textPosFlag == 0) m_textT.x = m_textPoint.x;
    erase(previewId);
    redraw();
    return true;
}

bool CRedlineDlg::drawRectangle(bool diagonals) {
    cad::Point3d p1, p2;
    if (!twoCorners("请选择矩形引线的第一个插入点[原点]：", "请选择矩形引线的下一个插入点：", true, p1, p2)) return false;
    const cad::Point3d cb{p2.x, p1.y, p1.z}, ca{p1.x, p2.y, p1.z};
    // One stroke has to cover four sides and two diagonals and end at p2, where the leader goes
    // on. Three lines meet at each corner, so this cannot be done without repeating one: the
    // diagonal between cb and ca is drawn twice. The plain rectangle simply starts and ends at p2.
    const std::vector<cad::Point3d> shape = diagonals ? std::vector<cad::Point3d>{p1, cb, ca, p1, p2, cb, ca, p2}
                                                      : std::vector<cad::Point3d>{p2, cb, p1, ca, p2};
    cad::LwPolyline* preview = addPolyline(shape);
    cad::ObjectId previewId = preview ? preview->id() : cad::ObjectId{};
    if (!takeTextPoint(p2, p2, p2)) {
        erase(previewId);
        redraw();
        return false;
    }
    addLeader(shape);
    erase(previewId);
    redraw();
    return true;
}

bool CRedlineDlg::DrawRectLeader() { return drawRectangle(false); }
bool CRedlineDlg::DrawRectLeader2() { return drawRectangle(true); }

bool CRedlineDlg::drawEllipse(const char* first, const char* second, bool cross) {
    cad::Editor* ed = editor();
    cad::Point3d p1, p2;
    if (!ed || !twoCorners(first, second, true, p1, p2)) return false;
    const cad::Point3d cb{p2.x, p1.y, p1.z}, ca{p1.x, p2.y, p1.z};
    const cad::Point3d m{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, p1.z};
    // Lies below or above the centre depending on where p2 is. For corners (0,0) and (10,6) the
    // centre is (5,3), the first axis ends at (0,3) and this point is (5,6).
    const cad::Point3d bottom{m.x, p2.y, p1.z};
    // With PELLIPSE at 1 the ELLIPSE command makes a polyline instead of a true ellipse. The code
    // below depends on that for the line width and the vertices.
    ed->sysvars().set("PELLIPSE", 1);
    cad::Entity* before = ed->lastEntity();
    const int r = ed->command({cad::InputItem::text_("ELLIPSE"), cad::InputItem::text_("C"), cad::InputItem::point_(m),
                               cad::InputItem::point_({p1.x, m.y, p1.z}), cad::InputItem::point_(bottom)});
    ed->sysvars().set("PELLIPSE", 0);
    cad::Entity* made = ed->lastEntity();
    // The command returns no entity, so the new one is recognised by the last entity having
    // changed. If it has not, or is no polyline, the method gives up before touching an older
    // entity.
    auto* ellipse = made != before ? dynamic_cast<cad::LwPolyline*>(made) : nullptr;
    if (r != cad::RTNORM || !ellipse) return false;
    // The command knows nothing of the annotation style, so colour, width and stamp are set
    // afterwards, as addPolyline does for its own lines.
    ellipse->color = 1;
    for (auto& v : ellipse->points) v.startWidth = v.endWidth = m_param.lineWidth;
    ellipse->setXdata(kReviewApp, {cad::Group::str(1000, m_stamp)});
    m_slots[0] = ellipse->id();
    ed->markModified();
    redraw();
    cad::Point3d from = bottom, base = nearestVertex(*ellipse, p2);
    cad::Point3d fallback = base;
    if (cross) {
        // The strokes of the cross run between the outline's vertices nearest to the picked
        // corners, because the corners themselves lie outside the ellipse. The leader then starts
        // at e2, the end of the first stroke.
        const cad::Point3d e1 = nearestVertex(*ellipse, p1), e2 = nearestVertex(*ellipse, p2);
        const cad::Point3d e3 = nearestVertex(*ellipse, ca), e4 = nearestVertex(*ellipse, cb);
        cad::LwPolyline* s1 = addPolyline({e1, e2});
        cad::LwPolyline* s2 = addPolyline({e3, e4});
        m_slots[2] = s1 ? s1->id() : cad::ObjectId{};
        m_slots[3] = s2 ? s2->id() : cad::ObjectId{};
        from = base = fallback = e2;
    }
    if (!takeTextPoint(from, base, fallback)) {
        // The parts are already in their slots here, unlike the previews of the arrow and the
        // rectangle, so emptying the slots removes them.
        eraseDrawn();
        return false;
    }
    addLeader({cross ? base : bottom});
    redraw();
    return true;
}

bool CRedlineDlg::DrawRoundLeader() {
    return drawEllipse("请选择类圆形引线的第一个角点[原点]：", "请选择类圆形引线的第二个角点：", false);
}

bool CRedlineDlg::DrawRoundCrossLeader() {
    return drawEllipse("请选择类圆形带叉引线的第一个角点[原点]：", "请选择类圆形带叉引线的第二个角点：", true);
}

bool CRedlineDlg::DrawCrossLeader() {
    cad::Point3d p1, p2;
    if (!twoCorners("请选择打叉引线的第一个角点[原点]：", "请选择打叉引线的第二个插入点：", true, p1, p2)) return false;
    const cad::Point3d cb{p2.x, p1.y, p1.z}, ca{p1.x, p2.y, p1.z};
    cad::LwPolyline* s1 = addPolyline({p1, p2});
    cad::LwPolyline* s2 = addPolyline({ca, cb});
    m_slots[0] = s1 ? s1->id() : cad::ObjectId{};
    // Slot 1 stays free for the leader that addLeader puts there for this picture.
    m_slots[2] = s2 ? s2->id() : cad::ObjectId{};
    if (!takeTextPoint(p2, p2, p2)) {
        eraseDrawn();
        return false;
    }
    addLeader({p2});
    redraw();
    return true;
}

bool CRedlineDlg::DrawConfiguredLeader() {
    return reviewui::DrawLeaderOfPicture(*this, m_param.pictureType);
}

// Must be called before the dialog is shown: OnInitDialog fills the edit field from m_existing
// only when m_edit is set, and OnOK and OnCancel also decide by it.
void CRedlineDlg::SetExisting(std::string contents, cad::ObjectId text) {
    m_existing = std::move(contents);
    m_text = text;
    m_edit = true;
}

void CRedlineDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    m_types = &Add<ui::ListCtrl>(IDC_TYPES, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    m_stock = &Add<ui::ListCtrl>(IDC_STOCK, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    lay->addWidget(new QLabel(QString::fromUtf8("批注术语类型")), 0, 0);
    lay->addWidget(new QLabel(QString::fromUtf8("规范批注术语")), 0, 1, 1, 2);
    lay->addWidget(m_types->widget(), 1, 0);
    lay->addWidget(m_stock->widget(), 1, 1, 1, 2);
    lay->addWidget(new QLabel(QString::fromUtf8("批注内容：")), 2, 0);
    lay->addWidget(Add<ui::Edit>(IDC_TEXT, "", ui::ES_MULTILINE).widget(), 3, 0, 1, 3);
    lay->addWidget(Add<ui::Button>(IDC_STYLE_BUTTON, "设置样式").widget(), 4, 0);
    lay->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget(), 4, 1);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), 4, 2);
    widget()->resize(520, 380);
    OnNotify(IDC_TYPES, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo&) { loadStock(); });
    OnNotify(IDC_STOCK, ui::NM_DBLCLK, [this](ui::NotifyInfo&) {
        const int row = m_stock->GetNextSelectedItem();
        if (row < 0) return;
        // The phrase is added to what is already typed, on a line of its own. validText later
        // trims the line break left at the end.
        std::string text = GetDlgItemText(IDC_TEXT);
        text += m_stock->GetItemText(row, 1);
        text += "\r\n";
        SetDlgItemText(IDC_TEXT, text);
        GotoDlgCtrl(IDC_TEXT);
        if (auto* e = Item<ui::Edit>(IDC_TEXT)) e->SetSel(-1, -1);
    });
    OnCommand(IDC_STYLE_BUTTON, [this]() {
        // m_param is not reloaded after this dialog, so okNew places the text with the same height
        // and position flag that the leader was drawn with.
        CAuditStyleDlg dlg(this);
        dlg.DoModal();
    });
}

bool CRedlineDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    cad::Editor* ed = editor();
    if (ed) {
        const std::optional<long> level = ReadReviewMark(*ed->database(), kReviewLevelKey);
        if (const std::string caption = reviewui::RedlineCaption(level.value_or(0)); !caption.empty())
            SetWindowText(caption);
    }
    reviewui::AddRedlineColumns(*m_types, *m_stock);
    std::vector<std::string> names;
    std::vector<unsigned> ids;
    bool ok = false;
    {
        // The connection lives in the inner block only, so it is released before a message box
        // waits for the user.
        auto conn = dbops::Conn::PerCall();
        ok = conn.ok() && dbops::GetAuditContentType(conn, names, ids);
    }
    if (!ok) {
        ui::MessageBox(this, "获取红线批注类型失败！", "提示信息", ui::MB_OK);
    } else if (reviewui::ListRemarkTypes(*m_types, names, ids)) {
        loadStock();
    }
    if (m_edit) SetDlgItemText(IDC_TEXT, AnnotationPlainText(m_existing));
    if (ed) EnsureAnnotationStyle(*ed->database());
    return true;
}

void CRedlineDlg::loadStock() {
    if (!m_stock || !m_types) return;
    const int row = m_types->GetNextSelectedItem();
    // The item notice can also arrive when a row loses its selection; the phrases then stay. From
    // here on the old ones are cleared first, so a failed query leaves an empty list rather than
    // those of another type.
    if (row < 0) return;
    m_stock->DeleteAllItems();
    std::vector<std::string> texts;
    bool ok = false;
    {
        auto conn = dbops::Conn::PerCall();
        ok = conn.ok() && dbops::GetAuditContentStrArray(conn, static_cast<int>(m_types->GetItemData(row)), texts);
    }
    if (!ok) {
        ui::MessageBox(this, "获取红线批注类型失败！", "提示信息", ui::MB_OK);
        return;
    }
    reviewui::ListRemarks(*m_stock, texts);
}

bool CRedlineDlg::validText(std::string& joined) {
    const std::string text = trimBlanks(GetDlgItemText(IDC_TEXT));
    if (text.empty()) {
        ui::MessageBox(this, "批注内容不能为空", "提示信息", ui::MB_OK);
        return false;
    }
    // The length is checked on the trimmed text before its lines are joined, so blanks at the ends
    // do not count. joined is set only when the text passes.
    if (dbops::AnnotationTextTooLong(text)) {
        ui::MessageBox(this, "批注内容不能超过500个字！", "提示信息", ui::MB_OK);
        return false;
    }
    joined = JoinAnnotationLines(text);
    return true;
}

void CRedlineDlg::OnOK() {
    std::string joined;
    // Unusable text leaves the dialog open and the drawing as it is.
    if (!validText(joined)) return;
    if (m_edit) {
        EndDialog(ui::IDOK);
        okEdit(joined);
        return;
    }
    okNew(joined);
    EndDialog(ui::IDOK);
}

// Relies on a Draw method having succeeded: m_textT, m_attachment, m_direction and m_stamp come
// from there.
void CRedlineDlg::okNew(const std::string& joined) {
    cad::Editor* ed = editor();
    if (!ed) return;
    cad::Database& db = *ed->database();
    cad::Point3d t = m_textT;
    const double d = m_param.textDistanceLine;
    // Moves the text off the line by the set distance. 4 and 6 are the middle left and middle
    // right anchors, so the gap opens sideways; 7 to 9 are the bottom anchors, so the text is
    // raised. With a distance of 1, a bottom anchor at y = 50 goes to 51.
    if (m_attachment == 4) t.x += d;
    else if (m_attachment == 6) t.x -= d;
    else if (m_attachment >= 7 && m_attachment <= 9) t.y += d;
    auto text = std::make_unique<cad::MText>();
    text->layer = "0";
    text->color = 1;
    text->location = t;
    text->height = m_param.textHeight;
    // Width 0 switches off wrapping, so lines break only where the contents say so.
    text->width = 0;
    text->attachment = m_attachment;
    text->drawingDirection = 1;
    // A style missing from this drawing is replaced by the current one, so the text does not name
    // an unknown style.
    if (db.textStyle(m_param.textStyle)) text->style = m_param.textStyle;
    else if (auto s = ed->sysvars().getString("TEXTSTYLE")) text->style = *s;
    text->contents = AnnotationContents(joined);
    // okEdit reads these codes back, so both must change together: 1010 to 1030 hold the text
    // position, 1071 the side, 1011 to 1031 the end of the leader.
    auto xdata = [&](const cad::Point3d& end) {
        return std::vector<cad::Group>{cad::Group::str(1000, m_stamp), cad::Group::integer(1070, m_param.textPosFlag),
                                       cad::Group::real(1010, t.x),     cad::Group::real(1020, t.y),
                                       cad::Group::real(1030, t.z),     cad::Group::integer(1071, m_direction),
                                       cad::Group::real(1011, end.x),   cad::Group::real(1021, end.y),
                                       cad::Group::real(1031, end.z)};
    };
    // The end is written as zeros first, because the text width is measured on the stored entity.
    // It is filled in below when the text stands above the line; for the other position it stays
    // zero.
    text->setXdata(kReviewApp, xdata({0, 0, 0}));
    auto* stored = static_cast<cad::MText*>(db.appendEntity(std::move(text)));
    m_text = stored->id();
    ed->markModified();
    if (m_param.textPosFlag == 0) {
        const double w = stored->actualWidthByRule();
        if (cad::LwPolyline* pl = leaderPolyline(); pl && !pl->points.empty()) {
            auto& last = pl->points.back();
            // The stroke is already one text height long, so only the rest of the width is added.
            // With the stroke from 100 to 103.5, height 3.5 and a text width of 20, the end moves
            // by 16.5 to 120; for the other direction it goes from 96.5 to 80.
            last.x += m_direction == 0 ? w - m_param.textHeight : -(w - m_param.textHeight);
            stored->setXdata(kReviewApp, xdata({last.x, last.y, 0}));
        }
    }
    // Collected after m_text is set, so the text joins the group. "*" makes an unnamed group and
    // the empty string is its description.
    std::vector<cad::ObjectId> all = DrawnEntities();
    ed->command({cad::InputItem::text_("-GROUP"), cad::InputItem::text_("c"), cad::InputItem::text_("*"),
                 cad::InputItem::text_(""), cad::InputItem::selection(all), cad::InputItem::enter()});
    redraw();
}

// Replaces the contents first, then uses the stored data to fit the leader to the new width. The
// style in m_param plays no part, so an old annotation keeps its look.
void CRedlineDlg::okEdit(const std::string& joined) {
    cad::Editor* ed = editor();
    if (!ed) return;
    cad::Database& db = *ed->database();
    auto* text = db.get<cad::MText>(m_text);
    if (!text) return;
    text->contents = AnnotationContents(joined);
    ed->markModified();
    std::string stamp;
    int flag = 0, direction = 0;
    cad::Point3d oldEnd, insert;
    for (const cad::Group& g : text->xdataFor(kReviewApp)) {
        switch (g.code) {
        // The first string is the stamp; later ones are ignored.
        case 1000: if (stamp.empty()) stamp = trimBlanks(g.value); break;
        case 1070: flag = static_cast<int>(g.asInt()); break;
        case 1010: insert.x = g.asReal(); break;
        case 1020: insert.y = g.asReal(); break;
        case 1011: oldEnd.x = g.asReal(); break;
        case 1021: oldEnd.y = g.asReal(); break;
        case 1071: direction = static_cast<int>(g.asInt() & 0xFFFF); break;
        default: break;
        }
    }
    double newEnd = oldEnd.x;
    bool found = false;
    const cad::SelectionFilter texts{cad::Group::str(0, "MTEXT"), cad::Group::str(1001, kReviewApp)};
    cad::SelectionSet s;
    ed->ssget("A", nullptr, nullptr, &texts, s);
    for (cad::ObjectId id : s) {
        auto* m = db.get<cad::MText>(id);
        if (!m || !win::textEqualsNoCase(AnnotationStamp(*m), stamp)) continue;
        const double w = m->actualWidthByRule();
        // Measured from the text position, as the leader runs under the text. With the position at
        // 100 and a new width of 32, the end is 132, or 68 for the other direction.
        newEnd = direction == 0 ? insert.x + w : insert.x - w;
        std::vector<cad::Group> x = m->xdataFor(kReviewApp);
        for (cad::Group& g : x)
            if (g.code == 1011) g = cad::Group::real(1011, newEnd);
        m->setXdata(kReviewApp, std::move(x));
        found = true;
        break;
    }
    // Text beyond the end of the line does not affect the leader's length, so its polyline is left
    // alone.
    if (found && flag == 0) {
        const cad::SelectionFilter lines{cad::Group::str(0, "LWPOLYLINE"), cad::Group::str(1001, kReviewApp)};
        cad::SelectionSet ls;
        ed->ssget("A", nullptr, nullptr, &lines, ls);
        for (cad::ObjectId id : ls) {
            auto* pl = db.get<cad::LwPolyline>(id);
            if (!pl || pl->points.empty() || !win::textEqualsNoCase(AnnotationStamp(*pl), stamp)) continue;
            auto& last = pl->points.back();
            // Shape strokes can carry the same stamp, so the leader is told apart by its last
            // point. The comparison is exact because okNew stored that vertex's own coordinates; a
            // line that ends elsewhere is passed over.
            if (last.x == oldEnd.x && last.y == oldEnd.y) {
                last.x = newEnd;
                break;
            }
        }
    }
    redraw();
}

void CRedlineDlg::OnCancel() {
    // A new annotation's shape is already in the drawing while the dialog is open and must go.
    // When editing, the dialog has drawn nothing and the existing annotation stays.
    if (!m_edit) eraseDrawn();
    EndDialog(ui::IDCANCEL);
}

}  // namespace folio
