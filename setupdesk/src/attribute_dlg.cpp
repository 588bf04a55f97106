/*
 * Runs the wizard page on which the user settles the list of attribute names, and stores that list
 * in the database. Names enter the grid from a section of the template file or from the words of a
 * chosen DXF drawing, and can then be edited. OnOK reads them back, checks them and hands them to
 * SaveAttributes, which rewrites the rows and the matching columns together. A name's place in the
 * list decides its id, its column and its required code, so order matters throughout. A list that
 * began as a drawing is also added to the template file once it is saved.
 */
#include "attribute_dlg.h"

#include <dlfcn.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include "db_setup.h"
#include "dbops/drawings/attributes.h"
#include "dbops/drawings/rows.h"
#include "dbops/sql/column_widths.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "releases.h"
#include "ui/choosers.h"
#include "ui/message_box.h"
#include "win/gbk.h"
#include "win/profile.h"

namespace setupdesk {

namespace {

constexpr const char* kInfo = "提示信息";
constexpr const char* kBadTemplateFile = "示例模板文件有误：模板或属性的个数超出范围（0到1000）！";

// Trailing separators of either kind are dropped first, so "/opt/z/" and "a.ini" give
// "/opt/z/database/a.ini" without a doubled slash.
std::string templatePath(std::string install, const std::string& name) {
    while (!install.empty() && (install.back() == '/' || install.back() == '\\')) install.pop_back();
    return install + "/database/" + name;
}

// The template file is outside input: a count beyond these is refused before
// it drives a loop. A drop-down of a thousand examples is already unusable,
// and an attribute is a column of DrAttributes (PostgreSQL keeps at most
// 1600 in a table, the drawing keys among them).
constexpr int kMaxTemplates = 1000;
constexpr int kMaxFields = 1000;

// Entries key1..keyN of the section, empty ones skipped, each cut to its
// width; nullopt when N lies outside 0..max.
std::optional<std::vector<std::string>> numberedEntries(const std::string& file, const std::string& section,
                                                        const std::string& countKey, const std::string& prefix,
                                                        size_t width, int max) {
    // A missing count reads as 0 and gives an empty list, which callers can tell from the nullopt
    // of a count out of range.
    const int n = win::GetPrivateProfileInt(section, countKey, 0, file);
    if (n < 0 || n > max) return std::nullopt;
    std::vector<std::string> out;
    for (int i = 1; i <= n; ++i) {
        std::string v = win::GetPrivateProfileString(section, prefix + std::to_string(i), "", file, width + 1);
        // Skipping closes the gap: with field1=A, field2 empty and field3=B the result is A, B,
        // and B becomes the second attribute.
        if (!v.empty()) out.push_back(v);
    }
    return out;
}

using GetAllTextFn = int (*)(const char* path, char** text);

}  // namespace

std::optional<std::vector<std::string>> ReadTemplateNames(const std::string& file) {
    return numberedEntries(file, "template", "template_count", "template", 29, kMaxTemplates);
}

// A template's name is also the name of the section that holds its fields, so the text picked in
// the drop-down leads straight here.
std::optional<std::vector<std::string>> ReadTemplateFields(const std::string& file, const std::string& templateName) {
    return numberedEntries(file, templateName, "field_count", "field", 99, kMaxFields);
}

bool AppendTemplate(const std::string& file, const std::vector<std::string>& names) {
    const int count = win::GetPrivateProfileInt("template", "template_count", 0, file);
    // The limits match those of reading, so an appended template can be read again: a count of 999
    // may still grow to 1000, while 1000 is refused.
    if (count < 0 || count >= kMaxTemplates || names.size() > static_cast<size_t>(kMaxFields)) return false;
    const int n = count + 1;
    const std::string name = "模板" + std::to_string(n);
    // With a count of 2 this writes template_count=3 and template3=模板3, then a section 模板3 with
    // field_count and field1 onwards. The first failed write stops the rest.
    bool ok = win::WritePrivateProfileString("template", "template_count", std::to_string(n), file) &&
              win::WritePrivateProfileString("template", "template" + std::to_string(n), name, file) &&
              win::WritePrivateProfileString(name, "field_count", std::to_string(names.size()), file);
    for (size_t i = 0; ok && i < names.size(); ++i)
        ok = win::WritePrivateProfileString(name, "field" + std::to_string(i + 1), names[i], file);
    return ok;
}

// The code follows the position and not the name, so renaming one of the first four rows keeps its
// code. OnDelete refuses to remove those same four rows.
int RequiredCodeOfRow(int row) {
    switch (row) {
        case 1: return 2;
        case 2: return 1;
        case 3: return 3;
        case 4: return 4;
        default: return 0;
    }
}

// One transaction: a failed statement leaves the old attributes and their
// columns as they were, where a half-done rewrite would leave drawings
// without their columns.
int SaveAttributes(const std::vector<std::string>& names) {
    // Widths are checked before connecting, so a name that is too long returns 0 with the database
    // untouched.
    for (const auto& name : names)
        if (!dbops::FitsColumns("attributes", {{"name", name}})) return 0;
    dataaccess::CAdoDatabase db;
    if (!OpenTolvar(db)) return -1;
    dbops::Conn c = dbops::Conn::Use(db);
    if (!c.ok()) return -1;
    // The attributes as stored, each with its column: nothing to write, and
    // a rewrite would empty every drawing's values of them.
    std::vector<dbops::AttributeDef> stored;
    std::vector<int> columns;
    if (dbops::ReadAttributeDefs(c, stored) && dbops::ReadAttributeColumnIds(c, columns) &&
        stored.size() == names.size() && columns.size() == names.size()) {
        bool same = true;
        for (size_t i = 0; same && i < names.size(); ++i) {
            const int id = static_cast<int>(i) + 1;
            // Ids and columns must both run 1..N and the names must match in order. Stored A, B
            // against a new B, A counts as a change and is rewritten. If either read above fails,
            // the comparison is skipped and the rewrite goes ahead.
            same = stored[i].id == id && columns[i] == id && stored[i].name == names[i];
        }
        if (same) return 1;
    }
    using namespace dbops::stmt;
    // Each return between here and the commit leaves the transaction uncommitted, which is what
    // keeps rows and columns in step.
    Transaction t(c);
    if (!t.begun()) return 0;
    if (!Run(c, "DELETE FROM Attributes")) return 0;
    std::vector<int> ids;
    // The old columns are listed and dropped before new ones are added, because the new ids start
    // at 1 again and would clash with them.
    if (!dbops::ReadAttributeColumnIds(c, ids)) return 0;
    for (int id : ids)
        if (!Run(c, "ALTER TABLE DrAttributes DROP COLUMN " + dbops::AttributeColumn(id))) return 0;
    for (size_t i = 0; i < names.size(); ++i) {
        // Index 0 becomes id 1 with required code 2; index 4 becomes id 5 with code 0.
        const int r = static_cast<int>(i) + 1;
        if (!Run(c, "INSERT INTO Attributes (id, name, dvalue, atype, required, length) VALUES (?, ?, ?, ?, ?, ?)",
                 {r, names[i], "未定义", "3", RequiredCodeOfRow(r), 50}))
            return 0;
    }
    // Columns get the same ids as the rows just inserted, and their 50 characters match the length
    // stored there. Existing drawings hold NULL in them, since no default is given.
    for (size_t i = 0; i < names.size(); ++i)
        if (!Run(c, "ALTER TABLE DrAttributes add " + dbops::AttributeColumn(static_cast<int>(i) + 1) + " char(50)"))
            return 0;
    return t.commit() ? 1 : 0;
}

std::vector<std::string> DrawingWords(const std::string& installFolder, const std::string& drawing) {
    std::vector<std::string> words;
    std::error_code ec;
    // The error_code overload reports a bad path as false instead of throwing, so it ends in an
    // empty list like the other failures.
    if (!std::filesystem::is_regular_file(drawing, ec)) return words;
    void* lib = ::dlopen(BinPath(installFolder, "SigilFnd.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) return words;
    auto fn = reinterpret_cast<GetAllTextFn>(::dlsym(lib, "getAllText"));
    char* text = nullptr;
    if (fn && fn(drawing.c_str(), &text) && text) {
        std::istringstream in(dbops::TrimWhiteSpace(text));
        // Splitting is on white space, so a text such as "Project No" fills two grid rows, not
        // one.
        for (std::string w; in >> w;) words.push_back(w);
    }
    // The library hands over a buffer that this side must free; the words are copies and outlive
    // it. Freeing is harmless when text stayed null.
    std::free(text);
    ::dlclose(lib);
    return words;
}

CAttributeDlg::CAttributeDlg(std::string installFolder, const std::string& templateFile)
    : ui::Dialog("CAttributeDlg", "Zunro安装向导"), m_install(std::move(installFolder)) {
    while (!m_install.empty() && (m_install.back() == '/' || m_install.back() == '\\')) m_install.pop_back();
    // Built from the trimmed folder and kept, because both reading templates and appending one use
    // this path.
    m_file = templatePath(m_install, templateFile);
}

void CAttributeDlg::CreateControls() {
    QWidget* w = widget();
    w->resize(460, 420);
    auto* lay = new QVBoxLayout(w);
    lay->addWidget(new QLabel(QString::fromUtf8("属性设置说明："), w));
    lay->addWidget(new QLabel(
        QString::fromUtf8("  Zunro将根据属性对设计图档进行归类和检索。以下是Zunro将采用的所有可能属性。\n请根据您的需要增加或者删除。"), w));
    auto* pick = new QHBoxLayout;
    pick->addWidget(new QLabel(QString::fromUtf8("示例模板："), w));
    m_templates.Create(*this, IDC_TEMPLATES);
    pick->addWidget(m_templates.widget(), 1);
    pick->addWidget(new QLabel(QString::fromUtf8("或者"), w));
    pick->addWidget(Add<ui::Button>(IDC_BROWSE, "浏览图签文件").widget());
    lay->addLayout(pick);
    lay->addWidget(new QLabel(QString::fromUtf8("属性列表："), w));
    auto* body = new QHBoxLayout;
    m_grid.Create(*this, IDC_GRID);
    body->addWidget(m_grid.widget(), 1);
    auto* side = new QVBoxLayout;
    side->addWidget(Add<ui::Button>(IDC_ADD, "新增").widget());
    side->addWidget(Add<ui::Button>(IDC_DELETE, "删除").widget());
    side->addWidget(Add<ui::Button>(IDC_DEFAULT, "还原默认").widget());
    side->addStretch(1);
    body->addLayout(side);
    lay->addLayout(body, 1);
    auto* note = new QLabel(QString::fromUtf8("注：项目名称、项目号、设计人是关键字不能删除，但可以改为同义的属性名称。"), w);
    note->setWordWrap(true);
    lay->addWidget(note);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(IDC_PREV, "< 上一步(&B)").widget());
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "下一步(&N) >", ui::BS_DEFPUSHBUTTON).widget());
    lay->addLayout(buttons);
    OnCommand(IDC_BROWSE, [this] { OnBrowse(); });
    OnCommand(IDC_ADD, [this] { OnAdd(); });
    OnCommand(IDC_DELETE, [this] { OnDelete(); });
    OnCommand(IDC_DEFAULT, [this] { OnDefault(); });
    // Picking a template replaces the grid's contents, so the list no longer counts as taken from
    // a drawing.
    OnNotify(IDC_TEMPLATES, ui::CBN_SELCHANGE, [this](ui::NotifyInfo&) {
        m_fromDrawing = false;
        FillFromTemplate();
    });
}

bool CAttributeDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // CreateControls connects no handler to this button, so it is shown disabled.
    EnableDlgItem(IDC_PREV, false);
    m_grid.SetColumnCount(2);
    // Row 0 and column 0 are headings. Names therefore sit in column 1 from row 1 on, and a grid
    // row equals the attribute id it will get.
    m_grid.SetFixedRowCount(1);
    m_grid.SetFixedColumnCount(1);
    m_grid.SetItemText(0, 1, "属性名称");
    m_grid.SetEditable(true);
    // The columns fill the grid as it will be shown, not the size the grid
    // had before the page was laid out.
    if (QLayout* lay = widget()->layout()) lay->activate();
    FitColumns();
    const auto names = ReadTemplateNames(m_file);
    if (!names) ui::MessageBox(nullptr, kBadTemplateFile, kInfo, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    // A bad count has been reported by now; the page still opens, with no templates to choose, and
    // can be filled by hand or from a drawing.
    for (const auto& name : names.value_or(std::vector<std::string>{}))
        m_templates.AddString(win::gbkTruncate(name, 50));
    if (m_templates.GetCount() > 0) {
        m_templates.SetCurSel(0);
        FillFromTemplate();
    }
    m_fromDrawing = false;
    return true;
}

void CAttributeDlg::FillRows(const std::vector<std::string>& names) {
    // The extra row is the heading: three names need four rows. Rows left from a longer earlier
    // list are cut off.
    m_grid.SetRowCount(1 + static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        m_grid.SetItemText(static_cast<int>(i) + 1, 1, names[i]);
        m_grid.SetItemFormat(static_cast<int>(i) + 1, 1, ui::DT_LEFT);
    }
    FitColumns();
    m_grid.Refresh();
}

// Fitted again whenever the rows change: a vertical scroll bar that comes or
// goes with them leaves the columns neither short of the grid nor past it.
void CAttributeDlg::FitColumns() {
    // Both widths are reset so that each fit starts from the same values and not from the result
    // of the last one.
    m_grid.SetColumnWidth(0, 5);
    m_grid.SetColumnWidth(1, 220);
    m_grid.ExpandColumnsToFit();
}

void CAttributeDlg::FillFromTemplate() {
    const int sel = m_templates.GetCurSel();
    if (sel < 0) return;
    const auto fields = ReadTemplateFields(m_file, m_templates.GetLBText(sel));
    if (!fields) ui::MessageBox(nullptr, kBadTemplateFile, kInfo, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    // A field count out of range empties the grid after the message, so names of the previous
    // template do not remain under the new selection.
    FillRows(fields.value_or(std::vector<std::string>{}));
}

void CAttributeDlg::OnDefault() {
    // After a drawing was loaded nothing is selected, so there is no default to return to and the
    // words stay. Otherwise the template is read again and edits are lost.
    if (m_templates.GetCurSel() < 0) return;
    m_fromDrawing = false;
    FillFromTemplate();
}

void CAttributeDlg::OnBrowse() {
    ui::FileOpenDialog dlg(this);
    dlg.defaultExt = "*.dxf";
    dlg.filter = "DXF文件 (*.dxf)|*.dxf||";
    if (dlg.DoModal() != ui::IDOK) return;
    // Clearing the selection, together with the flag set below, is what makes OnOK append the list
    // as a new template.
    m_templates.SetCurSel(-1);
    FillRows(DrawingWords(m_install, dlg.chosen));
    m_fromDrawing = true;
}

void CAttributeDlg::OnAdd() {
    // The new row starts blank, and OnOK refuses the list until it has a name.
    const int row = m_grid.InsertRow("");
    if (row < 0) return;
    m_grid.SetItemFormat(row, 1, ui::DT_CENTER);
    FitColumns();
    m_grid.SetFocusCell(row, 1);
}

void CAttributeDlg::OnDelete() {
    const int row = m_grid.GetFocusCell().row;
    // The test covers the heading row 0 and attributes 1 to 4, so the fifth attribute is the first
    // that can go. Later rows move up and take lower ids when saved.
    if (row < 5) {
        ui::MessageBox(nullptr, "该属性不能删除！", caption(), ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return;
    }
    m_grid.DeleteRow(row);
    FitColumns();
    m_grid.Refresh();
}

void CAttributeDlg::OnOK() {
    std::vector<std::string> names;
    for (int r = 1; r < m_grid.GetRowCount(); ++r) {
        // The trimmed text is what gets compared and stored, so " A " and "A" are duplicates.
        std::string name = dbops::TrimWhiteSpace(m_grid.GetItemText(r, 1));
        if (name.empty()) {
            ui::MessageBox(nullptr, "属性名称不能为空（属性名称前后空格为无效字符）！", kInfo,
                           ui::MB_OK | ui::MB_ICONINFORMATION);
            return;
        }
        // The catalog keeps a name only to its column's width.
        if (const std::string wide = dbops::TooWideText("属性名称", "attributes", "name", name); !wide.empty()) {
            ui::MessageBox(nullptr, wide, kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
            return;
        }
        // Case is ignored: "No" and "NO" clash, although SaveAttributes compares names exactly
        // when it looks for changes.
        for (const auto& other : names)
            if (win::textEqualsNoCase(other, name)) {
                ui::MessageBox(nullptr, "属性名称不能重复！", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
                return;
            }
        names.push_back(name);
    }
    // Declining here closes the page with IDCANCEL, unlike the failed checks above, which leave it
    // open for correction.
    if (ui::MessageBox(nullptr, "您确定要保存这些属性设置?", kInfo, ui::MB_OKCANCEL | ui::MB_ICONQUESTION) != ui::IDOK) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    // Two names stop here and three pass. Neither answer saves: OK closes with IDCANCEL, the other
    // keeps the page open.
    if (names.size() < 3) {
        if (ui::MessageBox(nullptr, "属性配置名称至少要有3个，如果您“确定”则系统帮助您设定默认属性配置。", kInfo,
                           ui::MB_OKCANCEL) == ui::IDOK)
            EndDialog(ui::IDCANCEL);
        return;
    }
    const int saved = SaveAttributes(names);
    // After a failed save the page stays open with its names, so the user can try again.
    if (saved < 0) {
        ui::MessageBox(nullptr, "数据库连接失败！", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    if (saved == 0) {
        ui::MessageBox(nullptr, "保存属性设置失败！", kInfo, ui::MB_OK | ui::MB_ICONINFORMATION);
        return;
    }
    // Runs only after the database has accepted the list, so the template holds the trimmed,
    // checked names and not the raw words of the drawing.
    if (m_fromDrawing && m_templates.GetCurSel() < 0) AppendTemplate(m_file, names);
    EndDialog(ui::IDOK);
}

}  // namespace setupdesk
