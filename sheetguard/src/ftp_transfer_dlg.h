#pragma once
// Dialog 1005: moves one file to or from an FTP server on a worker thread
// while it shows the step, the progress and the time left; 取 消 stops the
// worker at its next check, which libcurl makes at least once a second.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "net/ftp.h"
#include "ui/controls.h"
#include "ui/dialog.h"

class QObject;

namespace sheetguard {

// Entry id of the transfer's string table, "" for an unknown id.
std::string TransferText(int id);
// The entry with %1 and %2 filled in.
std::string TransferText(int id, const std::string& a1, const std::string& a2 = {});
// An amount of bytes as the time-left line shows it.
std::string TransferAmountText(long long bytes);
// The time left as the time-left line shows it.
std::string TransferTimeText(long long seconds);

class CFTPTransferDlg : public ui::Dialog {
public:
    enum : int {
        IDC_PROGRESS = 1023,
        IDC_TIME_LEFT = 1024,
        IDC_ANIMATION = 1025,
        IDC_FILE_LINE = 1026,
        IDC_STATUS = 1027,
    };

    explicit CFTPTransferDlg(ui::Wnd* parent = nullptr);
    ~CFTPTransferDlg() override;

    bool m_download = true;
    std::string m_server;
    std::string m_remoteFile;
    std::string m_localFile;
    std::string m_userName;  // empty: anonymous
    std::string m_password;  // passed only with a user name
    uint16_t m_port = 21;    // 0: the FTP default
    bool m_binary = true;
    // TLS is required with a checked certificate unless plain FTP is allowed.
    bool m_allowPlainFtp = false;
    std::string m_caFile;
    long m_connectTimeoutMs = 15000;
    long m_lowSpeedTimeS = 30;
    long m_responseTimeoutS = 30;  // for each reply, the last one after the data included

    // The rate of the last second, kept for whoever wants to show it.
    std::string rateText() const;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnCancel() override;
    void OnDestroy() override;

private:
    void TransferThread();
    // The message's entry with its text; the detail goes to the log.
    void ReportError(int id, const std::string& text, const std::string& detail);
    void ReportError(int id, const net::FtpError& e);
    // confirmed: the server has acknowledged the whole transfer.
    void UpdateProgress(long long done, bool confirmed);
    void OnTransferDone(int failed);
    bool AskOverwrite();
    // Runs fn on the user-interface thread, later; nothing once the window is gone.
    void Post(std::function<void()> fn);
    void SetStatus(const std::string& text);

    ui::Static m_statusLine;
    ui::Static m_timeLeft;
    ui::ProgressCtrl m_progress;
    ui::Static m_fileLine;
    ui::Static m_animation;

    std::atomic<bool> m_abort{false};
    bool m_finished = false;
    std::string m_error;  // prepared by the worker before it posts its end
    std::fstream m_file;
    std::thread m_thread;
    std::unique_ptr<QObject> m_relay;

    // The worker's view of the transfer.
    long long m_size = -1;
    long long m_startMs = 0, m_lastMs = 0, m_lastDone = 0;
    int m_lastPercent = -1;
    mutable std::mutex m_rateMutex;
    std::string m_rateText;

    // The overwrite question, asked on the interface thread for the worker.
    std::mutex m_askMutex;
    std::condition_variable m_askCv;
    int m_askAnswer = -1;  // -1 not answered yet
    bool m_closing = false;
};

}  // namespace sheetguard
