/*
 * Lets the user choose a colour by clicking a palette cell or by typing its name or number. Each
 * palette is drawn from a formula that turns a column and row into a colour number, and the same
 * formula turns a click back into that number. A click does no more than write text into the
 * colour field. The field's change notice then stores the trimmed text and redraws the preview, so
 * clicking and typing share one path. OK tests the field again and closes the dialog for a valid
 * text alone.
 */
#include "reference/select_color_dlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "dbops/text/trims.h"
#include "reference/colors.h"
#include "ui/controls.h"

namespace helmapp {

namespace {

constexpr int kCellWidth = 14, kCellHeight = 11;

// The packed value holds red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so 0xFF8000
// gives 255, 128, 0.
QColor colorOf(unsigned rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// Each palette: its size and the colour of a cell.
struct Palette {
    int width, height;
    int (*colour)(int column, int row);
    bool named;  // colours 1 to 7 go by their names
};

// Upper holds the even colours 10 to 248 and lower the odd ones 11 to 249, in 24 columns of five
// rows each. Column 2, row 2 is 20 + 18 - 4 = 34 in upper and 20 + 11 + 4 = 35 in lower. Standard
// gives 1 to 9 and gray 250 to 255.
const Palette& paletteOf(int id) {
    static const Palette standard{127, 11, [](int c, int) { return c + 1; }, true};
    static const Palette upper{337, 55, [](int c, int r) { return 10 * c + 18 - 2 * r; }, false};
    static const Palette lower{337, 54, [](int c, int r) { return 10 * c + 11 + 2 * r; }, false};
    static const Palette gray{86, 12, [](int c, int) { return c + 250; }, false};
    switch (id) {
    case CSelectColorDlg::IDC_UPPER: return upper;
    case CSelectColorDlg::IDC_LOWER: return lower;
    case CSelectColorDlg::IDC_GRAY: return gray;
    default: return standard;
    }
}

class PaletteLabel : public QLabel {
public:
    PaletteLabel(CColorPaletteCtrl& owner, QWidget* parent) : QLabel(parent), m_owner(owner) {}

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) m_owner.UserClick(int(e->position().x()), int(e->position().y()));
        QLabel::mousePressEvent(e);
    }

private:
    CColorPaletteCtrl& m_owner;
};

}  // namespace

QImage SwatchImage(int swatch) {
    QImage image(14, 10, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // The cross is drawn and returned first, so the invalid mark is never looked up as a colour.
    if (swatch == helm::kInvalidSwatch) {
        p.setPen(QPen(Qt::red, 2));
        p.drawLine(1, 1, 12, 8);
        p.drawLine(12, 1, 1, 8);
        return image;
    }
    p.fillRect(1, 1, 12, 8, colorOf(helm::SwatchRgb(swatch)));
    p.setPen(Qt::black);
    // A one-pixel outline covers one pixel more than the size given, so 11 x 7 frames exactly the
    // 12 x 8 area filled above.
    p.drawRect(1, 1, 11, 7);
    return image;
}

void CColorPaletteCtrl::Create(ui::Dialog& parent, int id) {
    auto* label = new PaletteLabel(*this, parent.widget());
    // Bitmap and paletteOf go by the control id, so the control must be attached before its
    // picture is made.
    Attach(label, id, &parent, true);
    parent.RegisterControl(this);
    label->setPixmap(QPixmap::fromImage(Bitmap()));
    label->setFixedSize(paletteOf(id).width, paletteOf(id).height);
}

QImage CColorPaletteCtrl::Bitmap() const {
    const Palette& pal = paletteOf(GetDlgCtrlID());
    QImage image(pal.width, pal.height, QImage::Format_RGB32);
    image.fill(QColor(212, 208, 200));
    QPainter p(&image);
    for (int r = 0; r * kCellHeight < pal.height; ++r)
        for (int c = 0; (c + 1) * kCellWidth <= pal.width; ++c) {
            const int n = pal.colour(c, r);
            if (n < 1 || n > 255) continue;
            // One pixel is left free on each side of a cell, so neighbouring colours stay apart by
            // a two-pixel line of the background.
            p.fillRect(c * kCellWidth + 1, r * kCellHeight + 1, kCellWidth - 2, kCellHeight - 2,
                       colorOf(helm::ColorRgb(n)));
        }
    return image;
}

std::string CColorPaletteCtrl::TextAt(int x, int y) const {
    const Palette& pal = paletteOf(GetDlgCtrlID());
    const int n = pal.colour(x / kCellWidth, y / kCellHeight);
    return pal.named ? helm::ColorNumberToText(n) : std::to_string(n);
}

void CColorPaletteCtrl::UserClick(int x, int y) {
    auto* dlg = dynamic_cast<ui::Dialog*>(GetParent());
    // Division rounds toward zero, so a point at -5 would count as column 0; negative points are
    // dropped before that.
    if (!dlg || x < 0 || y < 0) return;
    // The field's change notice shows the swatch in the preview.
    if (ui::Wnd* field = dlg->GetDlgItem(CSelectColorDlg::IDC_COLOR)) field->SetWindowText(TextAt(x, y));
}

void CSwatchPreview::Create(ui::Dialog& parent, int id) {
    auto* label = new QLabel(parent.widget());
    label->setFixedSize(32, 32);
    label->setAlignment(Qt::AlignCenter);
    Attach(label, id, &parent, true);
    parent.RegisterControl(this);
}

void CSwatchPreview::SetSwatch(int swatch) {
    // The number is kept even when there is no label to draw on, so GetSwatch answers with the
    // last value set.
    m_swatch = swatch;
    auto* label = qobject_cast<QLabel*>(widget());
    if (!label) return;
    if (swatch < 0) label->clear();
    else label->setPixmap(QPixmap::fromImage(SwatchImage(swatch)).scaled(28, 20));
}

CSelectColorDlg::CSelectColorDlg() : Dialog("CSelectColorDlg", "选择颜色") {}

void CSelectColorDlg::CreateControls() {
    auto* top = new QVBoxLayout(widget());
    auto group = [&](const char* title, std::initializer_list<int> ids) {
        auto* box = new QGroupBox(QString::fromUtf8(title), widget());
        auto* inner = new QVBoxLayout(box);
        for (int id : ids) {
            auto& pal = Add<CColorPaletteCtrl>(id);
            // The label moves into the group box for its layout, while the control's dialog
            // parent, which UserClick asks for, is still the one given to Attach.
            pal.widget()->setParent(box);
            inner->addWidget(pal.widget());
        }
        top->addWidget(box);
    };
    group("标准颜色", {IDC_STANDARD});
    group("灰度", {IDC_GRAY});
    group("全色调色板", {IDC_UPPER, IDC_LOWER});
    auto* row = new QHBoxLayout;
    row->addWidget(Add<ui::Static>(0, "颜色(C):").widget());
    row->addWidget(Add<ui::Edit>(IDC_COLOR).widget(), 1);
    m_preview = &Add<CSwatchPreview>(IDC_PREVIEW);
    row->addWidget(m_preview->widget());
    top->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "退出").widget());
    top->addLayout(buttons);
    SetDefID(ui::IDOK);
    OnNotify(IDC_COLOR, ui::EN_CHANGE, [this](ui::NotifyInfo&) { OnUpdateColorEdit(); });
}

bool CSelectColorDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    SetDlgItemText(IDC_COLOR, m_strColor);
    m_strColor = dbops::TrimWhiteSpace(m_strColor);
    m_preview->SetSwatch(helm::ColorTextToImage(m_strColor));
    return true;
}

// Every edit overwrites m_strColor, valid or not, so a caller may use it only after IDOK.
void CSelectColorDlg::OnUpdateColorEdit() {
    m_strColor = dbops::TrimWhiteSpace(GetDlgItemText(IDC_COLOR));
    m_preview->SetSwatch(helm::IsValidColorText(m_strColor) ? helm::ColorTextToImage(m_strColor)
                                                            : helm::kInvalidSwatch);
}

void CSelectColorDlg::OnOK() {
    m_strColor = dbops::TrimWhiteSpace(GetDlgItemText(IDC_COLOR));
    if (helm::IsValidColorText(m_strColor)) {
        EndDialog(ui::IDOK);
        return;
    }
    MessageBox("非有效颜色名或值！", "提示", ui::MB_OK | ui::MB_ICONINFORMATION);
    m_preview->SetSwatch(helm::kInvalidSwatch);
}

}  // namespace helmapp
