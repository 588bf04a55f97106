#pragma once
// ZINTER's design-data exchange dialog: a project of the user's, receivers
// among its members, attached files and the working drawing, a remark; the
// exchange stored in one step, the receivers told by a message and a notice.
#include <string>
#include <vector>

#include "collab/notify_channel.h"
#include "dbops/sql/conn.h"
#include "ui/dialog.h"

namespace folio {

// One attached file, in the order of attaching.
struct AttachmentNode {
    std::string fileName;  // with its extension, as the list shows it
    std::string filePath;
    std::string fileExt;   // without the dot
};

// The type an exchanged file is stored under: the text after the last dot of
// its name, "ttt" without a dot.
std::string ExchangeFileType(const std::string& fileName);

// The message text of an exchange: the sender, the numbered file names and
// the remark.
std::string ExchangeMessageBody(const std::string& sender, const std::vector<std::string>& fileNames,
                                const std::string& remark);

class CSendInterDlg : public ui::Dialog {
public:
    enum {
        IDD = 114,
        IDC_DRAWING_NAME = 1002,
        IDC_SEND_DRAWING = 1004,
        IDC_PROJECT = 1041,
        IDC_RECEIVERS = 1042,
        IDC_ATTACH = 1043,
        IDC_REMOVE = 1044,
        IDC_FILES = 1045,
        IDC_REMARK = 1046,
        IDC_RECEIPT = 1089
    };
    explicit CSendInterDlg(ui::Wnd* parent = nullptr);

    void OnSelchangeProject();
    void OnDropdownProject();
    void OnAddFile();
    void OnDeleteFiles();
    void OnCheckCurrentDrawing();

    int m_nCurPrjId = 0;
    int m_nUserId = 0;
    std::vector<AttachmentNode> m_attachments;
    std::string m_strRemark;
    std::string m_strPrjText;
    int m_bReceipt = 1;
    CNotifyChannel m_channel;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;
    void OnCancel() override;
    void DestroyWindow() override;

private:
    // The members of the current project but the user, each user once.
    void fillReceivers(dbops::Conn& conn);
    int tell(const std::string& text, const char* caption = "提示", unsigned flags = 0x40);
};

}  // namespace folio
