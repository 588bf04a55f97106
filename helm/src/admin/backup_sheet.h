#pragma once
// The backup and restore sheet: a page that backs up the catalog (and the
// stored drawings) into a folder, and one that restores from such a folder;
// each page shows its progress in a small status window of three parts.
#include <string>

#include "ui/property_sheet.h"

class QBoxLayout;

namespace ui {
class ProgressCtrl;
}  // namespace ui

namespace helmapp {

// The status window's parts by control id: the label, the progress bar and
// the text.
inline constexpr int IDC_STATUS_LABEL = 59400, IDC_STATUS_PROGRESS = 59401, IDC_STATUS_TEXT = 59402;

class CBackupPage : public ui::PropertyPage {
public:
    std::string m_strFolder;
    int m_nMode = 0;

protected:
    CBackupPage(std::string className, std::string title, std::string label, int defaultMode);
    void CreateStatus(QBoxLayout* lay);
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnInitDialog() override;
    void OnBrowse();
    void SetStatus(const std::string& text);
    ui::ProgressCtrl* Progress() const;

private:
    std::string m_strLabel;
};

class CPropDataBackup : public CBackupPage {
public:
    CPropDataBackup();

protected:
    void CreateControls() override;

private:
    void OnStart();
};

class CPropDataRestore : public CBackupPage {
public:
    CPropDataRestore();

protected:
    void CreateControls() override;

private:
    void OnStart();
};

class CPropSheetBackup : public ui::PropertySheet {
public:
    CPropSheetBackup(std::string title = "数据备份与还原", ui::Wnd* parent = nullptr, int startPage = 0);
    CPropDataBackup m_backup;
    CPropDataRestore m_restore;

protected:
    bool OnInitDialog() override;
};

}  // namespace helmapp
