/*
 * Offers the built-in layouts as radio buttons and shows a sample page of the chosen one beside
 * them. A click reads the controls into layoutNo and scale, then showPreview has DrawSamplePage
 * run the real layout engine on fixed sample rows and hands the new drawing to the view. The
 * dialog owns that drawing in m_preview, and the view only points to it, so the two must be
 * exchanged in the right order. OnOK lets only a scale above zero out.
 */
#include "catalogue/dwg_list_style_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "cad/database.h"
#include "cad/view.h"
#include "catalogue/layouts.h"
#include "catalogue/maker.h"
#include "ui/message_box.h"

namespace folio {

// The position in this array is the layout number. The ids run in three separate blocks, so a
// number must be looked up here and not computed from the first id.
const int CDwgListStyleDlg::kLayoutIds[18] = {1035, 1036, 1037, 1038, 1039, 1040, 1041, 1042, 1043,
                                              1044, 1049, 1050, 1051, 1052, 1096, 1097, 1098, 1099};

namespace {

const char* const kLayoutNames[18] = {"模板一",   "模板二",   "模板三",   "模板四", "模板五",   "模板六",
                                      "模板七",   "模板八",   "模板九",   "模板十", "模板十一", "模板十二",
                                      "模板十三", "模板十四", "模板十五", "模板十六", "模板十七", "模板十八"};

// Fixed values for the sample page: no database is asked.
class SampleData : public CatalogueData {
public:
    bool topProjectName(int, std::string& name) override {
        name = "工程名称";
        return true;
    }
    bool builderUnit(int, std::string& unit) override {
        unit = "建设单位";
        return true;
    }
    std::string customerName(int) override { return "业主"; }
    std::string parentProjectName(int) override { return "工程名称"; }
    void areaAndCost(int, std::string& area, std::string& cost) override {
        area = "0";
        cost = "0";
    }
    bool serverDate(win::DateTime& date) override {
        date.year = 2024;
        date.month = 1;
        date.day = 1;
        return true;
    }
};

}  // namespace

// Builds the same kind of line list the engine takes for a real catalogue: 20 header lines, then
// one line per drawing.
std::unique_ptr<cad::Database> DrawSamplePage(int layoutNo) {
    if (!layout::BuiltIn(layoutNo)) return nullptr;
    auto db = std::make_unique<cad::Database>();
    // Declared before the maker, which keeps a pointer to it, and so destroyed after it.
    SampleData data;
    CDwgListMaker maker(db.get());
    maker.SetData(&data);
    maker.lines = {"0", "设计院名称", "0", "0", "0", "子项名称", "0", "项目编号", "专业", "3",
                   "设计人", std::to_string(layoutNo), "", "", "", "", "", "0", "0", "100.00"};
    // Ten fields parted by $: number, type, drawing number, name, the counts for A0 to A4, remark.
    // Here the 1 stands in the A1 field, in the next two rows under A2 and A3.
    maker.lines.push_back("1$建施$01$总平面图$ $1$ $ $ $ ");
    maker.lines.push_back("2$建施$02$一层平面图$ $ $1$ $ $ ");
    maker.lines.push_back("3$建施$03$立面图$ $ $ $1$ $ ");
    // Header lines do not count as rows: 23 lines less 20 give 3.
    maker.rowCount = static_cast<int>(maker.lines.size()) - 20;
    maker.DrawPages(layoutNo, {0, 0, 0});
    return db;
}

CDwgListStyleDlg::CDwgListStyleDlg() : ui::Dialog("CDwgListStyleDlg", "图纸目录模板设置") {}
CDwgListStyleDlg::~CDwgListStyleDlg() = default;

void CDwgListStyleDlg::CreateControls() {
    auto* lay = new QHBoxLayout(widget());
    auto* left = new QVBoxLayout;
    auto* choices = new QGroupBox(QString::fromUtf8("模板"));
    auto* grid = new QGridLayout(choices);
    NewRadioGroup();
    for (int i = 0; i < 18; ++i) {
        auto& b = Add<ui::Button>(kLayoutIds[i], kLayoutNames[i],
                                  ui::BS_AUTORADIOBUTTON | (i == 0 ? unsigned(ui::WS_GROUP) : 0u));
        // Three buttons to a row: layout 7 lands in row 2, column 1, both counted from 0.
        grid->addWidget(b.widget(), i / 3, i % 3);
        OnCommand(kLayoutIds[i], [this] {
            UpdateData(true);
            showPreview();
        });
    }
    left->addWidget(choices);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(new QLabel(QString::fromUtf8("比例   1：")));
    scaleRow->addWidget(Add<ui::Edit>(IDC_SCALE).widget());
    left->addLayout(scaleRow);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Add<ui::Button>(ui::IDOK, "确定", ui::BS_DEFPUSHBUTTON).widget());
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取消").widget());
    left->addLayout(buttons);
    lay->addLayout(left);
    auto* group = new QGroupBox(QString::fromUtf8("预览"));
    auto* inner = new QVBoxLayout(group);
    auto& picture = Add<ui::Static>(IDC_PREVIEW);
    auto* pictureLayout = new QVBoxLayout(picture.widget());
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    m_view = new cad::DrawingView(picture.widget());
    m_view->setBackground(cad::Background::White);
    pictureLayout->addWidget(m_view);
    picture.widget()->setMinimumSize(300, 400);
    inner->addWidget(picture.widget());
    lay->addWidget(group, 1);
}

void CDwgListStyleDlg::DoDataExchange(ui::DataExchange& dx) {
    dx.Radio(kLayoutIds[0], layoutNo);
    dx.Text(IDC_SCALE, scale);
}

bool CDwgListStyleDlg::OnInitDialog() {
    // Only the layouts the engine has a table for can be chosen.
    for (int i = 0; i < 18; ++i) EnableDlgItem(kLayoutIds[i], layout::BuiltIn(i) != nullptr);
    // A number without a table falls back to layout 0 before anything is drawn from it.
    if (!layout::BuiltIn(layoutNo)) layoutNo = 0;
    ui::Dialog::OnInitDialog();
    showPreview();
    return true;
}

void CDwgListStyleDlg::showPreview() {
    auto page = DrawSamplePage(layoutNo);
    // The view moves to the new page while the old one still lives in m_preview; freeing the old
    // one first would leave the view pointing at a destroyed drawing. A layout without a table
    // gives the view null.
    if (m_view) m_view->setDatabase(page.get());
    m_preview = std::move(page);
    if (m_view && m_preview) m_view->zoomExtents();
}

void CDwgListStyleDlg::OnOK() {
    if (!UpdateData(true)) return;
    if (scale <= 0) {
        ui::MessageBox(this, "请输入大于零的数值！", "提示信息", ui::MB_OK | ui::MB_ICONINFORMATION);
        scale = 100.0;
        // Writes the restored 100 back to the edit; the dialog stays open for another try.
        UpdateData(false);
        GotoDlgCtrl(IDC_SCALE);
        return;
    }
    EndDialog(ui::IDOK);
}

}  // namespace folio
