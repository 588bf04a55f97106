#pragma once
// The popup calendar over a date cell: a day picked, the date cleared, or
// nothing (Escape).
#include <ctime>

#include "ui/dialog.h"

namespace helmapp {

class CDatePickerDlg : public ui::Dialog {
public:
    enum : int { IDD = 243, IDC_CALENDAR = 1451, IDC_CLEAR = 1489 };

    CDatePickerDlg(ui::Wnd* parent, bool showClear);

    // Anchored at the caller's screen point of its cell, showing date: the
    // popup's corner lies kAnchorOffset{X,Y} beyond the anchor.
    static constexpr int kAnchorOffsetX = 23, kAnchorOffsetY = 182;
    void SetPlacement(int x, int y, std::time_t date);

    bool m_bChanged = false;  // a day was picked or the date cleared
    std::time_t m_date = 0;   // the day picked; 0: cleared
    int m_x = 0, m_y = 0;     // the popup's top-left corner on the screen

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    void OnSelectDate();
    void OnClear();

    ui::MonthCalCtrl* m_calendar = nullptr;
    bool m_bShowClear = false;
    std::time_t m_initialDate = 0;
};

}  // namespace helmapp
