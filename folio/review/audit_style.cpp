/*
 * Edits and keeps the look of new redline annotations. The load and save functions pass a
 * parameter struct between the dbops style rules and one section of the config file, supplying
 * just the read or write callback. The dialog fills m_param from there, shows the text style and
 * the six leader shapes by hand, and leaves the numbers and the text position to DoDataExchange. A
 * click on a shape changes m_param at once, but the file is written in OnOK, after validation, so
 * closing the dialog otherwise leaves the stored style as it was.
 */
#include "review/audit_style.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>

#include "cad/editor.h"
#include "cad/tables.h"
#include "dbops/settings/config_file.h"
#include "review/annotations.h"
#include "ui/message_box.h"

namespace folio {

// The callback hands the key's fallback on to GetConfigInfo together with the empty string v, so
// the key names and defaults stay with ReadAnnotationStyle.
AuditParam LoadAuditParam() {
    return dbops::ReadAnnotationStyle([](const char* key, const char* fallback) {
        std::string v;
        dbops::GetConfigInfo(dbops::kAnnotationStyleSection, key, fallback, v);
        return v;
    });
}

void SaveAuditParam(const AuditParam& p) {
    // A key that cannot be written is not reported; those before it stay.
    dbops::WriteAnnotationStyle(p, [](const char* key, const std::string& value) {
        dbops::SetConfigInfo(dbops::kAnnotationStyleSection, key, value);
    });
}

// The case numbers are the pictureType values and the indexes of kShapeButtons, so a new order
// here would put wrong pictures on the buttons. A number outside 0 to 4 gets the plain cross.
QPixmap ShapePicture(int shape, bool selected) {
    QPixmap pm(61, 61);
    pm.fill(selected ? QColor(255, 236, 179) : QColor(212, 208, 200));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected) {
        p.setPen(QPen(QColor(33, 150, 243), 3));
        p.drawRect(2, 2, 56, 56);
    }
    p.setPen(QPen(QColor(200, 0, 0), 2));
    const QPointF a(14, 18), b(36, 40);  // the two corners
    switch (shape) {
    case 0: {
        p.drawLine(QPointF(10, 14), QPointF(36, 40));
        p.setBrush(QColor(200, 0, 0));
        const QPointF head[3] = {QPointF(10, 14), QPointF(21, 19), QPointF(15, 25)};
        p.drawPolygon(head, 3);
        p.setBrush(Qt::NoBrush);
        break;
    }
    case 1: p.drawRect(QRectF(a, b)); break;
    case 2:
        p.drawRect(QRectF(a, b));
        p.drawLine(a, b);
        p.drawLine(QPointF(a.x(), b.y()), QPointF(b.x(), a.y()));
        break;
    case 3: p.drawEllipse(QRectF(a, b)); break;
    case 4:
        p.drawEllipse(QRectF(a, b));
        // The circle has its centre at (25, 29) and radius 11. At 45 degrees its outline lies 11 x
        // 0.707, about 8, from the centre on both axes, hence 17 to 33 across and 21 to 37 down.
        p.drawLine(QPointF(17, 21), QPointF(33, 37));
        p.drawLine(QPointF(17, 37), QPointF(33, 21));
        break;
    default:
        p.drawLine(a, b);
        p.drawLine(QPointF(a.x(), b.y()), QPointF(b.x(), a.y()));
        break;
    }
    // The leader with its end stroke, as every shape has it.
    p.drawLine(QPointF(36, 40), QPointF(44, 48));
    p.drawLine(QPointF(44, 48), QPointF(56, 48));
    return pm;
}

CAuditStyleDlg::CAuditStyleDlg(ui::Wnd* parent) : Dialog("CAuditStyleDlg", "设置", parent) {}

// The range test matters when the config file holds an odd number: with pictureType 9,
// ShowsSelected(9) is false, and ChooseShape likewise highlights none of the six buttons.
bool CAuditStyleDlg::ShowsSelected(int shape) const { return shape >= 0 && shape < 6 && shape == m_param.pictureType; }

void CAuditStyleDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    auto* shapes = new QGroupBox(QString::fromUtf8("批注标识"));
    auto* shapeLay = new QGridLayout(shapes);
    for (int k = 0; k < 6; ++k) {
        ui::Button& b = Add<ui::Button>(kShapeButtons[k], "");
        // The icon size equals the 61 x 61 pixmap of ShapePicture, so the picture is not scaled;
        // the button is 6 wider to leave room for its border.
        if (auto* qb = qobject_cast<QAbstractButton*>(b.widget())) qb->setIconSize(QSize(61, 61));
        b.widget()->setFixedSize(67, 67);
        shapeLay->addWidget(b.widget(), k / 3, k % 3);
        // k is captured by value because the handler runs long after the loop has ended.
        OnCommand(kShapeButtons[k], [this, k]() { ChooseShape(k); });
    }
    lay->addWidget(shapes, 0, 0, 1, 2);
    auto* style = new QGroupBox(QString::fromUtf8("批注样式"));
    auto* styleLay = new QGridLayout(style);
    const struct {
        const char* label;
        int id;
        bool combo;
    } rows[] = {{"文字样式：", IDC_STYLE, true},    {"文字位置：", IDC_POSITION, true},
                {"文字字高：", IDC_HEIGHT, false},  {"文字矩线：", IDC_DISTANCE, false},
                {"红线线宽：", IDC_WIDTH, false},   {"箭头大小：", IDC_ARROW, false}};
    int r = 0;
    for (const auto& row : rows) {
        styleLay->addWidget(new QLabel(QString::fromUtf8(row.label)), r, 0);
        if (row.combo) {
            styleLay->addWidget(Add<ui::ComboBox>(row.id, ui::CBS_DROPDOWNLIST).widget(), r, 1);
        } else {
            styleLay->addWidget(Add<ui::Edit>(row.id).widget(), r, 1);
            styleLay->addWidget(new QLabel("mm"), r, 2);
        }
        ++r;
    }
    lay->addWidget(style, 1, 0, 1, 2);
    lay->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget(), 2, 0);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), 2, 1);
}

bool CAuditStyleDlg::OnInitDialog() {
    if (cad::Editor* ed = cad::Editor::current(); ed && ed->database()) EnsureAnnotationStyle(*ed->database());
    m_param = LoadAuditParam();
    auto* styles = Item<ui::ComboBox>(IDC_STYLE);
    if (cad::Editor* ed = cad::Editor::current(); ed && ed->database()) {
        cad::Database& db = *ed->database();
        // Names with '|' are left out: they belong to text styles that came in with an external
        // reference, which new text cannot use.
        if (cad::SymbolTable* t = db.table(cad::TableKind::Style))
            for (cad::Handle h : t->records)
                if (auto* st = db.get<cad::TextStyleTableRecord>(h); st && st->name.find('|') == std::string::npos)
                    styles->AddString(st->name);
    }
    const int found = styles->FindStringExact(-1, m_param.textStyle);
    // A stored style that this drawing lacks falls back to the first entry, and OnOK would then
    // save that entry's name.
    styles->SetCurSel(found == ui::CB_ERR ? 0 : found);
    auto* pos = Item<ui::ComboBox>(IDC_POSITION);
    // The order of these two entries is the meaning of textPosFlag: 0 is text above the line, 1
    // text beyond its end. They must be in place before the base OnInitDialog selects one by
    // index.
    pos->AddString("横线上方");
    pos->AddString("横线外部");
    Dialog::OnInitDialog();  // the edits and the position from the fields
    ChooseShape(m_param.pictureType);
    return true;
}

void CAuditStyleDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.CBIndex(IDC_POSITION, m_param.textPosFlag);
    for (auto [id, value] : {std::pair{IDC_HEIGHT, &m_param.textHeight}, std::pair{IDC_DISTANCE, &m_param.textDistanceLine},
                             std::pair{IDC_WIDTH, &m_param.lineWidth}, std::pair{IDC_ARROW, &m_param.arrowSize}}) {
        // The field is transferred before its range is checked, so on saving the check sees the
        // number just typed. 0 and 10000 are the limits for the four sizes.
        dx.Text(id, *value);
        dx.MinMaxDouble(*value, 0, 10000);
    }
}

// Redraws the six icons, not just two, so the old highlight goes without the former shape being
// remembered.
void CAuditStyleDlg::ChooseShape(int shape) {
    m_param.pictureType = shape;
    for (int k = 0; k < 6; ++k)
        if (auto* b = Item<ui::Button>(kShapeButtons[k]))
            if (auto* qb = qobject_cast<QAbstractButton*>(b->widget())) qb->setIcon(QIcon(ShapePicture(k, k == shape)));
}

void CAuditStyleDlg::OnOK() {
    // A number that fails its check keeps the dialog open, and nothing is written to the file.
    if (!UpdateData(true)) return;
    auto* styles = Item<ui::ComboBox>(IDC_STYLE);
    const int sel = styles->GetCurSel();
    // The text style is not part of DoDataExchange and is fetched here. With no entry selected the
    // name is empty.
    m_param.textStyle = sel >= 0 ? styles->GetLBText(sel) : std::string();
    {
        ui::WaitCursor wait;
        SaveAuditParam(m_param);
    }
    EndDialog(ui::IDOK);
}

}  // namespace folio
