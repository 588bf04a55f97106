// The receiver chooser: the department list indented under its parents, the
// eight sources by choice, department and speciality without the sender,
// the moves between the two lists; and ZMSG walked in a host with the module
// loaded, its receivers picked in the chooser and stored once each.
#include <gtest/gtest.h>

#include <set>

#include "cad/editor.h"
#include "collab/sel_receiver_dlg.h"
#include "collab/send_msg_dlg.h"
#include "folio_support.h"
#include "host.h"
#include "testing/fixtures.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"

namespace {

using folio::CSelReceiverDlg;

std::vector<std::pair<std::string, int>> entries(const std::vector<folio::DepartmentEntry>& es) {
    std::vector<std::pair<std::string, int>> out;
    for (const auto& e : es) out.emplace_back(e.text, e.id);
    return out;
}

TEST(IndentDepartments, EachStandsBelowItsParentWhateverTheOrder) {
    using E = std::vector<std::pair<std::string, int>>;
    // Each level adds four blanks, and a top department, whose parent is 0 or -1, already has
    // four. Siblings come out in reverse row order: B then C under A gives A, C, B. X names parent
    // 99, which has no row, so it stands unindented with Y one level below; P and Q name each
    // other and reach no top, so P, the earlier row, takes the unindented place with Q under it.
    struct Case {
        const char* what;
        std::vector<dbops::DepartmentRow> rows;
        E want;
    } cases[] = {
        {"children of one parent in reverse",
         {{1, "A", 0}, {2, "B", 1}, {3, "C", 1}},
         {{"    A", 1}, {"        C", 3}, {"        B", 2}}},
        {"a child before its parent",
         {{2, "B", 5}, {3, "D", 2}, {5, "A", -1}},
         {{"    A", 5}, {"        B", 2}, {"            D", 3}}},
        {"a missing parent and a loop go to the end",
         {{1, "A", 0}, {4, "X", 99}, {6, "Y", 4}, {7, "P", 8}, {8, "Q", 7}},
         {{"    A", 1}, {"X", 4}, {"    Y", 6}, {"P", 7}, {"    Q", 8}}},
        {"two tops", {{1, "A", 0}, {2, "B", 0}}, {{"    B", 2}, {"    A", 1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(entries(folio::IndentDepartments(c.rows)), c.want) << c.what;
}

// 王工 (1) sends; 2 and 3 share project 100 with him, 4 shares none.
// Departments A (10), B (20) and C (30), B and C under A.
class SelReceiverTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        // The tests compare complete lists, so any row left by the base fixture in these tables
        // would change the result.
        for (const char* t : {"users", "specialities", "user_specialities", "assign", "department"})
            sql(std::string("DELETE FROM ") + t);
        sql("INSERT INTO department (id, name, pid) VALUES (10, 'A', 0), (20, 'B', 10), (30, 'C', 10)");
        // The specialty column is 0 for everybody here; a filter by speciality therefore has to
        // find its users through user_specialities or the project's assign rows.
        sql("INSERT INTO users (userid, firstname, loginname, priority, specialty, department) VALUES "
            "(1, '王工', 'wang', 0, 0, 20), (2, '李工', 'li', 0, 0, 20), (3, '张工', 'zhang', 0, 0, 30), "
            "(4, '赵工', 'zhao', 0, 0, 20)");
        sql("INSERT INTO specialities (id, name) VALUES (1, '建筑'), (2, '结构')");
        sql("INSERT INTO user_specialities (userid, specialty) VALUES (1, 1), (2, 1), (3, 2), (4, 1)");
        sql("INSERT INTO assign (pid, userid, specialty) VALUES (100, 1, 1), (100, 2, 1), (100, 3, 2)");
        ui::EnsureApplication();
        foliotest::LogIn(1);
    }
    void TearDown() override {
        // A fault noted by the driver fails the test here even if every expectation held.
        if (!driver.Faults().empty()) ADD_FAILURE() << driver.Faults().front();
        zt::DataLayerTest::TearDown();
    }
    // Runs the chooser with the choice; body works in it.
    void run(int choice, const std::function<void(CSelReceiverDlg&)>& body) {
        CSelReceiverDlg dlg;
        // The choice is set before DoModal, because the dialog opens with it: 0 gives the project
        // members, 1 all users.
        dlg.m_nChoice = choice;
        driver.QueueDialog("CSelReceiverDlg", [&](ui::Dialog&) {
            body(dlg);
            // An ASSERT that fails in body returns from body alone, so this line still closes the
            // dialog and DoModal can return.
            if (!dlg.isEnded()) dlg.PressButton(ui::IDCANCEL);
        });
        result = dlg.DoModal();
        // Read after the dialog has ended, so the receivers must outlast its list box.
        dlg.GetReceivers(chosen);
    }
    // A set hides an entry listed twice; tests that need each user once compare GetCount as well.
    static std::set<unsigned> ids(const CSelReceiverDlg& d, int list) {
        std::set<unsigned> out;
        auto& l = *d.Item<ui::ListBox>(list);
        for (int i = 0; i < l.GetCount(); ++i) out.insert(static_cast<unsigned>(l.GetItemData(i)));
        return out;
    }
    // UserSelect takes a position, while the tests know users by id; -1 means the id is not
    // listed.
    static int at(const CSelReceiverDlg& d, int list, unsigned id) {
        auto& l = *d.Item<ui::ListBox>(list);
        for (int i = 0; i < l.GetCount(); ++i)
            if (l.GetItemData(i) == static_cast<std::intptr_t>(id)) return i;
        return -1;
    }
    static bool enabled(const CSelReceiverDlg& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled(); }
    ui::TestDriver driver;
    int result = -1;
    std::vector<folio::IdNameEntry> chosen;
};

TEST_P(SelReceiverTest, TheDepartmentsStandIndentedBelowTheirParents) {
    run(0, [](CSelReceiverDlg& d) {
        auto& list = *d.Item<ui::ComboBox>(CSelReceiverDlg::IDC_DEPARTMENT);
        std::vector<std::pair<std::string, std::intptr_t>> shown;
        for (int i = 0; i < list.GetCount(); ++i) shown.emplace_back(list.GetLBText(i), list.GetItemData(i));
        // Later tests choose departments by these positions: entry 1 is A, 2 is C and 3 is B, each
        // carrying its department id as item data; entry 0 has id 0 and stands for no filter.
        EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::intptr_t>>{
                             {"所有部门", 0}, {"    A", 10}, {"        C", 30}, {"        B", 20}}));
        EXPECT_EQ(list.GetCurSel(), 0);
        auto& spec = *d.Item<ui::ComboBox>(CSelReceiverDlg::IDC_SPECIALITY);
        ASSERT_EQ(spec.GetCount(), 3);
        EXPECT_EQ(spec.GetLBText(0), "所有专业");
        EXPECT_TRUE(d.Item<ui::Button>(CSelReceiverDlg::IDC_MEMBERS)->GetCheck());
        // A long name widens the opened list to 6.5 pixels a byte.
        list.SetItemData(list.InsertString(-1, std::string(200, 'x')), 99);
        // Set to 100 first, so the growth must come from opening the list: 200 bytes times 6.5
        // gives 1300.
        list.SetDroppedWidth(100);
        list.UserDropDown();
        EXPECT_EQ(list.GetDroppedWidth(), 1300);
    });
}

TEST_P(SelReceiverTest, TheSenderIsNeverOfferedByAnySource) {
    // choice 0 asks for project members and 1 for all users; with the department and speciality
    // filters each on or off that makes the eight sources. Department entry 3 is B: among the
    // members it leaves 李工 (2), among all users 赵工 (4) too, and 王工 is dropped as the sender. C
    // with speciality 1 is empty, because its one user 张工 has speciality 2.
    struct Case {
        int choice;
        int department;          // entry of the department list
        int speciality;          // entry of the speciality list
        std::set<unsigned> want;
    } cases[] = {
        {0, 0, 0, {2, 3}}, {0, 0, 1, {2}}, {0, 3, 0, {2}}, {0, 3, 1, {2}}, {0, 2, 2, {3}},
        {1, 0, 0, {2, 3, 4}}, {1, 0, 1, {2, 4}}, {1, 3, 0, {2, 4}}, {1, 3, 1, {2, 4}}, {1, 2, 1, {}},
    };
    for (const Case& c : cases) {
        // The dialog opens with the other choice, so the click below really switches the radio.
        run(c.choice == 0 ? 1 : 0, [&](CSelReceiverDlg& d) {
            d.Item<ui::ComboBox>(CSelReceiverDlg::IDC_DEPARTMENT)->UserSelect(c.department);
            d.Item<ui::ComboBox>(CSelReceiverDlg::IDC_SPECIALITY)->UserSelect(c.speciality);
            // The radio refills by the filters as they stand.
            d.Item<ui::Button>(c.choice == 0 ? CSelReceiverDlg::IDC_MEMBERS : CSelReceiverDlg::IDC_ALL_USERS)->Click();
            EXPECT_EQ(ids(d, CSelReceiverDlg::IDC_USERS), c.want)
                << c.choice << " " << c.department << " " << c.speciality;
        });
    }
}

TEST_P(SelReceiverTest, MovesKeepEachReceiverOnceAndRemoveAllGivesBackTheReceivers) {
    run(1, [&](CSelReceiverDlg& d) {
        constexpr int users = CSelReceiverDlg::IDC_USERS, receivers = CSelReceiverDlg::IDC_RECEIVERS;
        EXPECT_EQ(ids(d, users), (std::set<unsigned>{2, 3, 4}));
        EXPECT_TRUE(enabled(d, CSelReceiverDlg::IDC_ADD));
        EXPECT_FALSE(enabled(d, CSelReceiverDlg::IDC_REMOVE_ALL));
        d.Item<ui::ListBox>(users)->UserSelect(at(d, users, 2));
        ASSERT_TRUE(d.PressButton(CSelReceiverDlg::IDC_ADD));
        EXPECT_EQ(ids(d, receivers), (std::set<unsigned>{2}));
        EXPECT_TRUE(d.Item<ui::ListBox>(users)->GetSelItems().empty());  // nobody else picked
        EXPECT_TRUE(enabled(d, CSelReceiverDlg::IDC_REMOVE_ALL));
        // Department B lists 李工 again; ">" takes him off without a second entry.
        d.Item<ui::ComboBox>(CSelReceiverDlg::IDC_DEPARTMENT)->UserSelect(3);
        // The refill does not leave out users who are already receivers, so a move has to check
        // for them itself.
        EXPECT_EQ(ids(d, users), (std::set<unsigned>{2, 4}));
        d.Item<ui::ListBox>(users)->UserDoubleClick(at(d, users, 2));
        EXPECT_EQ(ids(d, users), (std::set<unsigned>{4}));
        EXPECT_EQ(d.Item<ui::ListBox>(receivers)->GetCount(), 1);
        // ">>" over a list holding a receiver: each once.
        d.Item<ui::ComboBox>(CSelReceiverDlg::IDC_DEPARTMENT)->UserSelect(0);
        // Users 2, 3 and 4 are offered and 2 is already a receiver: the receivers come to 3
        // entries, not 4.
        ASSERT_TRUE(d.PressButton(CSelReceiverDlg::IDC_ADD_ALL));
        EXPECT_EQ(d.Item<ui::ListBox>(receivers)->GetCount(), 3);
        // The user list is empty now, so there is nothing left to add.
        EXPECT_FALSE(enabled(d, CSelReceiverDlg::IDC_ADD_ALL));
        // "<" on one, then "<<" with a user left: only the former receivers.
        d.Item<ui::ListBox>(receivers)->UserSelect(at(d, receivers, 3));
        ASSERT_TRUE(d.PressButton(CSelReceiverDlg::IDC_REMOVE));
        EXPECT_EQ(ids(d, users), (std::set<unsigned>{3}));
        EXPECT_EQ(ids(d, receivers), (std::set<unsigned>{2, 4}));
        ASSERT_TRUE(d.PressButton(CSelReceiverDlg::IDC_REMOVE_ALL));
        // User 3 had gone back to this list by "<"; "<<" replaces the list instead of adding to
        // it, so he is gone from view.
        EXPECT_EQ(ids(d, users), (std::set<unsigned>{2, 4}));
        EXPECT_EQ(d.Item<ui::ListBox>(receivers)->GetCount(), 0);
        EXPECT_FALSE(enabled(d, CSelReceiverDlg::IDC_REMOVE));
        // "确定" with nobody chosen keeps the dialog open.
        driver.Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_FALSE(d.isEnded());
        EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"请至少要选择一个接收人"});
        EXPECT_EQ(driver.Messages()[0].caption, "选择接收人");
        d.Item<ui::ListBox>(users)->UserSelect(at(d, users, 4));
        ASSERT_TRUE(d.PressButton(CSelReceiverDlg::IDC_ADD));
        // The refusal above leaves the dialog usable: with 赵工 chosen the same button now ends it.
        ASSERT_TRUE(d.PressButton(ui::IDOK));
    });
    EXPECT_EQ(result, ui::IDOK);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].id, 4u);
    EXPECT_EQ(chosen[0].name, "赵工");
}

// ZMSG as a user runs it: the module loaded into the host, "添加" opening the
// chooser twice (李工 then both partners again), the message stored once per
// receiver; no notification server is set, so the message is stored alone.
TEST_P(SelReceiverTest, ZmsgThroughTheLoadedModuleStoresTheReceiversPickedInTheChooser) {
    // Declared before host and so destroyed after it: the drawing's folder is still there while
    // the host has the drawing open.
    zt::TempDir dir{"folio-zmsg-road"};
    const std::string drawing = dir.file("plan.dxf");
    foliotest::WriteDrawing(drawing, 1);
    cad::Host host{cad::HostOptions{}};
    ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM) << host.editor().history();
    ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    int picks = 0;
    // One handler serves both openings of the chooser, and picks tells them apart.
    driver.OnDialog("CSelReceiverDlg", [&](ui::Dialog& d) {
        auto& users = *d.Item<ui::ListBox>(CSelReceiverDlg::IDC_USERS);
        if (picks++ == 0) {
            users.UserDoubleClick(users.FindStringExact(-1, "李工"));
        } else {
            d.PressButton(CSelReceiverDlg::IDC_ADD_ALL);
        }
        d.PressButton(ui::IDOK);
    });
    driver.OnDialog("CSendMsgDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(folio::CSendMsgDlg::IDC_SENDER), "王工");
        ASSERT_TRUE(d.PressButton(folio::CSendMsgDlg::IDC_ADD));
        ASSERT_TRUE(d.PressButton(folio::CSendMsgDlg::IDC_ADD));
        // 李工 was picked in both rounds; two items, not three, show that receivers are merged.
        EXPECT_EQ(d.Item<ui::ListCtrl>(folio::CSendMsgDlg::IDC_RECEIVERS)->GetItemCount(), 2);
        d.SetDlgItemText(folio::CSendMsgDlg::IDC_SUBJECT, "会审");
        d.SetDlgItemText(folio::CSendMsgDlg::IDC_CONTENT, "明天九点");
        ASSERT_TRUE(d.PressButton(ui::IDOK));
    });
    driver.Answer(ui::IDOK);
    ASSERT_EQ(host.editor().runCommand("ZMSG"), cad::RTNORM) << host.editor().history();
    EXPECT_EQ(picks, 2);
    EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"发送成功！"});
    EXPECT_EQ(row("SELECT subject, msg, zu_type, suid FROM ztmsg", 4),
              (std::vector<std::string>{"会审", "明天九点", "2", "1"}));
    EXPECT_EQ(column("SELECT uid FROM groupmsgtab ORDER BY uid"), (std::vector<std::string>{"2", "3"}));
    EXPECT_EQ(column("SELECT backflag FROM groupmsgtab"), (std::vector<std::string>{"0", "0"}));
    EXPECT_EQ(count("ztmsg_files"), 0);
}

// The same road with a text past what the message row stores (4000
// characters as the column counts them, the dialog's own limit): refused with
// the dialog open, then sent when it fits; a failed store keeps the dialog
// with its text.
TEST_P(SelReceiverTest, ZmsgHoldsTheTextToTheMessageRowAndKeepsItAfterAFailure) {
    zt::TempDir dir{"folio-zmsg-wide"};
    const std::string drawing = dir.file("plan.dxf");
    foliotest::WriteDrawing(drawing, 1);
    cad::Host host{cad::HostOptions{}};
    ASSERT_EQ(host.modules().load(foliotest::PluginPath("FolioArx2000.so")), cad::RTNORM) << host.editor().history();
    ASSERT_EQ(host.editor().openDocument(drawing), cad::RTNORM);
    // 4000 of these characters take more than 4000 bytes, so a limit counted in bytes would refuse
    // a text that fits.
    std::string full;
    for (int i = 0; i < 4000; ++i) full += "设";
    // The refusal hits the receivers' rows and not the message row, so an empty ztmsg afterwards
    // shows that the message was taken back with them.
    catalog().refuse("zt_no_receivers", "INSERT", "groupmsgtab");
    driver.OnDialog("CSelReceiverDlg", [&](ui::Dialog& d) {
        auto& users = *d.Item<ui::ListBox>(CSelReceiverDlg::IDC_USERS);
        users.UserDoubleClick(users.FindStringExact(-1, "李工"));
        d.PressButton(ui::IDOK);
    });
    // open and kept record what held inside the dialog, to be compared after the command has
    // returned.
    std::vector<bool> open;
    std::string kept;
    driver.OnDialog("CSendMsgDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.Item<ui::Edit>(folio::CSendMsgDlg::IDC_CONTENT)->GetLimitText(), 4000);
        ASSERT_TRUE(d.PressButton(folio::CSendMsgDlg::IDC_ADD));
        // This makes 4001 characters. Text set by the program gets past the edit control's limit,
        // so the check at "确定" has to catch it.
        d.SetDlgItemText(folio::CSendMsgDlg::IDC_CONTENT, full + "x");
        ASSERT_TRUE(d.PressButton(ui::IDOK));
        open.push_back(!d.isEnded());
        d.SetDlgItemText(folio::CSendMsgDlg::IDC_CONTENT, full);
        ASSERT_TRUE(d.PressButton(ui::IDOK));  // the receivers' rows are refused
        open.push_back(!d.isEnded());
        kept = d.GetDlgItemText(folio::CSendMsgDlg::IDC_CONTENT);
        EXPECT_EQ(count("ztmsg"), 0) << "nothing kept of the failed store";
        // Removed while the dialog is still open: the third press sends the kept text without
        // typing it again.
        catalog().dropTrigger("zt_no_receivers", "groupmsgtab");
        ASSERT_TRUE(d.PressButton(ui::IDOK));
    });
    // One answer for each box, in order: too long, store failed, sent.
    driver.Answers({ui::IDOK, ui::IDOK, ui::IDOK});
    ASSERT_EQ(host.editor().runCommand("ZMSG"), cad::RTNORM) << host.editor().history();
    EXPECT_EQ(driver.MessageTexts(),
              (std::vector<std::string>{"内容过长，不能超过4000个字符!", "写数据库失败！", "发送成功！"}));
    EXPECT_EQ(open, (std::vector<bool>{true, true}));
    EXPECT_EQ(kept, full);
    // The subject is made of the text's first ten bytes.
    EXPECT_EQ(row("SELECT subject, msg FROM ztmsg", 2), (std::vector<std::string>{"设设设设设", full}));
    // A single row: the failed attempt left no receiver behind.
    EXPECT_EQ(column("SELECT uid FROM groupmsgtab"), (std::vector<std::string>{"2"}));
}

ZT_INSTANTIATE_ENGINES(SelReceiverTest);

}  // namespace
