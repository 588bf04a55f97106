// ZINTER's exchange dialog: the user's projects below their parents, the
// members as receivers by id, the attachments, and the exchange stored whole
// or not at all with its message and link; two exchanges at once keep their
// own ids; and the road in a host with the module loaded.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <barrier>
#include <thread>

#include "cad/editor.h"
#include "cad/entities.h"
#include "cad/entities/insert.h"
#include "cad/references.h"
#include "collab/send_inter_dlg.h"
#include "dbops/messages/messages.h"
#include "folio_support.h"
#include "host.h"
#include "query/query_pattern.h"
#include "shell/module.h"
#include "testing/fixtures.h"
#include "testing/loopback_listener.h"
#include "ui/app.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/test_driver.h"

namespace {

using folio::CSendInterDlg;

TEST(ExchangeText, TypesAndBody) {
    // The type is what follows the last dot, so x.tar.gz gives gz; a name without a dot gets ttt.
    for (auto [name, type] : {std::pair{"a.txt", "txt"}, {"README", "ttt"}, {"x.tar.gz", "gz"}, {"plan.dxf", "dxf"}})
        EXPECT_EQ(folio::ExchangeFileType(name), type) << name;
    // Files are numbered from 1, and the remark's heading stays even when the remark is empty.
    EXPECT_EQ(folio::ExchangeMessageBody("王工", {"a.txt", "README", "plan.dxf"}, ""),
              "用户 王工 给您发送了如下互提资料:\n\n互提文件: \n1:a.txt\n2:README\n3:plan.dxf\n\n备注: \n");
}

// 王工 (701) is in project 7 (below 3) and in project 5, whose parent 9 has
// the higher id; 李工 (702), 张工 (703) and another 李工 (704) work on 7.
class SendInterTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        // 702 and 704 share the name 李工, so a receiver can be told apart by id alone.
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES "
            "(701, '王工', 'wang', 0, 0), (702, '李工', 'li', 0, 0), (703, '张工', 'zhang', 0, 0), "
            "(704, '李工', 'li2', 0, 0)");
        sql("INSERT INTO projects (id, name, pstatus) VALUES (3, 'Top', 0), (7, 'Plant', 0), (9, 'Parent', 0), "
            "(5, 'Child', 0), (8, 'Done', 1)");
        // The tree comes from project_levels, ccode being the project and pcode its parent, 0 for
        // a top one. Project 5 hangs below 9, so going through the ids in rising order would meet
        // the child before its parent.
        sql("INSERT INTO project_levels (ccode, pcode, name) VALUES (3, 0, 'Top'), (7, 3, 'Plant'), "
            "(9, 0, 'Parent'), (5, 9, 'Child'), (8, 0, 'Done')");
        // 702 has two rows on project 7, with wid 1 and 2, yet must be offered once. The sender
        // has no row on 3 and 9, which get into the list merely as parents of 7 and 5.
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (7, 701, 1, 1), (7, 702, 1, 1), "
            "(7, 703, 1, 1), (7, 704, 1, 1), (7, 702, 2, 1), (5, 701, 1, 1), (5, 703, 1, 1), (8, 701, 1, 1)");
        ui::EnsureApplication();
        foliotest::LogIn(701);
        foliotest::MakeBackupFolder();
        // State() outlives a single test; it is reset here and again in TearDown so that no test
        // sees what another left in it.
        folio::State() = folio::ModuleState{};
        foliotest::WriteDrawing(refPath, 2);
        // The drawing starts with one line and openDrawing adds a second that is not saved; a
        // count of 2 later proves that the unsaved line was written out.
        foliotest::WriteDrawing(drawing, 1);
        zt::WriteFile(fileA, "first attachment");
        zt::WriteFile(fileB, "second");
    }
    void TearDown() override {
        if (!driver.Faults().empty()) ADD_FAILURE() << driver.Faults().front();
        folio::State() = folio::ModuleState{};
        zt::DataLayerTest::TearDown();
    }
    // The drawing open in the host with a reference and an unsaved line.
    void openDrawing(cad::Host& host) {
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
        cad::Database& db = *host.editor().database();
        ASSERT_NE(cad::attachXref(db, "REF", refPath), nullptr);
        auto ref = std::make_unique<cad::BlockReference>();
        ref->name = "REF";
        host.editor().addEntity(std::move(ref));
        host.editor().addEntity(std::make_unique<cad::Line>());
    }
    void run(const std::function<void(CSendInterDlg&)>& body) {
        CSendInterDlg dlg;
        // Set before DoModal, as the project list and the omitted sender depend on it.
        dlg.m_nUserId = 701;
        driver.QueueDialog("CSendInterDlg", [&](ui::Dialog&) {
            body(dlg);
            if (!dlg.isEnded()) dlg.PressButton(ui::IDCANCEL);
        });
        dlg.DoModal();
    }
    void attach(ui::Dialog& d, const std::string& path) {
        driver.QueueDialog("CFileDialog", [path](ui::Dialog& f) {
            static_cast<ui::FileOpenDialog&>(f).chosen = path;
            f.PressButton(ui::IDOK);
        });
        ASSERT_TRUE(d.PressButton(CSendInterDlg::IDC_ATTACH));
    }
    static int entryOf(const ui::ListBox& l, unsigned id) {
        for (int i = 0; i < l.GetCount(); ++i)
            if (l.GetItemData(i) == static_cast<std::intptr_t>(id)) return i;
        return -1;
    }
    // Project 7 chosen, 李工 (702) and 张工 (703) selected, both files attached.
    void fill(ui::Dialog& d, const std::string& remark = "") {
        // The project comes first, because choosing another one clears the attachments and the
        // remark. README is attached before a.txt, while the stored rows are expected the other
        // way round, so their order is not that of attaching.
        auto& projects = *d.Item<ui::ComboBox>(CSendInterDlg::IDC_PROJECT);
        ASSERT_TRUE(projects.UserSelect(projects.FindStringExact(-1, "    Plant")));
        auto& receivers = *d.Item<ui::ListBox>(CSendInterDlg::IDC_RECEIVERS);
        receivers.UserSelect(entryOf(receivers, 702));
        receivers.UserSelect(entryOf(receivers, 703));
        attach(d, fileB);
        attach(d, fileA);
        d.SetDlgItemText(CSendInterDlg::IDC_REMARK, remark);
    }
    // Table names stand in the strings, so comparing two snapshots names the table that changed.
    std::vector<std::string> exchangeRows() {
        std::vector<std::string> out;
        for (const char* t : {"intermsg", "intermsg_dests", "intermsg_files", "drfilexref", "ztmsg", "groupmsgtab"})
            out.push_back(std::string(t) + "=" + std::to_string(count(t)));
        return out;
    }
    // dir must stay above the paths, since members are initialized in the order of their
    // declaration and each path is built from it.
    zt::TempDir dir{"folio-zinter"};
    std::string drawing = dir.file("plan.dxf");
    std::string refPath = dir.file("detail.dxf");
    std::string fileA = dir.file("a.txt");
    std::string fileB = dir.file("README");
    std::string held = dir.file("held.doc");
    ui::TestDriver driver;
};

TEST_P(SendInterTest, ProjectsStandBelowTheirParentsAndMembersAreListedByTheirIds) {
    cad::Host host{cad::HostOptions{}};
    openDrawing(host);
    run([&](CSendInterDlg& d) {
        auto& projects = *d.Item<ui::ComboBox>(CSendInterDlg::IDC_PROJECT);
        std::vector<std::pair<std::string, std::intptr_t>> shown;
        for (int i = 0; i < projects.GetCount(); ++i) shown.emplace_back(projects.GetLBText(i), projects.GetItemData(i));
        // The finished project 8 is not offered; 5 stands below its parent 9.
        EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::intptr_t>>{
                             {"Top", 3}, {"    Plant", 7}, {"Parent", 9}, {"    Child", 5}}));
        // Project 5 has the lower id of the user's own two open ones, 5 and 7, and is chosen
        // although it stands last in the list.
        EXPECT_EQ(projects.GetLBText(projects.GetCurSel()), "    Child");  // the first of the user's projects
        EXPECT_EQ(d.m_nCurPrjId, 5);
        EXPECT_EQ(d.GetDlgItemText(CSendInterDlg::IDC_DRAWING_NAME), "plan.dxf");
        EXPECT_TRUE(d.IsDlgButtonChecked(CSendInterDlg::IDC_SEND_DRAWING));
        auto& receivers = *d.Item<ui::ListBox>(CSendInterDlg::IDC_RECEIVERS);
        ASSERT_EQ(receivers.GetCount(), 1);
        EXPECT_EQ(receivers.GetItemData(0), 703);
        // Project 7: the sender left out, 李工 twice (two users), 702 once.
        attach(d, fileA);
        // The attachment and the remark are put in before the change of project, so that their
        // loss can be seen below.
        d.SetDlgItemText(CSendInterDlg::IDC_REMARK, "typed");
        ASSERT_TRUE(projects.UserSelect(1));
        // The multiset also counts entries: 702 listed for both of his rows would bring a third 李工
        // while the set of ids stayed the same.
        std::multiset<std::string> names;
        std::set<std::intptr_t> ids;
        for (int i = 0; i < receivers.GetCount(); ++i) {
            names.insert(receivers.GetText(i));
            ids.insert(receivers.GetItemData(i));
        }
        EXPECT_EQ(names, (std::multiset<std::string>{"李工", "李工", "张工"}));
        EXPECT_EQ(ids, (std::set<std::intptr_t>{702, 703, 704}));
        // The change dropped the attachment and the typed remark.
        EXPECT_EQ(d.Item<ui::ListBox>(CSendInterDlg::IDC_FILES)->GetCount(), 0);
        EXPECT_TRUE(d.m_attachments.empty());
        EXPECT_EQ(d.GetDlgItemText(CSendInterDlg::IDC_REMARK), "");
        // A project the user is not in.
        driver.Answer(ui::IDOK);
        // Entry 0 is Top, listed as the parent of Plant. Choosing it is refused with a message and
        // leaves the receivers empty rather than those of Plant.
        ASSERT_TRUE(projects.UserSelect(0));
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"您未参与此项目!"});
        EXPECT_EQ(receivers.GetCount(), 0);
    });
}

TEST_P(SendInterTest, TheAttachmentsStayAsTheListShowsThem) {
    cad::Host host{cad::HostOptions{}};
    openDrawing(host);
    std::string filter;
    run([&](CSendInterDlg& d) {
        // The first file dialog is cancelled, which must add nothing; its filter is kept to be
        // checked at the end.
        driver.QueueDialog("CFileDialog", [&](ui::Dialog& f) {
            filter = static_cast<ui::FileOpenDialog&>(f).filter;
            f.PressButton(ui::IDCANCEL);
        });
        ASSERT_TRUE(d.PressButton(CSendInterDlg::IDC_ATTACH));
        EXPECT_TRUE(d.m_attachments.empty());
        // The same file may be attached twice; each attaching gives an entry and a record of its
        // own.
        for (const std::string& f : {fileA, fileB, fileA}) attach(d, f);
        auto& files = *d.Item<ui::ListBox>(CSendInterDlg::IDC_FILES);
        ASSERT_EQ(files.GetCount(), 3);
        // One "a.txt" and "README" go; the other "a.txt" stays, list and records alike.
        files.SetSel(files.FindStringExact(-1, "README"));
        // FindStringExact returns the first "a.txt", so one of the two equal entries is selected
        // and the other must survive.
        files.SetSel(files.FindStringExact(-1, "a.txt"));
        ASSERT_TRUE(d.PressButton(CSendInterDlg::IDC_REMOVE));
        ASSERT_EQ(files.GetCount(), 1);
        EXPECT_EQ(files.GetText(0), "a.txt");
        ASSERT_EQ(d.m_attachments.size(), 1u);
        EXPECT_EQ(d.m_attachments[0].filePath, fileA);
        EXPECT_EQ(d.m_attachments[0].fileExt, "txt");
    });
    EXPECT_EQ(filter.rfind("AutoCAD drawing (*.dxf)|*.dxf|", 0), 0u) << filter;
}

TEST_P(SendInterTest, TheChecksComeBeforeAnythingIsStored) {
    cad::Host host{cad::HostOptions{}};
    openDrawing(host);
    // Each change spoils one thing in a form that fill has completed. message is null where the
    // expected text holds a path that is known only at run time.
    struct Case {
        const char* what;
        std::function<void(CSendInterDlg&)> change;
        const char* message;
    } cases[] = {
        {"no drawing name", [](CSendInterDlg& d) { d.SetDlgItemText(CSendInterDlg::IDC_DRAWING_NAME, "  "); },
         "请指定当前图档名称！"},
        {"no receiver", [](CSendInterDlg& d) { d.Item<ui::ListBox>(CSendInterDlg::IDC_RECEIVERS)->SetSel(-1, false); },
         "请选择接收用户!"},
        {"nothing to send",
         [](CSendInterDlg& d) {
             auto& files = *d.Item<ui::ListBox>(CSendInterDlg::IDC_FILES);
             // Selects every entry, so the removal empties the list; with the drawing unticked as
             // well there is nothing left to send.
             files.SetSel(-1, true);
             d.PressButton(CSendInterDlg::IDC_REMOVE);
             d.PressButton(CSendInterDlg::IDC_SEND_DRAWING);
             EXPECT_FALSE(d.GetDlgItem(CSendInterDlg::IDC_DRAWING_NAME)->IsWindowEnabled());
         },
         "没有要发送的文件!"},
        {"a file held open", [this](CSendInterDlg& d) { attach(d, held); }, nullptr},
    };
    zt::WriteFile(held, "x");
    // The descriptor stays open through the loop, which is what makes the dialog see the file as
    // in use.
    const int fd = ::open(held.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    for (const Case& c : cases) {
        driver.ClearMessages();
        run([&](CSendInterDlg& d) {
            fill(d);
            // Whatever fill brought up is cleared, so the comparison below sees the message of the
            // send alone.
            driver.ClearMessages();
            c.change(d);
            driver.Answer(ui::IDOK);
            ASSERT_TRUE(d.PressButton(ui::IDOK));
            EXPECT_FALSE(d.isEnded()) << c.what;
        });
        const std::string want = c.message ? c.message : "附件: " + held + " 正被打开使用！请关闭后再进行互提操作";
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{want}) << c.what;
    }
    ::close(fd);
    EXPECT_EQ(count("intermsg"), 0);
    EXPECT_EQ(count("ztmsg"), 0);
}

TEST_P(SendInterTest, TwoAttachmentsAndTheDrawingAreStoredWithTheMessageAndItsLink) {
    cad::Host host{cad::HostOptions{}};
    openDrawing(host);
    zt::LoopbackListener listener;
    setSetting("ServerIP", "127.0.0.1");
    run([&](CSendInterDlg& d) {
        // The channel is reopened with the listener's port, so that what it sends can be counted
        // at the end of the test.
        d.m_channel.Close();
        d.m_channel.m_port = static_cast<unsigned>(listener.port());
        d.m_channel.Open();
        fill(d);
        driver.Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_TRUE(d.isEnded());
    });
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"互提资料成功!"});
    // fill left the remark empty; it must be stored as NULL for this row to be found.
    const auto head = row("SELECT id, pid, srcuid, ztmsg FROM intermsg WHERE remark IS NULL", 4);
    ASSERT_EQ(head.size(), 4u);
    EXPECT_EQ(head[1], "7");
    EXPECT_EQ(head[2], "701");
    const std::string exchange = head[0];
    // The subject carries the project's name with the blanks it is indented by in the list.
    EXPECT_EQ(row("SELECT subject, zu_type, suid FROM ztmsg WHERE msgid = " + head[3], 3),
              (std::vector<std::string>{"互提资料(工程名称:    Plant)", "1", "701"}));
    // (The test's reader trims the text's trailing blanks.)
    EXPECT_EQ(column("SELECT msg FROM ztmsg"),
              std::vector<std::string>{"用户 王工 给您发送了如下互提资料:\n\n互提文件: \n1:a.txt\n2:README\n3:plan.dxf\n\n备注:"});
    EXPECT_EQ(column("SELECT destuid FROM intermsg_dests WHERE msgid = " + exchange + " ORDER BY destuid"),
              (std::vector<std::string>{"702", "703"}));
    // backflag is 1 while the receipt button is left as the dialog opened it; the next test clicks
    // it and finds 0.
    EXPECT_EQ(column("SELECT uid || ':' || backflag FROM groupmsgtab ORDER BY uid"),
              (std::vector<std::string>{"702:1", "703:1"}));
    // Each row keeps its own file's name, type and bytes.
    const auto files = column("SELECT filename || '|' || filetype || '|' || flag FROM intermsg_files ORDER BY id");
    EXPECT_EQ(files, (std::vector<std::string>{"a.txt|txt|0", "README|ttt|0", "plan.dxf|dxf|2"}));
    const std::string out = dir.file("back.bin");
    dbops::Conn c = dbops::Conn::PerCall();
    // The smallest id belongs to a.txt, whose bytes must be those of fileA although it was
    // attached second.
    const int first = std::stoi(column("SELECT MIN(id) FROM intermsg_files")[0]);
    ASSERT_TRUE(folio::ReadBlobToFile(c.db(), "intermsg_files", "id", "fblob", first, out));
    EXPECT_EQ(zt::ReadFile(out), "first attachment");
    const auto drawingRow = row("SELECT id, fileid FROM intermsg_files WHERE flag = 2", 2);
    ASSERT_EQ(drawingRow.size(), 2u);
    EXPECT_EQ(drawingRow[0], drawingRow[1]);
    ASSERT_TRUE(folio::ReadBlobToFile(c.db(), "intermsg_files", "id", "fblob", std::stoi(drawingRow[0]), out));
    EXPECT_EQ(foliotest::LineCount(out), 2);  // with the unsaved line
    const std::string check = foliotest::EzdxfCheck(out);
    EXPECT_NE(check.find(R"("errors": [])"), std::string::npos) << check;
    EXPECT_EQ(foliotest::LineCount(drawing), 2);  // saved again under its own name
    EXPECT_EQ(host.editor().sysvars().getString("DWGNAME").value_or(""), "plan.dxf");
    // The link's fid is the id of the drawing's row, and the name is built from the reference's
    // file name detail, that same id and two numbers, here 0.
    EXPECT_EQ(row("SELECT fid, filepath, type FROM drfilexref WHERE flag = 3", 3),
              (std::vector<std::string>{drawingRow[0], "母图外部参照_detail_" + drawingRow[0] + "_0_0.dxf", "dxf"}));
    // 152 bytes in all, 76 for each of the two receivers.
    EXPECT_EQ(listener.bytes().size(), 2u * 76);
}

TEST_P(SendInterTest, AFailureAtTheDrawingsBytesLeavesNoRowAndTheRemarkIsKept) {
    cad::Host host{cad::HostOptions{}};
    openDrawing(host);
    // The drawing's bytes are written by an UPDATE on its row, so this refusal comes late, when
    // rows of the exchange have been inserted already. The condition spares the attachments, whose
    // flag is 0.
    catalog().refuse("zt_no_drawing_bytes", "UPDATE", "intermsg_files", "NEW.flag = 2");
    const auto before = exchangeRows();
    run([&](CSendInterDlg& d) {
        fill(d, "  请查收  ");
        driver.Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_FALSE(d.isEnded());
    });
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"数据库操作失败，请联系澜舟软件公司以取得相关技术支持!"});
    EXPECT_EQ(exchangeRows(), before);
    catalog().dropTrigger("zt_no_drawing_bytes", "intermsg_files");
    driver.ClearMessages();
    run([&](CSendInterDlg& d) {
        // The blanks around the remark are cut before it is stored, in the row and in the message
        // text alike.
        fill(d, "  请查收  ");
        d.Item<ui::Button>(CSendInterDlg::IDC_RECEIPT)->Click();
        driver.Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(ui::IDOK));
    });
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"互提资料成功!"});
    EXPECT_EQ(column("SELECT remark FROM intermsg"), std::vector<std::string>{"请查收"});
    EXPECT_EQ(column("SELECT DISTINCT backflag FROM groupmsgtab"), std::vector<std::string>{"0"});
    const auto text = column("SELECT msg FROM ztmsg");
    ASSERT_EQ(text.size(), 1u);
    EXPECT_TRUE(text[0].ends_with("备注: \n请查收")) << text[0];
}

TEST_P(SendInterTest, TwoExchangesAtOnceKeepTheirOwnIdsAndLinks) {
    const std::vector<unsigned> receivers{702, 703};
    // Each thread waits at the barrier for the other, so neither store starts before both are
    // ready.
    std::barrier start(2);
    int results[2] = {-1, -1};
    dbops::ExchangeIds ids[2];
    auto send = [&](int n) {
        dbops::OutgoingMessage m;
        m.senderId = 701;
        m.subject = "exchange " + std::to_string(n);
        m.kind = 1;
        // The last field tells a drawing (1) from an attachment (0); the stored row has flag 2 for
        // the drawing.
        std::vector<dbops::ExchangeFile> files{{"a" + std::to_string(n) + ".txt", n ? fileB : fileA, "txt", 0},
                                               {"plan.dxf", drawing, "dxf", 1}};
        start.arrive_and_wait();
        // Each thread opens its own connection and writes its own slots of results and ids, so no
        // lock is needed. The checks wait until both have joined.
        dbops::Conn c = dbops::Conn::PerCall();
        results[n] = dbops::InsertMessageToDB(c, files, {refPath}, m, receivers, "", 7, false, 701, &ids[n]);
    };
    std::thread a(send, 0), b(send, 1);
    a.join();
    b.join();
    ASSERT_EQ(results[0], 1);
    ASSERT_EQ(results[1], 1);
    EXPECT_NE(ids[0].exchangeId, ids[1].exchangeId);
    EXPECT_NE(ids[0].msgId, ids[1].msgId);
    // Subject and file name carry n, so a link crossing over to the other exchange would show.
    for (int n = 0; n < 2; ++n) {
        const std::string ex = std::to_string(ids[n].exchangeId);
        EXPECT_EQ(column("SELECT ztmsg FROM intermsg WHERE id = " + ex), std::vector<std::string>{std::to_string(ids[n].msgId)});
        EXPECT_EQ(column("SELECT subject FROM ztmsg WHERE msgid = " + std::to_string(ids[n].msgId)),
                  std::vector<std::string>{"exchange " + std::to_string(n)});
        EXPECT_EQ(column("SELECT filename FROM intermsg_files WHERE msgid = " + ex + " ORDER BY id"),
                  (std::vector<std::string>{"a" + std::to_string(n) + ".txt", "plan.dxf"}));
        EXPECT_EQ(count("intermsg_dests", "msgid = ?", {ids[n].exchangeId}), 2);
        EXPECT_EQ(count("groupmsgtab", "msgid = ?", {ids[n].msgId}), 2);
        // The reference row is reached through the drawing's row of this exchange, so a fid taken
        // from the other store would make the counts 0 and 2.
        EXPECT_EQ(count("drfilexref",
                        "flag = 3 AND fid = (SELECT id FROM intermsg_files WHERE flag = 2 AND msgid = ?)",
                        {ids[n].exchangeId}),
                  1);
    }
}

// ZINTER as a user runs it: the module loaded, the right held, the dialog
// filled and sent; the stored exchange is the user's.
TEST_P(SendInterTest, ZinterThroughTheLoadedModuleStoresTheExchange) {
    sql("INSERT INTO roles (id, name) VALUES (77, 'r77')");
    sql("INSERT INTO role_user (roleid, userid) VALUES (77, 701)");
    // Right 82 reaches 701 through role 77.
    sql("INSERT INTO role_right (rightid, roleid) VALUES (82, 77)");
    cad::Host host{cad::HostOptions{}};
    ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM) << host.editor().history();
    openDrawing(host);
    // No user id is set on the dialog here, unlike in run: the command has to take 701 from the
    // login.
    driver.OnDialog("CSendInterDlg", [&](ui::Dialog& d) {
        fill(d, "road");
        ASSERT_TRUE(d.PressButton(ui::IDOK));
    });
    driver.Answer(ui::IDOK);
    ASSERT_EQ(host.editor().runCommand("ZINTER"), cad::RTNORM) << host.editor().history();
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"互提资料成功!"});
    EXPECT_EQ(row("SELECT pid, srcuid, remark FROM intermsg", 3), (std::vector<std::string>{"7", "701", "road"}));
    EXPECT_EQ(column("SELECT destuid FROM intermsg_dests ORDER BY destuid"), (std::vector<std::string>{"702", "703"}));
    EXPECT_EQ(count("intermsg_files"), 3);
    EXPECT_EQ(count("drfilexref", "flag = 3"), 1);
    // The join counts 1 only if the exchange points to a message that exists.
    EXPECT_EQ(column("SELECT COUNT(*) FROM intermsg i JOIN ztmsg m ON m.msgid = i.ztmsg"), std::vector<std::string>{"1"});
}

ZT_INSTANTIATE_ENGINES(SendInterTest);

}  // namespace
