/*
 * Offers a grid of buttons that append special title-block characters to a text field. One table
 * drives it: CharEntryText turns an entry into three lines, and OnInitDialog splits them into the
 * code, Unicode form and description kept by each button. Pressing a button appends the text from
 * its Form() to the field, which DoDataExchange ties to m_text. A shared event filter follows the
 * mouse and shows the description of the button under it.
 */
#include "title_char_dlg.h"

#include <QAbstractButton>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "ui/app.h"

namespace sheetguard {

namespace {

// The position k in the table ties everything together: button id, icon, tip and entry text.
// Inserting or reordering entries also shifts the positions that drawCharImage treats specially, k
// below 16 and k 54. Numbers need not be unique; 152 appears twice.
struct CharDef {
    int number;        // the character's number in the title-block font
    const char* glyph;  // what its button shows
    const char* description;
};

// Buttons 2000 + k in this order.
constexpr CharDef kChars[CTitleCharDlg::kCharCount] = {
    {169, "(1", "给前一个字符画圈开始(须与前一个字符画圈结束配对使用)"},
    {251, "1)", "给前一个字符画圈结束(须与前一个字符画圈开始配对使用)"},
    {194, "(2", "给前二个字符画圈开始(须与前二个字符画圈结束配对使用)"},
    {195, "2)", "给前二个字符画圈结束(须与前二个字符画圈开始配对使用)"},
    {206, "(3", "给前三个字符画圈开始(须与前三个字符画圈结束配对使用)"},
    {207, "3)", "给前三个字符画圈结束(须与前三个字符画圈开始配对使用)"},
    {212, "(4", "给前四个字符画圈开始(须与前四个字符画圈结束配对使用)"},
    {213, "4)", "给前四个字符画圈结束(须与前四个字符画圈开始配对使用)"},
    {228, "(5", "给前五个字符画圈开始(须与前五个字符画圈结束配对使用)"},
    {229, "5)", "给前五个字符画圈结束(须与前五个字符画圈开始配对使用)"},
    {230, "(6", "给前六个字符画圈开始(须与前六个字符画圈结束配对使用)"},
    {231, "6)", "给前六个字符画圈结束(须与前六个字符画圈开始配对使用)"},
    {238, "(7", "给前七个字符画圈开始(须与前七个字符画圈结束配对使用)"},
    {239, "7)", "给前七个字符画圈结束(须与前七个字符画圈开始配对使用)"},
    {244, "(8", "给前八个字符画圈开始(须与前八个字符画圈结束配对使用)"},
    {245, "8)", "给前八个字符画圈结束(须与前八个字符画圈开始配对使用)"},
    {196, "索上", "索引号上标开始(须与索引号下标开始，索引号结束一起使用)"},
    {197, "索下", "索引号下标开始(须与索引号上标开始，索引号结束一起使用)"},
    {198, "索细", "索引号结束--细实线(须与索引号上标开始和下标开始一起使用)"},
    {199, "索粗", "索引号结束--粗实线(须与索引号上标开始和下标开始一起使用)"},
    {132, "上始", "上标开始(必须先写下标再写上标)"},
    {133, "上终", "上标结束(必须先写下标再写上标)"},
    {130, "下始", "下标开始(必须先写下标再写上标)"},
    {131, "下终", "下标结束(必须先写下标再写上标)"},
    {142, "²", "2(平方)"},
    {143, "³", "3(立方)"},
    {138, "A+", "将后面的字变大一号"},
    {137, "A-", "将后面的字变小一号"},
    {150, "←→", "空格, 左右两字之间加大间距"},
    {151, "→←", "倒格, 左右两字之间减小间距"},
    {127, "°", "o(度)"},
    {145, "‰", "‰"},
    {128, "±", "±"},
    {147, "∠", "∠"},
    {148, "≥", "≥"},
    {149, "≤", "≤"},
    {146, "、", "顿号"},
    {136, "“”", "引号"},
    {134, "σ", "σ"},
    {154, "△", "△"},
    {155, "Ⅰ", "Ⅰ"},
    {156, "Ⅱ", "Ⅱ"},
    {157, "Ⅲ", "Ⅲ"},
    {158, "Ⅳ", "Ⅳ"},
    {159, "Ⅴ", "Ⅴ"},
    {160, "Ⅵ", "Ⅵ"},
    {161, "Ⅶ", "Ⅶ"},
    {140, "Ⅷ", "Ⅷ"},
    {141, "Ⅸ", "Ⅸ"},
    {174, "Ⅹ", "Ⅹ"},
    {182, "Ⅺ", "Ⅺ"},
    {184, "Ⅻ", "Ⅻ"},
    {129, "Ф", "Ф"},
    {152, "ФI", "ФI级钢筋符号"},
    {152, "ФI", "ФI级钢筋符号"},
    {190, "Фj", "Фj15.24钢绞线符号"},
    {191, "Фs", "Фs15"},
};

// Used for both the pixmap and the icon size, so the picture is shown without scaling.
constexpr int kImageSize = 24;

// The button picture: the character as the title-block font shows it; the
// circle marks of 2000-2015 get their ring, the second bar-symbol form (2054)
// a base line, so the two like buttons can be told apart.
QPixmap drawCharImage(int k) {
    QPixmap pm(kImageSize, kImageSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    if (k < 16) p.drawEllipse(QRectF(2, 2, kImageSize - 4, kImageSize - 4));
    if (k == 54) p.drawLine(4, kImageSize - 3, kImageSize - 4, kImageSize - 3);
    const QString glyph = QString::fromUtf8(kChars[k].glyph);
    // The font is chosen for this glyph, since one family need not contain all the symbols in the
    // table.
    p.setFont(ui::FontDrawing(ui::MakeFont("宋体", 8), glyph));
    p.drawText(QRect(0, 0, kImageSize, kImageSize), Qt::AlignCenter, glyph);
    return pm;
}

// Tips follow the mouse: a button shows its description, the dialog's free
// area shows nothing.
class TipFilter : public QObject {
public:
    // The parent owns the filter. onHover receives the button's index, or -1 when no tip should
    // show.
    TipFilter(QObject* parent, std::function<void(int)> onHover)
        : QObject(parent), m_onHover(std::move(onHover)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // Only the character buttons carry this property; on the dialog itself it is invalid,
        // which is how the two are told apart.
        const QVariant index = watched->property("charIndex");
        if (e->type() == QEvent::Enter && index.isValid()) m_onHover(index.toInt());
        else if ((e->type() == QEvent::Leave && index.isValid()) ||
                 ((e->type() == QEvent::Enter || e->type() == QEvent::MouseMove) && !index.isValid()))
            m_onHover(-1);
        // False lets the event go on to the widget, so buttons still react normally.
        return false;
    }

private:
    std::function<void(int)> m_onHover;
};

// Splits at line feeds and drops empty pieces, so "a\nb\n" gives "a" and "b" with no blank third
// piece.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> pieces;
    size_t b = 0;
    // The test includes b equal to the size, where find returns npos and the empty rest is
    // skipped. Then b passes the size and the loop ends.
    while (b <= text.size()) {
        size_t e = text.find('\n', b);
        if (e == std::string::npos) e = text.size();
        if (e > b) pieces.push_back(text.substr(b, e - b));
        b = e + 1;
    }
    return pieces;
}

}  // namespace

// Three lines for entry k, or an empty string if k is out of range. The format's four percent
// signs print as two, so k = 0 with number 169 gives "%%169", then "\U+00A9" as 169 is A9 in hex,
// then the description.
std::string CharEntryText(int k) {
    if (k < 0 || k >= CTitleCharDlg::kCharCount) return {};
    char head[32];
    std::snprintf(head, sizeof head, "%%%%%d\n\\U+%04X\n", kChars[k].number,
                  static_cast<unsigned>(kChars[k].number));
    return std::string(head) + kChars[k].description + "\n";
}

CTitleCharDlg::CTitleCharDlg() : Dialog("CTitleCharDlg", "图签字符对话框") {}

void CTitleCharDlg::CreateControls() {
    QWidget* w = widget();
    // Set before the tips are measured below, because the measuring starts from this font.
    w->setFont(ui::MakeFont("宋体", 9));
    // 290 x 228 dialog units at the dialog font.
    w->resize(435, 370);
    auto* lay = new QVBoxLayout(w);

    auto* top = new QHBoxLayout;
    top->addWidget(Add<ui::Static>(0, "字符：").widget());
    top->addWidget(Add<ui::Edit>(IDC_TEXT).widget(), 1);
    top->addWidget(Add<ui::Button>(IDC_CLEAR, "清空").widget());
    lay->addLayout(top);

    auto* box = new QGroupBox(QString::fromUtf8("样式"), w);
    auto* grid = new QGridLayout(box);
    // The description is read at the time of the hover, so the lambda picks up what OnInitDialog
    // puts into the buttons.
    auto* tips = new TipFilter(w, [this](int k) { ShowTip(k < 0 ? std::string() : m_buttons[size_t(k)].m_description); });
    for (int k = 0; k < kCharCount; ++k) {
        CCharButton& b = m_buttons[size_t(k)];
        b.Create(*this, IDC_FIRST_CHAR + k);
        // Ten buttons to a row: k = 23 lands in row 2, column 3, both counted from 0.
        grid->addWidget(b.widget(), k / 10, k % 10);
        if (auto* qb = qobject_cast<QAbstractButton*>(b.widget())) {
            qb->setProperty("charIndex", k);
            qb->installEventFilter(tips);
            // Reacts to the press, not the release, so the character is added as soon as the mouse
            // button goes down.
            QObject::connect(qb, &QAbstractButton::pressed, qb, [this, k] { OnCharPressed(k); });
        }
    }
    lay->addWidget(box);
    // Without tracking, Qt sends move events only while a mouse button is held, and the filter
    // would miss plain movement over the free area.
    w->setMouseTracking(true);
    w->installEventFilter(tips);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Add<ui::Static>(0, "功能提示：").widget());
    QWidget* tipField = Add<ui::Static>(IDC_TIPS).widget();
    bottom->addWidget(tipField);
    bottom->addStretch(1);
    bottom->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    lay->addLayout(bottom);
    // The field is as wide as the longest tip from the start: a tip never
    // widens the dialog, so the buttons stay under the mouse.
    if (auto* label = qobject_cast<QLabel*>(tipField)) {
        int widest = 0;
        for (const CharDef& c : kChars) {
            const QString tip = QString::fromUtf8(c.description);
            // Each tip is measured in the font ShowTip will pick for it, since the width depends
            // on the font. Afterwards the label is emptied and gets the dialog font back.
            label->setFont(ui::FontDrawing(w->font(), tip));
            label->setText(tip);
            widest = std::max(widest, label->sizeHint().width());
        }
        label->clear();
        label->setFont(w->font());
        label->setFixedWidth(widest);
    }

    OnCommand(IDC_CLEAR, [this] { SetDlgItemText(IDC_TEXT, ""); });
}

bool CTitleCharDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    for (int k = 0; k < kCharCount; ++k) {
        CCharButton& b = m_buttons[size_t(k)];
        // The pieces are taken by position: code, Unicode form, description. As splitLines drops
        // empty lines, an empty one in the middle would shift those after it.
        const std::vector<std::string> pieces = splitLines(CharEntryText(k));
        b.m_code = pieces.size() > 0 ? pieces[0] : std::string();
        b.m_unicode = pieces.size() > 1 ? pieces[1] : std::string();
        b.m_description = pieces.size() > 2 ? pieces[2] : std::string();
        b.m_textType = m_textType;
        if (auto* qb = qobject_cast<QAbstractButton*>(b.widget())) {
            qb->setIcon(QIcon(drawCharImage(k)));
            qb->setIconSize(QSize(kImageSize, kImageSize));
        }
    }
    return true;
}

void CTitleCharDlg::DoDataExchange(ui::DataExchange& dx) { dx.Text(IDC_TEXT, m_text); }

// Empties the field before closing, but does not itself touch m_text.
void CTitleCharDlg::OnCancel() {
    SetDlgItemText(IDC_TEXT, "");
    EndDialog(ui::IDCANCEL);
}

void CTitleCharDlg::ShowTip(const std::string& text) {
    // Hover events can arrive while the dialog has no window, and then there is no field to write
    // to.
    if (!IsWindow()) return;
    // In a family that can draw it: Ⅴ and Ⅹ would show blank in the dialog's.
    if (ui::Wnd* field = GetDlgItem(IDC_TIPS))
        field->SetFont(ui::FontDrawing(widget()->font(), QString::fromStdString(text)));
    SetDlgItemText(IDC_TIPS, text);
}

// Appends at the end of the text, wherever the caret was, then focuses the field so typing can go
// on from there.
void CTitleCharDlg::OnCharPressed(int index) {
    auto* edit = Item<ui::Edit>(IDC_TEXT);
    if (!edit) return;
    const std::string text = edit->GetWindowText() + m_buttons[size_t(index)].Form();
    edit->SetWindowText(text);
    edit->SetFocus();
    // The caret position counts QString characters, not UTF-8 bytes: "图%%169" has 8 bytes but 6
    // characters. Equal start and end place the caret without selecting anything.
    const int end = static_cast<int>(QString::fromUtf8(text.c_str()).size());
    edit->SetSel(end, end);
}

}  // namespace sheetguard
