#pragma once
// ZMSG's message dialog: a type, a subject, a text and at most one
// attachment (a file, or a copy of the working drawing) to the chosen
// receivers, stored in one step and then announced through the channel.
#include <string>
#include <utility>
#include <vector>

#include "collab/notify_channel.h"
#include "ui/dialog.h"

namespace folio {

struct MsgType {
    int number;
    const char* name;
};
inline constexpr MsgType MsgTypeTable[] = {{0, "公告"}, {1, "通知"}, {2, "留言"}, {3, "建议"}, {4, "文件"}, {5, "传阅"}};

// The first n bytes of the text in the double-byte code page, without the
// first half of a character cut in two (as UTF-8).
std::string LeftMbcs(const std::string& text, int n);

class CSendMsgDlg : public ui::Dialog {
public:
    enum {
        IDD = 106,
        IDC_TYPE = 1000,
        IDC_CONTENT = 1002,
        IDC_ATTACHMENT = 1051,
        IDC_SUBJECT = 1052,
        IDC_RECEIVERS = 1054,
        IDC_SENDER = 1055,
        IDC_BROWSE = 3,
        IDC_CLEAR = 4,
        IDC_ADD = 5,
        IDC_DELETE = 6
    };
    explicit CSendMsgDlg(ui::Wnd* parent = nullptr);

    static int GetMsgTypeId(const std::string& name);
    // Appends the users (id, first name) the list does not hold yet, in order.
    void AddReceivers(const std::vector<std::pair<unsigned, std::string>>& users);
    std::vector<unsigned> ReceiverIds() const;
    // Runs the receiver chooser on the project partners and adds its choice.
    void OnAddReceivers();
    void OnDeleteReceivers();
    void OnSelchangeMsgType();
    void OnBrowseAttachment();

    CNotifyChannel m_channel;
    std::string m_strDwgFileName;
    int m_userId = 0;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void DestroyWindow() override;

private:
    // Step of a send that makes the attachment: false stops the send.
    bool prepareAttachment(std::string& path, bool& has);
    int tell(const std::string& text, unsigned flags = 0x40);
    bool m_opened = false;
};

}  // namespace folio
