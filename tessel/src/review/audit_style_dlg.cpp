/*
 * Lets the user edit the annotation style through a single m_param, read on opening and written
 * back on OK. Position and the four sizes travel through DoDataExchange; the shape is set by its
 * picture button and the text style is taken from its combo box on OK. Leaving the dialog by its
 * close button writes none of the settings.
 */
#include "review/audit_style_dlg.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QLabel>

#include "cad/sds_resbuf.h"
#include "drawing_walk.h"
#include "review/report_list.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace tessel {

namespace sds = cad::sds;

CAuditStyleDlg::CAuditStyleDlg(ui::Wnd* parent) : Dialog("CAuditStyleDlg", "设置", parent) {}

void CAuditStyleDlg::CreateControls() {
    auto* lay = new QGridLayout(widget());
    for (int k = 0; k < 6; ++k) {
        ui::Button& b = Add<ui::Button>(IDC_FIRST_PICTURE + k, "");
        if (auto* qb = qobject_cast<QAbstractButton*>(b.widget())) qb->setIconSize(QSize(61, 61));
        b.widget()->setFixedSize(67, 67);
        // Two rows of three: picture 4 lands in row 1, column 1. The labelled fields therefore
        // start at grid row 2.
        lay->addWidget(b.widget(), k / 3, k % 3);
        OnCommand(IDC_FIRST_PICTURE + k, [this, k] { choosePicture(k); });
    }
    const struct {
        const char* label;
        int id;
        bool combo;
    } rows[] = {{"文字样式：", IDC_STYLE, true},   {"文字位置：", IDC_POSITION, true}, {"文字字高：", IDC_HEIGHT, false},
                {"文字矩线：", IDC_DISTANCE, false}, {"红线线宽：", IDC_WIDTH, false},   {"箭头大小：", IDC_ARROW, false}};
    int r = 2;
    for (const auto& row : rows) {
        lay->addWidget(new QLabel(QString::fromUtf8(row.label)), r, 0);
        if (row.combo) {
            lay->addWidget(Add<ui::ComboBox>(row.id, ui::CBS_DROPDOWNLIST).widget(), r, 1);
        } else {
            lay->addWidget(Add<ui::Edit>(row.id).widget(), r, 1);
            lay->addWidget(new QLabel("mm"), r, 2);
        }
        ++r;
    }
    lay->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget(), r, 0);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), r, 1);
}

bool CAuditStyleDlg::OnInitDialog() {
    // Comes before the table is walked, so that this style is among the choices even in a drawing
    // that lacked it.
    EnsureStrakvelStyle();
    m_param = ReadAuditParam();
    auto* styles = Item<ui::ComboBox>(IDC_STYLE);
    ResBuf st;
    // The first flag restarts the walk at the head of the table; later calls go on from there.
    for (bool first = true; sds::tblnext("STYLE", first, st) == RTNORM; first = false) {
        const std::string name = TextOf(st, 2);
        // A style of an external reference is no choice.
        if (!name.empty() && name.find('|') == std::string::npos) styles->AddString(name);
    }
    const int found = styles->FindStringExact(-1, m_param.textStyle);
    // A stored style that this drawing does not have falls back to the first entry.
    styles->SetCurSel(found == ui::CB_ERR ? 0 : found);
    auto* pos = Item<ui::ComboBox>(IDC_POSITION);
    // textPosFlag is the index of these strings, 0 the first and 1 the second, so their order is
    // part of the stored setting. Both are added before the base initialisation runs.
    pos->AddString("横线上方");
    pos->AddString("横线外部");
    Dialog::OnInitDialog();
    choosePicture(m_param.pictureType);
    return true;
}

void CAuditStyleDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.CBIndex(IDC_POSITION, m_param.textPosFlag);
    for (auto [id, value] : {std::pair{IDC_HEIGHT, &m_param.textHeight}, std::pair{IDC_DISTANCE, &m_param.textDistanceLine},
                             std::pair{IDC_WIDTH, &m_param.lineWidth}, std::pair{IDC_ARROW, &m_param.arrowSize}}) {
        dx.Text(id, *value);
        // Each size has to lie between 0 and 10000, zero included.
        dx.MinMaxDouble(*value, 0, 10000);
    }
}

void CAuditStyleDlg::choosePicture(int type) {
    m_param.pictureType = type;
    // All six are redrawn so that the earlier choice loses its highlight. A type outside 0 to 5
    // highlights none.
    for (int k = 0; k < 6; ++k)
        if (auto* b = Item<ui::Button>(IDC_FIRST_PICTURE + k))
            if (auto* qb = qobject_cast<QAbstractButton*>(b->widget())) qb->setIcon(QIcon(ShapePicture(k, k == type)));
}

void CAuditStyleDlg::OnOK() {
    // When the exchange fails, the dialog stays open and nothing is written.
    if (!UpdateData(true)) return;
    auto* styles = Item<ui::ComboBox>(IDC_STYLE);
    const int sel = styles->GetCurSel();
    // The style is saved by name, as its place in the list depends on the drawing; without a
    // selection the name is empty.
    m_param.textStyle = sel >= 0 ? styles->GetLBText(sel) : std::string();
    {
        ui::WaitCursor wait;
        WriteAuditParam(m_param);
    }
    EndDialog(ui::IDOK);
}

}  // namespace tessel
