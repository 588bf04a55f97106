/*
 * Turns the base calendar's selection into one fixed second of its day, on a local copy that
 * reaches the caller only on success.
 */
#include "controls/calendar_ctrl.h"

namespace helmapp {

int CCalendarCtrl::GetCurSel(win::DateTime& time) const {
    win::DateTime day;
    if (!ui::MonthCalCtrl::GetCurSel(day)) return 0;
    day.hour = 0;
    day.minute = 0;
    day.second = 1;
    day.millisecond = 0;
    time = day;
    return 1;
}

}  // namespace helmapp
