// Design fees: the amount rules of a payment, and the fee dialog walked from
// the menu command with its totals kept whole in the database.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>

#include <memory>
#include <string>
#include <vector>

#include "admin/catalog_reach.h"
#include "adodb/adodb.h"
#include "projects/design_fee_dlg.h"
#include "projects/project_fees.h"
#include "shell/helm_app.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/controls.h"
#include "ui/list_ctrl.h"

namespace ht {
namespace {

using namespace helmapp;
using helm::PaymentCheck;

// Pins how a stored amount is printed: no trailing zeros or bare decimal point, and the smallest
// fraction, 0.0001, stays in plain notation instead of turning into an exponent.
TEST(FeeRules, ShownAmounts) {
    // Each text is compared with the whole result, so 3 must come out as "3" and not "3.0". The
    // value is streamed on failure to tell which row broke.
    struct Case {
        double value;
        const char* text;
    } cases[] = {{12.5, "12.5"}, {3, "3"}, {0, "0"}, {100, "100"}, {0.0001, "0.0001"}, {1.25, "1.25"}};
    for (const Case& c : cases) EXPECT_EQ(helm::FeeText(c.value), c.text) << c.value;
}

// The typed text is in ten thousand yuan while oldYuan and nocharge are in yuan, so "3" is weighed
// as 30000. The limit is nocharge plus oldYuan, the payment's own former amount, which is 0 for a
// new payment. The form of the text is judged before its amount: "-1" is NotANumber even with
// nothing outstanding, while "." passes as a form and fails as a zero amount.
TEST(FeeRules, TypedAmountsInTheDialogsOrder) {
    struct Case {
        const char* typed;
        double oldYuan, nocharge;
        PaymentCheck expected;
    } cases[] = {
        {"12.50", 0, 200000, PaymentCheck::Ok},
        {".5", 0, 200000, PaymentCheck::Ok},
        {"", 0, 200000, PaymentCheck::Empty},
        {"1.2.3", 0, 200000, PaymentCheck::NotANumber},
        {"-1", 0, 200000, PaymentCheck::NotANumber},
        {"1e3", 0, 200000, PaymentCheck::NotANumber},
        {"1 2", 0, 200000, PaymentCheck::NotANumber},
        {" 1", 0, 200000, PaymentCheck::NotANumber},
        {"0", 0, 200000, PaymentCheck::NotPositive},
        {".", 0, 200000, PaymentCheck::NotPositive},
        // Exactly what is outstanding is accepted, a hundredth of a yuan more is not.
        {"3", 0, 30000, PaymentCheck::Ok},
        {"3.0001", 0, 30000, PaymentCheck::OverOutstanding},
        // 2.0003 x 10000 is 20003.000000000004 as a double: still exactly what is outstanding.
        {"2.0003", 0, 20003, PaymentCheck::Ok},
        // Changing a 2 payment with 3 outstanding: up to 5.
        {"5", 20000, 30000, PaymentCheck::Ok},
        {"5.0001", 20000, 30000, PaymentCheck::OverOutstanding},
        {"1", 20000, 0, PaymentCheck::Ok},  // lowering needs nothing outstanding
        {"-1", 0, 0, PaymentCheck::NotANumber},
    };
    // The typed text is printed between quotes so that the empty case and the one with a leading
    // blank can be told apart in a failure.
    for (const Case& c : cases)
        EXPECT_EQ(helm::CheckPayment(c.typed, c.oldYuan, c.nocharge), c.expected) << "'" << c.typed << "'";
}

// Seeds one project with two payments before each test. The helpers read the outcome from both
// sides, the controls of the dialog and the tables, so a test can tell a wrong display from a
// wrong write.
class DesignFeeTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check the
        // inserts below would run in a test that is already skipped.
        if (IsSkipped()) return;
        // Total 6 (ten thousand yuan), 3 received by two payments.
        exec("INSERT INTO projects (id, name, prjnumber, builderunit, organizer, charge, nocharge, pstatus) "
             "VALUES (1, '办公楼', 'P-01', '建设单位', 99, 30000, 30000, 0)");
        // The two payments add up to the project's charge of 30000. Payment 1 belongs to user 40,
        // whom the tests add by name; payment 2 belongs to 77, who is never added.
        exec("INSERT INTO project_account (id, pid, dtime, money, userid) VALUES "
             "(1, 1, ?, 10000, 40), (2, 1, ?, 20000, 77)",
             {win::DateTime{2004, 3, 5}, win::DateTime{2004, 4, 1}});
    }

    // Gives an empty string when no message was shown, so a comparison fails normally instead of
    // calling back() on an empty vector.
    std::string lastMessage() const {
        const auto texts = driver_->MessageTexts();
        return texts.empty() ? std::string() : texts.back();
    }
    // charge + nocharge must stay the total, to the fen.
    void expectTotals(double charge, double nocharge) {
        // Both arguments are in yuan. The columns come back as text and are turned into numbers,
        // so the way an amount is printed does not matter here.
        const auto rows = column("SELECT charge FROM projects WHERE id = 1");
        const auto rest = column("SELECT nocharge FROM projects WHERE id = 1");
        // Guards the index below. A fatal failure here leaves only this helper, and the calling
        // test goes on.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_DOUBLE_EQ(std::stod(rows[0]), charge);
        EXPECT_DOUBLE_EQ(std::stod(rest[0]), nocharge);
    }
    // Takes the texts of the three total fields in ten thousand yuan, unlike expectTotals: a
    // received "5.5" here goes with a charge of 55000 there.
    void expectShown(ui::Dialog& d, const char* total, const char* received, const char* outstanding) {
        EXPECT_EQ(d.GetDlgItemText(1174), total);
        EXPECT_EQ(d.GetDlgItemText(1175), received);
        EXPECT_EQ(d.GetDlgItemText(1176), outstanding);
    }
    // Reads one column from top to bottom in the order listed, which lets a test check numbering
    // and row order in one comparison.
    std::vector<std::string> columnOf(ui::ListCtrl& list, int col) {
        std::vector<std::string> out;
        for (int r = 0; r < list.GetItemCount(); ++r) out.push_back(list.GetItemText(r, col));
        return out;
    }
    // Counts the payment boxes opened since the driver began recording, not those open now. Tests
    // therefore compare it with an earlier count or with the total for the whole test.
    int paymentDialogs() const {
        int n = 0;
        for (const auto& d : driver_->Dialogs()) n += d.className == "CPaymentDlg";
        return n;
    }
};

// One fee dialog stays open while a payment is added, changed and deleted, each step starting from
// the totals the last one left: received and outstanding go from 3 and 3 to 6 and 0, then 5.5 and
// 0.5, then 3.5 and 2.5. The sum must stay 6 throughout.
TEST_P(DesignFeeTest, PaymentsMoveTheAmountAndKeepTheTotal) {
    addUser(40, "cashier", "pw", "张三", {1, 78, 79, 80, 81});
    startAs(40);
    // Set before the menu command, since the command itself carries no project.
    theApp.m_nCurProjectId = 1;
    withDialog(ID_DESIGN_FEE, "CDesignFeeDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetDlgItemText(1006), "办公楼");
        EXPECT_EQ(d.GetDlgItemText(1011), "P-01");
        EXPECT_EQ(d.GetDlgItemText(1171), "建设单位");
        expectShown(d, "6", "3", "3");
        auto& list = *d.Item<ui::ListCtrl>(1275);
        ASSERT_EQ(list.GetItemCount(), 2);
        EXPECT_EQ(columnOf(list, 1), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(columnOf(list, 2), (std::vector<std::string>{"张三", ""}));  // 77 has no users row
        EXPECT_EQ(list.GetItemText(0, 3), "2004年3月5日");
        // The four columns show whole.
        int columns = 0;
        for (int c = 0; c < list.GetColumnCount(); ++c) columns += list.GetColumnWidth(c);
        // The visible area must be at least as wide as the columns together, or the last one would
        // need scrolling.
        EXPECT_GE(static_cast<QAbstractScrollArea*>(list.widget())->viewport()->width(), columns);

        // Adding: more than is outstanding is refused, all of it is accepted.
        driver_->QueueDialog("CPaymentDlg", [&](ui::Dialog& p) {
            EXPECT_EQ(p.GetWindowText(), "新增");
            EXPECT_EQ(p.GetDlgItemText(1173), "张三");
            // 3.0001 is 30001 yuan against 30000 outstanding, one yuan too many.
            p.SetDlgItemText(1171, "3.0001");
            // The answer is queued before the press because the refusal message appears while
            // PressButton is still running.
            driver_->Answer(ui::IDOK);
            p.PressButton(ui::IDOK);
            EXPECT_FALSE(p.isEnded());
            EXPECT_EQ(lastMessage(), "收款金额不能超过未收金额！");
            p.SetDlgItemText(1171, "3");
            p.PressButton(ui::IDOK);
            EXPECT_TRUE(p.isEnded());
        });
        // This answer is for the success message, which comes once the payment box has closed. The
        // box and that message both run inside the press of 1194 below.
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(1194));
        EXPECT_EQ(lastMessage(), "新增记录成功！");
        ASSERT_EQ(list.GetItemCount(), 3);
        EXPECT_EQ(list.GetItemText(2, 0), "3");
        EXPECT_EQ(list.GetItemText(2, 1), "3");
        // The row's data holds the payment id, while column 0 holds only a running number. They
        // agree here and part after the delete below.
        EXPECT_EQ(list.GetItemData(2), 3u);
        expectShown(d, "6", "6", "0");
        expectTotals(60000, 0);
        // Only the first five characters are compared, so decimals printed after them do not
        // matter.
        EXPECT_EQ(column("SELECT money FROM project_account WHERE pid = 1 AND id = 3").at(0).substr(0, 5), "30000");

        // Modifying the first payment from 1 to 0.5, through a double click.
        driver_->QueueDialog("CPaymentDlg", [&](ui::Dialog& p) {
            EXPECT_EQ(p.GetWindowText(), "修改");
            EXPECT_EQ(p.GetDlgItemText(1171), "1");
            // Nothing is outstanding now, so the limit is the payment's own 10000 yuan, and 1.0001
            // passes it by one yuan.
            p.SetDlgItemText(1171, "1.0001");
            driver_->Answer(ui::IDOK);
            p.PressButton(ui::IDOK);
            EXPECT_EQ(lastMessage(), "收款金额不能超过未收金额！");
            p.SetDlgItemText(1171, "0.5");
            p.PressButton(ui::IDOK);
            EXPECT_TRUE(p.isEnded());
        });
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(list.UserDoubleClick(0));
        EXPECT_EQ(lastMessage(), "修改记录成功！");
        ASSERT_EQ(list.GetItemCount(), 3);
        EXPECT_EQ(list.GetItemText(0, 0), "1");
        EXPECT_EQ(list.GetItemText(0, 1), "0.5");
        // A change of amount leaves the payment's date, id and place in the list as they were.
        EXPECT_EQ(list.GetItemText(0, 3), "2004年3月5日");
        EXPECT_EQ(list.GetItemData(0), 1u);
        expectShown(d, "6", "5.5", "0.5");
        // 60000 received less the old 10000 plus the new 5000 gives 55000, and the 5000 taken off
        // is outstanding again.
        expectTotals(55000, 5000);
        // The payment keeps who recorded it.
        EXPECT_EQ(column("SELECT userid FROM project_account WHERE pid = 1 AND id = 1"),
                  (std::vector<std::string>{"40"}));

        // Deleting the middle one: renumbered, its amount outstanding again.
        list.UserClick(1);
        // Declining the confirmation must leave all three rows; only the second press, answered
        // with IDOK, deletes.
        driver_->Answer(ui::IDCANCEL);
        d.PressButton(1274);
        EXPECT_EQ(list.GetItemCount(), 3);
        driver_->Answer(ui::IDOK);
        d.PressButton(1274);
        // Payments 1 and 3 remain but are numbered 1 and 2, so the running number cannot be used
        // as a payment id.
        EXPECT_EQ(columnOf(list, 0), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(columnOf(list, 1), (std::vector<std::string>{"0.5", "3"}));
        expectShown(d, "6", "3.5", "2.5");
        // The deleted 20000 moves back: 55000 becomes 35000 received, and 5000 becomes 25000
        // outstanding.
        expectTotals(35000, 25000);
        EXPECT_EQ(count("project_account"), 2);
    });
    // One box for the add and one for the change; the deletes open none.
    EXPECT_EQ(paymentDialogs(), 2);
}

// Forms a C reader would take as a number: each refused in the dialog, nothing
// stored, and a plain amount still goes in.
TEST_P(DesignFeeTest, APaymentOfNoPlainAmountIsRefusedAndStoresNothing) {
    addUser(40, "cashier", "pw", "张三", {1, 78, 79, 80, 81});
    startAs(40);
    theApp.m_nCurProjectId = 1;
    const char* refused[] = {"inf", "1e400", "nan", "0x10", "2e-1", "+1", "1.2.3"};
    withDialog(ID_DESIGN_FEE, "CDesignFeeDlg", [&](ui::Dialog& d) {
        driver_->QueueDialog("CPaymentDlg", [&](ui::Dialog& p) {
            for (const char* typed : refused) {
                p.SetDlgItemText(1171, typed);
                driver_->Answer(ui::IDOK);
                p.PressButton(ui::IDOK);
                // The box has to stay open after each refusal, as the next text is typed into the
                // same one.
                EXPECT_FALSE(p.isEnded()) << typed;
                EXPECT_EQ(lastMessage(), "请输入正确的收款金额！") << typed;
            }
            p.SetDlgItemText(1171, "0.5");
            p.PressButton(ui::IDOK);
            EXPECT_TRUE(p.isEnded());
        });
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(1194));
        EXPECT_EQ(lastMessage(), "新增记录成功！");
    });
    // The two seeded payments plus the single 0.5 that was accepted; its 5000 yuan is all that
    // moves in the totals.
    EXPECT_EQ(count("project_account"), 3);
    expectTotals(35000, 25000);
}

// User 51 holds function 79 personally and gets only the add button. User 52 has no payment
// function of their own, but function 78 granted on project 1 enables all three buttons.
TEST_P(DesignFeeTest, ButtonsFollowThePaymentRightsOrTheProjectFunction) {
    addUser(50, "none", "pw", "无权", {1});
    addUser(51, "adder", "pw", "收款", {1, 79});
    addUser(52, "byproject", "pw", "项目", {1});
    exec("INSERT INTO project_rights (pid, userid, funid) VALUES (1, 52, 78)");
    struct Case {
        int user;
        bool add, modify, remove;
    } cases[] = {{50, false, false, false}, {51, true, false, false}, {52, true, true, true}};
    for (const Case& c : cases) {
        startAs(c.user);
        driver_->QueueDialog("CDesignFeeDlg", [&](ui::Dialog& d) {
            EXPECT_EQ(d.GetDlgItem(1194)->IsWindowEnabled(), c.add) << c.user;
            EXPECT_EQ(d.GetDlgItem(1211)->IsWindowEnabled(), c.modify) << c.user;
            EXPECT_EQ(d.GetDlgItem(1274)->IsWindowEnabled(), c.remove) << c.user;
            // Without the modify right a double click opens nothing.
            d.Item<ui::ListCtrl>(1275)->UserDoubleClick(0);
            d.PressButton(ui::IDCANCEL);
        });
        // The dialog is run directly with its project set, so the buttons are checked apart from
        // whether the menu would let each user in.
        CDesignFeeDlg dlg;
        dlg.m_projectId = 1;
        if (!c.modify) {
            // The count keeps growing over the users, so it is compared with its value just before
            // this dialog.
            const int before = paymentDialogs();
            dlg.DoModal();
            EXPECT_EQ(paymentDialogs(), before) << c.user;
        } else {
            // With the modify right the double click does open a payment box, which needs a
            // handler of its own to close it.
            driver_->QueueDialog("CPaymentDlg", [](ui::Dialog& p) { p.PressButton(ui::IDCANCEL); });
            dlg.DoModal();
        }
        // Ends this user's session before the next round starts one for another user.
        stop();
    }
    for (const auto& f : driver_->Faults()) ADD_FAILURE() << f;
}

// Another workstation holds the payments table: each click says so once and
// stores nothing, and once it is done the same boxes store what was asked.
TEST_P(DesignFeeTest, ALockHeldElsewhereIsToldOnceAndTheSameDialogSavesOnceItGoes) {
    ShortLockWait shortWait;
    addUser(40, "cashier", "pw", "张三", {1, 78, 79, 80, 81});
    startAs(40);
    theApp.m_nCurProjectId = 1;
    const std::vector<std::string> busy{helm::kCatalogBusyWrite};
    // Declared outside the handlers so that the lock can be released from inside the payment box
    // and a second one taken later.
    std::unique_ptr<OtherWorkstationLock> other;
    withDialog(ID_DESIGN_FEE, "CDesignFeeDlg", [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ListCtrl>(1275);
        // Taken only after the fee dialog has opened and loaded its list, so it is the save that
        // meets the lock.
        other = std::make_unique<OtherWorkstationLock>(GetParam(), std::vector<std::string>{"project_account"});

        // 确定 in the payment box: told once, the box stays with what was typed.
        driver_->QueueDialog("CPaymentDlg", [&](ui::Dialog& p) {
            p.SetDlgItemText(1171, "1.5");
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            ASSERT_TRUE(p.PressButton(ui::IDOK));
            // Comparing the whole list, cleared just before the press, also catches a message
            // shown twice.
            EXPECT_EQ(driver_->MessageTexts(), busy);
            EXPECT_FALSE(p.isEnded());
            EXPECT_EQ(p.GetDlgItemText(1171), "1.5");
            // The other workstation is done: the same box stores it.
            other->letGo();
            driver_->ClearMessages();
            ASSERT_TRUE(p.PressButton(ui::IDOK));
            EXPECT_TRUE(p.isEnded());
            // The box itself reports nothing on success; the success message comes from the fee
            // dialog afterwards and takes the answer queued below.
            EXPECT_TRUE(driver_->MessageTexts().empty());
        });
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(1194));
        EXPECT_EQ(lastMessage(), "新增记录成功！");
        ASSERT_EQ(list.GetItemCount(), 3);
        EXPECT_EQ(list.GetItemText(2, 1), "1.5");
        expectShown(d, "6", "4.5", "1.5");

        // 删除 under the lock: told once, the row stays listed and stored.
        other = std::make_unique<OtherWorkstationLock>(GetParam(), std::vector<std::string>{"project_account"});
        list.UserClick(0);
        driver_->ClearMessages();
        // The first answer confirms the delete and the second closes the busy message.
        driver_->Answers({ui::IDOK, ui::IDOK});
        ASSERT_TRUE(d.PressButton(1274));
        EXPECT_EQ(driver_->MessageTexts(),
                  (std::vector<std::string>{"您确定要删除这条已收款项记录吗！", helm::kCatalogBusyWrite}));
        EXPECT_EQ(list.GetItemCount(), 3);
        other->letGo();

        // The next 新增 reaches the catalog again: its box opens and stores.
        driver_->QueueDialog("CPaymentDlg", [&](ui::Dialog& p) {
            EXPECT_EQ(p.GetDlgItemText(1173), "张三");
            p.SetDlgItemText(1171, "0.5");
            ASSERT_TRUE(p.PressButton(ui::IDOK));
            EXPECT_TRUE(p.isEnded());
        });
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(1194));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"新增记录成功！"});
        // And the delete that was refused now goes through.
        list.UserClick(0);
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(1274));
        // The 0.5 payment made four rows and the delete leaves three. Received goes from 45000 up
        // by 5000 and down by 10000, to 40000.
        EXPECT_EQ(list.GetItemCount(), 3);
        expectShown(d, "6", "4", "2");
    });
    adodb::BeginUserAction();
    std::vector<double> stored;
    for (const std::string& m : column("SELECT money FROM project_account WHERE pid = 1 ORDER BY id"))
        stored.push_back(std::stod(m));
    // Payments 2, 3 and 4 in id order. A refused attempt that had stored something after all would
    // show up here as an extra or missing amount.
    EXPECT_EQ(stored, (std::vector<double>{20000, 15000, 5000}));
    expectTotals(40000, 20000);
    // The refused save and its repeat share one box, so two adds make two boxes.
    EXPECT_EQ(paymentDialogs(), 2);
}

// The TEST_P cases run only through this instantiation; the FeeRules tests take no parameter and
// stand apart from it.
ZT_INSTANTIATE_ENGINES(DesignFeeTest);

}  // namespace
}  // namespace ht
