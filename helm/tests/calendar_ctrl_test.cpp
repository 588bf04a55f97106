// The shared month calendar: the selected day at one second past midnight.
#include <gtest/gtest.h>

#include "controls/calendar_ctrl.h"
#include "ui/dialog.h"
#include "ui/test_driver.h"

namespace ht {
namespace {

win::DateTime at(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    win::DateTime t;
    t.year = y;
    t.month = m;
    t.day = d;
    t.hour = h;
    t.minute = mi;
    t.second = s;
    return t;
}

class CalendarHost : public ui::Dialog {
public:
    CalendarHost() : Dialog("CalendarHost") {}

protected:
    void CreateControls() override { Add<helmapp::CCalendarCtrl>(1451); }
};

TEST(CalendarCtrlTest, SelectedDayAtOneSecondPastMidnightAndFailureLeavesTheTime) {
    ui::TestDriver driver;
    CalendarHost host;
    driver.OnDialog("CalendarHost", [&](ui::Dialog& d) {
        auto* cal = d.Item<helmapp::CCalendarCtrl>(1451);
        ASSERT_NE(cal, nullptr);
        // The day of a clock change in spring, and a leap day.
        for (const win::DateTime& day : {at(2026, 3, 29, 14, 30, 5), at(2024, 2, 29, 23, 59, 59)}) {
            ASSERT_TRUE(cal->SetCurSel(day));
            win::DateTime got = at(1990, 1, 1, 9, 9, 9);
            EXPECT_EQ(cal->GetCurSel(got), 1);
            EXPECT_EQ(got, at(day.year, day.month, day.day, 0, 0, 1));
        }
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(host.DoModal(), ui::IDOK);

    // Not created: no day to read, and the caller's time stays.
    helmapp::CCalendarCtrl bare;
    win::DateTime kept = at(2001, 5, 6, 7, 8, 9);
    EXPECT_EQ(bare.GetCurSel(kept), 0);
    EXPECT_EQ(kept, at(2001, 5, 6, 7, 8, 9));
}

}  // namespace
}  // namespace ht
