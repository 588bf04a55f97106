// The transfer dialog against a local pyftpdlib server: uploads over TLS
// with a checked certificate, the overwrite question, cancelling in the
// middle, and the failures with the message each shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "ftp_transfer_dlg.h"
#include "net_support.h"
#include "ui/app.h"
#include "ui/test_driver.h"

namespace sgt {
namespace {

using sheetguard::CFTPTransferDlg;
using sheetguard::TransferAmountText;
using sheetguard::TransferText;
using sheetguard::TransferTimeText;

// Each test gets its own driver and temporary folder. DoModal blocks until the dialog ends, so
// whatever acts on the dialog or answers its messages has to be queued with the driver beforehand.
// A test therefore starts a server, calls prepare, changes fields if it needs to, queues a handler
// or an answer, and then runs the dialog.
class Transfer : public ::testing::Test {
protected:
    void SetUp() override {
        ui::EnsureApplication();
        driver_ = std::make_unique<ui::TestDriver>();
    }
    void TearDown() override {
        // gtest evaluates the streamed part only on failure, so front() is not called on an empty
        // list.
        EXPECT_TRUE(driver_->Faults().empty()) << driver_->Faults().front();
        driver_.reset();
    }

    // An upload of a local file to the server, as the error report sets it up.
    void prepare(CFTPTransferDlg& dlg, const FtpServer& server, const std::string& local,
                 const std::string& remote) {
        // Tests that download or break a setting assign their own values after this call, since it
        // overwrites all of these fields.
        dlg.m_download = false;
        dlg.m_server = "127.0.0.1";
        dlg.m_port = static_cast<uint16_t>(server.port());
        dlg.m_remoteFile = remote;
        dlg.m_localFile = local;
        dlg.m_userName = server.user();
        dlg.m_password = server.password();
        dlg.m_caFile = Certificate().cert;
    }

    // Runs the dialog with a handler that waits for the worker's end.
    int run(CFTPTransferDlg& dlg) {
        // The handler pumps events until the dialog has ended, without pressing anything, so the
        // result of DoModal is the dialog's own.
        driver_->QueueDialog("CFTPTransferDlg", [](ui::Dialog& d) { PumpUntil([&] { return d.isEnded(); }); });
        return dlg.DoModal();
    }

    // Looks through each message kept since the last ClearMessages, not just the newest.
    void expectNoSecret(const std::string& password) {
        for (const auto& m : driver_->Messages()) EXPECT_EQ(m.text.find(password), std::string::npos) << m.text;
    }

    zt::TempDir local_{"sg-local"};
    std::unique_ptr<ui::TestDriver> driver_;
};

TEST_F(Transfer, UploadsOverTlsAndAsksBeforeReplacingAFileOfTheSameName) {
    FtpServer server;
    ASSERT_TRUE(server.running());
    const std::string data(70000, 'z');  // more than one block and one percent step
    WriteFile(local_.file("r.zip"), data);
    {
        CFTPTransferDlg dlg;
        // The remote name has a space and non-ASCII characters, so the upload, the question's text
        // and the name on disk all have to agree on its encoding.
        prepare(dlg, server, local_.file("r.zip"), "报告 1.zip");
        EXPECT_EQ(run(dlg), ui::IDOK);
    }
    EXPECT_EQ(ReadFile(server.file("报告 1.zip")), data);
    EXPECT_TRUE(driver_->Messages().empty());

    WriteFile(local_.file("r.zip"), "second");
    // Queued before DoModal because the question comes up while that call is still blocking.
    driver_->Answer(ui::IDNO);
    {
        CFTPTransferDlg dlg;
        prepare(dlg, server, local_.file("r.zip"), "报告 1.zip");
        EXPECT_EQ(run(dlg), ui::IDCANCEL);
    }
    ASSERT_EQ(driver_->Messages().size(), 1u);  // the question, and nothing after No
    EXPECT_EQ(driver_->Messages()[0].text, "服务器上存在同名文件 '报告 1.zip' \n是否覆盖?");
    EXPECT_EQ(driver_->Messages()[0].buttons(), ui::MB_YESNO);
    // After No the server must still hold the 70000 bytes of the first upload, not "second" and
    // not an empty file.
    EXPECT_EQ(ReadFile(server.file("报告 1.zip")), data);

    driver_->Answer(ui::IDYES);
    {
        CFTPTransferDlg dlg;
        prepare(dlg, server, local_.file("r.zip"), "报告 1.zip");
        EXPECT_EQ(run(dlg), ui::IDOK);
    }
    EXPECT_EQ(ReadFile(server.file("报告 1.zip")), "second");
    // Messages add up across the dialogs of one test: the question answered with No and the one
    // answered with Yes. The successful uploads add none.
    EXPECT_EQ(driver_->Messages().size(), 2u);
    expectNoSecret(server.password());
    // The server's own log must not show the password either.
    EXPECT_EQ(server.log().find(server.password()), std::string::npos);
}

TEST_F(Transfer, AnEmptyFileUploadsWithoutProgress) {
    FtpServer server;
    WriteFile(local_.file("empty.zip"), "");
    CFTPTransferDlg dlg;
    prepare(dlg, server, local_.file("empty.zip"), "empty.zip");
    // Filled in by the handler, which reads the window text while DoModal has not yet returned.
    std::string caption;
    driver_->QueueDialog("CFTPTransferDlg", [&](ui::Dialog& d) {
        PumpUntil([&] { return d.isEnded(); });
        caption = d.GetWindowText();
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(caption, "正在上传文件");  // no percentage was ever shown
    // With no content to compare, the name in the login folder is the proof that the file was
    // created.
    EXPECT_EQ(server.files(), std::vector<std::string>{"empty.zip"});
}

TEST_F(Transfer, CancelInTheMiddleEndsSilentlyAndDropsAPartialDownload) {
    // The server moves data slowly, so the transfer is surely still running
    // when the first block has gone.
    FtpServer server({.tls = true, .throttleBytesPerSecond = 64 * 1024});
    // 4 MiB at 64 KiB a second takes about 64 seconds, longer than the 60 seconds PumpUntil waits.
    // A cancel without effect therefore shows up as a failure and cannot pass as a transfer that
    // finished by itself.
    const std::string big(4 * 1024 * 1024, 'b');
    WriteFile(local_.file("big.zip"), big);
    // Written straight into the login folder, as the source for the download round.
    WriteFile(server.file("remote.zip"), big);
    for (bool download : {false, true}) {
        SCOPED_TRACE(download ? "download" : "upload");
        CFTPTransferDlg dlg;
        // The two rounds use different names on both sides, so the part of big.zip left by the
        // cancelled upload cannot get in the way of the download.
        prepare(dlg, server, local_.file(download ? "fetched.zip" : "big.zip"), download ? "remote.zip" : "big.zip");
        // Has to follow prepare, which sets the field to false.
        dlg.m_download = download;
        std::string statusBefore, statusAfter;
        // Starts as true so that a handler that stops early fails the check below.
        bool cancelEnabled = true;
        driver_->QueueDialog("CFTPTransferDlg", [&](ui::Dialog& d) {
            auto* bar = d.Item<ui::ProgressCtrl>(CFTPTransferDlg::IDC_PROGRESS);
            // A position above 0 means data have moved. isEnded() is in the condition so that a
            // transfer that fails at once does not wait for the guard.
            PumpUntil([&] { return d.isEnded() || bar->GetPos() > 0; });
            // Inside the lambda a failed ASSERT leaves the handler only. The test goes on, and the
            // empty status texts then fail too.
            ASSERT_FALSE(d.isEnded());
            statusBefore = d.GetDlgItemText(CFTPTransferDlg::IDC_STATUS);
            EXPECT_TRUE(d.PressButton(ui::IDCANCEL));
            // Read before events are pumped again, so the new text and the disabled button must
            // come from the button press itself and not from the worker's end.
            statusAfter = d.GetDlgItemText(CFTPTransferDlg::IDC_STATUS);
            cancelEnabled = d.GetDlgItem(ui::IDCANCEL)->IsWindowEnabled();
            PumpUntil([&] { return d.isEnded(); });
        });
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
        EXPECT_EQ(statusBefore, download ? "正在接收文件" : "正在上传文件");
        EXPECT_EQ(statusAfter, "正在取消传输...");
        EXPECT_FALSE(cancelEnabled);
        EXPECT_TRUE(driver_->Messages().empty());
    }
    // The download had received some data when it was cancelled, so this shows that the partial
    // local file was removed.
    EXPECT_FALSE(std::ifstream(local_.file("fetched.zip")).good());
}

TEST_F(Transfer, EachFailureShowsItsEntryAndEndsWithCancel) {
    // Both servers live through all the cases, each with a random password of its own. That is why
    // the cases for the plain server replace the password along with the port.
    FtpServer tls;
    FtpServer plain({.tls = false});
    ASSERT_TRUE(tls.running() && plain.running());
    WriteFile(local_.file("r.zip"), "report");
    struct Case {
        const char* what;
        // Applied after prepare, so each case states just what differs from a working TLS upload.
        std::function<void(CFTPTransferDlg&)> setUp;
        std::string message;  // "" : no message, the transfer succeeds
        // The log line's words: libcurl's, which the message leaves out.
        std::string logged = {};
    } cases[] = {
        {"a name that does not resolve",
         [&](CFTPTransferDlg& d) { d.m_server = "zunro-no-such-host.invalid"; },
         "连接服务器时出现错误，错误: 6", "Could not resolve host: zunro-no-such-host.invalid (6)"},
        {"a server without TLS",
         [&](CFTPTransferDlg& d) { d.m_port = static_cast<uint16_t>(plain.port()); d.m_password = plain.password(); },
         "连接服务器时出现错误，错误: 64\n服务器拒绝或不支持 TLS 加密连接。若要以明文 FTP 发送，请在 bugreport.ini 的 "
         "[UPLOAD] 节中设置 AllowPlainFtp=1。",
         "Requested SSL level failed (64)"},
        {"a server without TLS where plain FTP is allowed",
         [&](CFTPTransferDlg& d) {
             d.m_port = static_cast<uint16_t>(plain.port());
             d.m_password = plain.password();
             d.m_allowPlainFtp = true;
         },
         ""},
        {"a certificate nobody vouches for",
         [&](CFTPTransferDlg& d) { d.m_caFile.clear(); },
         "连接服务器时出现错误，错误: 60", "SSL certificate problem: self-signed certificate (60)"},
        {"a wrong password",
         [&](CFTPTransferDlg& d) { d.m_password = "not-" + tls.password(); },
         "连接服务器时出现错误，错误: \n530 Authentication failed.", "server: 530 Authentication failed."},
        {"a local file that is not there",
         [&](CFTPTransferDlg& d) { d.m_localFile = local_.file("gone.zip"); },
         "打开待上传文件出错，错误：2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes the count of one message below hold for this case alone.
        driver_->ClearMessages();
        CFTPTransferDlg dlg;
        prepare(dlg, tls, local_.file("r.zip"), "r.zip");
        c.setUp(dlg);
        // An error message needs an answer waiting for it. The case that succeeds shows none, so
        // nothing is queued.
        if (!c.message.empty()) driver_->Answer(ui::IDOK);
        ::testing::internal::CaptureStderr();
        // rfind with position 0 tests for a prefix. The missing local file is reported before the
        // dialog opens, so run() would queue a handler that no dialog picks up.
        if (c.message.rfind("打开待上传文件", 0) == 0) {
            EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);  // refused before the dialog runs
        } else {
            EXPECT_EQ(run(dlg), c.message.empty() ? ui::IDOK : ui::IDCANCEL);
        }
        // Fetched before any check that could leave the loop, because the capture has to be ended
        // before the next round starts another.
        const std::string log = ::testing::internal::GetCapturedStderr();
        if (!c.logged.empty()) {
            EXPECT_NE(log.find("zunro: FTP upload of r.zip at "), std::string::npos) << log;
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
        // The wrong password of one case is "not-" followed by the real one, so this search would
        // find that one in the log as well.
        EXPECT_EQ(log.find(tls.password()), std::string::npos);
        EXPECT_EQ(log.find(plain.password()), std::string::npos);
        if (c.message.empty()) {
            EXPECT_TRUE(driver_->Messages().empty());
        } else {
            ASSERT_EQ(driver_->Messages().size(), 1u);
            EXPECT_EQ(driver_->Messages()[0].text, c.message);
        }
        expectNoSecret(tls.password());
        expectNoSecret(plain.password());
    }
    // The one file comes from the case where plain FTP is allowed. The refused attempts, on either
    // server, must not have left even an empty file.
    EXPECT_EQ(plain.files(), std::vector<std::string>{"r.zip"});
    EXPECT_TRUE(tls.files().empty());
}

// The dialog with what it showed kept: every caption from its first, and the
// progress bar as the window left it. A fast transfer on a busy machine can
// end the dialog before the test's handler gets its turn, so nothing here
// waits for that turn to look.
class WatchedTransferDlg : public CFTPTransferDlg {
public:
    std::vector<std::string> captions;
    // The value -1 remains if the window goes without a progress bar being read.
    int barPos = -1, barMax = -1;
    bool showed(const std::string& text) const {
        return std::find(captions.begin(), captions.end(), text) != captions.end();
    }

protected:
    bool OnInitDialog() override {
        // The first title is stored and the signal connected before the base class initialises, so
        // titles set during that call are recorded too.
        captions.push_back(widget()->windowTitle().toStdString());
        // The widget is also the context object, so the connection ends with it and the lambda is
        // not called for a window that is gone.
        QObject::connect(widget(), &QWidget::windowTitleChanged, widget(),
                         [this](const QString& t) { captions.push_back(t.toStdString()); });
        return CFTPTransferDlg::OnInitDialog();
    }
    void OnDestroy() override {
        // The bar is read before the base class handles the destruction, while the control can
        // still be asked.
        if (auto* bar = Item<ui::ProgressCtrl>(IDC_PROGRESS)) {
            barPos = bar->GetPos();
            int low = 0;
            bar->GetRange(low, barMax);
        }
        CFTPTransferDlg::OnDestroy();
    }
};

TEST_F(Transfer, TheCaptionSaysAllDoneOnlyOnceTheServerHasConfirmedIt) {
    // More than one block and one percent step, and small enough to go whole
    // into the connection's buffers of a server that does not read it.
    const std::string data(60000, 'p');
    WriteFile(local_.file("r.zip"), data);
    // 99% stands for everything handed to the connection, 100% for the server's confirmation.
    const std::string done = " 已完成 100% of r.zip", almost = " 已完成 99% of r.zip";
    struct Case {
        const char* what;
        bool stalled;  // everything is handed to the connection, and nothing is confirmed
    } cases[] = {{"a server that takes the file", false}, {"a server that stops reading", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        driver_->ClearMessages();
        FtpServer server({.tls = true, .stallUploads = c.stalled});
        ASSERT_TRUE(server.running());
        WatchedTransferDlg dlg;
        prepare(dlg, server, local_.file("r.zip"), "r.zip");
        driver_->QueueDialog("CFTPTransferDlg", [&](ui::Dialog& d) {
            // Either caption ends this wait. A normal upload may stop here at 99%, and the second
            // wait then sees it through to the end.
            PumpUntil([&] { return d.isEnded() || dlg.showed(almost) || dlg.showed(done); });
            // The stalled upload waits for a reply that never comes: the user gives up.
            if (c.stalled && !d.isEnded()) d.PressButton(ui::IDCANCEL);
            PumpUntil([&] { return d.isEnded(); });
        });
        EXPECT_EQ(dlg.DoModal(), c.stalled ? ui::IDCANCEL : ui::IDOK);
        EXPECT_TRUE(driver_->Messages().empty());
        ASSERT_FALSE(dlg.captions.empty());
        if (c.stalled) {
            // The pair shows that the bytes alone bring the caption to 99%, and that it stays
            // there while the confirmation is outstanding.
            EXPECT_TRUE(dlg.showed(almost));  // all of it went out
            EXPECT_FALSE(dlg.showed(done));
        } else {
            EXPECT_EQ(dlg.captions.back(), done);
            // The bar counts in units of 1024 bytes. The position is rounded down, 60000 / 1024 =
            // 58, while the maximum is rounded to the nearest, 60512 / 1024 = 59, so a complete
            // upload of this size ends one step short of the maximum.
            EXPECT_EQ(dlg.barPos, 60000 / 1024);
            EXPECT_EQ(dlg.barMax, (60000 + 512) / 1024);
            EXPECT_EQ(ReadFile(server.file("r.zip")), data);
        }
    }
}

TEST_F(Transfer, ADownloadFetchesTheFileAndAMissingOneLeavesNothing) {
    FtpServer server;
    WriteFile(server.file("there.bin"), std::string(3000, 'd'));
    {
        CFTPTransferDlg dlg;
        prepare(dlg, server, local_.file("there.bin"), "there.bin");
        dlg.m_download = true;
        EXPECT_EQ(run(dlg), ui::IDOK);
    }
    EXPECT_EQ(ReadFile(local_.file("there.bin")), std::string(3000, 'd'));
    {
        CFTPTransferDlg dlg;
        prepare(dlg, server, local_.file("missing.bin"), "missing.bin");
        dlg.m_download = true;
        // Closes the error message that the missing file brings up.
        driver_->Answer(ui::IDOK);
        EXPECT_EQ(run(dlg), ui::IDCANCEL);
    }
    ASSERT_EQ(driver_->Messages().size(), 1u);
    // Compared up to the reply code 550 only, as the words after it are the server's.
    EXPECT_EQ(driver_->Messages()[0].text.rfind("打开文件错误, 错误信息: \n550", 0), 0u) << driver_->Messages()[0].text;
    // A failed download must not leave an empty local file that looks like a result.
    EXPECT_FALSE(std::ifstream(local_.file("missing.bin")).good());
}

TEST(TransferTexts, AmountsAndTimesFollowTheirThresholds) {
    // The unit changes at exact powers of 1024, before rounding: 1048575 bytes is still below 1 MB
    // and rounds to "1024.0 KB", and one byte more gives "1.00 MB". 5 * 1048576 + 524288 is five
    // and a half, hence "5.50 MB".
    struct Amount {
        long long bytes;
        const char* text;
    } amounts[] = {{0, "0 Bytes"},       {1023, "1023 Bytes"},   {1024, "1.0 KB"},
                   {1048575, "1024.0 KB"}, {1048576, "1.00 MB"}, {5 * 1048576 + 524288, "5.50 MB"}};
    for (const Amount& a : amounts) EXPECT_EQ(TransferAmountText(a.bytes), a.text) << a.bytes;
    // Zero seconds are left out after whole minutes, and there is no unit above the minute, so
    // 3600 gives "60 分".
    struct Time {
        long long seconds;
        const char* text;
    } times[] = {{0, "0 秒"}, {59, "59 秒"}, {60, "1 分"}, {61, "1 分 1 秒"}, {3600, "60 分"}};
    for (const Time& t : times) EXPECT_EQ(TransferTimeText(t.seconds), t.text) << t.seconds;
    EXPECT_EQ(TransferText(13, "45", "a.zip"), " 已完成 45% of a.zip");
    // A finished text can serve as an argument of another, here the amounts inside the remaining
    // time.
    EXPECT_EQ(TransferText(24, "3 秒", TransferText(15, "1.0 KB", "2.0 KB")), "3 秒 (1.0 KB of 2.0 KB 已下载)");
}

}  // namespace
}  // namespace sgt
