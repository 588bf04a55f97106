// Date picker, month calendar, spin button and progress bar as dialog code
// uses them: values set from code and by the user, the notifications a
// handler sees, and the calendar popup that closes on a chosen day.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTimeEdit>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui_fixture.h"

namespace {
using win::DateTime;

// The time parts default to zero, so at(2024, 3, 17) means midnight of that day. Tests rely on
// this when they compare a whole DateTime with a bare date.
DateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    DateTime t;
    t.year = y;
    t.month = mo;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

// Holds the controls under test and writes down, in order, the notifications its handlers get. A
// test reads events to tell a change that was reported from one that was not.
class Pickers : public ui::Dialog {
public:
    Pickers() : Dialog("Pickers") {}
    std::vector<std::string> events;

protected:
    void CreateControls() override {
        Add<ui::DateTimeCtrl>(10);
        Add<ui::DateTimeCtrl>(11, ui::DateTimeCtrl::DTS_SHOWNONE);
        auto& edit = Add<ui::Edit>(1052);
        // The spin button is given the edit's address, so the edit has to be added first.
        Add<ui::SpinButtonCtrl>(1051, &edit);
        Add<ui::ProgressCtrl>(12);
        // The lambda copies id, because the loop variable is gone by the time a notification
        // arrives.
        for (int id : {10, 11})
            OnNotify(id, ui::DTN_DATETIMECHANGE,
                     [this, id](ui::NotifyInfo&) { events.push_back("date " + std::to_string(id)); });
        // The text is read when the notification arrives, so an entry such as "edit 360" also
        // shows that the edit already held the new number.
        OnNotify(1052, ui::EN_CHANGE, [this](ui::NotifyInfo&) { events.push_back("edit " + GetDlgItemText(1052)); });
    }
};

// A calendar popup that closes with the day the user clicks.
class DatePopup : public ui::Dialog {
public:
    DatePopup() : Dialog("CDatePickerDlg") {}
    DateTime initial = at(2024, 2, 10);
    bool changed = false;
    DateTime date;
    std::vector<int> codes;

protected:
    void CreateControls() override {
        Add<ui::MonthCalCtrl>(1451);
        // One handler serves the three codes, so codes keeps their order of arrival. Only
        // MCN_SELECT goes on to close the popup.
        for (int code : {ui::MCN_SELCHANGE, ui::MCN_SELECT, ui::NM_RELEASEDCAPTURE})
            OnNotify(1451, code, [this](ui::NotifyInfo& n) {
                codes.push_back(n.code);
                n.result = 0;
                if (n.code != ui::MCN_SELECT) return;
                // The day is read before EndDialog, and changed tells the caller whether date was
                // filled. A popup that is cancelled leaves it false.
                changed = Item<ui::MonthCalCtrl>(1451)->GetCurSel(date);
                EndDialog(ui::IDOK);
            });
    }
    bool OnInitDialog() override {
        // Sets the starting day from code. The list of codes expected after a click has room for a
        // single MCN_SELCHANGE, so this call must not add one of its own.
        Item<ui::MonthCalCtrl>(1451)->SetCurSel(initial);
        return Dialog::OnInitDialog();
    }
};
using PickersTest = UiTest;
}  // namespace

TEST_F(PickersTest, DatePickerKeepsTheTimeAndNotifiesOnlyUserChanges) {
    Pickers dlg;
    // The script is registered before DoModal, which blocks until the dialog has ended. The script
    // therefore has to end the dialog itself, as its last step does.
    driver.OnDialog("Pickers", [&](ui::Dialog& d) {
        auto& picker = *d.Item<ui::DateTimeCtrl>(10);
        picker.SetTime(at(2024, 2, 29, 13, 45, 10));
        DateTime got;
        ASSERT_TRUE(picker.GetTime(got));
        EXPECT_EQ(got, at(2024, 2, 29, 13, 45, 10));
        EXPECT_TRUE(dlg.events.empty()) << "a date set from code is not a change by the user";

        picker.UserSetTime(at(1999, 12, 31));
        ASSERT_TRUE(picker.GetTime(got));
        EXPECT_EQ(got, at(1999, 12, 31));
        EXPECT_EQ(dlg.events, (std::vector<std::string>{"date 10"}));

        // Typing into the edit part is a user change as well.
        dlg.events.clear();
        // Goes to the Qt editor inside the picker instead of through UserSetTime, so a change that
        // starts in the widget itself is covered too.
        picker.widget()->findChild<QDateTimeEdit*>()->setDate(QDate(2001, 5, 6));
        ASSERT_TRUE(picker.GetTime(got));
        // Packs the day into one number, 2001 * 10000 + 5 * 100 + 6 = 20010506, which leaves the
        // time of day out of the comparison.
        EXPECT_EQ(got.year * 10000 + got.month * 100 + got.day, 20010506);
        EXPECT_EQ(dlg.events, (std::vector<std::string>{"date 10"}));

        picker.EnableWindow(false);
        picker.UserSetTime(at(2030, 1, 1));
        ASSERT_TRUE(picker.GetTime(got));
        EXPECT_EQ(got.year, 2001) << "a disabled picker takes no user input";
        d.EndDialog(ui::IDOK);
    });
    dlg.DoModal();
}

TEST_F(PickersTest, ShowNonePickerReadsNoDateWhileItsBoxIsCleared) {
    Pickers dlg;
    driver.OnDialog("Pickers", [&](ui::Dialog& d) {
        auto& picker = *d.Item<ui::DateTimeCtrl>(11);
        DateTime got;
        EXPECT_TRUE(picker.GetTime(got)) << "a new picker shows a date";
        // A known value goes in, so that a GetTime that returns false but still writes to its
        // argument would be noticed.
        got = at(1980, 1, 1);
        picker.SetNone();
        EXPECT_FALSE(picker.GetTime(got));
        EXPECT_EQ(got, at(1980, 1, 1)) << "the caller's value is left alone";
        EXPECT_TRUE(dlg.events.empty());
        // Setting a date ticks the box again.
        picker.SetTime(at(2020, 6, 1));
        ASSERT_TRUE(picker.GetTime(got));
        EXPECT_EQ(got, at(2020, 6, 1));
        // The user clearing the box is a change.
        picker.widget()->findChild<QCheckBox*>()->click();
        EXPECT_FALSE(picker.GetTime(got));
        // One entry means that the SetTime above, which ticked the box from code, was not
        // reported; only the click was.
        EXPECT_EQ(dlg.events, (std::vector<std::string>{"date 11"}));
        d.EndDialog(ui::IDOK);
    });
    dlg.DoModal();
}

TEST_F(PickersTest, CalendarPopupReturnsTheClickedDayAtMidnight) {
    DatePopup popup;
    driver.OnDialog("CDatePickerDlg", [](ui::Dialog& d) {
        auto& cal = *d.Item<ui::MonthCalCtrl>(1451);
        DateTime shown;
        ASSERT_TRUE(cal.GetCurSel(shown));
        EXPECT_EQ(shown, at(2024, 2, 10)) << "the popup opens on its initial date";
        // Scrolling the month chooses nothing and leaves the popup open.
        cal.UserScrollMonth(1);
        EXPECT_FALSE(d.isEnded());
        // The click carries 9:30, but the date expected below has no time, so the time of day must
        // be dropped on the way.
        cal.UserClickDay(at(2024, 3, 17, 9, 30));
    });
    EXPECT_EQ(popup.DoModal(), ui::IDOK);
    EXPECT_TRUE(popup.changed);
    EXPECT_EQ(popup.date, at(2024, 3, 17));
    // MCN_SELCHANGE comes before MCN_SELECT. The last code still reaches the handler although
    // EndDialog was already called for MCN_SELECT.
    EXPECT_EQ(popup.codes, (std::vector<int>{ui::NM_RELEASEDCAPTURE, ui::MCN_SELCHANGE, ui::MCN_SELECT,
                                             ui::NM_RELEASEDCAPTURE}));
}

TEST_F(PickersTest, CalendarRefusesAnImpossibleDay) {
    DatePopup popup;
    driver.OnDialog("CDatePickerDlg", [](ui::Dialog& d) {
        auto& cal = *d.Item<ui::MonthCalCtrl>(1451);
        // 2023 is not a leap year, so February ends on the 28th. The refusal must leave the
        // popup's initial date selected, which is checked further down.
        EXPECT_FALSE(cal.SetCurSel(at(2023, 2, 29)));
        cal.UserClickDay(at(2023, 2, 30));
        EXPECT_FALSE(d.isEnded()) << "no day was chosen";
        DateTime got;
        ASSERT_TRUE(cal.GetCurSel(got));
        EXPECT_EQ(got, at(2024, 2, 10));
        // Nothing has closed the popup so far, so the script has to; Escape makes DoModal return
        // IDCANCEL.
        d.PressEscape();
    });
    EXPECT_EQ(popup.DoModal(), ui::IDCANCEL);
    EXPECT_FALSE(popup.changed);
}

TEST_F(PickersTest, SpinStepsItsBuddyWithinTheRange) {
    Pickers dlg;
    driver.OnDialog("Pickers", [&](ui::Dialog& d) {
        auto& spin = *d.Item<ui::SpinButtonCtrl>(1051);
        spin.SetRange(1, 360);
        int lo = 0, hi = 0;
        spin.GetRange(lo, hi);
        // Checks both ends at once: 1 * 1000 + 360 = 1360.
        EXPECT_EQ(lo * 1000 + hi, 1360);
        spin.SetPos(400);
        EXPECT_EQ(d.GetDlgItemText(1052), "360");
        // A step that cannot move must stay silent as well: the event list below holds "edit 360"
        // once.
        spin.UserStep(1);  // already at the top
        EXPECT_EQ(spin.GetPos(), 360);
        spin.UserStep(-2);
        EXPECT_EQ(d.GetDlgItemText(1052), "358");
        // The user's number in the buddy is the position the arrows start from.
        d.SetDlgItemText(1052, "25");
        // The position follows the buddy's text, so a number put there needs no SetPos to count.
        EXPECT_EQ(spin.GetPos(), 25);
        spin.UserStep(1);
        EXPECT_EQ(spin.GetPos(), 26);
        // SetPos returns the position it replaces, here 26, while -5 is raised to the lower end,
        // 1.
        EXPECT_EQ(spin.SetPos(-5), 26);
        EXPECT_EQ(spin.GetPos(), 1);
        // Each step reaches the buddy's change handler (the page becomes modified).
        EXPECT_EQ(dlg.events, (std::vector<std::string>{"edit 360", "edit 358", "edit 25", "edit 26", "edit 1"}));

        spin.EnableWindow(false);
        spin.UserStep(1);
        EXPECT_EQ(spin.GetPos(), 1);
        spin.EnableWindow(true);
        // With the range upside down the up arrow counts down.
        spin.SetRange(100, 0);
        spin.SetPos(50);
        // A positive step moves towards the second value given to SetRange, here 0, so 50 becomes
        // 49.
        spin.UserStep(1);
        EXPECT_EQ(spin.GetPos(), 49);
        d.EndDialog(ui::IDOK);
    });
    dlg.DoModal();
}

TEST_F(PickersTest, ProgressPositionStaysWithinItsRange) {
    Pickers dlg;
    driver.OnDialog("Pickers", [](ui::Dialog& d) {
        auto& bar = *d.Item<ui::ProgressCtrl>(12);
        // Both start at -1, a value the bar would not report, so the zero expected for lo must
        // have been written by GetRange.
        int lo = -1, hi = -1;
        bar.GetRange(lo, hi);
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 100);
        EXPECT_EQ(bar.GetPos(), 0);
        // SetPos returns the old position, not the new one: 0 here, then 40 for the next call,
        // which itself stops at 100.
        EXPECT_EQ(bar.SetPos(40), 0);
        EXPECT_EQ(bar.SetPos(150), 40);
        EXPECT_EQ(bar.GetPos(), 100);
        bar.SetPos(5);
        // A new range keeps the position, moved into it.
        bar.SetRange(10, 20);
        // The position was 5, below the new lower end, so it is raised to 10. Further down, 15
        // lies inside 0 to 1000 and stays.
        EXPECT_EQ(bar.GetPos(), 10);
        bar.SetPos(15);
        bar.SetRange(0, 1000);
        EXPECT_EQ(bar.GetPos(), 15);
        bar.GetRange(lo, hi);
        EXPECT_EQ(hi, 1000);
        EXPECT_EQ(bar.SetPos(-3), 15);
        EXPECT_EQ(bar.GetPos(), 0);
        d.EndDialog(ui::IDOK);
    });
    dlg.DoModal();
}
