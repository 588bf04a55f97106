#pragma once
// The system options: the log policy, the days temporary files stay, how
// often users poll for task notifications, and the emptying of the log.
#include "admin/system_settings.h"
#include "ui/property_sheet.h"

namespace helmapp {

class CPropOption : public ui::PropertyPage {
public:
    CPropOption();

    int m_nTaskNotifyFreq = 30;
    int m_nLogResponse = 0;
    int m_nLogMaxSize = 1;
    int m_nCleanUpPeriod = 0;

    bool OnApply() override;
    // Whether the page read the settings as they are stored.
    bool HasRead() const { return m_bRead; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    void OnRestoreDefaults();
    void OnClearLog();
    // The settings as stored now, shown and kept as what a save starts from.
    void ShowStored();

    // The settings as the page read them, and their rows for the guard.
    helm::OptionValues m_read;
    dbops::LoadedRecord m_loaded;
    bool m_bRead = false;
};

class CPropSheetOption : public ui::PropertySheet {
public:
    CPropSheetOption(std::string title = "系统配置", ui::Wnd* parent = nullptr, int startPage = 0);
    CPropOption m_page;

protected:
    bool OnInitDialog() override;
};

// Whether the user may empty the whole log: a system manager, or one who may
// delete each of the three logs.
bool MayClearLog(int userId);

}  // namespace helmapp
