#pragma once
// Dialog 1004 "附件文件浏览": the attachments of one error report, added
// with an open-file dialog and removed after a question.
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace sheetguard {

class CErrorReportDlg;

// The size text of an attachment: the length times 0.001024, in KB, or in MB
// above 1000 KB ("1.05 KB" for 1024 bytes, "2.05 MB" for 2,000,000).
std::string AttachmentSizeText(long long bytes);
// Whether a file of that length is refused (6000 "KB" by the rule above, that
// is more than 5,859,375 bytes).
bool AttachmentTooLarge(long long bytes);

class CAttachmentDlg : public ui::Dialog {
public:
    enum : int { IDC_LIST = 1017, IDC_ADD = 1018, IDC_REMOVE = 1019, IDC_FOLDER = 1021 };

    explicit CAttachmentDlg(CErrorReportDlg& report);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    void AddFileRow(const std::string& path);
    void OnAdd();
    void OnRemove();
    void OnItemChanged(const ui::NotifyInfo& info);

    CErrorReportDlg& m_report;
    ui::ListCtrl m_list;
    ui::Static m_folder;
    std::vector<std::string> m_rowPaths;  // the path of each row
};

}  // namespace sheetguard
