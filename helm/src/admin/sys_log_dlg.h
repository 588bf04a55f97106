#pragma once
// The system, project and borrowing logs of zunro_log, with the deletion of
// chosen rows or of the whole log for a user who holds the matching right.
#include <string>

#include "ui/dialog.h"

namespace ui {
class ListCtrl;
}  // namespace ui

namespace helmapp {

inline constexpr const char* kProjectLogKind = "项目日志";
inline constexpr const char* kBorrowLogKind = "借阅日志";

class CSysLogDlg : public ui::Dialog {
public:
    // kind: nullptr or any other text the system log, kProjectLogKind the
    // project log of projName, kBorrowLogKind the borrowing log.
    CSysLogDlg(ui::Wnd* parent, const char* kind, const char* projName);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    int LogKind() const;
    void Fill();
    void OnDeleteSelected();
    void OnDeleteAll();

    ui::ListCtrl* m_list = nullptr;
    std::string m_strCaption;
    std::string m_strProjName;
    bool m_bProjectLog = false;
    bool m_bBorrowLog = false;
};

}  // namespace helmapp
