#pragma once
// Dialogs 209 and 210: a message with subject, content, type, receivers and
// an optional attachment (another file, or the open drawing exported), sent
// through the library; the receivers picked among all users or those who
// share a project with the sender, narrowed by department and specialty.
#include <string>
#include <vector>

#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace tessel {

enum : int {
    IDC_MSG_SENDER = 1152,
    IDC_MSG_TYPE = 1153,
    IDC_MSG_RECEIVERS = 1154,
    IDC_MSG_ADD = 1155,
    IDC_MSG_DELETE = 1156,
    IDC_MSG_SUBJECT = 1157,
    IDC_MSG_ATTACHMENT = 1158,
    IDC_MSG_BROWSE = 1159,
    IDC_MSG_CLEAR = 1160,
    IDC_MSG_CONTENT = 1003,
    IDC_RCV_DEPARTMENT = 1162,
    IDC_RCV_SPECIALTY = 1163,
    IDC_RCV_AVAILABLE = 1164,
    IDC_RCV_CHOSEN = 1165,
    IDC_RCV_ONE = 1166,
    IDC_RCV_ALL = 1167,
    IDC_RCV_BACK_ONE = 1168,
    IDC_RCV_BACK_ALL = 1169,
    IDC_RCV_MEMBERS = 1170,
    IDC_RCV_EVERYONE = 1171,
};

// A user, a department or a specialty; a user's key is his id as text.
struct ReceiverEntry {
    std::string key;
    std::string name;
};

struct MessageType {
    int code;
    const char* text;
};
inline constexpr MessageType kMessageTypes[] = {{2, "用户消息"}, {3, "通知公告"}};

// The subject taken from the content: its first 10 GBK bytes, never half a
// double-byte character.
std::string SubjectFromContent(const std::string& content);

// c:ZMSG after its prologue.
int ZmsgCommand();

class CReceiverSelectDlg : public ui::Dialog {
public:
    explicit CReceiverSelectDlg(ui::Wnd* parent);

    std::vector<ReceiverEntry> chosen;  // out on OK, in list order

    void RefillReceiverList();

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void moveToChosen(bool all);
    void moveBack(bool all);
    void enableMoves();

    std::string m_uid;
    std::vector<ReceiverEntry> m_departments, m_specialties;
    std::vector<ReceiverEntry> m_available;  // parallel to list 1164
};

class CMessageSendDlg : public ui::Dialog {
public:
    explicit CMessageSendDlg(ui::Wnd* parent);

    std::vector<ReceiverEntry> receivers;  // parallel to list 1154

    // Appends the users not yet among the receivers.
    void AddReceivers(const std::vector<ReceiverEntry>& users);
    // true when the message was stored; false after a refusal or a failed
    // send, with the dialog's texts kept.
    bool SendMessageWithAttachment();

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void onDelete();
    // The file to send; false after its message.
    bool prepareAttachment(std::string& path);

    std::string m_uid;
    std::string m_drawingPath;
    ui::ImageList m_icons;
};

}  // namespace tessel
