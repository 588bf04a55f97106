#pragma once
// ZDOC: local documents collected into a list and archived into a project,
// at its root (as archived files of the drawing table) or into one of its
// document folders.
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace folio {

// The size column's text: "<n>字节" below 1024 bytes, else whole kilobytes
// plus one as "<n> KB", a comma before the last six characters of a longer
// text.
std::string DocumentSizeText(unsigned long long bytes);

class CDocManageDlg : public ui::Dialog {
public:
    enum {
        IDD = 127,
        IDC_PROJECT = 1000,
        IDC_FOLDER = 1001,
        IDC_PROGRESS = 1071,
        IDC_COUNT = 1067,
        IDC_FILES = 1068,
        IDC_STATUS = 1075,
        IDC_ADD = 1066,
        IDC_REMOVE = 1065,
        IDC_REMOVE_ALL = 3,
        IDC_ARCHIVE = 1064
    };
    explicit CDocManageDlg(ui::Wnd* parent = nullptr);

    void OnAddFiles();
    void OnRemoveFiles();
    void OnRemoveAll();
    void OnArchive();
    void OnProjectChanged();
    // The folders of the project in the folder box.
    void FillFolders(int projectId);

    std::vector<unsigned> m_projectIds;
    std::vector<std::string> m_filePaths;
    int m_fileCount = 0;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    bool fillProjects();
    void showCount();
    void widen(int comboId, bool& flag);
    void tell(const std::string& text, const char* caption = "提示信息", unsigned icon = 0x40);
    bool m_widenProjects = true, m_widenFolders = true;
};

}  // namespace folio
