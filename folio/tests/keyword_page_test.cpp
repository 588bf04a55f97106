// The check-in wizard's first page and its sheet, run in this process: the
// keyword table handed to the sheet, attributes added and removed with their
// columns, the copy of the table, and the duplicate-choice dialog.
#include <filesystem>

#include "checkin/dup_attr_dialog.h"
#include "checkin/file_stamp.h"
#include "checkin/keyword_sheet.h"
#include "checkin/set_keyword.h"
#include "folio_support.h"
#include "shell/db_connection.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"
#include "ui/grid_ctrl.h"
#include "ui/test_driver.h"

namespace {

using folio::KeywordItem;

// Runs the check-in wizard in process through a ui::TestDriver, and the duplicate-choice dialog
// after it without the fixture. runWizard puts the keyword page and the stamp page on one sheet,
// hands both to a callback while the sheet is modal, and copies the sheet's list into kept and
// keptCount once it has closed. Checks of the grid therefore belong inside the callback, and
// checks of the handed-over list after runWizard returns. columnsOfAttributes and hasColumn read
// the present columns of drattributes, so a test can compare an attribute's row with its column.
class KeywordPageTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // The base set-up may skip the test; the module's connection is then left alone here,
        // though TearDown still runs and releases it.
        if (IsSkipped()) return;
        folio::ModuleConnection().Release();
    }
    void TearDown() override {
        // Released before the base tears down, the reverse of the order in SetUp.
        folio::ModuleConnection().Release();
        zt::DataLayerTest::TearDown();
    }
    // Runs the wizard; body gets the sheet with the keyword page shown.
    void runWizard(const std::function<void(folio::CMyPropSheet&, folio::CSetKeyword&)>& body) {
        // The sheet and both pages are locals, so the references given to body die with this call;
        // anything a test needs later has to be copied out inside body.
        folio::CMyPropSheet sheet;
        folio::CSetKeyword keywords(2);
        folio::CFileStamp stamp;
        sheet.AddPage(&keywords);
        sheet.AddPage(&stamp);
        sheet.SetWizardMode();
        // Queued before DoModal, which returns only when the dialog has ended.
        driver.QueueDialog("CMyPropSheet", [&](ui::Dialog&) {
            body(sheet, keywords);
            // Ends a sheet that body left open, so that DoModal can return. A failed ASSERT in
            // body returns from body alone, so this still runs then.
            if (!sheet.isEnded()) sheet.PressButton(ui::IDCANCEL);
        });
        sheet.DoModal();
        // Cancelling does not clear the list: a body that pressed Next and left the sheet open
        // still delivers its items here.
        kept = sheet.m_keywords;
        keptCount = sheet.m_nKeywordCount;
    }
    // The condition 1 = 0 fetches no rows but the recordset still describes the fields. Names are
    // lower-cased, so callers compare with "a19" whatever case the server reports.
    std::vector<std::string> columnsOfAttributes() {
        std::vector<std::string> names;
        auto c = dbops::Conn::PerCall();
        dataaccess::CAdoRecordset rs;
        EXPECT_TRUE(rs.Open(c.connection(), "SELECT * FROM drattributes WHERE 1 = 0", adodb::adOpenForwardOnly,
                            adodb::adLockReadOnly, adodb::adUseClient));
        for (long i = 0; i < rs.m_pRecordset->FieldCount(); ++i) {
            std::string n = rs.m_pRecordset->Fields(i).Name();
            // tolower is undefined for negative values, hence the cast to unsigned char first.
            for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            names.push_back(n);
        }
        return names;
    }
    // The name must be given in lower case, as columnsOfAttributes returns it.
    bool hasColumn(const std::string& name) {
        const auto names = columnsOfAttributes();
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    ui::TestDriver driver;
    std::vector<KeywordItem> kept;
    // -1 tells "no wizard has run" from a real count of 0.
    int keptCount = -1;
};

TEST_P(KeywordPageTest, NextHandsTheTableToTheSheetAndBackAndNextReplaceIt) {
    // A gap in the ids: the items carry the real ids.
    exec("DELETE FROM attributes WHERE id > 2");
    exec("INSERT INTO attributes (id, name, dvalue, atype, required, length) VALUES (9, '图名', ' ', 3, 8, 50)");
    // indexes holds the expected nIndex of each attribute. A cleared keyword gives -1 and "void",
    // and the items after it keep their position: clearing the second of three gives 0, -1, 2 and
    // a count of 2. Two blanks are not a cleared keyword.
    struct Case {
        const char* name;
        std::vector<std::string> typed;  // column 1 of rows 1..3
        bool backAndNext;
        std::vector<int> indexes;
        std::vector<std::string> keywords;
        int count;
    } cases[] = {
        {"as shown", {}, false, {0, 1, 2}, {"项目名称", "项目编号", "图名"}, 3},
        {"second cleared", {"项目名称", "", "图名"}, false, {0, -1, 2}, {"项目名称", "void", "图名"}, 2},
        {"blank keyword counts", {"  ", "", ""}, false, {0, -1, -1}, {"  ", "void", "void"}, 1},
        {"back and next", {}, true, {0, 1, 2}, {"项目名称", "项目编号", "图名"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runWizard([&](folio::CMyPropSheet& sheet, folio::CSetKeyword& page) {
            EXPECT_EQ(sheet.GetWizardButtons(), ui::PSWIZB_NEXT);
            // Three attributes and row 0, which holds none of them; attributes start at row 1.
            ASSERT_EQ(page.m_grid->GetRowCount(), 4);
            EXPECT_EQ(page.m_grid->GetItemText(3, 0), "图名");
            // The keyword column starts out with the attribute's own name, which is why the
            // untouched case expects the names as keywords.
            EXPECT_EQ(page.m_grid->GetItemText(3, 1), "图名");
            for (size_t r = 0; r < c.typed.size(); ++r) page.m_grid->SetItemText(int(r) + 1, 1, c.typed[r]);
            ASSERT_TRUE(sheet.PressButton(ui::ID_WIZNEXT));
            EXPECT_EQ(sheet.GetWizardButtons(), ui::PSWIZB_BACK | ui::PSWIZB_FINISH);
            // Pressing Next twice hands the table over twice. A list that was appended to would
            // hold six items and fail the size check below.
            if (c.backAndNext) {
                ASSERT_TRUE(sheet.PressButton(ui::ID_WIZBACK));
                EXPECT_EQ(sheet.GetWizardButtons(), ui::PSWIZB_NEXT);
                ASSERT_TRUE(sheet.PressButton(ui::ID_WIZNEXT));
            }
        });
        // An item stands for each attribute, cleared or not, so the size stays 3 while the count
        // falls to 2 or 1.
        ASSERT_EQ(kept.size(), 3u);
        for (size_t k = 0; k < kept.size(); ++k) {
            EXPECT_EQ(kept[k].nIndex, c.indexes[k]) << k;
            EXPECT_EQ(kept[k].strKeyword, c.keywords[k]) << k;
        }
        // The third item has id 9, so neither its row number 3 nor its index 2 would pass.
        EXPECT_EQ(kept[2].attributeId, 9);
        EXPECT_EQ(kept[2].strAttrName, "图名");
        EXPECT_EQ(keptCount, c.count);
    }
    // Left at the keyword page: the sheet never gets a list.
    runWizard([](folio::CMyPropSheet&, folio::CSetKeyword&) {});
    // The assignment in runWizard has replaced the three items of the last case, so an empty list
    // here comes from this run.
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(keptCount, 0);
}

TEST_P(KeywordPageTest, TheTableCopyGoesToTheTemporaryFolderUnquoted) {
    // One attribute is left, so the file has its heading and a single data line.
    exec("DELETE FROM attributes WHERE id > 1");
    std::string file;
    runWizard([&](folio::CMyPropSheet& sheet, folio::CSetKeyword& page) {
        page.m_grid->SetItemText(1, 1, "项目,名称");
        ASSERT_TRUE(sheet.PressButton(ui::ID_WIZNEXT));
        file = page.KeywordFile();
    });
    // parent_path drops the trailing separator that TempFolder carries, so it is put back before
    // comparing.
    EXPECT_EQ(std::filesystem::path(file).parent_path().string() + "/", foliotest::TempFolder());
    // The comma typed into the keyword is written as it stands, so the two columns of the row come
    // out as three comma-separated parts.
    EXPECT_EQ(zt::ReadFile(file), "属性名,图签上的关键字\n项目名称,项目,名称\n");
}

TEST_P(KeywordPageTest, AddingAnAttributeAddsItsRowAndColumnTogether) {
    struct Case {
        const char* name;
        std::string typed;
        std::string keywordOfRowOne;  // what the user typed beside the first attribute
        bool columnTaken;             // a column a19 is in the table already
        std::string message;          // "" when added
    } cases[] = {
        {"empty", "", "", false, "新属性名不能为空!"},
        {"an attribute's name", "项目名称", "别的", false, "属性名： 项目名称 已存在，不能重复添加。"},
        {"only a keyword", "甲乙", "甲乙", false, ""},
        {"column fails", "丙丁", "", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, and the successful one leaves attribute 19 and column a19
        // behind. Both are taken away so that each case starts from 18 attributes and the next id
        // is 19.
        exec("DELETE FROM attributes WHERE id > 18");
        for (const auto& col : columnsOfAttributes())
            if (col == "a19") exec("ALTER TABLE drattributes DROP COLUMN a19");
        if (c.columnTaken) exec("ALTER TABLE drattributes ADD a19 VARCHAR(10)");
        driver.ClearMessages();
        int rows = 0;
        runWizard([&](folio::CMyPropSheet&, folio::CSetKeyword& page) {
            // Changes only the keyword beside the first attribute. With 别的 there, the name 项目名称 is
            // still refused; with 甲乙 there, a new attribute 甲乙 is accepted, so only the name
            // column counts as a duplicate.
            if (!c.keywordOfRowOne.empty()) page.m_grid->SetItemText(1, 1, c.keywordOfRowOne);
            page.SetDlgItemText(folio::CSetKeyword::IDC_NEW_ATTR, c.typed);
            ASSERT_TRUE(page.PressButton(folio::CSetKeyword::IDC_ADD));
            rows = page.m_grid->GetRowCount();
            // Row 0 and 19 attributes. The grid has to be read here, while the page exists.
            if (rows == 20) {
                EXPECT_EQ(page.m_grid->GetItemText(19, 0), c.typed);
                EXPECT_EQ(page.m_grid->GetItemText(19, 1), c.typed);
                EXPECT_EQ(page.m_grid->GetFocusCell(), (ui::CellID{19, 0}));
            }
        });
        // A taken column shows no message, yet nothing may be added: the grid stays at 19 rows and
        // no attribute 19 remains in the table.
        const bool added = c.message.empty() && !c.columnTaken;
        EXPECT_EQ(driver.MessageTexts(), c.message.empty() ? std::vector<std::string>{}
                                                             : std::vector<std::string>{c.message});
        EXPECT_EQ(rows, added ? 20 : 19);
        EXPECT_EQ(count("attributes", "id = 19"), added ? 1 : 0);
        if (added) {
            EXPECT_EQ(row("SELECT name, dvalue, atype, required, length FROM attributes WHERE id = 19", 5),
                      (std::vector<std::string>{c.typed, "Not defined", "3", "0", "50"}));
            EXPECT_TRUE(hasColumn("a19"));
        }
        // The column that was there stays.
        if (c.columnTaken) {
            EXPECT_TRUE(hasColumn("a19"));
        }
    }
}

TEST_P(KeywordPageTest, DeletingRemovesOnlyAnUnusedAttributeBeyondTheFirstTen) {
    // Column a11 holds only a blank and a12 a name: the first does not count as use, the second
    // does.
    exec("INSERT INTO drattributes (fid, sid, pid, a11, a12) VALUES (1, 0, 40, ' ', '张三')");
    // With ids 1 to 18 unbroken, the grid row equals the attribute's id. The one case that deletes
    // comes last, so the earlier ones all see the full grid.
    struct Case {
        const char* name;
        int row;
        bool refused;
        const char* column;  // the attribute's column, gone when deleted
    } cases[] = {
        {"no focus", -1, true, nullptr},
        {"row ten", 10, true, "a10"},
        {"in use", 12, true, "a12"},
        {"blanks only", 11, false, "a11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver.ClearMessages();
        int rows = 0;
        runWizard([&](folio::CMyPropSheet&, folio::CSetKeyword& page) {
            // For -1 no cell is given the focus before the button is pressed.
            if (c.row > 0) page.m_grid->SetFocusCell(c.row, 0);
            ASSERT_TRUE(page.PressButton(folio::CSetKeyword::IDC_DELETE));
            rows = page.m_grid->GetRowCount();
        });
        EXPECT_EQ(driver.MessageTexts(),
                  c.refused ? std::vector<std::string>{folio::kInUseMessage} : std::vector<std::string>{});
        EXPECT_EQ(rows, c.refused ? 19 : 18);
        if (c.column) {
            EXPECT_EQ(hasColumn(c.column), c.refused);
        }
    }
    EXPECT_EQ(count("attributes", "id = 11"), 0);
    EXPECT_EQ(count("attributes"), 17);
    // A name the table no longer has leaves the grid and changes nothing.
    runWizard([&](folio::CMyPropSheet&, folio::CSetKeyword& page) {
        // Removed after the grid was filled, so the page still shows it. Attribute 11 is already
        // gone, which puts id 13 in row 12.
        exec("DELETE FROM attributes WHERE id = 13");
        page.m_grid->SetFocusCell(12, 0);
        EXPECT_EQ(page.m_grid->GetItemText(12, 0), "专业负责人");
        ASSERT_TRUE(page.PressButton(folio::CSetKeyword::IDC_DELETE));
        // Before the press there were 17 attributes and row 0, 18 rows in all.
        EXPECT_EQ(page.m_grid->GetRowCount(), 17);
    });
    // The row left the grid, but the column is not dropped with it.
    EXPECT_TRUE(hasColumn("a13"));
}

TEST_P(KeywordPageTest, HelpOpensTheCheckInTopic) {
    runWizard([](folio::CMyPropSheet&, folio::CSetKeyword& page) { page.PressHelp(); });
    ASSERT_EQ(driver.HelpRequests().size(), 1u);
    EXPECT_EQ(driver.HelpRequests()[0].topic, "HID_DIR_FSTAMP");
    EXPECT_TRUE(driver.HelpRequests()[0].helpFile.ends_with("bin/ZUNRO.HLP")) << driver.HelpRequests()[0].helpFile;
}

ZT_INSTANTIATE_ENGINES(KeywordPageTest);

TEST(DupAttrCheckInDlgTest, TheModeFollowsTheLastButtonAndCancelIsReported) {
    ui::TestDriver driver;
    // The buttons 1035, 1036 and 1037 stand for modes 0, 1 and 2. Clicking 1037 and then 1035 ends
    // in mode 0.
    struct Case {
        const char* name;
        std::vector<int> clicks;
        int end;
        int result, mode;
    } cases[] = {
        {"ok untouched", {}, ui::IDOK, ui::IDOK, 0},
        {"last button wins", {1037, 1035}, ui::IDOK, ui::IDOK, 0},
        {"new version", {1036}, ui::IDOK, ui::IDOK, 1},
        {"overwrite", {1037}, ui::IDOK, ui::IDOK, 2},
        {"cancel keeps the click", {1036}, ui::IDCANCEL, ui::IDCANCEL, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A value other than 0 is set first, so that the reset done by the constructor can be
        // seen.
        folio::DupCheckInMode() = 2;
        folio::CDupAttrCheckInDlg dlg;
        EXPECT_EQ(folio::DupCheckInMode(), 0);
        driver.QueueDialog("CDupAttrCheckInDlg", [&](ui::Dialog& d) {
            EXPECT_EQ(d.GetCheckedRadioButton(1035, 1037), 1035);
            for (int id : c.clicks) EXPECT_TRUE(d.PressButton(id));
            EXPECT_TRUE(d.PressButton(c.end));
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        // The click sets the mode, not OK, so a cancelled dialog can leave 1 behind. The result of
        // DoModal has to be looked at before the mode is used.
        EXPECT_EQ(folio::DupCheckInMode(), c.mode);
    }
}

}  // namespace
