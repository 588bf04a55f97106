#include "review/redline_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <cmath>

#include "app.h"
#include "cad/sds_resbuf.h"
#include "dbops/review/annotation_rules.h"
#include "drawing_walk.h"
#include "review/audit_style_dlg.h"
#include "reviewui/review_levels.h"
#include "reviewui/review_lists.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "vaultdb_binding.h"

namespace tessel {

namespace sds = cad::sds;
using cad::Point3d;

namespace {

constexpr const char* kTextPrompt = "\n请选择批注文字的插入点：";

double dist2(const Point3d& a, const Point3d& b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

void redrawAll() { sds::command(ResBuf{sds::Item(sds::RTSTR, "redrawall")}); }

ResBuf xdataOf(const std::string& stamp) {
    return ResBuf{sds::Item(-3), sds::Item(1001, kReviewApp), sds::Item(1000, stamp)};
}

void append(ResBuf& to, const ResBuf& more) {
    for (const sds::Item& i : more) to.push(i);
}

std::vector<Point3d> verticesOf(EntityName e) {
    ResBuf l;
    std::vector<Point3d> out;
    if (sds::entget(e, l) != RTNORM) return out;
    for (const sds::Item& i : l) {
        if (i.code == -3) break;
        if (i.code == 10) out.push_back(i.point());
    }
    return out;
}

Point3d nearest(const std::vector<Point3d>& pts, const Point3d& p) {
    Point3d best;
    double bestD = -1;
    for (const Point3d& q : pts)
        if (const double d = dist2(q, p); bestD < 0 || d < bestD) {
            best = q;
            bestD = d;
        }
    return best;
}

// The edit's lines, each whole, joined by "\P".
std::string joinLines(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (true) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out += line;
        if (end == std::string::npos) break;
        out += "\\P";
        at = end + 1;
    }
    return out;
}

// The list with its MTEXT contents replaced: chunks 3 gone, 1 the text.
ResBuf withContents(const ResBuf& l, const std::string& text) {
    ResBuf out;
    bool inXdata = false;
    for (const sds::Item& i : l) {
        if (i.code == -3) inXdata = true;
        if (!inXdata && i.code == 3) continue;
        if (!inXdata && i.code == 1) {
            out.push(sds::Item(1, text));
            continue;
        }
        out.push(i);
    }
    return out;
}

// The MTEXT's own items with its "Zunro" data replaced.
ResBuf withXdata(const ResBuf& l, const ResBuf& x) {
    ResBuf out;
    for (const sds::Item& i : l) {
        if (i.code == -3) break;
        out.push(i);
    }
    append(out, x);
    return out;
}

double widthOf(EntityName mtext) {
    ResBuf l;
    if (sds::entget(mtext, l) != RTNORM) return 0;
    const sds::Item* w = l.find(42);
    return w ? w->real() : 0;
}

// Moves the last vertex of the polyline to x; false when it has none.
bool moveLastVertex(EntityName pl, double x, Point3d* moved = nullptr) {
    ResBuf l;
    if (sds::entgetx(pl, {kReviewApp}, l) != RTNORM) return false;
    sds::Item* last = nullptr;
    for (sds::Item& i : l.items()) {
        if (i.code == -3) break;
        if (i.code == 10) last = &i;
    }
    if (!last) return false;
    Point3d p = last->point();
    p.x = x;
    *last = sds::Item(10, p);
    if (moved) *moved = p;
    return sds::entmod(l) == RTNORM;
}

}  // namespace

CRedlineDlg::CRedlineDlg(ui::Wnd* parent) : Dialog("CRedlineDlg", "红线批注", parent) {}

void CRedlineDlg::LoadAuditParam() { m_param = ReadAuditParam(); }

EntityName CRedlineDlg::polyline(const std::vector<Point3d>& pts, bool head, double headWidth) {
    ResBuf l{sds::Item(0, "LWPOLYLINE"), sds::Item(8, "0"), sds::Item(62, 1),
             sds::Item(90, static_cast<int>(pts.size())), sds::Item(70, 0)};
    for (size_t k = 0; k < pts.size(); ++k) {
        const bool tip = head && k == 0;
        l.push(sds::Item(10, pts[k]));
        l.push(sds::Item(40, tip ? 0.0 : m_param.lineWidth));
        l.push(sds::Item(41, tip ? headWidth : m_param.lineWidth));
    }
    append(l, xdataOf(m_stamp));
    EntityName made;
    if (sds::entmakex(l, made) != RTNORM) return {};
    return made;
}

void CRedlineDlg::erase(EntityName& e) {
    if (e) sds::entdel(e);
    e = {};
}

void CRedlineDlg::eraseSlots() {
    for (EntityName& e : m_slots) erase(e);
}

bool CRedlineDlg::twoPoints(const char* first, const char* second, bool corner, Point3d& p1, Point3d& p2) {
    if (sds::getpoint(nullptr, first, p1) != RTNORM) return false;
    const int r = corner ? sds::getcorner(p1, second, p2) : sds::getpoint(&p1, second, p2);
    if (r != RTNORM) return false;
    m_stamp = dbops::FreeAnnotationStamp(win::DateTime::Now(), UsedStamps());
    return true;
}

bool CRedlineDlg::textPoint(const Point3d& L) {
    Point3d T;
    const int r = sds::getpoint(&L, kTextPrompt, T);
    if (r == RTNONE) T = L;
    else if (r != RTNORM) return false;
    dbops::AnnotationLayoutByAngle(sds::angle(L, T), m_param.textPosFlag, m_attachment, m_direction, true);
    m_T = T;
    m_E = {m_direction == 0 ? T.x + m_param.textHeight : T.x - m_param.textHeight, T.y, T.z};
    return true;
}

bool CRedlineDlg::shapeLeader(std::vector<Point3d> pts, const Point3d& L, bool head, double headWidth) {
    // The shape alone while the text point is asked, then the shape with its
    // leader and shoulder in one polyline.
    EntityName preview = polyline(pts, head, headWidth);
    if (!textPoint(L)) {
        erase(preview);
        redrawAll();
        return false;
    }
    pts.push_back(m_T);
    pts.push_back(m_E);
    m_slots[0] = polyline(pts, head, headWidth);
    erase(preview);
    redrawAll();
    return true;
}

bool CRedlineDlg::DrawArrowLeader() {
    Point3d p1, p2;
    if (!twoPoints("\n请选择箭头引线的第一个插入点[原点]：", "\n请选择箭头引线的下一个插入点：", false, p1, p2))
        return false;
    const double a = sds::angle(p1, p2), size = m_param.arrowSize;
    const Point3d base{p1.x + size * std::cos(a), p1.y + size * std::sin(a), p1.z};
    const bool head = std::sqrt(dist2(p1, p2)) > size;
    return shapeLeader(head ? std::vector<Point3d>{p1, base, p2} : std::vector<Point3d>{p1, p2}, p2, head,
                       size * dbops::kArrowHeadRatio);
}

bool CRedlineDlg::DrawRectLeader() {
    Point3d p1, p2;
    if (!twoPoints("\n请选择矩形引线的第一个插入点[原点]：", "\n请选择矩形引线的下一个插入点：", true, p1, p2))
        return false;
    return shapeLeader({p2, {p2.x, p1.y, p1.z}, p1, {p1.x, p2.y, p1.z}, p2}, p2);
}

bool CRedlineDlg::DrawRectLeader2() {
    Point3d p1, p2;
    if (!twoPoints("\n请选择矩形引线的第一个插入点[原点]：", "\n请选择矩形引线的下一个插入点：", true, p1, p2))
        return false;
    const Point3d b{p2.x, p1.y, p1.z}, c{p1.x, p2.y, p1.z};
    return shapeLeader({p1, b, c, p1, p2, b, c, p2}, p2);
}

bool CRedlineDlg::ellipse(const char* first, const char* second, bool cross) {
    Point3d p1, p2;
    if (!twoPoints(first, second, true, p1, p2)) return false;
    const Point3d c{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2, p1.z};
    ResBuf old;
    sds::getvar("PELLIPSE", old);
    sds::setvar("PELLIPSE", sds::Item(sds::RTSHORT, 1));
    EntityName before;
    sds::entlast(before);
    const int r = sds::command(ResBuf{sds::Item(sds::RTSTR, "ELLIPSE"), sds::Item(sds::RTSTR, "C"),
                                      sds::Item(sds::RT3DPOINT, c), sds::Item(sds::RT3DPOINT, Point3d{p1.x, c.y, p1.z}),
                                      sds::Item(sds::RT3DPOINT, Point3d{c.x, p2.y, p1.z})});
    if (!old.empty()) sds::setvar("PELLIPSE", old.items()[0]);
    EntityName made;
    if (r != RTNORM || sds::entlast(made) != RTNORM || made == before) return false;
    // Red, of the line width, with the annotation's stamp.
    ResBuf l, styled;
    if (sds::entget(made, l) != RTNORM) return false;
    for (const sds::Item& i : l) {
        if (i.code == -3) break;
        if (i.code == 40 || i.code == 41 || i.code == 43 || i.code == 62) continue;
        styled.push(i);
        // The colour goes with the entity's common groups, after its layer.
        if (i.code == 8) styled.push(sds::Item(62, 1));
        if (i.code == 10) {
            styled.push(sds::Item(40, m_param.lineWidth));
            styled.push(sds::Item(41, m_param.lineWidth));
        }
    }
    append(styled, xdataOf(m_stamp));
    sds::entmod(styled);
    m_slots[0] = made;
    const std::vector<Point3d> vertices = verticesOf(made);
    const Point3d L = nearest(vertices, p2);
    if (cross) {
        m_slots[2] = polyline({nearest(vertices, p1), L});
        m_slots[3] = polyline({nearest(vertices, {p1.x, p2.y, p1.z}), nearest(vertices, {p2.x, p1.y, p1.z})});
    }
    if (!textPoint(L)) {
        eraseSlots();
        redrawAll();
        return false;
    }
    m_slots[1] = polyline({L, m_T, m_E});
    redrawAll();
    return true;
}

bool CRedlineDlg::DrawRoundLeader() {
    return ellipse("\n请选择类圆形引线的第一个角点[原点]：", "\n请选择类圆形引线的第二个角点：", false);
}

bool CRedlineDlg::DrawRoundCrossLeader() {
    return ellipse("\n请选择类圆形带叉引线的第一个角点[原点]：", "\n请选择类圆形带叉引线的第二个角点：", true);
}

bool CRedlineDlg::DrawCrossLeader() {
    Point3d p1, p2;
    if (!twoPoints("\n请选择打叉引线的第一个角点[原点]：", "\n请选择打叉引线的第二个插入点：", true, p1, p2)) return false;
    m_slots[0] = polyline({p1, p2});
    m_slots[2] = polyline({{p1.x, p2.y, p1.z}, {p2.x, p1.y, p1.z}});
    if (!textPoint(p2)) {
        eraseSlots();
        redrawAll();
        return false;
    }
    m_slots[1] = polyline({p2, m_T, m_E});
    redrawAll();
    return true;
}

bool CRedlineDlg::DrawLeader() {
    return reviewui::DrawLeaderOfPicture(*this, m_param.pictureType);
}

void CRedlineDlg::SetModify(EntityName text, const ResBuf& data, const std::string& currentText) {
    m_modify = true;
    m_text = text;
    m_data = data;
    m_currentText = currentText;
}

void CRedlineDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    m_types = &Add<ui::ListCtrl>(IDC_TYPES, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    m_remarks = &Add<ui::ListCtrl>(IDC_REMARKS, ui::LVS_SINGLESEL | ui::LVS_SHOWSELALWAYS);
    lay->addWidget(new QLabel(QString::fromUtf8("批注术语类型")), 0, 0);
    lay->addWidget(new QLabel(QString::fromUtf8("规范批注术语")), 0, 1);
    lay->addWidget(m_types->widget(), 1, 0);
    lay->addWidget(m_remarks->widget(), 1, 1, 1, 2);
    lay->addWidget(new QLabel(QString::fromUtf8("批注内容：")), 2, 0);
    lay->addWidget(Add<ui::Edit>(IDC_TEXT, "", ui::ES_MULTILINE).widget(), 3, 0, 1, 3);
    lay->addWidget(Add<ui::Button>(IDC_SET_STYLE, "设置样式").widget(), 4, 0);
    lay->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget(), 4, 1);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), 4, 2);
    widget()->resize(520, 380);
    OnNotify(IDC_TYPES, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo&) { listRemarks(); });
    OnNotify(IDC_REMARKS, ui::NM_CLICK, [this](ui::NotifyInfo& n) {
        if (n.item < 0) return;
        const std::string remark = m_remarks->GetItemText(n.item, 1);
        SetDlgItemText(IDC_TEXT, m_modify ? remark : GetDlgItemText(IDC_TEXT) + remark + "\r\n");
        GotoDlgCtrl(IDC_TEXT);
        if (auto* e = Item<ui::Edit>(IDC_TEXT)) e->SetSel(-1, -1);
    });
    OnCommand(IDC_SET_STYLE, [] {
        // The annotation being made keeps the style its leader was drawn with.
        CAuditStyleDlg dlg(nullptr);
        dlg.DoModal();
    });
}

bool CRedlineDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    const std::optional<std::string> role = ReviewMark("REQUIRED");
    const int code = role ? std::atoi(role->c_str()) : 0;
    if (const std::string caption = reviewui::RedlineCaption(code); !caption.empty()) SetWindowText(caption);
    reviewui::AddRedlineColumns(*m_types, *m_remarks);
    std::vector<std::string> names;
    std::vector<unsigned> ids;
    if (!Vaultdb().GetAuditContentType(names, ids)) {
        ui::MessageBox(this, "获取红线批注类型失败！", "提示信息", ui::MB_OK);
    } else if (reviewui::ListRemarkTypes(*m_types, names, ids)) {
        listRemarks();
    }
    SetDlgItemText(IDC_TEXT, m_modify ? m_currentText : std::string());
    EnsureStrakvelStyle();
    return true;
}

void CRedlineDlg::listRemarks() {
    const int row = m_types->GetNextSelectedItem();
    if (row < 0) return;
    m_remarks->DeleteAllItems();
    std::vector<std::string> texts;
    if (!Vaultdb().GetAuditContentStrArray(static_cast<int>(m_types->GetItemData(row)), texts)) {
        ui::MessageBox(this, "获取红线批注类型失败！", "提示信息", ui::MB_OK);
        return;
    }
    reviewui::ListRemarks(*m_remarks, texts);
}

void CRedlineDlg::OnOK() {
    const std::string text = Trimmed(GetDlgItemText(IDC_TEXT));
    if (text.empty()) {
        ui::MessageBox(this, "批注内容不能为空", "提示信息", ui::MB_OK);
        return;
    }
    if (dbops::AnnotationTextTooLong(text)) {
        ui::MessageBox(this, "批注内容不能超过500个字！", "提示信息", ui::MB_OK);
        return;
    }
    const std::string joined = joinLines(text);
    if (m_modify) okModify(joined);
    else okCreate(joined);
    redrawAll();
    EndDialog(ui::IDOK);
}

void CRedlineDlg::okCreate(const std::string& text) {
    Point3d at = m_param.textPosFlag == 0 ? m_T : Point3d{m_E.x, m_T.y, m_T.z};
    const double d = m_param.textDistanceLine;
    if (m_attachment == 4) at.x += d;
    else if (m_attachment == 6) at.x -= d;
    else if (m_attachment >= 7 && m_attachment <= 9) at.y += d;
    auto zunro = [&](const Point3d& end) {
        return ResBuf{sds::Item(-3),
                      sds::Item(1001, kReviewApp),
                      sds::Item(1000, m_stamp),
                      sds::Item(1070, m_param.textPosFlag),
                      sds::Item(1010, at),
                      sds::Item(1071, static_cast<std::int32_t>(m_direction)),
                      sds::Item(1011, end)};
    };
    ResBuf l{sds::Item(0, "MTEXT"),       sds::Item(8, "0"),           sds::Item(62, 1),
             sds::Item(10, at),           sds::Item(40, m_param.textHeight), sds::Item(41, 0.0),
             sds::Item(71, m_attachment), sds::Item(72, 1),            sds::Item(7, m_param.textStyle),
             sds::Item(1, text)};
    append(l, zunro({}));
    if (sds::entmakex(l, m_text) != RTNORM) return;
    if (m_param.textPosFlag == 0) {
        // The shoulder runs on under the whole text.
        const double grow = widthOf(m_text) - m_param.textHeight;
        Point3d end;
        if (moveLastVertex(leaderSlot(), m_direction == 0 ? m_E.x + grow : m_E.x - grow, &end)) {
            ResBuf now;
            if (sds::entget(m_text, now) == RTNORM) sds::entmod(withXdata(now, zunro(end)));
        }
    }
    std::vector<sds::Item> group{sds::Item(sds::RTSTR, "-group"), sds::Item(sds::RTSTR, "c"),
                                 sds::Item(sds::RTSTR, "*"), sds::Item(sds::RTSTR, "")};
    for (EntityName e : m_slots)
        if (e) group.emplace_back(sds::RTENAME, e);
    group.emplace_back(sds::RTENAME, m_text);
    group.emplace_back(sds::RTSTR, "");
    sds::command(ResBuf(std::move(group)));
}

void CRedlineDlg::okModify(const std::string& text) {
    const ResBuf x = m_data.xdata(kReviewApp);
    const sds::Item* stampItem = x.find(1000);
    const std::string stamp = stampItem ? Trimmed(stampItem->text()) : std::string();
    const sds::Item* flag = x.find(1070);
    const sds::Item* insert = x.find(1010);
    const sds::Item* direction = x.find(1071);
    const sds::Item* oldEnd = x.find(1011);
    sds::entmod(withContents(m_data, text));
    if (!flag || !insert || !oldEnd) return;
    for (EntityName mt : EntitiesOfStamp(stamp, "MTEXT")) {
        // The underline ends where the text ends, as when it was drawn.
        const double w = widthOf(mt);
        const double x0 = insert->point().x;
        const double newX = direction && direction->integer() == 1 ? x0 - w : x0 + w;
        ResBuf l;
        if (sds::entgetx(mt, {kReviewApp}, l) != RTNORM) break;
        ResBuf xd = l.xdata(kReviewApp);
        ResBuf rebuilt{sds::Item(-3), sds::Item(1001, kReviewApp)};
        for (const sds::Item& i : xd) {
            if (i.code == 1011) {
                Point3d p = i.point();
                p.x = newX;
                rebuilt.push(sds::Item(1011, p));
            } else {
                rebuilt.push(i);
            }
        }
        sds::entmod(withXdata(l, rebuilt));
        if (flag->integer() != 0) break;
        const Point3d was = oldEnd->point();
        for (EntityName pl : EntitiesOfStamp(stamp, "LWPOLYLINE")) {
            const std::vector<Point3d> v = verticesOf(pl);
            if (!v.empty() && v.back().x == was.x && v.back().y == was.y) {
                moveLastVertex(pl, newX);
                break;
            }
        }
        break;
    }
}

void CRedlineDlg::OnCancel() {
    if (!m_modify) {
        eraseSlots();
        redrawAll();
    }
    EndDialog(ui::IDCANCEL);
}

}  // namespace tessel
