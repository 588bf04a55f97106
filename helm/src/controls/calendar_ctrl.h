#pragma once
// The month calendar the administration program's dialogs share.
#include "ui/controls.h"
#include "win/datetime.h"

namespace helmapp {

class CCalendarCtrl : public ui::MonthCalCtrl {
public:
    // The selected day at 00:00:01 (a day read back from it is never taken
    // for "no time"); nonzero on success, time untouched on failure.
    int GetCurSel(win::DateTime& time) const;
};

}  // namespace helmapp
