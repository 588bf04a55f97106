// ZDOC's dialog in this process: the project tree with its folders, the file
// list, and the archive of the listed files with its refusals.
#include <filesystem>
#include <fstream>

#include <QHeaderView>
#include <QTreeView>

#include "documents/doc_manage_dlg.h"
#include "cad/editor.h"
#include "folio_support.h"
#include "host.h"
#include "testing/fixtures.h"
#include "testing/system_catalog.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"

namespace {

namespace fs = std::filesystem;
using folio::CDocManageDlg;

// Covers the size text of the file list and the archive dialog itself, against a seeded database.
// The fixture builds a small project tree with two nested folders and logs in a user assigned to
// three of the four projects. Tests queue their answers in the driver, run the dialog through a
// callback, and then compare the messages and the stored rows. The last test reaches the same
// dialog through the ZDOC command in a host.
TEST(DocumentSizeText, BytesBelowAKilobyteElseKilobytesRoundedUpWithOneComma) {
    // From 1024 bytes up the text is the whole kilobytes plus one, so an exact multiple also gains
    // one: 1024 gives 2 KB and 1048576 gives 1,025 KB, while 102399 (99 whole) gives 100 KB. The
    // last row shows that only the final three digits are split off, even for a seven-digit
    // number.
    struct Case {
        unsigned long long bytes;
        const char* text;
    } cases[] = {{0, "0字节"}, {1023, "1023字节"}, {1024, "2 KB"}, {102399, "100 KB"}, {1048576, "1,025 KB"},
                 {12345678, "12,057 KB"}, {8589934588ull, "8388,608 KB"}};
    for (const Case& c : cases) EXPECT_EQ(folio::DocumentSizeText(c.bytes), c.text) << c.bytes;
}

class DocManageTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // The base SetUp may have skipped the test, which does not by itself stop this function.
        if (IsSkipped()) return;
        // 甲 (3) at the top with 乙 (5) and 丙 (6) below it, 丁 (7) below 乙.
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (701, '王工', 'wang', 0, 0);"
            "INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES (702, '陈工', 'chen', 0, 0);"
            "INSERT INTO projects (id, name, pstatus) VALUES (3, '甲', 0);"
            "INSERT INTO projects (id, name, pstatus) VALUES (5, '乙', 0);"
            "INSERT INTO projects (id, name, pstatus) VALUES (6, '丙', 0);"
            "INSERT INTO projects (id, name, pstatus) VALUES (7, '丁', 0);"
            "INSERT INTO project_levels (ccode, pcode, name) VALUES (3, 0, '甲');"
            "INSERT INTO project_levels (ccode, pcode, name) VALUES (5, 3, '乙');"
            "INSERT INTO project_levels (ccode, pcode, name) VALUES (6, 3, '丙');"
            "INSERT INTO project_levels (ccode, pcode, name) VALUES (7, 5, '丁');"
            "INSERT INTO assign (pid, userid, wid, specialty) VALUES (5, 701, 1, 0);"
            "INSERT INTO assign (pid, userid, wid, specialty) VALUES (6, 701, 1, 0);"
            "INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 701, 1, 0);"
            "INSERT INTO doccatalogs (cid, name, pid, pcid) VALUES (11, '图纸说明', 5, 0);"
            "INSERT INTO doccatalogs (cid, name, pid, pcid) VALUES (12, '计算书', 5, 11)");
        // User 701 is assigned to projects 5, 6 and 7 but not to their ancestor 3, which the tree
        // test relies on.
        foliotest::LogIn(701);
    }
    // Runs the dialog; body gets it filled.
    void run(const std::function<void(CDocManageDlg&)>& body) {
        CDocManageDlg dlg;
        // DoModal does not return until the dialog ends, so the body has to be queued beforehand
        // and runs inside the modal loop.
        driver.QueueDialog("CDocManageDlg", [&](ui::Dialog&) {
            body(dlg);
            // A failed ASSERT in the body leaves only the body, so the dialog is still cancelled
            // here and DoModal can return. A body that ended the dialog itself is left alone.
            if (!dlg.isEnded()) dlg.PressButton(ui::IDCANCEL);
        });
        dlg.DoModal();
    }
    // Adds the files through the file dialog.
    void add(CDocManageDlg& dlg, const std::vector<std::string>& paths) {
        // Queued before the button is pressed, because the press opens the file dialog and waits
        // for it.
        driver.QueueDialog("CFileDialog", [&](ui::Dialog& d) {
            dynamic_cast<ui::FileOpenDialog&>(d).ChooseFiles(paths);
            d.PressButton(ui::IDOK);
        });
        ASSERT_TRUE(dlg.PressButton(CDocManageDlg::IDC_ADD));
    }
    // Returns the rows in display order with their leading spaces, four for each level, so a
    // comparison checks the nesting as well as the order.
    static std::vector<std::string> items(const CDocManageDlg& dlg, int id) {
        std::vector<std::string> out;
        auto* box = dlg.Item<ui::ComboBox>(id);
        for (int i = 0; i < box->GetCount(); ++i) out.push_back(box->GetLBText(i));
        return out;
    }
    std::string file(const std::string& name, const std::string& content = "x") {
        zt::WriteFile(dir.file(name), content);
        return dir.file(name);
    }
    zt::TempDir dir{"folio-zdoc"};
    ui::TestDriver driver;
};

TEST_P(DocManageTest, ProjectsStandUnderTheirParentsAndFoldersUnderTheirs) {
    run([&](CDocManageDlg& dlg) {
        EXPECT_TRUE(driver.MessageTexts().empty()) << driver.MessageTexts().front();
        // Both sub-projects of 甲 are inserted right after it: the later first.
        EXPECT_EQ(items(dlg, CDocManageDlg::IDC_PROJECT),
                  (std::vector<std::string>{"甲", "    丙", "    乙", "        丁"}));
        auto* projects = dlg.Item<ui::ComboBox>(CDocManageDlg::IDC_PROJECT);
        // The selection starts on 乙, the project with id 5, although 甲 and 丙 stand above it.
        EXPECT_EQ(projects->GetItemData(projects->GetCurSel()), 5);
        EXPECT_EQ(items(dlg, CDocManageDlg::IDC_FOLDER), (std::vector<std::string>{"项目根目录", "图纸说明", "    计算书"}));
        // Row 0 is the project root; the dialog starts on the first real folder instead.
        EXPECT_EQ(dlg.Item<ui::ComboBox>(CDocManageDlg::IDC_FOLDER)->GetCurSel(), 1);
        // An ancestor shown for the tree takes nothing.
        ASSERT_TRUE(projects->UserSelect(0));
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"您无权对此项目进行入库操作!"});
        EXPECT_TRUE(items(dlg, CDocManageDlg::IDC_FOLDER).empty());
    });
}

TEST_P(DocManageTest, TheListTakesAFileOnceAndShowsItsSize) {
    // The two lengths sit on either side of the kilobyte limit: 1023 bytes are shown as bytes,
    // 1024 as 2 KB.
    const std::string small = file("a.txt", std::string(1023, 'a'));
    const std::string big = file("b.pdf", std::string(1024, 'b'));
    run([&](CDocManageDlg& dlg) {
        add(dlg, {small, big});
        // Answers the box that the second add brings up: one file chosen, one already listed, none
        // added.
        driver.Answer(ui::IDOK);
        add(dlg, {small});
        EXPECT_EQ(driver.MessageTexts(),
                  std::vector<std::string>{"本次选了1个文件，其中有1个文件已经存在于列表中，实际添加了0个文件。"});
        auto& list = *dlg.Item<ui::ListCtrl>(CDocManageDlg::IDC_FILES);
        ASSERT_EQ(list.GetItemCount(), 2);
        EXPECT_EQ(list.GetItemText(0, 0), "a.txt");
        EXPECT_EQ(list.GetItemText(0, 1), dir.path());
        EXPECT_EQ(list.GetItemText(0, 2), "1023字节");
        EXPECT_EQ(list.GetItemText(1, 2), "2 KB");
        // The size and the date (with its seconds) read whole.
        auto* view = qobject_cast<QTreeView*>(list.widget());
        ASSERT_TRUE(view);
        // Nineteen characters is the length of a date and time with seconds, such as 2000-01-02
        // 03:04:05.
        EXPECT_EQ(list.GetItemText(0, 3).size(), 19u);
        for (int c : {2, 3})
            for (int r = 0; r < 2; ++r) {
                // A column narrower than the cell's size hint would cut its text short, so both
                // rows are measured in the size and date columns.
                EXPECT_GE(view->header()->sectionSize(c), view->sizeHintForIndex(view->model()->index(r, c)).width())
                    << c;
            }
        EXPECT_EQ(dlg.GetDlgItemText(CDocManageDlg::IDC_COUNT), "2");
        list.SetItemSelected(0);
        ASSERT_TRUE(dlg.PressButton(CDocManageDlg::IDC_REMOVE));
        // The path vector has to shrink together with the visible rows, since a removed file must
        // not stay in the dialog's own list.
        EXPECT_EQ(dlg.m_filePaths, std::vector<std::string>{big});
        EXPECT_EQ(dlg.GetDlgItemText(CDocManageDlg::IDC_COUNT), "1");
    });
}

TEST_P(DocManageTest, ArchivingReplacesOnlyTheUsersOwnDocumentsAndRefusesTooBigAFile) {
    // Both documents lie in the root of project 5 and differ in their owner: 701 is the logged-in
    // user, 702 a colleague.
    exec("INSERT INTO drfiles (fid, name, filetype, pid, create_by, cowner) VALUES (20, 'own.txt', 1, 5, 701, 701)");
    exec("INSERT INTO drfilehistory (fid, version) VALUES (20, 0)");
    exec("INSERT INTO drfiles (fid, name, filetype, pid, create_by, cowner) VALUES (21, 'theirs.txt', 1, 5, 702, 702)");
    exec("INSERT INTO drfilehistory (fid, version) VALUES (21, 0)");
    const std::string own = file("own.txt", "mine");
    const std::string theirs = file("theirs.txt", "not mine");
    const std::string huge = dir.file("huge.pdf");
    { std::ofstream(huge).put('x'); }
    // Sets the length without writing the content; 210 MB is just over the 200 MB limit named in
    // the message.
    fs::resize_file(huge, 210ull * 1024 * 1024);
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::vector<int> answers;  // the boxes answered, in order
        std::vector<std::string> messages;
        std::vector<std::string> ownRows;  // fids of own.txt afterwards
        int docRows;                       // archived files of the project afterwards
    } cases[] = {
        {"another's document", {theirs}, {ui::IDOK},
         {"所选文件夹中已有文件'theirs.txt',且该文件不是您自己添加的，无法覆盖！"}, {"20"}, 2},
        {"own document declined", {own}, {ui::IDCANCEL}, {"所选文件夹中已有文件'own.txt'? \n\r 想覆盖吗！"}, {"20"}, 2},
        {"own document replaced", {own}, {ui::IDOK, ui::IDOK},
         {"所选文件夹中已有文件'own.txt'? \n\r 想覆盖吗！", "所选1个文件全部归档成功。"}, {"22"}, 2},
        {"too big", {huge}, {ui::IDOK, ui::IDOK},
         {"由于数据库的限制, 无法保存大于200兆文件!\n请分割文件后再入库!",
          "有1个文件未能成功归档。\n\nhuge.pdf: 文件大于200兆, 数据库无法保存。"},
         {"22"},
         2},
    };
    // The cases share one database and build on each other, so their order matters. Declining
    // keeps fid 20, replacing removes it and stores fid 22, and the oversized file then still
    // finds 22. The project holds two documents after each case, because a replacement takes one
    // away and adds one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The driver outlives the separate dialogs, so the texts of the previous case would
        // otherwise be compared again.
        driver.ClearMessages();
        run([&](CDocManageDlg& dlg) {
            add(dlg, c.files);
            // The dialog starts on a folder, but the seeded documents with the same names are in
            // the root, so the clash only arises there.
            dlg.Item<ui::ComboBox>(CDocManageDlg::IDC_FOLDER)->SetCurSel(0);  // the project root
            for (int a : c.answers) driver.Answer(a);
            ASSERT_TRUE(dlg.PressButton(CDocManageDlg::IDC_ARCHIVE));
        });
        EXPECT_EQ(driver.MessageTexts(), c.messages);
        EXPECT_EQ(column("SELECT fid FROM drfiles WHERE name = 'own.txt'"), c.ownRows);
        EXPECT_EQ(count("drfiles", "filetype = 1 AND pid = 5"), c.docRows);
        EXPECT_EQ(count("drfiles", "name = 'huge.pdf'"), 0);
        // The refused file leaves a log row even though no document is stored. It is the last
        // case, so the earlier ones see no such row.
        EXPECT_EQ(count("zunro_log", "operate LIKE ?", {std::string("%huge%")}), std::string(c.name) == "too big" ? 1 : 0);
    }
    // The colleague's document has kept its fid and its creator through all the cases.
    EXPECT_EQ(count("drfiles", "fid = 21 AND create_by = 702"), 1);
}

// The status says each file is being written while it is, and is ready when
// the summary comes; the summary names the file that failed and why.
TEST_P(DocManageTest, TheStatusFollowsEachFileAndTheSummarySaysWhatFailed) {
    const std::string large = dir.file("large.pdf");
    { std::ofstream(large).put('x'); }
    // 51 MB is large enough to bring up the warning about a slow save, yet below the 200 MB limit,
    // so the file is still stored.
    fs::resize_file(large, 51ull * 1024 * 1024);
    const std::string refused = file("refused.txt", "no");
    // Makes the database reject the insert of this one name, so the run has one success and one
    // failure.
    catalog().refuse("zt_refuse_doc", "INSERT", "docfiles", "new.name = 'refused.txt'");
    std::vector<std::string> statusAt;
    run([&](CDocManageDlg& dlg) {
        add(dlg, {large, refused});
        dlg.Item<ui::ComboBox>(CDocManageDlg::IDC_FOLDER)->SetCurSel(1);  // 图纸说明
        // Records the status text at the moment each box appears. The first box comes while the
        // large file is being written, the second is the summary.
        driver.OnMessage([&](const ui::MessageRecord&) { statusAt.push_back(dlg.GetDlgItemText(CDocManageDlg::IDC_STATUS)); });
        driver.Answers({ui::IDOK, ui::IDOK});
        ASSERT_TRUE(dlg.PressButton(CDocManageDlg::IDC_ARCHIVE));
        // The callback holds a reference to the dialog, which is destroyed when run returns while
        // the driver lives on.
        driver.OnMessage(nullptr);
        EXPECT_EQ(dlg.GetDlgItemText(CDocManageDlg::IDC_STATUS), "准备就绪");
    });
    EXPECT_EQ(driver.MessageTexts(), (std::vector<std::string>{"由于文件较大, 入库需要几分钟, 请耐心等待!",
                                                                "有1个文件未能成功归档。\n\nrefused.txt: 写入数据库失败。"}));
    EXPECT_EQ(statusAt, (std::vector<std::string>{"写入数据库中...", "准备就绪"}));
    // The failure of the second file does not undo the first, which was already stored.
    EXPECT_EQ(column("SELECT name FROM docfiles"), std::vector<std::string>{"large.pdf"});
}

TEST_P(DocManageTest, AFinishedProjectTakesNoDocuments) {
    const std::string doc = file("note.txt");
    run([&](CDocManageDlg& dlg) {
        add(dlg, {doc});
        // The project is ended while the dialog is already open with it selected, so the refusal
        // depends on the status being read again when the archive button is pressed.
        exec("UPDATE projects SET pstatus = 1 WHERE id = 5");
        ASSERT_TRUE(dlg.PressButton(CDocManageDlg::IDC_ARCHIVE));
        EXPECT_EQ(dlg.m_filePaths, std::vector<std::string>{doc});  // the list stays
    });
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"不能添加到已经结束的工程!"});
    // No folder is chosen here, so this count covers only the table of root documents.
    EXPECT_EQ(count("drfiles"), 0);
}

// The command in a host with the 2000 build: a file archived into the folder
// the dialog offers first, its bytes and its log row stored.
TEST_P(DocManageTest, ZdocArchivesTheChosenFileIntoTheFirstFolder) {
    const std::string doc = file("说明.txt", "设计说明");
    const std::string drawing = dir.file("plan.dxf");
    foliotest::WriteDrawing(drawing);
    foliotest::MakeBackupFolder();
    cad::Host host{cad::HostOptions{}};
    ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM) << host.editor().history();
    ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    driver.QueueDialog("CDocManageDlg", [&](ui::Dialog& d) {
        // Queued from inside the outer callback, because the file dialog opens while ZDOC's dialog
        // is still running.
        driver.QueueDialog("CFileDialog", [&](ui::Dialog& f) {
            dynamic_cast<ui::FileOpenDialog&>(f).ChooseFiles({doc});
            f.PressButton(ui::IDOK);
        });
        ASSERT_TRUE(d.PressButton(CDocManageDlg::IDC_ADD));
        EXPECT_EQ(d.GetDlgItemText(CDocManageDlg::IDC_COUNT), "1");
        driver.Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(CDocManageDlg::IDC_ARCHIVE));
        // A fully successful archive empties the list, unlike the refusal for a finished project,
        // which keeps it.
        EXPECT_EQ(d.GetDlgItemText(CDocManageDlg::IDC_COUNT), "0");
        d.PressButton(ui::IDCANCEL);
    });
    ASSERT_EQ(host.editor().runCommand("ZDOC"), cad::RTNORM) << host.editor().history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"所选1个文件全部归档成功。"});
    // No folder was picked, so cid 11 shows that the document went to the folder selected at the
    // start, 图纸说明.
    EXPECT_EQ(row("SELECT cid, created_by, name FROM docfiles", 3), (std::vector<std::string>{"11", "701", "说明.txt"}));
    const bool pg = catalog().kind() == zt::EngineKind::Postgres;
    // The stored bytes are turned into text in each engine's own way. The file was written without
    // a line end, so the newline in the expected value comes from the query's output.
    EXPECT_EQ(catalog().clientQuery(pg ? "SELECT convert_from(fblob, 'UTF8') FROM docfiles"
                                       : "SELECT CAST(fblob AS TEXT) FROM docfiles"),
              "设计说明\n");
    // The log names the user and the project by their names, not by the ids 701 and 5.
    EXPECT_EQ(row("SELECT operator_name, operate, state, projname FROM zunro_log", 4),
              (std::vector<std::string>{"王工", "文档说明.txt归档成说明.txt", "成功", "乙"}));
}

ZT_INSTANTIATE_ENGINES(DocManageTest);

}  // namespace
