/*
 * Lays out the template wizard's sheet and its three pages in Qt grids and runs it as a modal
 * dialog. RunStampTemplateWizard hands the pages to the sheet in step order, and each page builds
 * its controls when it is first shown. Control ids tie the parts together: layout, button handlers
 * and data exchange address a box by its id. The files page alone exchanges its boxes with
 * members.
 */
#include "wizard/stamp_template_sheet.h"

#include <QGridLayout>
#include <QLabel>
#include <QWidget>

#include "app.h"
#include "cad/commands.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"

namespace tessel {

namespace {

// The index in this table is also the row index r into the id arrays and the file arrays of the
// files page.
constexpr const char* kRows[5] = {"A0", "A1", "A2", "A3", "A4"};

// The label starts without a parent; adding it to a page's layout hands it to that page's widget,
// which then deletes it.
QLabel* heading(const char* text, const QFont& font) {
    auto* l = new QLabel(QString::fromUtf8(text));
    l->setFont(font);
    return l;
}

}  // namespace

CStampFilesPage::CStampFilesPage() : CTabPageDlg("CStampFilesPage", 130) {}

void CStampFilesPage::CreateControls() {
    auto* lay = new QGridLayout(widget());
    // m_font is set by createIn just before this method runs, so the heading cannot be built in
    // the constructor.
    lay->addWidget(heading("第一步：选取图签、会签文件", m_font), 0, 0, 1, 5);
    lay->addWidget(new QLabel(QString::fromUtf8("图号")), 1, 0);
    lay->addWidget(new QLabel(QString::fromUtf8("图签DWG文件")), 1, 1);
    lay->addWidget(new QLabel(QString::fromUtf8("会签DWG文件")), 1, 3);
    for (int r = 0; r < 5; ++r) {
        lay->addWidget(new QLabel(kRows[r]), r + 2, 0);
        // The ids follow no formula (A0 has 1023 and 1005, A1 has 1007 and 1009), so they are
        // taken from the arrays, not computed.
        lay->addWidget(Add<ui::Edit>(kTitleBoxes[r]).widget(), r + 2, 1);
        lay->addWidget(Add<ui::Button>(kTitleButtons[r], "...").widget(), r + 2, 2);
        lay->addWidget(Add<ui::Edit>(kSealBoxes[r]).widget(), r + 2, 3);
        lay->addWidget(Add<ui::Button>(kSealButtons[r], "...").widget(), r + 2, 4);
    }
    OnCommand(kTitleButtons[0], [this] { chooseFirst(); });
    // The other nine "..." buttons do nothing.
    for (int r = 0; r < 5; ++r) {
        // Row 0 is left out so that A0's title button is given the one handler that opens the
        // chooser.
        if (r > 0) OnCommand(kTitleButtons[r], [] {});
        OnCommand(kSealButtons[r], [] {});
    }
}

// Serves both directions: UpdateData(true) takes the boxes into the arrays, UpdateData(false) puts
// the arrays into the boxes.
void CStampFilesPage::DoDataExchange(ui::DataExchange& dx) {
    for (int r = 0; r < 5; ++r) {
        dx.Text(kTitleBoxes[r], titleFiles[static_cast<size_t>(r)]);
        dx.Text(kSealBoxes[r], sealFiles[static_cast<size_t>(r)]);
    }
}

void CStampFilesPage::chooseFirst() {
    // Saves what was typed before the chooser opens. If the user cancels, the members hold that
    // text and the boxes stay untouched.
    UpdateData(true);
    ui::FileOpenDialog dlg(this);
    dlg.filter = "图签会签文件 (*.dxf)|*.dxf||";
    if (dlg.DoModal() != ui::IDOK || dlg.chosen.empty()) return;
    // One drawing for every paper size of both columns.
    titleFiles.fill(dlg.chosen);
    sealFiles.fill(dlg.chosen);
    // Writes the chosen path into all ten boxes, replacing anything typed in other rows.
    UpdateData(false);
}

CStampStylePage::CStampStylePage() : CTabPageDlg("CStampStylePage", 131) {}

void CStampStylePage::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(heading("第二步：设置模板样式", m_font), 0, 0, 1, 9);
    lay->addWidget(new QLabel(QString::fromUtf8("图号")), 1, 0);
    lay->addWidget(new QLabel(QString::fromUtf8("内外框间距")), 1, 1, 1, 4);
    lay->addWidget(new QLabel(QString::fromUtf8("内外框线粗")), 1, 5, 1, 2);
    lay->addWidget(new QLabel(QString::fromUtf8("图框旋转90度 / 图签位置")), 1, 7);
    // The first four captions fall under the spacing heading in columns 1 to 4, the last two under
    // the line-width heading in columns 5 and 6.
    const char* sub[6] = {"左", "右", "上", "下", "内", "外"};
    for (int c = 0; c < 6; ++c) lay->addWidget(new QLabel(QString::fromUtf8(sub[c])), 2, c + 1);
    for (int r = 0; r < 5; ++r) {
        lay->addWidget(new QLabel(kRows[r]), r + 3, 0);
        // Each row has a block of ten ids: for A2 (r = 2) the edits are 1120 to 1125 and the combo
        // box 1126. A row can grow to ten controls before it runs into the next.
        for (int c = 0; c < 6; ++c) lay->addWidget(Add<ui::Edit>(1100 + 10 * r + c).widget(), r + 3, c + 1);
        lay->addWidget(Add<ui::ComboBox>(1100 + 10 * r + 6).widget(), r + 3, 7);
    }
    lay->addWidget(new QLabel(QString::fromUtf8("注意:以上数值按1:100的比例计算, 单位是毫米.")), 8, 0, 1, 8);
}

CStampAttrPage::CStampAttrPage() : CTabPageDlg("CStampAttrPage", 132) {}

void CStampAttrPage::CreateControls() {
    auto* lay = new QGridLayout(widget());
    lay->addWidget(heading("第三步：对应模板属性", m_font), 0, 0, 1, 3);
    const struct {
        const char* label;
        int id;
    } boxes[] = {{"名称：", IDC_NAME}, {"备注：", IDC_REMARK}, {"比例：", IDC_SCALE}};
    int r = 1;
    for (const auto& b : boxes) {
        lay->addWidget(new QLabel(QString::fromUtf8(b.label)), r, 0);
        // r moves on only after the label and its box share a row. It leaves the loop as 4, so
        // both lists span rows 4 and 5, with one arrow button in each of these rows between them.
        lay->addWidget(Add<ui::Edit>(b.id, "", b.id == IDC_SCALE ? ui::ES_NUMBER : 0u).widget(), r++, 1, 1, 2);
    }
    lay->addWidget(Add<ui::ListCtrl>(IDC_LEFT).widget(), r, 0, 2, 1);
    lay->addWidget(Add<ui::Button>(IDC_TO_LEFT, "<<").widget(), r, 1);
    lay->addWidget(Add<ui::Button>(IDC_TO_RIGHT, ">>").widget(), r + 1, 1);
    lay->addWidget(Add<ui::ListCtrl>(IDC_RIGHT).widget(), r, 2, 2, 1);
}

CStampTemplateSheet::CStampTemplateSheet(ui::Wnd* parent) : CTabSheetDlg("CStampTemplateSheet", "创建图签模板", parent) {}

void CStampTemplateSheet::CreateControls() {
    auto* lay = new QGridLayout(widget());
    // The frame the pages take the place of: it draws nothing itself.
    ui::Static& frame = Add<ui::Static>(IDC_PLACEHOLDER, "");
    // The frame has no text and pages arrive later, so the minimum size is what reserves their
    // room.
    frame.widget()->setMinimumSize(560, 340);
    lay->addWidget(frame.widget(), 0, 0, 1, 4);
    lay->addWidget(Add<ui::Button>(IDC_BACK, "上一步").widget(), 1, 0);
    ui::Button& next = Add<ui::Button>(IDC_NEXT, "下一步");
    next.SetDefault(true);
    lay->addWidget(next.widget(), 1, 1);
    lay->addWidget(Add<ui::Button>(IDC_FINISH, "创建").widget(), 1, 2);
    lay->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget(), 1, 3);
    SetPlaceholder(IDC_PLACEHOLDER);
    // The base class attaches the handlers of the back, next and finish buttons; without this call
    // they would do nothing.
    CTabSheetDlg::CreateControls();
}

int RunStampTemplateWizard() {
    CStampTemplateSheet sheet(MainWnd());
    CStampFilesPage files;
    CStampStylePage style;
    CStampAttrPage attributes;
    // The sheet stores a bare pointer, so the pages must live until DoModal returns. The id given
    // here replaces the constructor's, hence both are kept equal; it is also what a page would
    // answer to jump to another.
    sheet.AddPage(&files, 130);
    sheet.AddPage(&style, 131);
    sheet.AddPage(&attributes, 132);
    // The result is not examined: finishing and closing both end in RTNORM.
    sheet.DoModal();
    return cad::RTNORM;
}

}  // namespace tessel
