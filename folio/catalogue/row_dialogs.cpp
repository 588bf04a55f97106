/*
 * Builds the two dialogs and checks what is typed into them; the list itself is not touched here.
 * The caller sets the public fields, above all listRowCount, before showing a dialog. OnInitDialog
 * copies them into the controls, and OnOK checks the input and writes the results back to the
 * fields before it ends the dialog. A failed check shows a message and leaves the dialog open with
 * the fields unchanged, so results count only after IDOK. Both dialogs share one row number check
 * with different upper limits.
 */
#include "catalogue/row_dialogs.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/message_box.h"

namespace folio {

namespace {

constexpr const char* kCaption = "提示信息";

void tell(ui::Dialog& dlg, const std::string& text) {
    ui::MessageBox(&dlg, text, kCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
}

// The row number in 1..last; a message and false otherwise.
bool checkRowNumber(ui::Dialog& dlg, const std::string& text, int last, int& value) {
    // Digits are tested before any trimming, so " 5" is refused. An empty text passes here,
    // becomes -1 and gets the range message instead. At most nine digits are converted, so the
    // value, 999999999 at most, fits an int. value is written only on success.
    if (!IsAllDigits(text)) {
        tell(dlg, "请输入整数值!");
        return false;
    }
    // Digits only, so the value cannot be negative; a long run is out of range.
    const long long v = text.empty() || text.size() > 9 ? -1 : std::stoll(text);
    if (v < 1 || v > last) {
        tell(dlg, "您输入的行数超出了移动范围（1 至 " + std::to_string(last) + " ），请重新输入！");
        return false;
    }
    value = static_cast<int>(v);
    return true;
}

// The label has no parent yet; the layout it is added to hands it to the dialog's widget.
QLabel* label(const char* text) { return new QLabel(QString::fromUtf8(text)); }

}  // namespace

bool IsAllDigits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

CDwgListRowDlg::CDwgListRowDlg() : ui::Dialog("CDwgListRowDlg", "编辑所选图纸信息") {}

void CDwgListRowDlg::CreateControls() {
    auto* box = new QGroupBox(QString::fromUtf8("图纸信息"));
    auto* grid = new QGridLayout(box);
    const std::pair<int, const char*> edits[] = {{IDC_SEQ, "序号："},    {IDC_TYPE, "图别："},
                                                 {IDC_NUMBER, "图号："}, {IDC_NAME, "图纸名称："},
                                                 {IDC_SHEETS, "张数："}, {IDC_REMARK, "备注："}};
    int r = 0;
    for (auto [id, text] : edits) {
        grid->addWidget(label(text), r, 0);
        // r moves on only after the edit is placed, so label and edit share a grid row. After the
        // six pairs r is 6, the row the size buttons take.
        grid->addWidget(Add<ui::Edit>(id).widget(), r++, 1);
    }
    auto* sizes = new QHBoxLayout;
    NewRadioGroup();
    // The button ids run on from IDC_A0 to IDC_A4, and OnInitDialog and OnOK count on that. Only
    // the first button carries WS_GROUP, which makes the five one exclusive group.
    for (int i = 0; i < 5; ++i)
        sizes->addWidget(Add<ui::Button>(IDC_A0 + i, "A" + std::to_string(i), ui::BS_AUTORADIOBUTTON |
                                                                                   (i == 0 ? unsigned(ui::WS_GROUP) : 0u))
                             .widget());
    grid->addLayout(sizes, r, 0, 1, 2);
    auto* lay = new QVBoxLayout(widget());
    lay->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "完成", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);
}

bool CDwgListRowDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    sizeIndex = -1;
    if (addMode) SetWindowText("新增一条图纸信息");
    // Padded to ten cells, so a shorter or empty rowValues, as for a new row, shows blank fields.
    std::vector<std::string> v(10);
    for (size_t i = 0; i < v.size() && i < rowValues.size(); ++i) v[i] = TrimBlanks(rowValues[i]);
    SetDlgItemText(IDC_SEQ, v[0]);
    SetDlgItemText(IDC_TYPE, v[1]);
    SetDlgItemText(IDC_NUMBER, v[2]);
    SetDlgItemText(IDC_NAME, v[3]);
    SetDlgItemText(IDC_REMARK, v[9]);
    // Cells 4 to 8 hold the sheet counts of A0 to A4, but the dialog shows one size. The last
    // filled cell wins: with "2" in cell 5 and "1" in cell 7 it shows A3 and 1.
    for (int i = 0; i < 5; ++i)
        if (!v[static_cast<size_t>(4 + i)].empty()) {
            sizeIndex = i;
            SetDlgItemText(IDC_SHEETS, v[static_cast<size_t>(4 + i)]);
        }
    for (int i = 0; i < 5; ++i) CheckDlgButton(IDC_A0 + i, i == sizeIndex ? 1 : 0);
    return true;
}

void CDwgListRowDlg::OnOK() {
    const std::string seq = GetDlgItemText(IDC_SEQ);
    int number = 0;
    // One more than the list holds is allowed, so a row can go to the end: with 12 rows, 1 to 13
    // pass. The number is only checked; the text itself is handed back.
    if (!checkRowNumber(*this, seq, listRowCount + 1, number)) return;
    const std::string sheets = GetDlgItemText(IDC_SHEETS);
    if (!IsAllDigits(sheets)) {
        tell(*this, "请输入整数值!");
        return;
    }
    // rowValues comes in with ten cells and goes out with six, the sheet count at index 4 and the
    // remark at 5. Refill it before showing the same object again, or OnInitDialog would take the
    // count for an A0 cell.
    rowValues = {TrimBlanks(seq),
                 TrimBlanks(GetDlgItemText(IDC_TYPE)),
                 TrimBlanks(GetDlgItemText(IDC_NUMBER)),
                 TrimBlanks(GetDlgItemText(IDC_NAME)),
                 TrimBlanks(sheets),
                 TrimBlanks(GetDlgItemText(IDC_REMARK))};
    sizeIndex = -1;
    for (int i = 0; i < 5; ++i)
        if (IsDlgButtonChecked(IDC_A0 + i)) sizeIndex = i;
    EndDialog(ui::IDOK);
}

CMoveRowDlg::CMoveRowDlg() : ui::Dialog("CMoveRowDlg", "移至第N行") {}

void CMoveRowDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* row = new QHBoxLayout;
    row->addWidget(label("将所选图纸记录移动至第"));
    row->addWidget(Add<ui::Edit>(IDC_TARGET).widget());
    row->addWidget(label("行"));
    lay->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "移动", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);
}

bool CMoveRowDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    SetDlgItemText(IDC_TARGET, "1");
    return true;
}

void CMoveRowDlg::OnOK() {
    int value = 0;
    // The target must be an existing row, counted from 1, so an empty list accepts no number.
    if (!checkRowNumber(*this, GetDlgItemText(IDC_TARGET), listRowCount, value)) return;
    targetRow = value;
    EndDialog(ui::IDOK);
}

}  // namespace folio
