#include "controls/date_picker_dlg.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "win/datetime.h"

namespace helmapp {

CDatePickerDlg::CDatePickerDlg(ui::Wnd* parent, bool showClear)
    : Dialog("CDatePickerDlg", "", parent), m_bShowClear(showClear) {}

void CDatePickerDlg::SetPlacement(int x, int y, std::time_t date) {
    m_x = x + kAnchorOffsetX;
    m_y = y + kAnchorOffsetY;
    m_initialDate = date;
}

void CDatePickerDlg::CreateControls() {
    auto* top = new QVBoxLayout(widget());
    m_calendar = &Add<ui::MonthCalCtrl>(IDC_CALENDAR);
    top->addWidget(m_calendar->widget(), 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(Add<ui::Button>(IDC_CLEAR, "清 除").widget());
    top->addLayout(row);
    if (QDialog* d = dialogWidget()) d->setWindowFlags(d->windowFlags() | Qt::FramelessWindowHint);
    // The calendar's own signals tell a chosen day from a scrolled month, so a
    // scroll keeps the popup open and only a day closes it.
    OnNotify(IDC_CALENDAR, ui::MCN_SELECT, [this](ui::NotifyInfo& info) {
        info.result = 0;
        OnSelectDate();
    });
    OnCommand(IDC_CLEAR, [this] { OnClear(); });
}

bool CDatePickerDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    if (!m_bShowClear) GetDlgItem(IDC_CLEAR)->ShowWindow(ui::SW_HIDE);
    widget()->move(m_x, m_y);
    m_bChanged = false;
    if (m_initialDate > 0) m_calendar->SetCurSel(win::DateTime::FromTimeT(m_initialDate));
    m_calendar->SetShowToday(false);
    return true;
}

void CDatePickerDlg::OnSelectDate() {
    win::DateTime day;
    if (!m_calendar->GetCurSel(day)) return;
    // A day is kept as its first second, as the plan cells compare it.
    day.hour = 0;
    day.minute = 0;
    day.second = 1;
    day.millisecond = 0;
    m_bChanged = true;
    m_date = day.ToTimeT();
    EndDialog(ui::IDOK);
}

void CDatePickerDlg::OnClear() {
    m_bChanged = true;
    m_date = 0;
    EndDialog(ui::IDOK);
}

}  // namespace helmapp
