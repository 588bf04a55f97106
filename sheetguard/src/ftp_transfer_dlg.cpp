/*
 * Runs one FTP upload or download behind a dialog. OnInitDialog opens the local file on the
 * interface thread and starts TransferThread, which then works on m_file and the progress fields
 * until it ends. The worker changes no control itself: it queues display updates, and its own end,
 * through Post, and OnTransferDone closes the dialog. m_abort carries a cancel the other way,
 * m_askMutex guards the overwrite answer and m_rateMutex the rate text. The public settings must
 * be filled in before the dialog is initialised, because the worker reads them without a lock.
 */
#include "ftp_transfer_dlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QObject>
#include <QVBoxLayout>
#include <QWidget>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "net/protocol_text.h"
#include "upload_account.h"
#include "ui/message_box.h"
#include "win/files.h"

namespace sheetguard {

namespace {

// A function-local static is built once, on first use, even when the interface thread and the
// worker ask at the same time.
const std::map<int, const char*>& table() {
    static const std::map<int, const char*> t = {
        {1, "服务器上存在同名文件 '%1' \n是否覆盖?"},
        {2, "%1 至 %2"},
        {3, "正在连接 %1"},
        {4, "正在解析域名: %1"},
        {5, "域名转向至: %1"},
        {6, "正在连接: %1"},
        {7, "打开文件错误, 错误信息: %1"},
        {8, "正在读取信息"},
        {9, "传送文件时发生错误，错误: %1"},
        {10, "连接服务器时出现错误，错误: %1"},
        {11, "服务器没有响应！"},
        {12, "下载文件出现错误！错误: %1"},
        {13, " 已完成 %1% of %2"},
        {14, "正在接收文件"},
        {15, "%1 of %2"},
        {16, "%1 秒"},
        {17, "%1 分"},
        {18, "%1 分 %2 秒"},
        {19, "%1 Bytes"},
        {20, "正在上传文件"},
        {21, "%1 KB"},
        {22, "上传文件时发生错误，错误: %1"},
        {23, "%1 MB"},
        {24, "%1 (%2 已下载)"},
        {25, "%1 Bytes/秒"},
        {26, "%1 KB/秒"},
        {27, "存在同名文件: %1，是否覆盖？"},
        {28, "打开待下载文件失败，错误: %1"},
        {29, "正在取消传输..."},
        {30, "打开待上传文件出错，错误：%1"},
        {31, "文件上传成功！"},
        {32, "%1 至 %2"},
    };
    return t;
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// steady_clock does not follow changes of the system time, so the differences used for rate and
// time left cannot go negative.
long long nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::string TransferText(int id) {
    auto it = table().find(id);
    return it == table().end() ? std::string() : it->second;
}

// One pass over the entry, so a %1 inside an argument, such as a file name, is copied as it is and
// not expanded again. A % not followed by 1 or 2 stays: entry 13 with "45" and "a.txt" ends in
// "45% of a.txt".
std::string TransferText(int id, const std::string& a1, const std::string& a2) {
    const std::string f = TransferText(id);
    std::string out;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '%' && i + 1 < f.size() && (f[i + 1] == '1' || f[i + 1] == '2')) {
            out += f[i + 1] == '1' ? a1 : a2;
            ++i;
        } else {
            out += f[i];
        }
    }
    return out;
}

// The limits are 1024 and 1024 * 1024: 1000 gives "1000 Bytes", 1536 gives "1.5 KB" and 3000000
// gives "2.86 MB".
std::string TransferAmountText(long long bytes) {
    if (bytes < 1024) return TransferText(19, std::to_string(bytes));
    if (bytes < 1048576) return TransferText(21, fixed(double(bytes) / 1024, 1));
    return TransferText(23, fixed(double(bytes) / 1048576, 2));
}

// Whole minutes drop the seconds: 45 gives "45 秒", 120 gives "2 分" and 125 gives "2 分 5 秒".
std::string TransferTimeText(long long seconds) {
    if (seconds < 60) return TransferText(16, std::to_string(seconds));
    if (seconds % 60 == 0) return TransferText(17, std::to_string(seconds / 60));
    return TransferText(18, std::to_string(seconds / 60), std::to_string(seconds % 60));
}

// m_relay belongs to the thread that constructs the dialog, and that is the thread on which Post's
// queued calls run. The dialog must therefore be created on the interface thread.
CFTPTransferDlg::CFTPTransferDlg(ui::Wnd* parent)
    : ui::Dialog("CFTPTransferDlg", {}, parent), m_relay(std::make_unique<QObject>()) {}

// The worker uses members of this object, so it has to be joined before any of them is destroyed.
// OnDestroy may already have run with the window; a second call finds no joinable thread and no
// open file.
CFTPTransferDlg::~CFTPTransferDlg() {
    OnDestroy();
    destroyWindowObject();
}

std::string CFTPTransferDlg::rateText() const {
    std::lock_guard lock(m_rateMutex);
    return m_rateText;
}

void CFTPTransferDlg::CreateControls() {
    QWidget* w = widget();
    // 248 x 133 dialog units at the dialog font.
    w->resize(372, 216);
    auto* lay = new QVBoxLayout(w);
    m_animation.Create(*this, IDC_ANIMATION);
    m_statusLine.Create(*this, IDC_STATUS);
    m_fileLine.Create(*this, IDC_FILE_LINE);
    m_progress.Create(*this, IDC_PROGRESS);
    m_timeLeft.Create(*this, IDC_TIME_LEFT);
    lay->addWidget(m_animation.widget());
    lay->addWidget(m_statusLine.widget());
    lay->addWidget(m_fileLine.widget());
    lay->addWidget(m_progress.widget());
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("预计剩余时间:"), w));
    row->addWidget(m_timeLeft.widget(), 1);
    lay->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Add<ui::Button>(ui::IDCANCEL, "取 消").widget());
    lay->addLayout(buttons);
}

bool CFTPTransferDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // Until the first percentage the caption says what runs; the upload's
    // "文件上传成功！" would claim a success before anything was sent.
    if (!m_download) SetWindowText(TransferText(20));
    // Both directions open the file here, before the thread starts, so a local failure is reported
    // without contacting the server.
    if (m_download) {
        // Asked of the name, not by opening it: a FIFO there must not hang the dialog.
        std::error_code ec;
        if (std::filesystem::exists(m_localFile, ec) &&
            ui::AfxMessageBox(TransferText(27, m_localFile), ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
            EndDialog(ui::IDCANCEL);
            return true;
        }
        // trunc empties an existing file, so this must come after the overwrite question.
        m_file.open(m_localFile, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!m_file) {
            ui::AfxMessageBox(TransferText(28, std::to_string(errno)), ui::MB_ICONEXCLAMATION);
            EndDialog(ui::IDCANCEL);
            return true;
        }
    } else {
        // Only a regular file is sent; it is looked at without blocking first.
        if (win::IsInputFile(m_localFile)) m_file.open(m_localFile, std::ios::in | std::ios::binary);
        if (!m_file.is_open()) {
            // errno may still be 0 when IsInputFile refused the name and no open was tried; ENOENT
            // then stands in, so the message does not show error 0.
            ui::AfxMessageBox(TransferText(30, std::to_string(errno ? errno : ENOENT)), ui::MB_ICONEXCLAMATION);
            EndDialog(ui::IDCANCEL);
            return true;
        }
        // The size of an upload is found by seeking to the end; the read position must go back to
        // the start, or nothing would be sent. For a download m_size stays -1 until the server is
        // asked.
        m_file.seekg(0, std::ios::end);
        m_size = static_cast<long long>(m_file.tellg());
        m_file.seekg(0, std::ios::beg);
    }
    m_fileLine.SetWindowText(TransferText(m_download ? 2 : 32, m_remoteFile, m_server));
    try {
        // Starting a std::thread throws when the system cannot create one; the dialog then closes
        // as cancelled. From here on the worker uses m_file, and this thread leaves it alone until
        // the join.
        m_thread = std::thread([this] { TransferThread(); });
    } catch (...) {
        EndDialog(ui::IDCANCEL);
    }
    return true;
}

// The reason and the way out when a server will not speak TLS.
static std::string NoTlsText() {
    return std::string("服务器拒绝或不支持 TLS 加密连接。若要以明文 FTP 发送，请在 ") + kUploadSettingsFile +
           " 的 [UPLOAD] 节中设置 AllowPlainFtp=1。";
}

// The call is bound to m_relay: destroying the relay drops calls still queued, and IsWindow skips
// those that arrive after the window has gone. Calls run in the order they were posted, so the
// worker's last one comes after its progress updates.
void CFTPTransferDlg::Post(std::function<void()> fn) {
    QMetaObject::invokeMethod(
        m_relay.get(), [this, fn = std::move(fn)] { if (IsWindow()) fn(); }, Qt::QueuedConnection);
}

void CFTPTransferDlg::SetStatus(const std::string& text) { m_statusLine.SetWindowText(text); }

void CFTPTransferDlg::TransferThread() {
    // The common exit after a cancel. A partly written download is deleted, while an upload's
    // local file is the user's own and stays. The 0 does not mean success here: OnTransferDone
    // looks at m_abort first and ends with IDCANCEL.
    auto stop = [this] {
        if (m_download) {
            m_file.close();
            std::remove(m_localFile.c_str());
        }
        Post([this] { OnTransferDone(0); });
    };
    net::FtpSettings s;
    s.host = m_server;
    s.port = m_port;
    if (!m_userName.empty()) {
        s.user = m_userName;
        s.password = m_password;
    }
    s.tls = m_allowPlainFtp ? net::FtpTls::IfOffered : net::FtpTls::Required;
    s.caFile = m_caFile;
    s.connectTimeoutMs = m_connectTimeoutMs;
    s.lowSpeedTimeS = m_lowSpeedTimeS;
    s.responseTimeoutS = m_responseTimeoutS;
    net::FtpSession ftp(s, &m_abort);
    // The text is built on the worker and captured by value, because the queued call runs after
    // this callback has returned.
    ftp.OnStatus([this](net::FtpStatus st, const std::string& info) {
        const int id = st == net::FtpStatus::Resolving   ? 4
                       : st == net::FtpStatus::Resolved  ? 5
                       : st == net::FtpStatus::Connecting ? 6
                                                          : 3;
        std::string text = TransferText(id, info);
        Post([this, text] { SetStatus(text); });
    });
    // A cancel can come between any two steps, so the flag is tested again before each longer one.
    if (m_abort) return stop();
    if (!ftp.Connect()) {
        if (ftp.error().aborted) return stop();
        // A server that refuses TLS fails before any login: say so, and which
        // setting lets the report go in the clear, or the code alone leaves
        // the user guessing.
        if (ftp.error().tlsRefused)
            return ReportError(10, ftp.error().Text() + "\n" + NoTlsText(), ftp.error().Detail());
        return ReportError(10, ftp.error());
    }
    if (m_abort) return stop();
    Post([this] { SetStatus(TransferText(8)); });

    // Only an answer of 1 supplies a size. A failed query other than a cancel does not end the
    // download: m_size stays -1, and the percentage, the progress bar and the time left are simply
    // not updated.
    if (m_download) {
        long long size = -1;
        const int found = ftp.FindFile(m_remoteFile, size);
        if (found < 0 && ftp.error().aborted) return stop();
        if (found == 1) m_size = size;
    }
    if (m_size >= 0) {
        // The bar counts in KB, rounded to the nearest: 1500 bytes give 1 and 1536 give 2. Whole
        // bytes could exceed the int range of a large file.
        const int upper = static_cast<int>((m_size + 512) / 1024);
        Post([this, upper] { m_progress.SetRange(0, upper); });
    }
    if (m_abort) return stop();

    if (!m_download) {
        long long remoteSize = -1;
        const int found = ftp.FindFile(m_remoteFile, remoteSize);
        // Unlike for a download, a failed query ends the upload, since it is then unknown whether
        // a remote file would be overwritten.
        if (found < 0) {
            if (ftp.error().aborted) return stop();
            return ReportError(10, ftp.error());
        }
        if (found == 1 && !AskOverwrite()) {
            // A refusal is not an error: m_error is still empty, so OnTransferDone closes the
            // dialog as cancelled without a message.
            Post([this] { OnTransferDone(1); });
            return;
        }
    }
    if (m_abort) return stop();

    Post([this, id = m_download ? 14 : 20] { SetStatus(TransferText(id)); });
    // Set just before the data moves, so connecting and waiting for the overwrite answer do not
    // lower the rate or lengthen the estimate. -1 makes even 0 percent count as a change.
    m_startMs = m_lastMs = nowMs();
    m_lastDone = 0;
    m_lastPercent = -1;
    long long moved = 0;
    // moved keeps the last count because a download of unknown size has no m_size to use in the
    // final update.
    auto progress = [this, &moved](long long done) {
        moved = done;
        UpdateProgress(done, false);
    };
    bool ok;
    int localError = 0;
    if (m_download) {
        ok = ftp.Download(
            m_remoteFile, m_binary,
            [&](const char* buf, std::size_t n) {
                m_file.write(buf, static_cast<std::streamsize>(n));
                // errno is saved at once, since later calls may change it before the error is
                // reported.
                if (!m_file) localError = errno ? errno : EIO;
                return bool(m_file);
            },
            progress);
    } else {
        ok = ftp.Upload(
            m_remoteFile, m_binary,
            [&](char* buf, std::size_t max) -> long long {
                m_file.read(buf, static_cast<std::streamsize>(max));
                // Only bad() means a read error. The last short read also sets the end and fail
                // bits: asked for 1024 with 476 bytes left, read fails but gcount is 476, and the
                // next call returns 0 as the end of the data.
                if (m_file.bad()) {
                    localError = errno ? errno : EIO;
                    return -1;
                }
                return m_file.gcount();
            },
            1024, progress);
    }
    if (!ok) {
        const net::FtpError& e = ftp.error();
        // A cancel also makes the transfer return false, so it is tested before the real errors;
        // otherwise the user would get an error message for pressing the button.
        if (e.aborted || m_abort) return stop();
        if (e.localRead) return ReportError(12, std::to_string(localError), e.Detail());
        if (e.remoteFile) return ReportError(7, e);
        return ReportError(m_download ? 12 : 22, e);
    }
    // Only now has the server confirmed that it holds the whole file.
    UpdateProgress(m_download ? moved : m_size, true);
    m_file.close();
    Post([this] { OnTransferDone(0); });
}

void CFTPTransferDlg::ReportError(int id, const net::FtpError& e) { ReportError(id, e.Text(), e.Detail()); }

// m_error is written before the final Post, and the interface thread reads it only in that queued
// call, so it needs no lock. As in the cancel path, a partial download is closed and then removed.
void CFTPTransferDlg::ReportError(int id, const std::string& text, const std::string& detail) {
    m_error = TransferText(id, text);
    // The message carries the code; libcurl's own words go to the log.
    std::fprintf(stderr, "zunro: FTP %s of %s at %s failed: %s\n", m_download ? "download" : "upload",
                 net::PrintableProtocolText(m_remoteFile).c_str(), net::PrintableProtocolText(m_server).c_str(),
                 detail.c_str());
    if (m_download) {
        m_file.close();
        std::remove(m_localFile.c_str());
    }
    Post([this] { OnTransferDone(1); });
}

void CFTPTransferDlg::UpdateProgress(long long done, bool confirmed) {
    const long long now = nowMs();
    if (m_size > 0) {
        // Bytes handed to the connection may still lie in its buffers when
        // the server stops reading: 100% waits for the server's confirmation.
        int percent = static_cast<int>(done * 100 / m_size);
        if (!confirmed && percent > 99) percent = 99;
        // Posting only when the percentage changes keeps the interface queue short, however small
        // the blocks are.
        if (percent != m_lastPercent) {
            m_lastPercent = percent;
            std::string caption = TransferText(13, std::to_string(percent), m_remoteFile);
            const int pos = static_cast<int>(done / 1024);
            Post([this, caption, pos] {
                SetWindowText(caption);
                m_progress.SetPos(pos);
            });
        }
    }
    // Rate and time left change at most about once a second. The test also keeps the divisor below
    // from being zero.
    if (now - m_lastMs <= 1000) return;
    const double perMs = double(done - m_lastDone) / double(now - m_lastMs);
    {
        std::lock_guard lock(m_rateMutex);
        // Bytes per millisecond are shown directly as KB per second, treating 1000 and 1024 as
        // equal: 12.4 gives "12 KB/秒", 2.5 gives "2.50 KB/秒" and 0.5 gives "512 Bytes/秒".
        if (perMs >= 10) m_rateText = TransferText(26, fixed(perMs, 0));
        else if (perMs >= 1) m_rateText = TransferText(26, fixed(perMs, 2));
        else m_rateText = TransferText(25, fixed(perMs * 1024, 0));
    }
    m_lastMs = now;
    m_lastDone = done;
    if (m_size > 0 && done > 0) {
        // The estimate uses the average since the start, not the last second's rate, so it moves
        // smoothly. With 1000000 of 3000000 bytes done in 4000 ms, the other 2000000 take 8000 ms,
        // shown as "8 秒". done > 0 guards the division.
        const long long seconds =
            static_cast<long long>(double(now - m_startMs) / double(done) * double(m_size - done) / 1000);
        std::string line = TransferText(
            24, TransferTimeText(seconds), TransferText(15, TransferAmountText(done), TransferAmountText(m_size)));
        Post([this, line] { m_timeLeft.SetWindowText(line); });
    }
}

// Blocks the worker while the question is shown on the interface thread. The answer is reset
// before the question is posted, so the wait cannot take an old one.
bool CFTPTransferDlg::AskOverwrite() {
    {
        std::lock_guard lock(m_askMutex);
        m_askAnswer = -1;
    }
    Post([this] {
        const int answer = ui::AfxMessageBox(TransferText(1, m_remoteFile), ui::MB_YESNO | ui::MB_ICONQUESTION);
        {
            std::lock_guard lock(m_askMutex);
            m_askAnswer = answer;
        }
        m_askCv.notify_all();
    });
    std::unique_lock lock(m_askMutex);
    // m_closing frees the worker when the window goes away and the posted question may never run;
    // the answer is then still -1, which counts as a refusal.
    m_askCv.wait(lock, [this] { return m_askAnswer != -1 || m_closing; });
    return m_askAnswer == ui::IDYES;
}

// Runs on the interface thread as the worker's last posted call. m_abort comes first, so a cancel
// decides the result whichever value was passed.
void CFTPTransferDlg::OnTransferDone(int failed) {
    m_finished = true;
    if (m_abort) {
        EndDialog(ui::IDCANCEL);
    } else if (!failed) {
        EndDialog(ui::IDOK);
    } else {
        if (!m_error.empty()) ui::AfxMessageBox(m_error, ui::MB_ICONEXCLAMATION);
        EndDialog(ui::IDCANCEL);
    }
}

// While the worker runs the dialog stays open: this only raises the flag, and the worker's own end
// closes the dialog later. The button is disabled because a second press would add nothing.
void CFTPTransferDlg::OnCancel() {
    if (m_finished || !m_thread.joinable()) {
        EndDialog(ui::IDCANCEL);
        return;
    }
    m_abort = true;
    EnableDlgItem(ui::IDCANCEL, false);
    SetStatus(TransferText(29));
}

// The order matters: the flag stops the transfer, m_closing and the notify release a worker
// waiting in AskOverwrite, and only then can the join return. The file is closed last because the
// worker may use it until it is joined.
void CFTPTransferDlg::OnDestroy() {
    if (m_thread.joinable()) {
        // The worker ends soon after the flag: libcurl checks it at least once a second.
        if (!m_finished) m_abort = true;
        {
            // Changing m_closing under the mutex keeps the worker from missing the wake-up between
            // testing the condition and going to sleep.
            std::lock_guard lock(m_askMutex);
            m_closing = true;
        }
        m_askCv.notify_all();
        m_thread.join();
    }
    if (m_file.is_open()) m_file.close();
}

}  // namespace sheetguard
