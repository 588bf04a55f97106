// ZMSG walked in drafthost as IntelliCAD: dialog 209 with its receiver
// dialog 210 driven, the message sent, and the stored rows read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dbops/settings/workstation.h"
#include "messages_dlg.h"
#include "query_rows.h"
#include "tessel_support.h"
#include "testing/python.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "win/gbk.h"

namespace {

// The expected lengths are GBK lengths, where a Chinese character takes two bytes. The cut must
// fall on a character boundary, so the result may be 9 bytes rather than 10.
TEST(MessageSubject, TheFirstTenBytesWithoutHalfACharacter) {
    const struct {
        const char* content;
        const char* subject;
    } cases[] = {
        {"一二三四五六", "一二三四五"},  // 12 bytes: five characters are 10
        {"a一二三四五六", "a一二三四"},  // the tenth byte would split 五: 9 bytes
        {"short", "short"},
        {"0123456789abc", "0123456789"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tessel::SubjectFromContent(c.content), c.subject) << c.content;
        // The length is measured in GBK and not with size(), because five of these characters take
        // 15 bytes in UTF-8 but 10 in GBK.
        EXPECT_LE(win::gbkLength(tessel::SubjectFromContent(c.content)), 10u);
    }
}

class Messages : public tt::TesselTest {
protected:
    void SetUp() override {
        // A skip or fatal failure in the base SetUp returns from that function alone, so the next
        // line has to ask for it before any row is inserted.
        TesselTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The two possible receivers sit in different departments, 张三 in 1 and 李四 in 2, so
        // choosing 二所 in the receiver dialog leaves exactly one name.
        sql("INSERT INTO department (id, name, pid) VALUES (2, '二所', 1)");
        sql("INSERT INTO users (userid, firstname, department, specialty) VALUES (2, '张三', 1, 0)");
        sql("INSERT INTO users (userid, firstname, department, specialty) VALUES (3, '李四', 2, 0)");
        sql("INSERT INTO user_specialities (userid, specialty) VALUES (3, 2)");
        module = installModule(tt::Beside::Vaultdb);
    }

    // Receiver dialog: everyone, then every offered user moved over.
    static void chooseEveryone(ui::Dialog& d, std::vector<std::string>* offered = nullptr) {
        // The list is read between this button and IDC_RCV_ALL, because moving the users over
        // takes their names out of the available list.
        d.PressButton(tessel::IDC_RCV_EVERYONE);
        auto& list = *d.Item<ui::ListBox>(tessel::IDC_RCV_AVAILABLE);
        if (offered)
            for (int i = 0; i < list.GetCount(); ++i) offered->push_back(list.GetText(i));
        d.PressButton(tessel::IDC_RCV_ALL);
        d.PressButton(ui::IDOK);
    }

    // Both helpers query the catalog itself, so the expectations rest on what was stored and not
    // on what a dialog displayed.
    tt::Rows rows(const std::string& q) const { return tt::QueryRows(catalog(), q); }
    std::string scalar(const std::string& q) const { return tt::QueryScalar(catalog(), q); }

    std::string module;
};

TEST_P(Messages, ANoticeWithTheOpenDrawingReachesEachReceiverOnce) {
    newHost();
    // The open drawing has never been saved: it is exported, not looked for.
    const std::string drawing = ed().sysvars().getString("DWGPREFIX").value_or("") +
                                ed().sysvars().getString("DWGNAME").value_or("");
    // If a file stood at this path, the send could attach it as it is and the export would go
    // untested.
    ASSERT_FALSE(std::filesystem::exists(drawing)) << drawing;
    std::vector<std::string> offered, shown;
    // The address is taken while the dialog is open and later compared with the message's owner.
    // It is not dereferenced, so it does no harm that the dialog has closed by then.
    const void* dialogWindow = nullptr;
    // Handlers are queued before run() because the command opens its dialogs inside that call.
    // They capture locals by reference, which must therefore outlive run().
    driver->QueueDialog("CMessageSendDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(tessel::IDC_MSG_SENDER), "系统管理员");
        d.PressButton(tessel::IDC_MSG_ADD);
        // This opens the receiver dialog a second time, which is why two handlers are queued for
        // it below. The list must still show two names and not four.
        d.PressButton(tessel::IDC_MSG_ADD);  // the same users again
        auto& list = *d.Item<ui::ListCtrl>(tessel::IDC_MSG_RECEIVERS);
        for (int i = 0; i < list.GetItemCount(); ++i) shown.push_back(list.GetItemText(i, 0));
        d.Item<ui::ComboBox>(tessel::IDC_MSG_TYPE)->UserSelect("通知公告");
        // The subject is left empty, so it is derived from the content: the first ten GBK bytes
        // are 一二三四五. The two trailing blanks must not reach the stored text.
        d.SetDlgItemText(tessel::IDC_MSG_CONTENT, "一二三四五六  ");
        d.SetDlgItemText(tessel::IDC_MSG_ATTACHMENT, drawing);
        dialogWindow = d.widget()->window();
        d.PressButton(ui::IDOK);
    });
    driver->QueueDialog("CReceiverSelectDlg", [&](ui::Dialog& d) { chooseEveryone(d, &offered); });
    driver->QueueDialog("CReceiverSelectDlg", [&](ui::Dialog& d) { chooseEveryone(d); });
    auto line = std::make_unique<cad::Line>();
    // This line is the one entity the exported DXF is checked for at the end of the test.
    line->end = {100, 50, 0};
    ed().database()->appendEntity(std::move(line));
    ASSERT_EQ(run("ZMSG\n", module), cad::RTNORM);
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{"发送成功！"});
    // Told in front of the message dialog, not behind it over the drawing.
    EXPECT_EQ(driver->Messages()[0].owner, dialogWindow);
    // Everyone without a department or specialty: the sender is not offered.
    EXPECT_EQ(offered, (std::vector<std::string>{"张三", "李四"}));
    // ">>" moves them from the last to the first.
    EXPECT_EQ(shown, (std::vector<std::string>{"李四", "张三"}));

    const auto msg = rows("SELECT msgid, suid, subject, msg, zu_type, delflag FROM ztmsg");
    // The size is asserted before indexing, since msg[0] on an empty result would be undefined.
    ASSERT_EQ(msg.size(), 1u);
    EXPECT_EQ(msg[0][1], "1");
    EXPECT_EQ(msg[0][2], "一二三四五");
    EXPECT_EQ(msg[0][3], "一二三四五六");
    // Choosing 通知公告 is stored as type 3. The next test leaves the type box alone and gets 2.
    EXPECT_EQ(msg[0][4], "3");
    EXPECT_EQ(msg[0][5], "0");
    // One row per receiver although both were added twice. Sorting by uid keeps the check
    // independent of the dialog's order, which lists user 3 first.
    EXPECT_EQ(rows("SELECT uid, treated, delflag, backflag FROM groupmsgtab WHERE msgid = " + msg[0][0] +
                   " ORDER BY uid"),
              (tt::Rows{{"2", "0", "0", "0"}, {"3", "0", "0", "0"}}));
    const auto files = rows("SELECT filename FROM ztmsg_files WHERE msgid = " + msg[0][0]);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_NE(files[0][0].find("_inter.dxf"), std::string::npos) << files[0][0];
    EXPECT_EQ(files[0][0].find('/'), std::string::npos) << "the base name only";
    // The exported drawing as stored holds the line.
    std::string temp;
    dbops::GetZTempPath(500, temp);
    // The stored name is a bare file name and is appended without a separator, so temp has to end
    // with one.
    const std::string stored = temp + files[0][0];
    ASSERT_TRUE(std::filesystem::is_regular_file(stored));
    std::string out;
    // ezdxf reads the file independently of the program's own DXF code. An empty or damaged export
    // would fail here even though the file exists.
    zt::RunPython({"-c",
                   "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); print(len(d.modelspace().query('LINE')))", stored},
                  &out);
    EXPECT_EQ(out, "1\n");
}

// Each OK in the send dialog runs into the next check, so the order of the presses fixes the order
// of the expected messages: four refusals, then the success.
TEST_P(Messages, RefusalsLeaveTheDialogOpenAndNothingStored) {
    newHost();
    std::vector<std::string> messages;
    const std::string file = dir.file("note.txt");
    { std::ofstream(file) << "attached"; }
    driver->QueueDialog("CMessageSendDlg", [&](ui::Dialog& d) {
        d.PressButton(ui::IDOK);  // no receiver
        d.PressButton(tessel::IDC_MSG_ADD);
        d.PressButton(ui::IDOK);  // neither subject nor content
        // The blanks around the subject must be gone in the stored row, and a subject without
        // content is enough to pass the check for both being empty.
        d.SetDlgItemText(tessel::IDC_MSG_SUBJECT, "  图纸  ");
        d.SetDlgItemText(tessel::IDC_MSG_ATTACHMENT, dir.file("missing.dxf"));
        d.PressButton(ui::IDOK);
        EXPECT_FALSE(d.isEnded());
        // Another file is copied and sent as a user message.
        d.SetDlgItemText(tessel::IDC_MSG_ATTACHMENT, file);
        d.PressButton(ui::IDOK);
    });
    driver->QueueDialog("CReceiverSelectDlg", [&](ui::Dialog& d) {
        // The refusal must leave this dialog open, since the same handler goes on to choose a
        // receiver in it.
        d.PressButton(ui::IDOK);  // nobody chosen
        // Members of the sender's projects: none; then everyone of department 二所.
        EXPECT_EQ(d.Item<ui::ListBox>(tessel::IDC_RCV_AVAILABLE)->GetCount(), 0);
        EXPECT_FALSE(d.GetDlgItem(tessel::IDC_RCV_ONE)->IsWindowEnabled());
        d.PressButton(tessel::IDC_RCV_EVERYONE);
        d.Item<ui::ComboBox>(tessel::IDC_RCV_DEPARTMENT)->UserSelect("二所");
        auto& list = *d.Item<ui::ListBox>(tessel::IDC_RCV_AVAILABLE);
        ASSERT_EQ(list.GetCount(), 1);
        EXPECT_EQ(list.GetText(0), "李四");
        list.SetSel(0);
        // Moving the single name empties the available list, so the move button goes dead while
        // the button for moving all back comes alive.
        d.PressButton(tessel::IDC_RCV_ONE);
        EXPECT_FALSE(d.GetDlgItem(tessel::IDC_RCV_ONE)->IsWindowEnabled());
        EXPECT_TRUE(d.GetDlgItem(tessel::IDC_RCV_BACK_ALL)->IsWindowEnabled());
        d.PressButton(ui::IDOK);
    });
    ASSERT_EQ(run("ZMSG\n", module), cad::RTNORM);
    EXPECT_EQ(driver->MessageTexts(),
              (std::vector<std::string>{"接收人不能为空", "请至少要选择一个接收人", "主题和内容不能都为空",
                                        "无法找到附件，请检查路径是否正确", "发送成功！"}));
    // The success message and the receiver dialog's own refusal are left out, so the caption and
    // icon are checked for the send dialog's three refusals.
    for (const auto& m : driver->Messages())
        if (m.text != "发送成功！" && m.text != "请至少要选择一个接收人") {
            EXPECT_EQ(m.caption, "发送消息");
            EXPECT_EQ(m.icon(), ui::MB_ICONINFORMATION);
        }
    const auto msg = rows("SELECT msgid, subject, zu_type FROM ztmsg");
    ASSERT_EQ(msg.size(), 1u);
    EXPECT_EQ(msg[0][1], "图纸");
    EXPECT_EQ(msg[0][2], "2");
    EXPECT_EQ(rows("SELECT uid FROM groupmsgtab"), (tt::Rows{{"3"}}));
    EXPECT_EQ(scalar("SELECT count(*) FROM ztmsg_files WHERE msgid = " + msg[0][0]), "1");
}

// The content is held to what the message row stores (4000 characters,
// counted as the column counts them), and a send the library fails keeps the
// dialog with everything typed, to send again.
TEST_P(Messages, ATextPastTheRowIsRefusedAndAFailedSendKeepsTheDialog) {
    newHost();
    std::string full;
    // 4000 characters are 12000 bytes in UTF-8, so a limit counted in bytes would refuse this text
    // and the last send would fail.
    for (int i = 0; i < 4000; ++i) full += "设";
    // The trigger makes the insert of the receivers' rows fail, a fault the dialog's own checks
    // cannot foresee.
    catalog().refuse("zt_no_receivers", "INSERT", "groupmsgtab");
    std::vector<std::string> kept;
    // It starts as true so that the test also fails if the handler does not run at all.
    bool endedEarly = true;
    driver->QueueDialog("CMessageSendDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.Item<ui::Edit>(tessel::IDC_MSG_CONTENT)->GetLimitText(), 4000);
        d.PressButton(tessel::IDC_MSG_ADD);
        d.SetDlgItemText(tessel::IDC_MSG_SUBJECT, "长文");
        // 4001 characters, one past the limit. Text set by the program gets past the edit's typing
        // limit, so the check on OK is what has to refuse it.
        d.SetDlgItemText(tessel::IDC_MSG_CONTENT, full + "x");
        d.PressButton(ui::IDOK);
        endedEarly = d.isEnded();
        d.SetDlgItemText(tessel::IDC_MSG_CONTENT, full);
        d.PressButton(ui::IDOK);  // the library refuses the receivers' rows
        endedEarly = endedEarly || d.isEnded();
        kept = {d.GetDlgItemText(tessel::IDC_MSG_SUBJECT), d.GetDlgItemText(tessel::IDC_MSG_CONTENT)};
        EXPECT_EQ(d.Item<ui::ListCtrl>(tessel::IDC_MSG_RECEIVERS)->GetItemCount(), 1);
        // The message row must be gone along with the refused receivers' rows. Otherwise the
        // repeated send would leave two messages.
        EXPECT_EQ(scalar("SELECT count(*) FROM ztmsg"), "0") << "nothing kept of the failed send";
        // With the trigger gone, the next OK sends the same fields again without retyping, which
        // shows that the failed send left the dialog usable.
        catalog().dropTrigger("zt_no_receivers", "groupmsgtab");
        d.PressButton(ui::IDOK);
    });
    driver->QueueDialog("CReceiverSelectDlg", [&](ui::Dialog& d) {
        d.PressButton(tessel::IDC_RCV_EVERYONE);
        auto& list = *d.Item<ui::ListBox>(tessel::IDC_RCV_AVAILABLE);
        // A start index of -1 searches the list from its beginning.
        list.SetSel(list.FindStringExact(-1, "李四"));
        d.PressButton(tessel::IDC_RCV_ONE);
        d.PressButton(ui::IDOK);
    });
    ASSERT_EQ(run("ZMSG\n", module), cad::RTNORM);
    EXPECT_FALSE(endedEarly);
    EXPECT_EQ(driver->MessageTexts(),
              (std::vector<std::string>{"内容过长，不能超过4000个字符!", "发送失败！", "发送成功！"}));
    EXPECT_EQ(kept, (std::vector<std::string>{"长文", full}));
    const auto msg = rows("SELECT msgid, subject, msg FROM ztmsg");
    ASSERT_EQ(msg.size(), 1u);
    EXPECT_EQ(msg[0][1], "长文");
    EXPECT_EQ(msg[0][2], full);
    EXPECT_EQ(rows("SELECT uid FROM groupmsgtab WHERE msgid = " + msg[0][0]), (tt::Rows{{"3"}}));
}

// TEST_P bodies do not run until their suite is instantiated with parameters, which this line
// does.
ZT_INSTANTIATE_ENGINES(Messages);

}  // namespace
