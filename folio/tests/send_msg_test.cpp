// ZMSG's message dialog in this process: the subject cut from the content,
// the types, receivers kept once each, the attachment rules, and the message
// stored whole or not at all, then announced to a loopback listener.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "cad/editor.h"
#include "cad/entities.h"
#include "collab/send_msg_dlg.h"
#include "folio_support.h"
#include "host.h"
#include "query/query_pattern.h"
#include "shell/module.h"
#include "testing/fixtures.h"
#include "testing/loopback_listener.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/test_driver.h"

namespace {

using folio::CSendMsgDlg;

// The limit counts two bytes for a Chinese character. Five of them fill the ten bytes exactly, so
// the second case loses only its sixth, while a text shorter than the limit comes back unchanged.
TEST(LeftMbcs, NeverCutsADoubleByteCharacter) {
    struct Case {
        const char* text;
        int n;
        const char* left;
    } cases[] = {{"abc甲乙丙丁戊", 10, "abc甲乙丙"},  // nine bytes: the tenth would split 丁
                 {"甲乙丙丁戊己", 10, "甲乙丙丁戊"},
                 {"short", 10, "short"},
                 {"abcdefghijkl", 10, "abcdefghij"}};
    for (const Case& c : cases) EXPECT_EQ(folio::LeftMbcs(c.text, c.n), c.left) << c.text;
}

TEST(MsgTypes, NamesGiveTheirNumbersAndOthersNone) {
    // Walking the table itself covers a type added later without a change here.
    for (const auto& t : folio::MsgTypeTable) EXPECT_EQ(CSendMsgDlg::GetMsgTypeId(t.name), t.number) << t.name;
    // An unknown name and an empty one both give -1, so a caller must test for it before using the
    // number.
    EXPECT_EQ(CSendMsgDlg::GetMsgTypeId("邮件"), -1);
    EXPECT_EQ(CSendMsgDlg::GetMsgTypeId(""), -1);
}

// 王工 (701) sends to 李工 (702), 张工 (703) and 赵工 (704).
class SendMsgTest : public zt::DataLayerTest {
protected:
    // The base goes first because it provides the database. When it skips, the test has nothing to
    // run against, so nothing below may touch SQL or the drawing.
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty) VALUES "
            "(701, '王工', 'wang', 0, 0), (702, '李工', 'li', 0, 0), (703, '张工', 'zhang', 0, 0), "
            "(704, '赵工', 'zhao', 0, 0)");
        // The address comes from the settings table, but the port is a member of the dialog's
        // channel, which run() sets for each dialog.
        setSetting("ServerIP", "127.0.0.1");
        ui::EnsureApplication();
        foliotest::LogIn(701);
        // The module state outlives a single test, so it is reset here and again in TearDown;
        // otherwise one test could start with what another left.
        folio::State() = folio::ModuleState{};
        // The drawing on disk starts with one line; the test of unsaved changes counts from that.
        foliotest::WriteDrawing(drawing, 1);
        ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    }
    void TearDown() override {
        folio::State() = folio::ModuleState{};
        zt::DataLayerTest::TearDown();
    }
    // Runs the dialog against the port; body fills it.
    void run(int port, const std::function<void(CSendMsgDlg&)>& body) {
        CSendMsgDlg dlg;
        dlg.m_channel.m_port = static_cast<unsigned>(port);
        // The handler must be queued before DoModal, which returns only once the dialog has ended.
        // It may hold dlg and body by reference because both outlive that call.
        driver.QueueDialog("CSendMsgDlg", [&](ui::Dialog&) {
            body(dlg);
            // A refused message leaves the dialog open. Cancelling it here lets DoModal return, so
            // a body can test a refusal without closing the dialog itself.
            if (!dlg.isEnded()) dlg.PressButton(ui::IDCANCEL);
        });
        dlg.DoModal();
    }
    static void fill(CSendMsgDlg& dlg, const char* subject, const char* content) {
        // The two calls pass four entries for three people, so a list that only appended would
        // hold 703 twice and send that receiver two messages.
        dlg.AddReceivers({{702, "李工"}, {703, "张工"}});
        dlg.AddReceivers({{703, "张工"}, {704, "赵工"}});  // 张工 chosen twice
        dlg.SetDlgItemText(CSendMsgDlg::IDC_SUBJECT, subject);
        dlg.SetDlgItemText(CSendMsgDlg::IDC_CONTENT, content);
    }
    // Members are built in the order they are declared: drawing takes its path from dir, so dir
    // must stay above it. They are destroyed in reverse, so the folder also outlasts the host that
    // has the drawing open.
    zt::TempDir dir{"folio-zmsg"};
    std::string drawing = dir.file("plan.dxf");
    cad::Host host{cad::HostOptions{}};
    ui::TestDriver driver;
};

TEST_P(SendMsgTest, TheMessageGoesToEachReceiverOnceAndEveryReceiverIsTold) {
    // The listener has to exist before the dialog does, since its port is handed to run().
    zt::LoopbackListener listener;
    const void* dialogWindow = nullptr;
    run(listener.port(), [&](CSendMsgDlg& dlg) {
        EXPECT_EQ(dlg.GetDlgItemText(CSendMsgDlg::IDC_SENDER), "王工");
        EXPECT_EQ(dlg.Item<ui::ComboBox>(CSendMsgDlg::IDC_TYPE)->GetWindowText(), "留言");
        // A subject of blanks counts as none, so the stored one is cut from the content at ten
        // bytes: 3 for "abc" and 6 for three characters make 9, and a fourth character would need
        // 11.
        fill(dlg, "  ", "abc甲乙丙丁戊");
        EXPECT_EQ(dlg.ReceiverIds(), (std::vector<unsigned>{702, 703, 704}));
        // The window is noted while the dialog is alive. Afterwards the pointer is only compared,
        // never followed.
        dialogWindow = dlg.widget()->window();
        dlg.PressButton(ui::IDOK);
    });
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"发送成功！"});
    // Told in front of the message dialog, not behind it over the drawing.
    EXPECT_EQ(driver.Messages()[0].owner, dialogWindow);
    const auto ids = column("SELECT msgid FROM ztmsg");
    ASSERT_EQ(ids.size(), 1u);
    // The type box was left at 留言, which is stored as the number 2.
    EXPECT_EQ(row("SELECT subject, zu_type FROM ztmsg", 2), (std::vector<std::string>{"abc甲乙丙", "2"}));
    EXPECT_EQ(column("SELECT uid FROM groupmsgtab ORDER BY uid"), (std::vector<std::string>{"702", "703", "704"}));
    // Each receiver is announced separately in 76 bytes, so three of them make 228. A receiver
    // kept twice would show here as well as in groupmsgtab.
    EXPECT_EQ(listener.bytes().size(), 3u * 76);
}

// Nothing accepts connections on the closed port, so the announcement cannot arrive. Storing is
// what decides success: the three receiver rows stay and the user sees the usual text. Empty
// content is accepted beside a subject.
TEST_P(SendMsgTest, WithoutTheServerTheMessageIsStoredAndReportedSent) {
    run(zt::ClosedLoopbackPort(), [&](CSendMsgDlg& dlg) {
        fill(dlg, "图纸", "");
        dlg.PressButton(ui::IDOK);
    });
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"发送成功！"});
    EXPECT_EQ(count("groupmsgtab"), 3);
}

TEST_P(SendMsgTest, AFailureAtTheThirdReceiverLeavesNoRow) {
    // The refusal hits only receiver 704, the last one added, so the message and the first two
    // receivers have already had their turn when it comes. Empty tables therefore show that the
    // earlier work was undone, not that it was never tried.
    catalog().refuse("zt_no_third", "INSERT", "groupmsgtab", "NEW.uid = 704");
    run(zt::ClosedLoopbackPort(), [&](CSendMsgDlg& dlg) {
        fill(dlg, "图纸", "内容");
        dlg.PressButton(ui::IDOK);
        // This has to be checked inside the body, because run() cancels a dialog that is still
        // open. After a failed write it stays up with what the user entered.
        EXPECT_FALSE(dlg.isEnded());
    });
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"写数据库失败！"});
    for (const char* t : {"ztmsg", "ztmsg_files", "groupmsgtab"}) EXPECT_EQ(count(t), 0) << t;
}

TEST_P(SendMsgTest, TheFileTypeSendsTheWorkingDrawingWithItsUnsavedChanges) {
    // The new line exists only in the editor, so a message carrying the file from disk would hold
    // one line instead of two.
    host.editor().addEntity(std::make_unique<cad::Line>());  // not saved
    run(zt::ClosedLoopbackPort(), [&](CSendMsgDlg& dlg) {
        fill(dlg, "图纸", "");
        // Selecting the type is what fills the attachment box; the test never sets a path.
        dlg.Item<ui::ComboBox>(CSendMsgDlg::IDC_TYPE)->UserSelect(4);
        EXPECT_EQ(dlg.GetDlgItemText(CSendMsgDlg::IDC_ATTACHMENT), "plan.dxf");
        dlg.PressButton(ui::IDOK);
    });
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"发送成功！"});
    const auto name = column("SELECT filename FROM ztmsg_files");
    ASSERT_EQ(name.size(), 1u);
    // The attachment is stored under a name other than plan.dxf. Only the ending is looked for, so
    // the rest of the name may vary.
    EXPECT_NE(name[0].find("_inter.dxf"), std::string::npos) << name[0];
    const std::string out = dir.file("sent.dxf");
    {
        dbops::Conn c = dbops::Conn::PerCall();
        const int id = std::stoi(column("SELECT id FROM ztmsg_files")[0]);
        ASSERT_TRUE(folio::ReadBlobToFile(c.db(), "ztmsg_files", "id", "fblob", id, out));
    }
    // One line from disk and one added in the editor make two.
    EXPECT_EQ(foliotest::LineCount(out), 2);
    EXPECT_EQ(foliotest::LineCount(drawing), 1);  // the file on disk is as it was
}

TEST_P(SendMsgTest, AFileHeldOpenOrMissingIsRefusedBeforeAnythingIsStored) {
    const std::string held = dir.file("held.txt");
    zt::WriteFile(held, "x");
    // The descriptor stays open until the loop is over, as closing it earlier would make held.txt
    // an ordinary attachment.
    const int fd = ::open(held.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct Case {
        std::string path;
        const char* message;
    } cases[] = {{held, "附件正被打开使用，请关闭后再发送！"}, {dir.file("gone.txt"), "无法找到附件，请检查路径是否正确"}};
    for (const Case& c : cases) {
        // One driver serves both cases, so without clearing, the second would also see the first
        // one's text.
        driver.ClearMessages();
        run(zt::ClosedLoopbackPort(), [&](CSendMsgDlg& dlg) {
            fill(dlg, "图纸", "");
            dlg.SetDlgItemText(CSendMsgDlg::IDC_ATTACHMENT, c.path);
            dlg.PressButton(ui::IDOK);
        });
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{c.message}) << c.path;
    }
    ::close(fd);
    // Counted after the loop, so one check covers both refusals.
    EXPECT_EQ(count("ztmsg"), 0);
}

// TEST_P cases run only when their suite is instantiated; the plain TEST cases at the top do not
// need it.
ZT_INSTANTIATE_ENGINES(SendMsgTest);

}  // namespace
