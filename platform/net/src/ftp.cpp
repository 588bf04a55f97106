/*
 * Runs FTP steps on one libcurl easy handle, which keeps its connection between them. Each public
 * step picks the kind of transfer with setMode; perform then checks the fields, builds the URL,
 * sets the other options again and blocks until libcurl is done. Meanwhile libcurl calls the
 * static functions of Impl, which share the abort flag, the byte count and the server's last
 * reply. Upload and Download lend their callbacks to Impl before setMode and take them back after
 * perform. What went wrong is left in m_error until the next step.
 */
#include "net/ftp.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <sys/socket.h>

#include <mutex>

#include "net/protocol_text.h"

namespace net {

namespace {

constexpr std::size_t kMaxField = 255;

// Has to run before the first curl_easy_init. call_once makes sessions built on several threads at
// once wait for the same single initialisation.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Results where the server answered with a refusal worth showing.
bool isServerRefusal(int code) {
    // For a code outside this list serverReply stays empty, so Text falls back to the number: a
    // failed connect shows "7".
    switch (code) {
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_FTP_WEIRD_PASS_REPLY:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_QUOTE_ERROR:
    case CURLE_UPLOAD_FAILED:
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND: return true;
    default: return false;
    }
}

// A host for the URL: no character that would end or re-route the URL.
bool safeHost(const std::string& host) {
    // An '@' would turn the part before it into a user name, and '/', '?' or '#' would end the
    // host. Brackets are refused because perform adds them itself around a host with a colon.
    return !host.empty() && IsSafeProtocolText(host, kMaxField) &&
           host.find_first_of("/@?#\\ \t[]") == std::string::npos;
}

// Text from the server or libcurl for a message: printable, and without the
// password, which a careless or hostile server might echo.
std::string shownText(std::string_view text, const std::string& password) {
    // Control characters go first, so a password that the server broke up with them is whole again
    // when it is searched for.
    std::string out = PrintableProtocolText(text);
    if (password.empty()) return out;
    // The search goes on behind the three stars, or a password of "*" would be found in its own
    // replacement without end: "a*b" becomes "a***b" and the search resumes at 'b'.
    for (auto at = out.find(password); at != std::string::npos; at = out.find(password, at + 3))
        out.replace(at, password.size(), "***");
    return out;
}

}  // namespace

std::string FtpError::Text() const {
    if (!serverReply.empty()) return "\n" + serverReply;
    return std::to_string(code);
}

std::string FtpError::Detail() const {
    // A refused login reads "Access denied: 530 (67), server: 530 no".
    std::string out = libraryText.empty() ? std::string("error") : libraryText;
    out += " (" + std::to_string(code) + ")";
    if (!serverReply.empty()) out += ", server: " + serverReply;
    return out;
}

// What the callbacks reach through libcurl's void pointer. It points back to its session, so the
// session must stay at one address, which the deleted copy operations ensure.
struct FtpSession::Impl {
    CURL* h = nullptr;
    FtpSession* owner = nullptr;
    std::string lastReply;
    char errorBuffer[CURL_ERROR_SIZE] = {};  // libcurl's words for the last failure
    // Set by onPrereq and not cleared again, so a reconnect later in the session reports no status
    // steps.
    bool connected = false;
    // The transfer in progress.
    const ReadFn* read = nullptr;
    const WriteFn* write = nullptr;
    const ProgressFn* progress = nullptr;
    std::size_t blockSize = 1024;
    // Bytes moved in this step: onWrite adds them up for a download, onProgress takes libcurl's
    // count for an upload.
    long long done = 0;
    bool localFailed = false;

    bool aborted() const { return owner->m_abort && owner->m_abort->load(); }
    void status(FtpStatus s, const std::string& info) {
        if (owner->m_onStatus) owner->m_onStatus(s, info);
    }

    static size_t onHeader(char* data, size_t size, size_t n, void* self) {
        auto* impl = static_cast<Impl*>(self);
        // The data has no closing NUL, so the length must come from size * n. Of a reply with
        // several lines, the last one that starts with three digits is kept.
        std::string line(data, size * n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // Server replies begin with three digits; libcurl's own header lines do not.
        if (line.size() >= 3 && isdigit(static_cast<unsigned char>(line[0])) &&
            isdigit(static_cast<unsigned char>(line[1])) && isdigit(static_cast<unsigned char>(line[2])))
            impl->lastReply = line;
        return size * n;
    }
    // Claims the whole block, since a short count would fail the transfer. Without a callback
    // libcurl would write to standard output.
    static size_t onDiscard(char*, size_t size, size_t n, void*) { return size * n; }
    static size_t onWrite(char* data, size_t size, size_t n, void* self) {
        auto* impl = static_cast<Impl*>(self);
        if (impl->aborted()) return 0;
        // Returning 0 for a block makes libcurl end with a write error; localFailed records that
        // the local side caused it. Bytes count as done after the writer has accepted them.
        if (!(*impl->write)(data, size * n)) {
            impl->localFailed = true;
            return 0;
        }
        impl->done += static_cast<long long>(size * n);
        if (impl->progress && *impl->progress) (*impl->progress)(impl->done);
        return size * n;
    }
    static size_t onRead(char* buf, size_t size, size_t n, void* self) {
        auto* impl = static_cast<Impl*>(self);
        if (impl->aborted()) return CURL_READFUNC_ABORT;
        if (!impl->read) return 0;
        std::size_t want = size * n;
        // With room for 65536 bytes and a blockSize of 1024 the reader is asked for 1024; it must
        // not return more than that.
        if (want > impl->blockSize) want = impl->blockSize;
        const long long got = (*impl->read)(buf, want);
        if (got < 0) {
            impl->localFailed = true;
            return CURL_READFUNC_ABORT;
        }
        return static_cast<size_t>(got);
    }
    // An upload's progress is what libcurl has given the socket, not what it
    // has read from the file ahead of sending.
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow) {
        auto* impl = static_cast<Impl*>(self);
        // libcurl calls this about once a second even when nothing moves, so the abort flag also
        // ends a wait for a silent server.
        if (impl->aborted()) return 1;
        // read is set during uploads alone, so a download is not reported twice. Repeated calls
        // with the same count report nothing.
        if (impl->read && ulnow > impl->done) {
            impl->done = ulnow;
            if (impl->progress && *impl->progress) (*impl->progress)(impl->done);
        }
        return 0;
    }
    static curl_socket_t onOpenSocket(void* self, curlsocktype purpose, curl_sockaddr* a) {
        auto* impl = static_cast<Impl*>(self);
        // Runs once per address tried, so a host with several addresses can report these two steps
        // more than once. Data connections are opened after onPrereq has set connected and stay
        // quiet.
        if (purpose == CURLSOCKTYPE_IPCXN && !impl->connected) {
            char text[INET6_ADDRSTRLEN] = {};
            if (a->family == AF_INET)
                inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&a->addr)->sin_addr, text, sizeof text);
            else if (a->family == AF_INET6)
                inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&a->addr)->sin6_addr, text, sizeof text);
            impl->status(FtpStatus::Resolved, text);
            impl->status(FtpStatus::Connecting, impl->owner->m_settings.host);
        }
        // This replaces libcurl's own socket call, so it must return a new socket; -1 tells
        // libcurl that it failed. SOCK_CLOEXEC keeps the descriptor out of programs started later.
        return ::socket(a->family, a->socktype | SOCK_CLOEXEC, a->protocol);
    }
    static int onPrereq(void* self, char*, char*, int, int) {
        auto* impl = static_cast<Impl*>(self);
        // libcurl calls this before each request, on a reused connection too; the flag limits the
        // report to the first.
        if (!impl->connected) {
            impl->connected = true;
            impl->status(FtpStatus::Connected, impl->owner->m_settings.host);
        }
        return CURL_PREREQFUNC_OK;
    }
};

FtpSession::FtpSession(FtpSettings settings, const std::atomic<bool>* abort)
    : m_settings(std::move(settings)), m_abort(abort), m_impl(std::make_unique<Impl>()) {
    globalInit();
    m_impl->owner = this;
    // A null handle is not reported here: setMode skips it and perform fails with
    // CURLE_FAILED_INIT. The abort flag is kept as a pointer and must outlive the session.
    m_impl->h = curl_easy_init();
}

FtpSession::~FtpSession() {
    // m_impl is destroyed after this body, so the callbacks' data still exists if libcurl calls
    // them while it closes the connection.
    if (m_impl->h) curl_easy_cleanup(m_impl->h);
}

// Needs setMode first. It returns true on success, else fills m_error and returns false.
bool FtpSession::perform(const std::string& remoteName) {
    Impl& im = *m_impl;
    m_error = FtpError{};
    auto failWith = [this](CURLcode rc) {
        m_error.code = rc;
        m_error.libraryText = curl_easy_strerror(rc);
        return false;
    };
    CURL* h = im.h;
    if (!h) return failWith(CURLE_FAILED_INIT);
    const FtpSettings& s = m_settings;
    // Checked before any status report or connection. An empty remoteName is allowed, as Connect
    // uses it; a slash is not, so the name stays in the login folder.
    if (!safeHost(s.host) || !IsSafeProtocolText(s.user, kMaxField) ||
        !IsSafeProtocolText(s.password, kMaxField) || !IsSafeProtocolText(remoteName, kMaxField) ||
        remoteName.find('/') != std::string::npos || s.port < 0 || s.port > 65535)
        return failWith(CURLE_URL_MALFORMAT);
    std::string url = "ftp://";
    url += s.host.find(':') != std::string::npos ? "[" + s.host + "]" : s.host;
    if (s.port != 0) url += ":" + std::to_string(s.port);
    url += "/";
    if (!remoteName.empty()) {
        // Keeps '%', '?', '#' and spaces part of the name: "a b.zip" becomes "a%20b.zip". The
        // result belongs to libcurl and goes back through curl_free.
        char* escaped = curl_easy_escape(h, remoteName.c_str(), static_cast<int>(remoteName.size()));
        if (!escaped) return failWith(CURLE_OUT_OF_MEMORY);
        url += escaped;
        curl_free(escaped);
    }
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // libcurl copies string options such as the URL but keeps this pointer, so the buffer lives in
    // Impl. It is emptied so that an earlier step's words cannot be shown for this one.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, im.errorBuffer);
    im.errorBuffer[0] = '\0';
    if (!s.user.empty()) {
        curl_easy_setopt(h, CURLOPT_USERNAME, s.user.c_str());
        curl_easy_setopt(h, CURLOPT_PASSWORD, s.password.c_str());
    }
    // With CURLUSESSL_ALL a server without TLS ends the step with CURLE_USE_SSL_FAILED, while
    // CURLUSESSL_TRY goes on in plain FTP. The certificate checks below hold in both cases.
    curl_easy_setopt(h, CURLOPT_USE_SSL, s.tls == FtpTls::Required ? long(CURLUSESSL_ALL) : long(CURLUSESSL_TRY));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, s.caFile.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, s.connectTimeoutMs);
    curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, s.responseTimeoutS);
    curl_easy_setopt(h, CURLOPT_ACCEPTTIMEOUT_MS, s.connectTimeoutMs);
    // Less than 1 byte per second over lowSpeedTimeS seconds ends the transfer.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, s.lowSpeedTimeS);
    // Progress calls are off by default; without this onProgress would not run and an idle
    // transfer would not see the abort flag.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &im);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &im);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, &Impl::onOpenSocket);
    curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &im);
    curl_easy_setopt(h, CURLOPT_PREREQFUNCTION, &Impl::onPrereq);
    curl_easy_setopt(h, CURLOPT_PREREQDATA, &im);
    if (!im.connected) im.status(FtpStatus::Resolving, s.host);
    im.lastReply.clear();
    im.done = 0;
    im.localFailed = false;
    const CURLcode rc = curl_easy_perform(h);
    if (rc == CURLE_OK) return true;
    failWith(rc);
    // These words can quote the server, so they are filtered like its reply. When the buffer is
    // empty the general text from failWith stays.
    if (im.errorBuffer[0]) m_error.libraryText = shownText(im.errorBuffer, s.password);
    // An abort seen in onWrite comes back as a write error, so the flag itself is read as well.
    m_error.aborted = rc == CURLE_ABORTED_BY_CALLBACK || (m_abort && m_abort->load());
    m_error.localRead = im.localFailed;
    if (isServerRefusal(rc)) m_error.serverReply = shownText(im.lastReply, s.password);
    m_error.remoteFile = rc == CURLE_REMOTE_ACCESS_DENIED || rc == CURLE_FTP_COULDNT_RETR_FILE ||
                         rc == CURLE_UPLOAD_FAILED || rc == CURLE_REMOTE_FILE_NOT_FOUND;
    m_error.tlsRefused = rc == CURLE_USE_SSL_FAILED;
    return false;
}

// The handle remembers its options, so each one is set both ways: a download after an upload has
// to switch CURLOPT_UPLOAD off. The write callback depends on m_impl->write, which must be set
// before this call.
void FtpSession::setMode(bool nobody, bool upload, bool binary) {
    CURL* h = m_impl->h;
    if (!h) return;
    curl_easy_setopt(h, CURLOPT_NOBODY, nobody ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_UPLOAD, upload ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_TRANSFERTEXT, binary ? 0L : 1L);
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &Impl::onRead);
    curl_easy_setopt(h, CURLOPT_READDATA, m_impl.get());
    if (m_impl->write) {
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, m_impl.get());
    } else {
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Impl::onDiscard);
    }
}

bool FtpSession::Connect() {
    // A request without a body for the empty path logs in and moves no file; the next step can use
    // the same connection.
    setMode(true, false, true);
    return perform("");
}

int FtpSession::FindFile(const std::string& remoteName, long long& size) {
    setMode(true, false, true);
    if (!perform(remoteName)) {
        // A missing file is an answer, not a failure, so the error is cleared. size is written
        // only when 1 is returned.
        if (m_error.code == CURLE_REMOTE_FILE_NOT_FOUND) {
            m_error = FtpError{};
            return 0;
        }
        return -1;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(m_impl->h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    size = length;
    return 1;
}

bool FtpSession::Upload(const std::string& remoteName, bool binary, const ReadFn& read, std::size_t blockSize,
                        const ProgressFn& progress) {
    m_impl->read = &read;
    m_impl->progress = &progress;
    // A size of 0 would make onRead ask for 0 bytes, and a result of 0 ends the upload.
    m_impl->blockSize = blockSize ? blockSize : 1024;
    setMode(false, true, binary);
    const bool ok = perform(remoteName);
    // The caller's callbacks may be gone after the return, so the pointers are dropped before any
    // other step can use them.
    m_impl->read = nullptr;
    m_impl->progress = nullptr;
    return ok;
}

bool FtpSession::Download(const std::string& remoteName, bool binary, const WriteFn& write,
                          const ProgressFn& progress) {
    // Must come before setMode, which would otherwise choose onDiscard and lose the data.
    m_impl->write = &write;
    m_impl->progress = &progress;
    setMode(false, false, binary);
    const bool ok = perform(remoteName);
    m_impl->write = nullptr;
    m_impl->progress = nullptr;
    return ok;
}

}  // namespace net
