/*
 * Edits the name, remark and page measures of one catalogue template in public fields that the
 * caller reads after OK. For a new template OnInitDialog proposes a name from the number of
 * templates stored; otherwise the fields show what the caller put in. Ranges are checked during
 * the data exchange, and OnOK then trims the texts and checks their lengths before closing.
 * Nothing is saved here: storing the values is left to the caller.
 */
#include "catalogue/dwg_list_tpl_info_dlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "catalogue/template_format.h"
#include "dbops/sql/conn.h"
#include "dbops/templates/drawing_lists.h"
#include "dbops/text/trims.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "win/gbk.h"

namespace folio {

namespace {
void tellTemplateInfo(ui::Wnd* w, const char* text) { ui::MessageBox(w, text, "提示", ui::MB_OK | ui::MB_ICONINFORMATION); }
}  // namespace

CDwgListTplInfoDlg::CDwgListTplInfoDlg(ui::Wnd* parent) : ui::Dialog("CDwgListTplInfoDlg", "图纸目录模板信息", parent) {}

void CDwgListTplInfoDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto* grid = new QGridLayout;
    auto label = [](const char* t) { return new QLabel(QString::fromUtf8(t)); };
    grid->addWidget(label("模板名称："), 0, 0);
    auto& name = Add<ui::Edit>(IDC_NAME);
    name.SetLimitText(100);
    grid->addWidget(name.widget(), 0, 1, 1, 3);
    grid->addWidget(label("每页记录数："), 1, 0);
    grid->addWidget(Add<ui::Edit>(IDC_ROWS).widget(), 1, 1);
    grid->addWidget(label("每页列数："), 1, 2);
    grid->addWidget(Add<ui::Edit>(IDC_COLUMNS).widget(), 1, 3);
    grid->addWidget(label("每条记录高："), 2, 0);
    grid->addWidget(Add<ui::Edit>(IDC_HEIGHT).widget(), 2, 1);
    grid->addWidget(label("mm"), 2, 2);
    grid->addWidget(label("备注："), 3, 0);
    auto& remark = Add<ui::Edit>(IDC_REMARK);
    remark.SetLimitText(200);
    grid->addWidget(remark.widget(), 3, 1, 1, 3);
    lay->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "关闭").widget());
    lay->addLayout(buttons);
}

void CDwgListTplInfoDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Text(IDC_NAME, templateName);
    // Each check follows the exchange of its own field, so it judges the value just read.
    dx.MaxChars(templateName, 100);
    dx.Text(IDC_REMARK, templateRemark);
    dx.MaxChars(templateRemark, 200);
    dx.Text(IDC_ROWS, rowsPerPage);
    dx.MinMaxInt(rowsPerPage, kTemplateMinRows, kTemplateMaxRows);
    dx.Text(IDC_COLUMNS, columnsPerPage);
    // A page has one or two columns.
    dx.MinMaxInt(columnsPerPage, 1, 2);
    dx.Text(IDC_HEIGHT, rowHeight);
    dx.MinMaxDouble(rowHeight, kTemplateMinRowHeight, kTemplateMaxRowHeight);
}

bool CDwgListTplInfoDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // For a template being changed the name belongs to the caller and must not be overwritten.
    if (!isNewTemplate) return true;
    // The proposal counts the templates: ids need not run without gaps.
    auto c = dbops::Conn::PerCall();
    // Without a connection or a count the dialog still opens, and the user types the name.
    if (!c.ok()) return true;
    const int count = dbops::GetDwgListAtt(c);
    if (count < 0) return true;
    // With 4 templates stored the proposal is "模板5", with none "模板1".
    templateName = "模板" + std::to_string(count + 1);
    UpdateData(false);
    return true;
}

void CDwgListTplInfoDlg::OnOK() {
    if (!UpdateData(true)) return;
    // Trimming comes before the tests, so a name of blanks counts as empty and blanks at the ends
    // do not use up the length. Only the member is trimmed, the edit keeps what was typed.
    templateName = dbops::TrimWhiteSpace(templateName);
    if (templateName.empty()) {
        tellTemplateInfo(this, "模板名称不能为空");
        return;
    }
    // A length of exactly 50 passes, 51 is refused.
    if (win::gbkLength(templateName) > 50) {
        tellTemplateInfo(this, "模板名称不能超过50个字");
        return;
    }
    templateRemark = dbops::TrimWhiteSpace(templateRemark);
    if (win::gbkLength(templateRemark) > 100) {
        tellTemplateInfo(this, "备注不能超过100个字");
        return;
    }
    EndDialog(ui::IDOK);
}

}  // namespace folio
