#pragma once
// FTP on libcurl: one session that logs in once and then asks for sizes,
// uploads and downloads over the same connection. TLS (explicit, AUTH TLS)
// is required with a checked certificate unless the settings allow a plain
// peer. The account's password goes to the server only: it is never part of
// a URL, an error text or a log. Every step is bounded by the connect,
// response and low-speed timeouts and ends soon after the abort flag is set.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace net {

enum class FtpTls {
    Required,  // TLS on the control and data channels, certificate and name checked
    IfOffered  // TLS when the server offers it, plain FTP with a server that does not
};

struct FtpSettings {
    std::string host;
    int port = 21;  // 0: the FTP default
    std::string user;  // empty: anonymous
    std::string password;
    FtpTls tls = FtpTls::Required;
    std::string caFile;  // certificates to check the server's against; empty: the system's
    long connectTimeoutMs = 15000;
    long responseTimeoutS = 30;
    long lowSpeedTimeS = 30;  // a transfer that moves nothing for this long fails
};

// What the session does before it can talk to the server.
enum class FtpStatus { Resolving, Resolved, Connecting, Connected };

struct FtpError {
    int code = 0;             // libcurl's result code; 0 when no error
    std::string serverReply;  // the server's last reply when the server refused the step
    std::string libraryText;  // libcurl's words for the failure
    bool aborted = false;     // the abort flag stopped the step
    bool localRead = false;   // the local side failed: a read of an upload, a write of a download
    bool remoteFile = false;  // the server would not open, find or store the remote file
    bool tlsRefused = false;  // TLS was required and the server refused it or has none
    // The text an error message shows: a line feed and the server's reply when
    // the server refused, else the code in decimal.
    std::string Text() const;
    // For the log: libcurl's words, the code and the server's reply. Neither
    // text holds a control character or the account's password.
    std::string Detail() const;
};

class FtpSession {
public:
    using StatusFn = std::function<void(FtpStatus, const std::string& info)>;
    // Bytes into buf, at most max; 0 at the end, -1 on a read error.
    using ReadFn = std::function<long long(char* buf, std::size_t max)>;
    // Bytes from buf; false stops the download as a local write error.
    using WriteFn = std::function<bool(const char* buf, std::size_t n)>;
    // Called as bytes move with the amount so far: for an upload what has been
    // handed to the connection, which the server has not yet confirmed.
    using ProgressFn = std::function<void(long long done)>;

    // abort may be null; when set, it is read by every callback of libcurl.
    FtpSession(FtpSettings settings, const std::atomic<bool>* abort);
    ~FtpSession();
    FtpSession(const FtpSession&) = delete;
    FtpSession& operator=(const FtpSession&) = delete;

    void OnStatus(StatusFn fn) { m_onStatus = std::move(fn); }

    // Connects and logs in.
    bool Connect();
    // 1 the file exists (size set, -1 when the server gives none), 0 it does
    // not, -1 an error.
    int FindFile(const std::string& remoteName, long long& size);
    // Stores the data under remoteName (a plain name in the login folder);
    // blockSize bounds what one read asks for.
    bool Upload(const std::string& remoteName, bool binary, const ReadFn& read, std::size_t blockSize,
                const ProgressFn& progress);
    bool Download(const std::string& remoteName, bool binary, const WriteFn& write, const ProgressFn& progress);

    const FtpError& error() const { return m_error; }

private:
    struct Impl;
    bool perform(const std::string& remoteName);
    void setMode(bool nobody, bool upload, bool binary);
    FtpSettings m_settings;
    const std::atomic<bool>* m_abort;
    StatusFn m_onStatus;
    FtpError m_error;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace net
