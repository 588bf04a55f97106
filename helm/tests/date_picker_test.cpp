// The date popup over a grid cell: a day picked, the date cleared, or
// nothing; scrolling months keeps it open.
#include <gtest/gtest.h>

#include <QTableView>
#include <QToolButton>

#include <functional>

#include "controls/date_picker_dlg.h"
#include "ui/test_driver.h"
#include "win/datetime.h"

namespace ht {
namespace {

using helmapp::CDatePickerDlg;

// The second is a parameter because a picked day is expected to carry second 1, while the start
// date is given with second 0.
std::time_t dayAt(int y, int m, int d, int second) {
    win::DateTime t;
    t.year = y;
    t.month = m;
    t.day = d;
    t.second = second;
    return t.ToTimeT();
}

// Each case opens a new popup on 5 March 2026, performs one user action and compares the result
// code, the changed flag and the date.
TEST(DatePickerTest, PickedClearedOrNothing) {
    ui::TestDriver driver;
    struct Case {
        const char* what;
        bool showClear;
        std::function<void(ui::Dialog&)> act;
        int result;
        bool changed;
        // Compared only when changed is true, so the 0 in the cancelled rows is never checked. For
        // the cleared row 0 is the expected value.
        std::time_t date;
    };
    const std::time_t start = dayAt(2026, 3, 5, 0);
    auto calendar = [](ui::Dialog& d) { return d.Item<ui::MonthCalCtrl>(CDatePickerDlg::IDC_CALENDAR); };
    auto pick = [](int y, int m, int dd) {
        win::DateTime t;
        t.year = y;
        t.month = m;
        t.day = dd;
        return t;
    };
    const Case cases[] = {
        {"a day", true, [&](ui::Dialog& d) { calendar(d)->UserClickDay(pick(2026, 3, 18)); }, ui::IDOK, true,
         dayAt(2026, 3, 18, 1)},
        {"months scrolled, then a day",
         false,
         [&](ui::Dialog& d) {
             // Two months forward and one back leave April showing, which is why the day clicked
             // next is 2 April.
             calendar(d)->UserScrollMonth(2);
             calendar(d)->UserScrollMonth(-1);
             EXPECT_FALSE(d.isEnded());
             calendar(d)->UserClickDay(pick(2026, 4, 2));
         },
         ui::IDOK, true, dayAt(2026, 4, 2, 1)},
        {"cleared", true, [&](ui::Dialog& d) { EXPECT_TRUE(d.PressButton(CDatePickerDlg::IDC_CLEAR)); }, ui::IDOK,
         true, 0},
        {"no clear button", false, [&](ui::Dialog& d) { EXPECT_FALSE(d.PressButton(CDatePickerDlg::IDC_CLEAR)); },
         ui::IDCANCEL, false, 0},
        {"escape", true, [&](ui::Dialog& d) { d.PressEscape(); }, ui::IDCANCEL, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDatePickerDlg dlg(nullptr, c.showClear);
        dlg.SetPlacement(100, 40, start);
        win::DateTime shown;
        driver.QueueDialog("CDatePickerDlg", [&](ui::Dialog& d) {
            // A failed ASSERT here leaves only the lambda, not the whole test.
            ASSERT_TRUE(calendar(d)->GetCurSel(shown));
            // The month and the days of the week are named in Chinese.
            const QWidget* cal = calendar(d)->widget();
            // The month button and the table are found by the object names that Qt gives the inner
            // widgets of its calendar.
            const auto* month = cal->findChild<QToolButton*>("qt_calendar_monthbutton");
            ASSERT_NE(month, nullptr);
            EXPECT_EQ(month->text().toStdString(), "三月");
            const auto* days = cal->findChild<QTableView*>("qt_calendar_calendarview");
            ASSERT_NE(days, nullptr);
            // Row 0 of the table's model holds the weekday names, so this also fixes Sunday as the
            // first column.
            EXPECT_EQ(days->model()->data(days->model()->index(0, 0)).toString().toStdString(), "周日");
            c.act(d);
            // The case without a clear button leaves the popup open; Escape closes it so that
            // DoModal can return, and gives that case its IDCANCEL.
            if (!d.isEnded()) d.PressEscape();
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        // Filled in by the lambda before the action ran, so it shows that the calendar opened on
        // the start date.
        EXPECT_EQ(shown.day, 5);
        EXPECT_EQ(dlg.m_bChanged, c.changed);
        if (c.changed) {
            EXPECT_EQ(dlg.m_date, c.date);
        }
        // The popup ends up 23 right of and 182 below the point given to SetPlacement, with or
        // without the clear button.
        EXPECT_EQ(dlg.m_x, 123);
        EXPECT_EQ(dlg.m_y, 222);
    }
    EXPECT_TRUE(driver.Faults().empty());
}

}  // namespace
}  // namespace ht
