// Template creation: the shared texts of the five title-block drawings, the
// scale, the composed values and file proposals, the stored template on both
// engines, and the command walked in the host with its four dialogs.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QWidget>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/editor.h"
#include "cad/entities.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "dbops/templates/stamp_templates.h"
#include "frame_fixture.h"
#include "frame_request_dialog.h"
#include "frame_edit.h"
#include "frames.h"
#include "host.h"
#include "sigil_support.h"
#include "template_creation.h"
#include "template_creation_dlg.h"
#include "template_list.h"
#include "testing/fit_watch.h"
#include "testing/virtual_display.h"
#include "testing/widget_fit.h"
#include "ui/app.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>

namespace {

namespace fs = std::filesystem;
using sigil::ExtentsBox;
using sigil::GrabText;
using sigiltest::TempFolder;

// A title-block drawing: a box outline and the texts in order.
std::unique_ptr<cad::Database> stampDrawing(const std::vector<std::string>& texts, double width = 180,
                                            double height = 40) {
    auto db = std::make_unique<cad::Database>();
    auto line = std::make_unique<cad::Line>();
    line->start = {0, 0, 0};
    line->end = {width, height, 0};
    db->appendEntity(std::move(line));
    double y = 5;
    for (const std::string& t : texts) {
        if (t.rfind("M:", 0) == 0) {
            auto mt = std::make_unique<cad::MText>();
            mt->contents = t.substr(2);
            mt->location = {10, y, 0};
            mt->height = 3;
            db->appendEntity(std::move(mt));
        } else {
            auto text = std::make_unique<cad::Text>();
            text->text = t;
            text->position = {10, y, 0};
            text->height = 3;
            db->appendEntity(std::move(text));
        }
        y += 5;
    }
    return db;
}

std::vector<std::string> modelTexts(const cad::Database& db) {
    std::vector<std::string> out;
    for (cad::Handle h : db.modelSpace()->entities) {
        if (auto* mt = db.get<cad::MText>(h)) out.push_back(mt->contents);
        else if (auto* t = db.get<cad::Text>(h)) out.push_back(t->text);
    }
    return out;
}

// The five title-block drawings' texts: 设计 twice in A2, "only4" missing
// from A4, 审核 in two cases, a multi-line text with a font switch.
std::vector<std::string> stampTexts(int k) {
    std::vector<std::string> t = {"图名", "M:\\fSimSun|b0;比例", k == 3 ? "SHEN" : "shen", "设计"};
    if (k == 2) t.push_back("设计");
    if (k != 4) t.push_back("only4");
    return t;
}

TEST(GrabTexts, OnlyTextsOfAllFiveDrawingsFormGroups) {
    std::vector<GrabText> texts;
    std::array<ExtentsBox, 5> boxes;
    std::array<std::unique_ptr<cad::Database>, 5> dbs;
    for (int k = 0; k < 5; ++k) {
        dbs[k] = stampDrawing(stampTexts(k));
        ASSERT_TRUE(sigil::CollectGrabTexts(*dbs[k], k, texts, boxes[k]));
    }
    EXPECT_EQ(boxes[0].maxX, 180);
    EXPECT_EQ(boxes[0].minY, 0);
    const int groups = sigil::GroupGrabTexts(texts);
    ASSERT_EQ(groups, 4);
    const auto pairs = sigil::MakeGrabPairs(texts, groups);
    std::vector<std::string> shown;
    for (const auto& p : pairs) shown.push_back(p.text);
    // Sorted ignoring case; "SHEN" and "shen" are one group; the font switch
    // is gone; "only4" is offered nowhere.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_TRUE(shown[0] == "shen" || shown[0] == "SHEN") << shown[0];
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "比例"), 1);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "only4"), 0);
    for (size_t g = 0; g < pairs.size(); ++g) EXPECT_EQ(pairs[g].label, std::to_string(g));
    // 设计 twice in A2: one group, one first occurrence.
    int inA2 = 0, firstInA2 = 0;
    for (const GrabText& t : texts) {
        if (t.text == "only4") {
            EXPECT_EQ(t.group, -1);
        }
        if (t.text == "设计" && t.sizeIndex == 2) {
            ++inA2;
            firstInA2 += t.firstInSize;
        }
    }
    EXPECT_EQ(inA2, 2);
    EXPECT_EQ(firstInA2, 1);
}

TEST(GrabTexts, FontSwitchesAndTheBoxBottom) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"\\fSimSun|b0;比例", "比例"}, {"a\\fArial;b\\fx;c", "abc"}, {"no switch", "no switch"},
                 {"open \\fArial", "open "}, {"\\Fkept;", "\\Fkept;"}};
    for (const auto& c : cases) EXPECT_EQ(sigil::StripFontSwitches(c.in), c.out) << c.in;

    // A block reference moves the box's bottom to its insertion point.
    auto db = stampDrawing({"x"});
    auto ref = std::make_unique<cad::BlockReference>();
    ref->position = {50, -12, 0};
    ref->name = "LOGO";
    ui::TestDriver driver;
    cad::BlockTableRecord* logo = db->addBlock("LOGO");
    ASSERT_TRUE(logo);
    auto mark = std::make_unique<cad::Line>();
    mark->end = {5, 5, 0};
    db->appendEntity(logo, std::move(mark));
    db->appendEntity(std::move(ref));
    std::vector<GrabText> texts;
    ExtentsBox box;
    ASSERT_TRUE(sigil::CollectGrabTexts(*db, 0, texts, box));
    EXPECT_EQ(box.minY, -12);
    EXPECT_TRUE(driver.Messages().empty());
}

TEST(TemplateScale, NearestToFiveTimesTheTitleBlockWithinThePapers) {
    std::array<ExtentsBox, 5> stamps, seals;
    for (auto& s : seals) s = {0, 100, 0, 20};
    for (auto& s : stamps) s = {0, 180, 0, 40};
    // 40 high: no pair gives five exactly; 1 : 500 gives four, the first
    // that comes within one.
    sigil::TemplateScale scale = sigil::ChooseTemplateScale(stamps, seals);
    EXPECT_EQ(scale.numerator, 1);
    EXPECT_EQ(scale.denominator, 500);
    EXPECT_TRUE(sigil::TemplateFitsPapers(1, stamps, seals));
    // 841 high: the A4 short side needs q of 5 at least; 1 : 20 gives five.
    for (auto& s : stamps) s = {0, 1184, 0, 841};
    EXPECT_FALSE(sigil::TemplateFitsPapers(4, stamps, seals));
    EXPECT_TRUE(sigil::TemplateFitsPapers(5, stamps, seals));
    scale = sigil::ChooseTemplateScale(stamps, seals);
    EXPECT_EQ(scale.numerator, 1);
    EXPECT_EQ(scale.denominator, 20);
    // A countersign wider than any paper: nothing fits, 1 : 1.
    seals[0] = {0, 1e9, 0, 1};
    scale = sigil::ChooseTemplateScale(stamps, seals);
    EXPECT_EQ(scale.numerator, 1);
    EXPECT_EQ(scale.denominator, 1);
}

TEST(TemplateValues, ComposedFromTheGrabList) {
    const std::vector<sigil::GrabPair> pairs = {{"设计", "0"}, {"审核", "1"}, {"图名", "2"}};
    const struct {
        const char* list;
        const char* value;
    } cases[] = {{"", ""}, {"1", "审核"}, {"0,2", "[设计],[图名]"}, {"2,9,1", "[图名],[审核]"}, {"9", ""}};
    for (const auto& c : cases) EXPECT_EQ(sigil::ComposeAttrValue(c.list, pairs), c.value) << c.list;
    const std::vector<sigil::GrabPair> longOne = {{std::string(600, 'x'), "0"}};
    EXPECT_EQ(sigil::ComposeAttrValue("0", longOne).size(), 511u);
}

// In the new template's dialog a grabbed text dragged onto a row joins that
// row's list; a dragged row moves its attribute before the row it is dropped
// on, stays on its own row or the one below, and dropped outside the list
// gives its last text back.
TEST(NewTemplateDialog, DraggedTextsBindAndDraggedRowsMove) {
    ui::EnsureApplication();
    ui::TestDriver driver;
    sigil::StampTemplateEntry entry;
    sigil::AddTemplateAttr(entry, "设计", 1, "", "", "", "");
    sigil::AddTemplateAttr(entry, "审核", 2, "", "", "", "");
    sigil::AddTemplateAttr(entry, "图号", 3, "", "", "", "");
    const std::vector<sigil::GrabPair> pairs = {{"图名", "0"}, {"比例", "1"}};
    sigil::TemplateScale scale;
    driver.QueueDialog("CNewTemplateDlg", [](ui::Dialog& d) {
        using Dlg = sigil::CNewTemplateDlg;
        auto* list = d.Item<ui::ListCtrl>(Dlg::IDC_ATTRIBUTES);
        auto* values = d.Item<ui::ListBox>(Dlg::IDC_VALUE_LIST);
        const auto centre = [list](int row) {
            const ui::Rect r = list->GetSubItemRect(row, 0);
            return ui::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        };
        ASSERT_TRUE(values->UserDrag(values->FindStringExact(-1, "比例"), *list, centre(1)));
        EXPECT_EQ(values->GetDragCursor(), ui::DL_MOVECURSOR);
        EXPECT_EQ(list->GetItemText(1, 1), "比例");
        EXPECT_EQ(values->GetCount(), 1);
        ASSERT_TRUE(list->UserDrag(1, *list, centre(0)));
        EXPECT_EQ(list->GetDragCursor(), ui::DL_UPARROWCURSOR);
        EXPECT_EQ(list->GetItemText(0, 0), "审核");
        EXPECT_EQ(list->GetItemText(0, 1), "比例");
        EXPECT_EQ(list->GetItemText(1, 0), "设计");
        EXPECT_TRUE(list->IsItemSelected(0));
        ASSERT_TRUE(list->UserDrag(0, *list, centre(1)));
        EXPECT_EQ(list->GetDragCursor(), ui::DL_STOPCURSOR);
        EXPECT_EQ(list->GetItemText(0, 0), "审核");
        ASSERT_TRUE(list->UserDrag(0, *values, {2, 2}));
        EXPECT_EQ(list->GetItemText(0, 1), "");
        EXPECT_EQ(values->GetCount(), 2);
        d.PressButton(ui::IDCANCEL);
    });
    sigil::CNewTemplateDlg dlg(nullptr, entry, pairs, scale);
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(entry.attributeNames, (std::vector<std::string>{"审核", "设计", "图号"}));
    EXPECT_EQ(entry.attributeIds, (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(entry.handleTexts, (std::vector<std::string>{"", "", ""}));
}

// The attribute list widens with the dialog and its value column with it:
// no blank strip at the list's right.
TEST(NewTemplateDialog, TheAttributeListWidensWithTheDialog) {
    ui::EnsureApplication();
    ui::TestDriver driver;
    sigil::StampTemplateEntry entry;
    sigil::AddTemplateAttr(entry, "图号", 7, "", "", "", "");
    const std::vector<sigil::GrabPair> pairs = {{"图号", "0"}};
    sigil::TemplateScale scale;
    std::vector<int> listWidths, filled;
    driver.QueueDialog("CNewTemplateDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(sigil::CNewTemplateDlg::IDC_ATTRIBUTES);
        auto* view = static_cast<QAbstractScrollArea*>(list->widget());
        for (const int more : {0, 300}) {
            d.widget()->resize(d.widget()->sizeHint() + QSize(more, 0));
            QApplication::processEvents();
            d.widget()->layout()->activate();
            listWidths.push_back(list->widget()->width());
            filled.push_back(view->viewport()->width() - list->GetColumnWidth(0) - list->GetColumnWidth(1));
        }
        d.PressButton(ui::IDCANCEL);
    });
    sigil::CNewTemplateDlg dlg(nullptr, entry, pairs, scale);
    dlg.DoModal();
    ASSERT_EQ(listWidths.size(), 2u);
    EXPECT_GT(listWidths[1], listWidths[0] + 100);
    EXPECT_EQ(filled, (std::vector<int>{0, 0})) << "the strip right of the last column";
}

TEST(TemplateValues, ParameterTextsOfTwelveBytesAtMost) {
    sigil::TemplateParams params;
    for (auto& column : params.texts)
        for (auto& t : column) t = "100";
    EXPECT_EQ(sigil::FindLongParamText(params), -1);
    params.texts[sigil::kParamTop][3] = "123456789012";
    EXPECT_EQ(sigil::FindLongParamText(params), -1);
    params.texts[sigil::kParamTop][3] = "1234567890123";
    EXPECT_EQ(sigil::FindLongParamText(params), sigil::kParamTop * 5 + 3);
    // Bytes as the platform counts them: six hanzi are twelve, seven too many.
    params.texts[sigil::kParamTop][3] = "一二三四五六";
    EXPECT_EQ(sigil::FindLongParamText(params), -1);
    params.texts[sigil::kParamTop][3] = "一二三四五六七";
    EXPECT_EQ(sigil::FindLongParamText(params), sigil::kParamTop * 5 + 3);
}

TEST(TemplateFilesChoice, TheChosenNameProposesTheOtherPapers) {
    zt::TempDir dir{"sigil-files"};
    const std::string root = dir.path() + "/dxf";
    for (const char* f : {"/a0.dxf", "/a2.dxf", "/a1/a1.dxf", "/a3/a1.dxf", "/a1/a4.dxf", "/A4.dxf"}) {
        fs::create_directories(fs::path(root + f).parent_path());
        zt::WriteFile(root + f, "x");
    }
    std::array<std::string, 5> rows;
    rows[4] = "kept.dxf";
    sigil::ProposeSiblingPaths(root + "/a1.dxf", 1, rows);
    EXPECT_EQ(rows[1], root + "/a1.dxf");
    EXPECT_EQ(rows[0], root + "/a0.dxf");
    EXPECT_EQ(rows[2], root + "/a2.dxf");
    EXPECT_EQ(rows[3], "");  // no such file
    EXPECT_EQ(rows[4], "kept.dxf");
    // In a1/a1.dxf the folder holds the first A1: the folder part changes.
    std::array<std::string, 5> nested;
    sigil::ProposeSiblingPaths(root + "/a1/a1.dxf", 1, nested);
    EXPECT_EQ(nested[3], root + "/a3/a1.dxf");
    EXPECT_EQ(nested[4], "");  // a1/a4.dxf would need the second a1 to change
    EXPECT_EQ(nested[0], "");
}

// --- the stored template ---------------------------------------------------

class TemplateStoreTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_FALSE(TempFolder().empty());
        sql("DELETE FROM stemplates");
        sql("DELETE FROM stattribute");
        sql("DELETE FROM stconfig");
        sql("DELETE FROM stfiles");
        known = column("SELECT name FROM attributes WHERE id = 7").at(0);
        fresh = std::stoi(column("SELECT max(id) FROM attributes").at(0)) + 1;
        freshColumn = "a" + std::to_string(fresh);
        attributes = count("attributes");
        for (int k = 0; k < 5; ++k) {
            drawings.stamps[k] = stampDrawing(stampTexts(k));
            drawings.seals[k] = stampDrawing({"会签"}, 100, 20);
            ASSERT_TRUE(sigil::CollectGrabTexts(*drawings.stamps[k], k, drawings.texts, drawings.stampBoxes[k]));
            drawings.sealBoxes[k] = {0, 100, 0, 20};
        }
        drawings.pairs = sigil::MakeGrabPairs(drawings.texts, sigil::GroupGrabTexts(drawings.texts));
        for (auto& column : params.texts)
            for (auto& t : column) t = "100";
        for (auto& t : params.texts[sigil::kParamPosition]) t = "另一边位置";
        params.texts[sigil::kParamLeft][2] = " 2500 ";
        entry.label = "新图签";
        entry.description = "描述";
        sigil::AddTemplateAttr(entry, known, 0, "", "", "2", "");
        // Grabbed from two texts.
        sigil::AddTemplateAttr(entry, "设计审核", 0, "", "[设计],[shen]", "3,0", "");
    }
public:
    std::string known, freshColumn;
    int fresh = 0, attributes = 0;
    sigil::TemplateDrawings drawings;
    sigil::TemplateParams params;
    sigil::StampTemplateEntry entry;
};

TEST_P(TemplateStoreTest, OneTransactionStoresRowsColumnAndTwentyFiles) {
    const size_t drawn = modelTexts(*drawings.stamps[2]).size();
    ASSERT_TRUE(sigil::AppendGrabTextCopies(drawings));
    // The grabbed copies lead each title block in group order, then the
    // other texts' copies, then the drawing's other entities; the drawn
    // texts are gone, so each text stands once.
    const auto a2 = modelTexts(*drawings.stamps[2]);
    const std::vector<std::string> leading = {"shen", "图名", "\\fSimSun|b0;比例", "设计", "only4", "设计"};
    ASSERT_EQ(a2.size(), drawn);
    EXPECT_EQ(std::vector<std::string>(a2.begin(), a2.begin() + 6), leading);

    const int sid = sigil::InsertStampTemplate(entry, drawings, params, {1, 50});
    ASSERT_GT(sid, 0);
    EXPECT_EQ(entry.templateId, sid);
    EXPECT_EQ(row("SELECT sname, description, tag FROM stemplates WHERE sid = ?", 3, {sid}),
              (std::vector<std::string>{"新图签", "描述", "0"}));
    // The known name keeps its id; the new one takes the next with a column.
    EXPECT_EQ(entry.attributeIds[0], 7);
    EXPECT_EQ(entry.attributeIds[1], fresh);
    EXPECT_EQ(row("SELECT name, dvalue, atype, required, length FROM attributes WHERE id = ?", 5, {fresh}),
              (std::vector<std::string>{"设计审核", "[设计],[shen]", "3", "0", "100"}));
    exec("INSERT INTO drattributes (fid, " + freshColumn + ") VALUES (1, ?)", {std::string("值")});
    // The new column compares without case, as every text column.
    exec("UPDATE drattributes SET " + freshColumn + " = 'ABC' WHERE fid = 1");
    EXPECT_EQ(count("drattributes", freshColumn + " = 'abc'"), 1);
    EXPECT_EQ(column("SELECT handle FROM stattribute WHERE sid = ? ORDER BY aid", {sid}),
              (std::vector<std::string>{"2", "3,0"}));
    // Five parameter rows sharing the files row, which the template names.
    const auto sfid = column("SELECT sfid FROM stemplates WHERE sid = ?", {sid});
    ASSERT_EQ(sfid.size(), 1u);
    EXPECT_EQ(count("stconfig", "sfid = " + sfid[0] + " AND stposition = 2 AND sttexttype = 0"), 5);
    EXPECT_EQ(column("SELECT stleft FROM stconfig WHERE dwgflag = 2"), (std::vector<std::string>{"2500"}));
    std::string nonNull = "1=1";
    for (const char* c : {"sstp", "spt", "lstp", "lpt"})
        for (int k = 0; k < 5; ++k) nonNull += std::string(" AND ") + c + std::to_string(k) + " IS NOT NULL";
    EXPECT_EQ(count("stfiles", "id = " + sfid[0] + " AND " + nonNull), 1);

    // The stored title block reads back with its copies first, and the whole
    // grab list of the two-text attribute comes back with the template.
    ASSERT_TRUE(sigil::ReadStampTemplateFiles(sid));
    auto back = cad::readDxfFile(TempFolder() + "S" + std::to_string(sid) + "_2.stp");
    ASSERT_TRUE(back);
    EXPECT_EQ(modelTexts(*back), a2);
    exec("UPDATE stemplates SET pid = 5 WHERE sid = ?", {sid});
    std::vector<dbops::TemplateAttributeRow> rows;
    {
        auto c = dbops::Conn::PerCall();
        ASSERT_TRUE(dbops::ReadProjectTemplateRows(c, 5, rows));
    }
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].handleText, "3,0");
    EXPECT_EQ(rows[1].handle, 3);
}

TEST_P(TemplateStoreTest, AFailureLeavesNothingBehind) {
    struct Case {
        const char* what;
        std::function<void(TemplateStoreTest&)> spoil;
    } cases[] = {
        {"parameter that is no number", [](TemplateStoreTest& t) { t.params.texts[sigil::kParamBottom][4] = "1x"; }},
        {"no attribute", [](TemplateStoreTest& t) { sigil::FreeTemplateEntry(t.entry); }},
    };
    for (const Case& c : cases) {
        params.texts[sigil::kParamBottom][4] = "100";
        c.spoil(*this);
        EXPECT_EQ(sigil::InsertStampTemplate(entry, drawings, params, {1, 100}), -1) << c.what;
        EXPECT_EQ(count("stemplates"), 0) << c.what;
        EXPECT_EQ(count("attributes"), attributes) << c.what;
        EXPECT_EQ(count("stattribute"), 0) << c.what;
        EXPECT_EQ(count("stconfig"), 0) << c.what;
        EXPECT_EQ(count("stfiles"), 0) << c.what;
        // The new column went with the rollback.
        auto conn = dbops::Conn::PerCall();
        EXPECT_FALSE(dbops::stmt::Rows(conn, "SELECT " + freshColumn + " FROM drattributes", {}, 1)) << c.what;
    }
}

// The name the dialog found free is taken by the time the template is
// stored (another workstation's template, or a rename in Helmdesk): nothing
// is stored, and the caller is told why.
TEST_P(TemplateStoreTest, ANameAnotherTemplateTookMeanwhileStoresNothing) {
    sql("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (90, '新图签', ' ', 0, 0, 0)");
    EXPECT_EQ(sigil::InsertStampTemplate(entry, drawings, params, {1, 100}), sigil::kTemplateNameTaken);
    EXPECT_EQ(column("SELECT sid FROM stemplates"), std::vector<std::string>{"90"});
    EXPECT_EQ(count("attributes"), attributes);
    EXPECT_EQ(count("stconfig"), 0);
    EXPECT_EQ(count("stfiles"), 0);
}

ZT_INSTANTIATE_ENGINES(TemplateStoreTest);


// --- the command in the host -------------------------------------------------

namespace command {

class CreateTemplateCommandTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (901, '李四', 'lisi', 0)");
        sql("INSERT INTO role_user (roleid, userid) VALUES (3, 901)");
        sql("INSERT INTO role_right (roleid, rightid) VALUES (3, 32)");
        sql("DELETE FROM stemplates");
        known = column("SELECT name FROM attributes WHERE id = 7").at(0);
        fresh = std::stoi(column("SELECT max(id) FROM attributes").at(0)) + 1;
        // Upper-case names in a folder without an a: the A0 choice proposes
        // the other four.
        // The browse rule takes the first "A0" of the whole path, so a
        // temporary folder whose random name holds one is not taken.
        const auto holdsA0 = [](std::string path) {
            for (char& c : path) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return path.find("A0") != std::string::npos;
        };
        for (int tries = 0; tries < 20 && holdsA0(dir->path()); ++tries)
            dir = std::make_unique<zt::TempDir>("sigil-cstamp");
        folder = dir->path() + "/T";
        fs::create_directories(folder);
        for (int k = 0; k < 5; ++k) {
            cad::writeDxfFile(*stampDrawing(stampTexts(k)), folder + "/STAMP_A" + std::to_string(k) + ".DXF");
            cad::writeDxfFile(*stampDrawing({"会签"}, 100, 20), folder + "/SEAL_A" + std::to_string(k) + ".DXF");
        }
        working = dir->path() + "/work.dxf";
        cad::Database plain;
        cad::writeDxfFile(plain, working);
    }
    void startHost(cad::Host& host) {
        ASSERT_EQ(host.modules().load(sigiltest::PluginPath("Sigil2000.so")), cad::RTNORM) << host.editor().history();
        ASSERT_EQ(host.editor().openDocument(working), cad::RTNORM);
    }
    // Every dialog answered as a user who names the ten files, keeps the
    // parameters and binds the first attribute to 设计 and a new one to two
    // texts.
    void driveDialogs(const std::string& paramText) {
        const std::string name = known;
        driver.QueueDialog("CTemplateNoticeDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
        driver.QueueDialog("CTemplateFilesDlg", [this](ui::Dialog& d) {
            // The browse fills the A0 row and proposes the rest of its column.
            driver.QueueDialog("CFileDialog", [this](ui::Dialog& f) {
                static_cast<ui::FileOpenDialog&>(f).chosen = folder + "/STAMP_A0.DXF";
                f.EndDialog(ui::IDOK);
            });
            d.PressHelp();
            d.PressButton(sigil::CTemplateFilesDlg::kStampBrowse[0]);
            EXPECT_EQ(d.GetDlgItemText(sigil::CTemplateFilesDlg::kStampEdits[3]), folder + "/STAMP_A3.DXF");
            for (int k = 0; k < 5; ++k)
                d.SetDlgItemText(sigil::CTemplateFilesDlg::kSealEdits[k], folder + "/SEAL_A" + std::to_string(k) + ".DXF");
            if (watch) watch->check(d, "filled in");
            d.PressButton(ui::IDOK);
        });
        driver.QueueDialog("CTemplateParamsDlg", [paramText](ui::Dialog& d) {
            // The position boxes show their items whole.
            for (int k = 0; k < 5; ++k)
                EXPECT_EQ(zt::ComboShortfall(*static_cast<QComboBox*>(
                              d.GetDlgItem(sigil::CTemplateParamsDlg::kControls[sigil::kParamPosition][k])->widget())),
                          0);
            // "图框旋转90度" is the group of the five position boxes: each
            // lies inside it, in the row of its paper's fields.
            QWidget* top = d.dialogWidget();
            QGroupBox* turned = nullptr;
            for (QGroupBox* g : top->findChildren<QGroupBox*>())
                if (g->title() == QString::fromUtf8("图框旋转90度")) turned = g;
            if (turned) {
                QApplication::processEvents();
                top->layout()->activate();
                const QRect group(turned->mapTo(top, QPoint()), turned->size());
                for (int k = 0; k < 5; ++k) {
                    QWidget* place = d.GetDlgItem(sigil::CTemplateParamsDlg::kControls[sigil::kParamPosition][k])->widget();
                    QWidget* field = d.GetDlgItem(sigil::CTemplateParamsDlg::kControls[0][k])->widget();
                    const QRect box(place->mapTo(top, QPoint()), place->size());
                    EXPECT_TRUE(group.contains(box)) << "A" << k << " inside the group";
                    const int row = QRect(field->mapTo(top, QPoint()), field->size()).center().y();
                    EXPECT_LE(std::abs(box.center().y() - row), 2) << "A" << k << " in its paper's row";
                }
                for (QLabel* l : top->findChildren<QLabel*>())
                    EXPECT_NE(l->text(), QString::fromUtf8("图框旋转90度")) << "a caption without its control";
            } else {
                ADD_FAILURE() << "no group 图框旋转90度";
            }
            d.PressHelp();
            d.SetDlgItemText(sigil::CTemplateParamsDlg::kControls[sigil::kParamTop][1], paramText);
            d.PressButton(ui::IDOK);
            if (!d.isEnded()) d.PressButton(ui::IDCANCEL);
        });
        driver.QueueDialog("CNewTemplateDlg", [this, name](ui::Dialog& d) {
            auto& dlg = static_cast<sigil::CNewTemplateDlg&>(d);
            auto* list = d.Item<ui::ListCtrl>(sigil::CNewTemplateDlg::IDC_ATTRIBUTES);
            auto* values = d.Item<ui::ListBox>(sigil::CNewTemplateDlg::IDC_VALUE_LIST);
            auto* names = d.Item<ui::ListBox>(sigil::CNewTemplateDlg::IDC_NAME_LIST);
            ASSERT_EQ(values->GetCount(), 4);
            std::vector<std::string> filled;
            for (int i = 0; i < values->GetCount(); ++i) filled.push_back(values->GetText(i));
            // Row 0 (the first attribute of the table) takes 设计.
            values->SetCurSel(values->FindStringExact(-1, "设计"));
            d.PressButton(sigil::CNewTemplateDlg::IDC_ADD_VALUE);
            EXPECT_EQ(list->GetItemText(0, 1), "设计");
            // A placeholder renamed in the list's own editor to a name the
            // list holds already: an edited label renames without checks.
            d.PressButton(sigil::CNewTemplateDlg::IDC_ADD_PLACEHOLDER);
            const int added = list->GetItemCount() - 1;
            EXPECT_EQ(list->GetItemText(added, 0), "<click to change>");
            EXPECT_TRUE(list->UserEditLabel(added, name));
            EXPECT_EQ(list->GetItemText(added, 0), name);
            EXPECT_TRUE(list->UserEditLabel(added, "会签人"));
            list->UserClick(added);
            // A double click in the value list binds the text to the row.
            values->UserDoubleClick(values->FindStringExact(-1, "图名"));
            EXPECT_EQ(list->GetItemText(added, 1), "图名");
            // The selection moved on to an attribute still without text.
            EXPECT_FALSE(list->IsItemSelected(added));
            list->UserClick(added);
            values->SetCurSel(values->FindStringExact(-1, "比例"));
            d.PressButton(sigil::CNewTemplateDlg::IDC_ADD_VALUE);
            EXPECT_EQ(list->GetItemText(added, 1), "[图名],[比例]");
            EXPECT_EQ(values->GetCount(), 1);
            // "==>" gives 比例 back to its place among the texts left.
            list->UserClick(added);
            d.PressButton(sigil::CNewTemplateDlg::IDC_REMOVE_VALUE);
            EXPECT_EQ(list->GetItemText(added, 1), "图名");
            std::vector<std::string> back, expected;
            for (int i = 0; i < values->GetCount(); ++i) back.push_back(values->GetText(i));
            for (const std::string& t : filled)
                if (t == "比例" || std::find(back.begin(), back.end(), t) != back.end()) expected.push_back(t);
            EXPECT_EQ(back, expected);
            // A click in a list takes the keyboard: the arrow key moves that list only.
            ASSERT_TRUE(names->UserSelect(0));
            ASSERT_TRUE(values->UserSelect(0));
            QWidget* focus = d.widget()->focusWidget();
            EXPECT_EQ(focus, values->widget());
            if (focus) {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QApplication::sendEvent(focus, &down);
            }
            EXPECT_EQ(values->GetCurSel(), 1);
            EXPECT_EQ(names->GetCurSel(), 0);
            list->UserClick(added);
            values->SetCurSel(values->FindStringExact(-1, "比例"));
            d.PressButton(sigil::CNewTemplateDlg::IDC_ADD_VALUE);
            EXPECT_EQ(list->GetItemText(added, 1), "[图名],[比例]");
            // A double click in the name list adds the name as an attribute;
            // without a text it is not stored.
            const int rows = list->GetItemCount();
            int shen = 0;
            while (shen < names->GetCount() && names->GetText(shen) != "shen" && names->GetText(shen) != "SHEN") ++shen;
            ASSERT_LT(shen, names->GetCount());
            const std::string shenText = names->GetText(shen);
            names->UserDoubleClick(shen);
            ASSERT_EQ(list->GetItemCount(), rows + 1);
            EXPECT_EQ(list->GetItemText(rows, 0), shenText);
            // The project-name choice offers the names of the list as it stands.
            auto* project = d.Item<ui::ComboBox>(sigil::CNewTemplateDlg::IDC_PROJECT_NAME);
            project->UserDropDown();
            EXPECT_EQ(project->GetCount(), rows + 2);
            EXPECT_EQ(project->GetLBText(0), " ");
            EXPECT_EQ(project->GetLBText(project->GetCurSel()), " ");
            EXPECT_EQ(project->GetLBText(rows + 1), shenText);
            if (bareChoiceFirst) {
                // The attribute without a text as the project's name first.
                project->UserSelect(shenText);
                d.SetDlgItemText(sigil::CNewTemplateDlg::IDC_NAME, "院标准图框");
                d.PressButton(ui::IDOK);
                bareChoiceKeptOpen = !d.isEnded();
                bareName = shenText;
            }
            project->UserSelect("会签人");
            d.PressHelp();
            d.SetDlgItemText(sigil::CNewTemplateDlg::IDC_NAME, "院标准图框");
            d.PressButton(ui::IDOK);
            EXPECT_EQ(dlg.projectNameAttribute(), "会签人");
        });
    }
    std::unique_ptr<zt::TempDir> dir = std::make_unique<zt::TempDir>("sigil-cstamp");
    std::string folder, working, known;
    int fresh = 0;
    // The project-name choice first names the attribute without a text.
    bool bareChoiceFirst = false, bareChoiceKeptOpen = false;
    std::string bareName;
    ui::TestDriver driver;
    // Set by a walk that checks each dialog whole.
    std::unique_ptr<zt::FitWatch> watch;
};

TEST_P(CreateTemplateCommandTest, TenDrawingsBecomeAStoredTemplate) {
    sigiltest::LogIn(901);
    cad::Host host({});
    startHost(host);
    driveDialogs("1000");
    driver.Answer(ui::IDOK);
    auto& ed = host.editor();
    ASSERT_EQ(ed.runCommand("CSTAMP"), cad::RTNORM) << ed.history();
    EXPECT_EQ(driver.MessageTexts(), (std::vector<std::string>{"创建图签模板成功"})) << ed.history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    // F1 in the files dialog, the parameters and the new template.
    std::vector<std::string> topics;
    for (const ui::HelpRecord& r : driver.HelpRequests()) {
        topics.push_back(r.topic);
        EXPECT_EQ(r.helpFile, zt::BinDir() + "ZUNRO.HLP");
    }
    EXPECT_EQ(topics, (std::vector<std::string>{"HID_DIR_CSTAMP_FILE", "HID_DIR_CSTAMP_CREATE", "HID_DIR_CSTAMP_CREATE"}));
    const auto sid = column("SELECT sid FROM stemplates WHERE sname = ?", {std::string("院标准图框")});
    ASSERT_EQ(sid.size(), 1u);
    // Only the attributes with grabbed texts are stored: the first of the
    // table keeps its id, 会签人 is new with its column; grabs are whole
    // lists of group numbers (图名 1, 比例 2, 设计 3).
    EXPECT_EQ(column("SELECT aid FROM stattribute WHERE sid = ? ORDER BY aid", {std::stoi(sid[0])}),
              (std::vector<std::string>{"1", std::to_string(fresh)}));
    EXPECT_EQ(column("SELECT handle FROM stattribute WHERE sid = ? ORDER BY aid", {std::stoi(sid[0])}),
              (std::vector<std::string>{"3", "1,2"}));
    EXPECT_EQ(column("SELECT name FROM attributes WHERE id = ?", {fresh}), (std::vector<std::string>{"会签人"}));
    exec("INSERT INTO drattributes (fid, a" + std::to_string(fresh) + ") VALUES (3, 'x')");
    EXPECT_EQ(count("stfiles", "sstp4 IS NOT NULL AND lpt4 IS NOT NULL"), 1);
    // The module's list holds no template yet, so the new entry is not kept.
    EXPECT_TRUE(sigil::ModuleTemplateList().empty());
}

TEST_P(CreateTemplateCommandTest, RefusalsStoreNothing) {
    struct Case {
        const char* what;
        int user;
        bool right;
        std::vector<std::string> messages;
    } cases[] = {
        {"no right", 901, false, {"您无创建图签的权限"}},
        {"a parameter of 13 bytes, then cancel", 901, true, {"输入数字过长!", "创建图签模板失败"}},
    };
    cad::Host host({});
    startHost(host);
    for (const Case& c : cases) {
        sigiltest::LogIn(c.user);
        if (!c.right) sql("DELETE FROM role_right");
        else sql("INSERT INTO role_right (roleid, rightid) VALUES (3, 32)");
        driver.ClearMessages();
        driver.Answers({ui::IDOK, ui::IDOK});
        if (c.right) driveDialogs("1234567890123");
        ASSERT_EQ(host.editor().runCommand("CSTAMP"), cad::RTNORM);
        EXPECT_EQ(driver.MessageTexts(), c.messages) << c.what;
        EXPECT_EQ(count("stemplates"), 0) << c.what;
    }
}

// CSTAMP in a drawing never saved writes no file of it, cancelled or not:
// the template is made of files of its own, and the drawing has no name the
// user chose.
TEST_P(CreateTemplateCommandTest, InADrawingNeverSavedCstampWritesNoFile) {
    sigiltest::LogIn(901);
    cad::Host host({});
    ASSERT_EQ(host.modules().load(sigiltest::PluginPath("Sigil2000.so")), cad::RTNORM) << host.editor().history();
    auto& ed = host.editor();
    ASSERT_EQ(ed.newDocument(), cad::RTNORM);
    const std::string path = ed.document()->path();
    ASSERT_FALSE(fs::exists(path)) << path;
    driver.QueueDialog("CTemplateNoticeDlg", [](ui::Dialog& d) { d.PressButton(ui::IDCANCEL); });
    driver.Answers({ui::IDOK, ui::IDOK});
    ASSERT_EQ(ed.runCommand("CSTAMP"), cad::RTNORM) << ed.history();
    const bool written = fs::exists(path);
    if (written) fs::remove(path);
    EXPECT_FALSE(written) << path;
    EXPECT_EQ(ed.sysvars().getInt("DWGTITLED").value_or(1), 0) << "the drawing stays untitled";
}

// The 2004 build keeps the project-name choice: a choice that names an
// attribute bound to no text of the frame (which would not be stored) is
// told and the dialog stays open; with 会签人 chosen the template is made.
TEST_P(CreateTemplateCommandTest, The2004BuildTellsOfAProjectNameAttributeWithoutAText) {
    sigiltest::LogIn(901);
    cad::HostOptions options;
    options.release = cad::Release::R2004;
    cad::Host host(options);
    ASSERT_EQ(host.modules().load(sigiltest::PluginPath("Sigil2004.so")), cad::RTNORM) << host.editor().history();
    ASSERT_EQ(host.editor().openDocument(working), cad::RTNORM);
    bareChoiceFirst = true;
    driveDialogs("1000");
    driver.Answers({ui::IDOK, ui::IDOK});
    ASSERT_EQ(host.editor().runCommand("CSTAMP"), cad::RTNORM) << host.editor().history();
    EXPECT_TRUE(bareChoiceKeptOpen);
    EXPECT_EQ(driver.MessageTexts(),
              (std::vector<std::string>{"对应项目名称的属性“" + bareName + "”没有抓取图框中的文字，请为它抓取文字或另选属性。",
                                        "创建图签模板成功"}));
    EXPECT_EQ(count("stemplates"), 1);
}

// Every dialog of the command, the files dialog once its ten paths are in,
// shows its texts whole.
TEST_P(CreateTemplateCommandTest, EveryDialogShowsItsTextsWhole) {
    sigiltest::LogIn(901);
    cad::Host host({});
    startHost(host);
    watch = std::make_unique<zt::FitWatch>(driver, false);
    driveDialogs("1000");
    driver.Answer(ui::IDOK);
    ASSERT_EQ(host.editor().runCommand("CSTAMP"), cad::RTNORM) << host.editor().history();
    watch->Report();
    EXPECT_EQ(watch->seen(), (std::set<std::string>{"CFileDialog", "CNewTemplateDlg", "CTemplateFilesDlg",
                                                     "CTemplateNoticeDlg", "CTemplateParamsDlg"}));
    EXPECT_GE(watch->boxes(), 1);
    watch.reset();
}

// In a real window the files dialog keeps every field, every button and its
// own width as a browse fills a column with long paths, so that nothing moves
// under the mouse; each field shows the end of its path, the file's name.
TEST_P(CreateTemplateCommandTest, OnTheDisplayTheFileFieldsKeepTheirWidthAsAColumnFills) {
    ZT_ON_REAL_DISPLAY();
    sigiltest::LogIn(901);
    cad::Host host({});
    startHost(host);
    bool checked = false;
    driver.QueueDialog("CTemplateNoticeDlg", [](ui::Dialog& d) { d.PressButton(ui::IDOK); });
    driver.QueueDialog("CTemplateFilesDlg", [this, &checked](ui::Dialog& d) {
        std::vector<int> edits(std::begin(sigil::CTemplateFilesDlg::kStampEdits),
                               std::end(sigil::CTemplateFilesDlg::kStampEdits));
        edits.insert(edits.end(), std::begin(sigil::CTemplateFilesDlg::kSealEdits),
                     std::end(sigil::CTemplateFilesDlg::kSealEdits));
        const auto field = [&d](int id) { return static_cast<QLineEdit*>(d.GetDlgItem(id)->widget()); };
        const auto laidOut = [&d] {
            QApplication::processEvents();
            d.widget()->layout()->activate();
        };
        laidOut();
        std::map<int, int> opened;
        for (int id : edits) opened[id] = field(id)->width();
        const int dialogWidth = d.widget()->width();
        std::map<int, QPoint> buttons;
        for (int k = 0; k < 5; ++k)
            for (int id : {sigil::CTemplateFilesDlg::kStampBrowse[k], sigil::CTemplateFilesDlg::kSealBrowse[k]})
                buttons[id] = d.GetDlgItem(id)->widget()->mapTo(d.widget(), QPoint());
        for (const auto& [browse, file] : {std::pair{sigil::CTemplateFilesDlg::kStampBrowse[0], "/STAMP_A0.DXF"},
                                           std::pair{sigil::CTemplateFilesDlg::kSealBrowse[0], "/SEAL_A0.DXF"}}) {
            driver.QueueDialog("CFileDialog", [this, file](ui::Dialog& f) {
                static_cast<ui::FileOpenDialog&>(f).chosen = folder + file;
                f.EndDialog(ui::IDOK);
            });
            d.PressButton(browse);
            laidOut();
            for (int id : edits) {
                QLineEdit* e = field(id);
                EXPECT_EQ(e->width(), opened[id]) << "field " << id << " after " << file;
                if (!e->text().isEmpty()) {
                    EXPECT_EQ(e->cursorPosition(), e->text().size()) << "field " << id << " after " << file;
                    e->grab();  // painted as shown, scrolled to its cursor
                    const QRect caret = e->inputMethodQuery(Qt::ImCursorRectangle).toRect();
                    EXPECT_TRUE(caret.left() >= 0 && caret.right() <= e->width()) << "the path's end shows in field " << id;
                    EXPECT_EQ(e->toolTip(), e->text()) << "field " << id;
                }
            }
            EXPECT_EQ(d.widget()->width(), dialogWidth) << "after " << file;
            for (const auto& [id, at] : buttons)
                EXPECT_EQ(d.GetDlgItem(id)->widget()->mapTo(d.widget(), QPoint()), at) << "button " << id << " after " << file;
        }
        EXPECT_EQ(d.GetDlgItemText(sigil::CTemplateFilesDlg::kSealEdits[4]), folder + "/SEAL_A4.DXF");
        checked = true;
        d.PressButton(ui::IDCANCEL);
    });
    host.editor().runCommand("CSTAMP");
    EXPECT_TRUE(checked);
    EXPECT_EQ(count("stemplates"), 0) << "cancelled: no template";
}

// The template made here is placed by STAMP and edited by MSTAMP: the frame
// texts the grab lists name are the texts the values land in, and a fresh
// scan reads back exactly the edited values, the two-text one included.
TEST_P(CreateTemplateCommandTest, TheNewTemplateIsPlacedEditedAndScannedBack) {
    for (const char* t : {"projects", "project_levels", "stattribute", "stfiles", "stconfig"})
        sql(std::string("DELETE FROM ") + t);
    sql("INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (10, '总院', 'P-10', '', 0)");
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (10, 0)");
    sql("UPDATE code_rule SET newvalue = '123' WHERE id = 1");
    setSetting("ShowPaperSype", "0");
    setSetting("ProjChildNumber", "0");
    sigiltest::LogIn(901);
    sigiltest::SetSpecialty("3");
    cad::Host host({});
    startHost(host);
    auto& ed = host.editor();
    driveDialogs("1000");
    driver.Answer(ui::IDOK);
    ASSERT_EQ(ed.runCommand("CSTAMP"), cad::RTNORM) << ed.history();
    ASSERT_EQ(driver.MessageTexts(), (std::vector<std::string>{"创建图签模板成功"})) << ed.history();
    // Handed to a project as the administration program does, so that the
    // list the next command loads holds it.
    sql("UPDATE stemplates SET tag = 1, pid = 10 WHERE sname = '院标准图框'");
    const std::string sid = column("SELECT sid FROM stemplates WHERE sname = '院标准图框'").at(0);

    driver.ClearMessages();
    std::vector<std::string> offered;
    driver.QueueDialog("CFrameRequestDlg", [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
        for (int r = 0; r < list.GetItemCount(); ++r) offered.push_back(list.GetItemText(r, 0));
        d.PressButton(ui::IDOK);
    });
    ed.input().pushPoint({1000, 2000, 0});
    ASSERT_EQ(ed.runCommand("STAMP"), cad::RTNORM) << ed.history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_TRUE(driver.Messages().empty()) << driver.MessageTexts().front();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1], "会签人");

    cad::Database* db = ed.database();
    cad::BlockReference* frame = nullptr;
    for (cad::Handle h : db->modelSpace()->entities)
        if (auto* r = db->get<cad::BlockReference>(h); r && r->name.rfind("_TOLVA_" + sid + "_", 0) == 0) frame = r;
    ASSERT_NE(frame, nullptr) << ed.history();

    // Row 0 is the attribute grabbed from 设计, row 1 会签人 from 图名 and 比例.
    ed.setImpliedSelection({frame->id()});
    driver.QueueDialog("CFrameEditDlg", [this](ui::Dialog& d) {
        using Dlg = sigil::CFrameEditDlg;
        auto* list = d.Item<ui::ListCtrl>(Dlg::IDC_LIST);
        ASSERT_EQ(list->GetItemCount(), 2);
        EXPECT_EQ(list->GetItemText(1, 0), "会签人");
        d.PressHelp();
        ASSERT_FALSE(driver.HelpRequests().empty());
        EXPECT_EQ(driver.HelpRequests().back().topic, "HID_DIR_MSTAMP");
        // Two texts: two edits share the value area, 4 pixels apart; one
        // text: one edit over the whole area.
        list->UserClick(1);
        const ui::Rect first = d.GetDlgItem(Dlg::IDC_VALUE)->GetWindowRect();
        const ui::Rect second = d.GetDlgItem(Dlg::IDC_PART2)->GetWindowRect();
        const int half = (Dlg::kValueAreaWidth - 4 * 2 + 4) / 2;
        EXPECT_EQ(first.Width(), half);
        EXPECT_EQ(second.Width(), half);
        EXPECT_EQ(second.left - first.left, half + 4);
        EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_PART3)->IsWindowVisible());
        list->UserClick(0);
        EXPECT_EQ(d.GetDlgItem(Dlg::IDC_VALUE)->GetWindowRect().Width(), Dlg::kValueAreaWidth);
        EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_PART2)->IsWindowVisible());
        // The hidden second symbol button: the special-character picker
        // stands in for the character map.
        driver.QueueDialog("CTitleCharDlg", [](ui::Dialog& picker) {
            EXPECT_TRUE(picker.PressButton(2000 + 32));
            EXPECT_TRUE(picker.PressButton(ui::IDOK));
        });
        EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_CHARMAP)->IsWindowVisible());
        EXPECT_TRUE(d.OnCmdMsg(Dlg::IDC_CHARMAP));
        const std::string withCode = d.GetDlgItemText(Dlg::IDC_VALUE);
        EXPECT_TRUE(withCode.ends_with("\\U+0080")) << withCode;
        d.Item<ui::Edit>(Dlg::IDC_VALUE)->UserType("王工");
        list->UserClick(1);
        d.Item<ui::Edit>(sigil::CFrameEditDlg::IDC_VALUE)->UserType("甲图");
        d.Item<ui::Edit>(sigil::CFrameEditDlg::IDC_PART2)->UserType("乙比");
        d.PressButton(ui::IDOK);
    });
    ASSERT_EQ(ed.runCommand("MSTAMP"), cad::RTNORM) << ed.history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();

    // Group 0 (shen) is grabbed by nobody; groups 1 and 2 hold the two parts,
    // group 3 the single value.
    const auto texts = sigiltest::BlockTexts(*db, frame->name);
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 4),
              (std::vector<std::string>{"shen", "甲图", "乙比", "王工"}));
    sigil::ModuleTemplateList().clear();
    sigil::ClearFrameList();
    ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
    ASSERT_EQ(sigil::FrameList().size(), 1u);
    EXPECT_EQ(sigil::FrameList()[0].values, (std::vector<std::string>{"王工", "[甲图],[乙比]"}));

    // zCopy of the picked frame: a frame of its own under the next serial,
    // with the edited values, and MSTAMP opens on the copy.
    ed.setImpliedSelection({frame->id()});
    ed.input().pushPoint({0, 0, 0});
    ed.input().pushPoint({0, 100000, 0});
    std::vector<std::string> copyRows;
    driver.QueueDialog("CFrameEditDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(sigil::CFrameEditDlg::IDC_LIST);
        for (int r = 0; r < list->GetItemCount(); ++r) copyRows.push_back(list->GetItemText(r, 1));
        list->UserClick(0);
        // A double click in the value edit offers what was typed for the
        // attribute before.
        auto* value = d.Item<ui::Edit>(sigil::CFrameEditDlg::IDC_VALUE);
        value->SetWindowText("");
        QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(2, 2), value->widget()->mapToGlobal(QPointF(2, 2)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(value->widget(), &twice);
        // The list is the module's own (the plug-in's), a child of the edit.
        auto* history = value->widget()->findChild<QListWidget*>();
        ASSERT_TRUE(history);
        ASSERT_GE(history->count(), 1);
        EXPECT_EQ(history->item(0)->text().toStdString(), "王工");
        history->setCurrentRow(0);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(history, &enter);
        EXPECT_EQ(value->GetWindowText(), "王工");
        value->UserType("李工");
        d.PressButton(ui::IDOK);
    });
    const std::string source = frame->name;
    ASSERT_EQ(ed.runCommand("zCopy"), cad::RTNORM) << ed.history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(copyRows, (std::vector<std::string>{"王工", "甲图 乙比"})) << ed.history();
    sigil::ModuleTemplateList().clear();
    sigil::ClearFrameList();
    ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
    ASSERT_EQ(sigil::FrameList().size(), 2u);
    const auto& copy = sigil::FrameList()[1];
    auto* copied = db->get<cad::BlockReference>(copy.blockRefId);
    ASSERT_TRUE(copied);
    EXPECT_NE(copied->name, source);
    EXPECT_EQ(copied->position.y - frame->position.y, 100000);
    EXPECT_EQ(copy.fid, 0u);
    EXPECT_EQ(copy.values, (std::vector<std::string>{"李工", "[甲图],[乙比]"}));
    EXPECT_EQ(sigil::FrameList()[0].values, (std::vector<std::string>{"王工", "[甲图],[乙比]"}));
    EXPECT_EQ(copied->rotation, 0);

    // The saved drawing holds the copy as a frame block of its own with the
    // edited texts, lying as its source lies.
    const std::string copyName = copied->name;
    ASSERT_EQ(ed.command({"qsave"}), cad::RTNORM) << ed.history();
    auto saved = cad::readDxfFile(working);
    ASSERT_TRUE(saved);
    const auto savedTexts = sigiltest::BlockTexts(*saved, copyName);
    ASSERT_GE(savedTexts.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(savedTexts.begin(), savedTexts.begin() + 4),
              (std::vector<std::string>{"shen", "甲图", "乙比", "李工"}));
    const cad::BlockReference* savedCopy = nullptr;
    for (cad::Handle h : saved->modelSpace()->entities)
        if (auto* r = saved->get<cad::BlockReference>(h); r && r->name == copyName) savedCopy = r;
    ASSERT_TRUE(savedCopy);
    EXPECT_EQ(savedCopy->rotation, 0);
    sigil::ModuleTemplateList().clear();
    sigil::ClearFrameList();
}

ZT_INSTANTIATE_ENGINES(CreateTemplateCommandTest);

}  // namespace command

}  // namespace
