// The error report as the CAD modules open it: ShowErrorRptDlg driven
// headless, its attachments, the zip it uploads to a local FTPS server, and
// what stays behind in the temp folder, on both engines.
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

#include "net_support.h"
#include "sg_support.h"
#include "testing/python.h"
#include "ui/controls.h"
#include "ui/choosers.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "win/paths.h"

namespace sgt {
namespace {

// The ids of two dialogs in one list: IDC_LIST, IDC_ADD, IDC_REMOVE and IDC_FOLDER are used on the
// attachment dialog, the others on the report dialog.
enum : int { IDC_DESCRIPTION = 1008, IDC_NAME = 1010, IDC_DEPARTMENT = 1011, IDC_EMAIL = 1012, IDC_PHONE = 1013,
             IDC_LINK = 1016, IDC_SEND = 1022, IDC_LIST = 1017, IDC_ADD = 1018, IDC_REMOVE = 1019, IDC_FOLDER = 1021 };

// Sends only the release of the left button, which is enough for the link. sendEvent returns after
// the event has been handled, so the attachment dialog runs inside this call and its handler must
// be queued before it.
void click(ui::Dialog& d, int id) {
    QWidget* w = d.GetDlgItem(id)->widget();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// "name<TAB>content" per entry of the archive, as Python's zipfile reads it,
// the content as Python writes a string, so that a line end in it shows and
// its end is plain; UserLog.txt is decoded as GBK, the others as UTF-8, and
// a byte that does not belong fails the reading.
std::string zipEntries(const std::string& zipPath) {
    std::string out;
    // The path reaches the script as argv[1]. testzip checks the checksum of each entry, and
    // infolist keeps the order of the archive, so comparing the output also checks the order in
    // which the files were added.
    zt::RunPython({"-c",
                   "import sys, zipfile\n"
                   "z = zipfile.ZipFile(sys.argv[1])\n"
                   "assert z.testzip() is None\n"
                   "for i in z.infolist():\n"
                   "    text = z.read(i).decode('gbk' if i.filename == 'UserLog.txt' else 'utf-8')\n"
                   "    print(i.filename + '\\t' + repr(text))",
                   zipPath},
                  &out);
    return out;
}

class ErrorReport : public EngineTest {
protected:
    // Gives user 10 and the company known values: the missing second phone must show as an empty
    // part after the slash, and the blanks around the company name must not reach the name of the
    // zip.
    void SetUp() override {
        EngineTest::SetUp();
        // A skip inside the base SetUp leaves only that function, so without this check the lines
        // below would go on in a test that has been skipped.
        if (IsSkipped()) return;
        sql("UPDATE users SET email = 'zhang@example.cn', phone1 = '6688', phone2 = NULL WHERE userid = 10;"
            "UPDATE setupdesk SET zusys_value = ' 测试院 ' WHERE zusys_name = 'CompanyName';");
        SetLoggedInUser(kOwner);
        // File names are appended to this path without a separator, so it has to end with one.
        temp_ = win::GetTolvarTempDir();
        report_ = SG_BIND(lib(), ShowErrorRptDlg);
        ASSERT_TRUE(report_);
    }

    // The report server and the upload account of the installation.
    void useServer(const FtpServer& server, const std::string& value = {}) {
        // Without a value the setting points at the local test server and its port; a value
        // replaces the whole host:port text.
        sql("UPDATE setupdesk SET zusys_value = '" + (value.empty() ? "127.0.0.1:" + std::to_string(server.port()) : value) +
            "' WHERE zusys_name = 'Zunro Bug Report Server';");
        const std::string ini = catalog().configDir() + "/bugreport.ini";
        // Holds the password, so its mode is narrowed to 0600 straight after writing; a file that
        // others may read would be ignored, and the account with it. CaFile names the test
        // certificate, against which the server's is checked.
        WriteFile(ini, "[UPLOAD]\nuser=" + server.user() + "\npassword=" + server.password() + "\nCaFile=" +
                           Certificate().cert + "\n");
        ::chmod(ini.c_str(), 0600);
    }

    // Queues one file chooser, used up by one press of the add button. The path is captured by
    // value because the handler runs after this function has returned.
    void queueAdd(const std::string& path) {
        driver().QueueDialog("CFileDialog", [path](ui::Dialog& d) {
            static_cast<ui::PathChooser&>(d).Choose(path);
            d.PressButton(ui::IDOK);
        });
    }

    // Opens the report, types the description and sends it; the one message
    // after the transfer is answered.
    void sendReport(const std::string& description) {
        // The outer handler queues the transfer dialog and the answer to the final message before
        // it presses send, since both come up while that press is still running.
        driver().QueueDialog("CErrorReportDlg", [this, description](ui::Dialog& d) {
            d.SetDlgItemText(IDC_DESCRIPTION, description);
            // The transfer dialog ends by itself, so the handler only keeps events running until
            // then; returning earlier would not wait for the transfer.
            driver().QueueDialog("CFTPTransferDlg", [](ui::Dialog& t) { PumpUntil([&] { return t.isEnded(); }); });
            driver().Answer(ui::IDOK);
            d.PressButton(IDC_SEND);
        });
        report_();
    }

    // True when a file of this name in the temp folder can be opened for reading.
    bool inTemp(const std::string& name) const { return std::ifstream(temp_ + name).good(); }

    std::string temp_;
    ShowErrorRptDlg_t report_ = nullptr;
    // The attachments live in a folder of their own, apart from the temp folder whose leftovers
    // the tests check.
    zt::TempDir files_{"sg-attach"};
};

TEST_P(ErrorReport, SendsOneZipWithTheLogTheAttachmentsAndUserLogInThatOrder) {
    FtpServer server;
    ASSERT_TRUE(server.running());
    useServer(server);
    // The log that is waiting in the temp folder goes into the zip first, without being attached
    // by the user.
    WriteFile(temp_ + "arxErrorLog.txt", "2026-12-17 FSTAMP a.dxf\n");
    ::mkdir(files_.file("a").c_str(), 0700);
    ::mkdir(files_.file("b").c_str(), 0700);
    // Two files with the same name but different content, so the zip shows whether one has
    // replaced the other.
    WriteFile(files_.file("a/说明.txt"), "first");
    WriteFile(files_.file("b/说明.txt"), "second");

    driver().QueueDialog("CErrorReportDlg", [&](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "错误报告");
        EXPECT_EQ(d.GetDlgItemText(IDC_NAME), "张工");
        EXPECT_EQ(d.GetDlgItemText(IDC_DEPARTMENT), "设计院");
        EXPECT_EQ(d.GetDlgItemText(IDC_EMAIL), "zhang@example.cn");
        EXPECT_EQ(d.GetDlgItemText(IDC_PHONE), "6688 / ");
        d.SetDlgItemText(IDC_PHONE, "6688");
        // Blanks and line ends around the text are dropped and the inner line feed becomes CR LF:
        // UserLog.txt below has 入库时出错, CR LF, 第二行 and then the fixed block.
        d.SetDlgItemText(IDC_DESCRIPTION, "  入库时出错\n第二行 \n ");
        // The choosers are taken in the order of queuing, one for each press of the add button in
        // the attachment dialog below.
        queueAdd(files_.file("a/说明.txt"));
        queueAdd(files_.file("b/说明.txt"));
        driver().QueueDialog("CAttachmentDlg", [](ui::Dialog& a) {
            EXPECT_TRUE(a.PressButton(IDC_ADD));
            EXPECT_TRUE(a.PressButton(IDC_ADD));
            EXPECT_EQ(a.Item<ui::ListCtrl>(IDC_LIST)->GetItemCount(), 2);
            a.PressButton(ui::IDOK);
        });
        // Opens the attachment dialog and returns once it has closed, so both files are attached
        // before the report is sent.
        click(d, IDC_LINK);
        driver().QueueDialog("CFTPTransferDlg", [](ui::Dialog& t) { PumpUntil([&] { return t.isEnded(); }); });
        driver().Answer(ui::IDOK);
        EXPECT_TRUE(d.PressButton(IDC_SEND));
    });
    report_();

    ASSERT_EQ(driver().Messages().size(), 1u);
    EXPECT_EQ(driver().Messages()[0].text, "已发送错误报告至澜舟公司,非常感谢您的协助");
    EXPECT_EQ(driver().Messages()[0].caption, "提示信息");
    const std::vector<std::string> files = server.files();
    // Stops here when nothing has arrived, since the checks below read the first file name.
    ASSERT_EQ(files.size(), 1u);
    // "<company><y-m-d h-m-s>-<random>.zip", the company trimmed.
    EXPECT_EQ(files[0].rfind("测试院20", 0), 0u) << files[0];
    EXPECT_EQ(files[0].substr(files[0].size() - 4), ".zip");
    // Both attachments keep their one name; UserLog.txt is GBK with CR LF
    // line ends and nothing after the e-mail address.
    EXPECT_EQ(zipEntries(server.file(files[0])),
              "arxErrorLog.txt\t'2026-12-17 FSTAMP a.dxf\\n'\n"
              "说明.txt\t'first'\n"
              "说明.txt\t'second'\n"
              "UserLog.txt\t'入库时出错\\r\\n第二行\\r\\n\\r\\n\\r\\n\\r\\n"
              "*****************User Infor************************\\r\\n"
              " 姓名: 张工\\r\\n 部门: 设计院\\r\\n 电话: 6688\\r\\n Email: zhang@example.cn'\n");
    // The logs are gone once the zip holds them, the zip once it has arrived.
    EXPECT_FALSE(inTemp("arxErrorLog.txt"));
    EXPECT_FALSE(inTemp("UserLog.txt"));
    EXPECT_FALSE(inTemp(files[0]));
    // The password must show up neither in a message to the user nor in what the server logged.
    for (const auto& m : driver().Messages()) EXPECT_EQ(m.text.find(server.password()), std::string::npos);
    EXPECT_EQ(server.log().find(server.password()), std::string::npos);
}

TEST_P(ErrorReport, AttachmentsKeepTheSizeLimitAtItsEdgeAndShowTheirSizes) {
    FtpServer server;
    useServer(server);
    // The sizes shown below fit bytes times 1.024, counted in thousands: 1024 gives 1048.576,
    // shown as 1.05 KB. By the same factor 5859375 bytes are exactly 6000000, the largest size
    // accepted, and one byte more is over the limit.
    struct File {
        const char* name;
        long long bytes;
    } made[] = {{"kb.bin", 1024}, {"mb.bin", 2000000}, {"edge.bin", 5859375}, {"over.bin", 5859376}};
    for (const File& f : made) {
        WriteFile(files_.file(f.name), "");
        ASSERT_EQ(::truncate(files_.file(f.name).c_str(), f.bytes), 0);  // sparse: nothing is written
    }
    // Where file names are case-sensitive this is a second file beside kb.bin, yet the attachment
    // list treats it as the same one.
    WriteFile(files_.file("KB.BIN"), "");
    // Filled inside the handlers and checked after the report has closed.
    std::vector<std::string> names, sizes, folderAfterAdd;
    driver().QueueDialog("CErrorReportDlg", [&](ui::Dialog& d) {
        // With the KB.BIN chooser below this makes five, one for each press in the loop of the
        // attachment dialog.
        for (const File& f : made) queueAdd(files_.file(f.name));
        queueAdd(files_.file("KB.BIN"));  // the first one's name in other letters
        driver().QueueDialog("CAttachmentDlg", [&](ui::Dialog& a) {
            auto* list = a.Item<ui::ListCtrl>(IDC_LIST);
            EXPECT_EQ(list->GetColumnText(0), "文件名");
            EXPECT_EQ(list->GetColumnText(1), "文件大小");
            const int width = list->widget()->width();
            EXPECT_GT(width, 300);
            // Two thirds and one third of the list's width, each rounded down by the integer
            // division.
            EXPECT_EQ(list->GetColumnWidth(0), width * 2 / 3);
            EXPECT_EQ(list->GetColumnWidth(1), width / 3);
            driver().Answer(ui::IDOK);  // the 6m message
            // Only over.bin brings up a message, so one answer is enough for the five presses;
            // KB.BIN is passed over without one.
            for (int i = 0; i < 5; ++i) a.PressButton(IDC_ADD);
            folderAfterAdd.push_back(a.GetDlgItemText(IDC_FOLDER));
            for (int r = 0; r < list->GetItemCount(); ++r) {
                names.push_back(list->GetItemText(r, 0));
                sizes.push_back(list->GetItemText(r, 1));
            }
            // Removing the middle row asks, then selects the row now in its place.
            list->SetItemSelected(list->GetItemCount() - 1, false);
            // Row 1 is mb.bin, named in the question below. Once it is gone, edge.bin moves up
            // from row 2 to row 1 and takes the selection.
            list->SetItemSelected(1, true);
            driver().Answer(ui::IDYES);
            EXPECT_TRUE(a.PressButton(IDC_REMOVE));
            EXPECT_EQ(list->GetItemCount(), 2);
            EXPECT_EQ(list->GetSelectedItems(), std::vector<int>{1});
            a.PressButton(ui::IDOK);
        });
        click(d, IDC_LINK);
        // The list is rebuilt from the report's attachments each time.
        driver().QueueDialog("CAttachmentDlg", [&](ui::Dialog& a) {
            auto* list = a.Item<ui::ListCtrl>(IDC_LIST);
            EXPECT_EQ(list->GetItemCount(), 2);
            // EXPECT does not stop the handler, so the rows are read only if they exist; that way
            // the dialog still reaches its closing button.
            if (list->GetItemCount() == 2) {
                EXPECT_EQ(list->GetItemText(0, 0), "kb.bin");
                EXPECT_EQ(list->GetItemText(1, 0), "edge.bin");
            }
            a.PressButton(ui::IDOK);
        });
        click(d, IDC_LINK);
        d.PressButton(ui::IDCANCEL);
    });
    report_();
    // Where the user goes the 6m message closed the over-long file, and the
    // same file in other letters was taken as already there.
    EXPECT_EQ(names, (std::vector<std::string>{"kb.bin", "mb.bin", "edge.bin"}));
    EXPECT_EQ(sizes, (std::vector<std::string>{"1.05 KB", "2.05 MB", "6.00 MB"}));
    EXPECT_EQ(folderAfterAdd, std::vector<std::string>{files_.path()});
    const std::vector<std::string> texts = driver().MessageTexts();
    // One message for the size limit and one for the removal, in that order; a message for KB.BIN
    // would make it three.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "附件大于6m，因为带宽和服务器资源的限制，无法接受超过6m的附件\r\n\r\n"
                        "请您将问题尽量详细描述下来，我们会尽快与您联系");
    EXPECT_EQ(texts[1], "确认移除当前文件:mb.bin?");
    // Both boxes have an empty caption, not the program's name.
    EXPECT_EQ(driver().Messages()[0].caption, "");
    EXPECT_EQ(driver().Messages()[1].caption, "");
    EXPECT_TRUE(server.files().empty());  // 不发送 sends nothing
}

TEST_P(ErrorReport, ABlankDescriptionKeepsTheDialogOpenAndNoServerSettingClosesIt) {
    FtpServer server;
    useServer(server);
    driver().QueueDialog("CErrorReportDlg", [&](ui::Dialog& d) {
        // Spaces, tabs and line ends alone count as no description.
        d.SetDlgItemText(IDC_DESCRIPTION, " \r\n\t \n");
        driver().Answer(ui::IDOK);
        EXPECT_TRUE(d.PressButton(IDC_SEND));
        // The press was accepted, but the dialog is still open, so the handler has to cancel it to
        // let the report return.
        EXPECT_FALSE(d.isEnded());
        d.PressButton(ui::IDCANCEL);
    });
    report_();
    ASSERT_EQ(driver().Messages().size(), 1u);
    EXPECT_EQ(driver().Messages()[0].text, "请描述您遇到的问题或需要我们提供何种帮助");
    EXPECT_EQ(driver().Messages()[0].caption, "提示信息");
    EXPECT_TRUE(server.files().empty());
    // The description is checked before anything is written, so the refused send leaves no user
    // log behind.
    EXPECT_FALSE(inTemp("UserLog.txt"));

    // The second half counts its messages from zero.
    driver().ClearMessages();
    // Written directly, because useServer takes an empty value to mean the local server's address.
    sql("UPDATE setupdesk SET zusys_value = '' WHERE zusys_name = 'Zunro Bug Report Server';");
    driver().Answer(ui::IDOK);
    report_();  // no handler runs: the dialog closes while it opens
    ASSERT_EQ(driver().Messages().size(), 1u);
    EXPECT_EQ(driver().Messages()[0].text, "无法获得错误报告服务器地址！");
    EXPECT_EQ(driver().Messages()[0].icon(), ui::MB_ICONWARNING);
}

TEST_P(ErrorReport, AZipThatCannotBeWrittenEndsTheSendAndKeepsTheLogs) {
    FtpServer server;
    useServer(server);
    WriteFile(temp_ + "arxErrorLog.txt", "log");
    WriteFile(files_.file("soon-gone.txt"), "x");
    driver().QueueDialog("CErrorReportDlg", [&](ui::Dialog& d) {
        d.SetDlgItemText(IDC_DESCRIPTION, "问题");
        // The chooser only hands over the path. The file is opened when the zip is made, which is
        // why it can vanish in between.
        queueAdd(files_.file("soon-gone.txt"));
        driver().QueueDialog("CAttachmentDlg", [](ui::Dialog& a) {
            a.PressButton(IDC_ADD);
            a.PressButton(ui::IDOK);
        });
        click(d, IDC_LINK);
        // Removed after it was attached and before the send, so making the zip fails on this file.
        std::remove(files_.file("soon-gone.txt").c_str());
        driver().Answer(ui::IDOK);
        d.PressButton(IDC_SEND);
    });
    report_();
    ASSERT_EQ(driver().Messages().size(), 1u);
    EXPECT_EQ(driver().Messages()[0].text, "打开待上传文件出错，错误：2");
    // The logs are deleted only after a finished zip. The user log had already been written when
    // the failure came, so both files are still there.
    EXPECT_TRUE(inTemp("arxErrorLog.txt"));
    EXPECT_TRUE(inTemp("UserLog.txt"));
    // The send ends before a connection is made; no handler is queued for a transfer dialog.
    EXPECT_TRUE(server.files().empty());
}

TEST_P(ErrorReport, AServerThatCannotBeFoundEndsWithTheConnectMessageAndKeepsTheZip) {
    FtpServer server;
    // The top-level name invalid is reserved and never resolves, so the lookup fails without
    // depending on the network. The local server only supplies the account for the settings file.
    useServer(server, "zunro-no-such-host.invalid:2121");
    sendReport("问题");
    ASSERT_EQ(driver().Messages().size(), 1u);
    EXPECT_EQ(driver().Messages()[0].text, "连接服务器时出现错误，错误: 6");
    EXPECT_EQ(driver().Messages()[0].text.find(server.password()), std::string::npos);
    // The zip waits in the temp folder for another try.
    bool zipLeft = false;
    // The name holds the time and a random part, so the folder is searched for a file that begins
    // with the company's name.
    for (const std::string& name : {std::string("测试院")})
        if (DIR* dir = ::opendir(temp_.c_str())) {
            while (dirent* e = ::readdir(dir)) zipLeft = zipLeft || std::string(e->d_name).rfind(name, 0) == 0;
            ::closedir(dir);
        }
    EXPECT_TRUE(zipLeft);
}

TEST_P(ErrorReport, TheUploadSettingsFileDecidesAccountAndPlainFtpOnlyWhenPrivate) {
    // One server without TLS and one with it, both kept running through all the cases.
    FtpServer plain({.tls = false});
    FtpServer tls;
    ASSERT_TRUE(plain.running() && tls.running());
    const std::string ini = catalog().configDir() + "/bugreport.ini";
    struct Case {
        const char* what;
        // Held by reference, so a case uses the running server and its collected files, not a
        // copy.
        const FtpServer& server;
        std::string settings;
        mode_t mode;
        std::string message;  // after the transfer; the thank-you when sent
    } cases[] = {
        {"plain FTP allowed", plain, "AllowPlainFtp=1\n", 0600, "已发送错误报告至澜舟公司,非常感谢您的协助"},
        // The refusal names the reason and the setting that allows plain FTP.
        {"plain FTP not allowed", plain, "", 0600,
         "连接服务器时出现错误，错误: 64\n服务器拒绝或不支持 TLS 加密连接。若要以明文 FTP 发送，请在 bugreport.ini 的 "
         "[UPLOAD] 节中设置 AllowPlainFtp=1。"},
        // Readable by others: the whole file is ignored, certificate and password with it.
        {"a file others may read", tls, "", 0644, "连接服务器时出现错误，错误: 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass compares the whole list of messages, so those of the pass before must be gone.
        driver().ClearMessages();
        // Sets the server address and writes a standard settings file. The lines below replace
        // that file with the case's own settings and mode, so they have to come after it.
        useServer(c.server);
        WriteFile(ini, "[UPLOAD]\nuser=" + c.server.user() + "\npassword=" + c.server.password() + "\nCaFile=" +
                           Certificate().cert + "\n" + c.settings);
        ::chmod(ini.c_str(), c.mode);
        sendReport("问题");
        EXPECT_EQ(driver().MessageTexts(), std::vector<std::string>{c.message});
        for (const auto& m : driver().Messages()) EXPECT_EQ(m.text.find(c.server.password()), std::string::npos);
    }
    // Only the first case gets through: one file on the plain server for the two cases that used
    // it, and none on the TLS server.
    EXPECT_EQ(plain.files().size(), 1u);
    EXPECT_TRUE(tls.files().empty());
}

TEST_P(ErrorReport, ANobodyReportStartsWithEmptyPersonalFields) {
    FtpServer server;
    useServer(server);
    // Id 0 stands for nobody being logged in.
    SetLoggedInUser(0);
    driver().QueueDialog("CErrorReportDlg", [&](ui::Dialog& d) {
        for (int id : {IDC_NAME, IDC_DEPARTMENT, IDC_EMAIL}) EXPECT_EQ(d.GetDlgItemText(id), "") << id;
        // The phone field joins two numbers with a slash, and the separator stays when both are
        // empty.
        EXPECT_EQ(d.GetDlgItemText(IDC_PHONE), " / ");
        d.PressButton(ui::IDCANCEL);
    });
    report_();
}

TEST_P(ErrorReport, TheLinkTurnsRedUnderTheMouseAndShowsItsTip) {
    FtpServer server;
    useServer(server);
    driver().QueueDialog("CErrorReportDlg", [&](ui::Dialog& d) {
        QWidget* link = d.GetDlgItem(IDC_LINK)->widget();
        // Reads the palette at each call, so it gives the colour of that moment.
        auto colour = [&] { return link->palette().color(QPalette::WindowText); };
        EXPECT_EQ(d.GetDlgItemText(IDC_LINK), "这里");
        EXPECT_EQ(link->toolTip().toStdString(), "点击此处添加附件");
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
        EXPECT_EQ(colour(), QColor(0, 0, 238));
        // The test runs headless, so the mouse is played by events. They are handled before
        // sendEvent returns, and the colour can be checked on the next line.
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
        QCoreApplication::sendEvent(link, &enter);
        EXPECT_EQ(colour(), QColor(255, 0, 0));
        EXPECT_FALSE(link->font().underline());  // the mode is "never" once attached
        QEvent leave(QEvent::Leave);
        // Leaving must bring back the very blue the link had at the start.
        QCoreApplication::sendEvent(link, &leave);
        EXPECT_EQ(colour(), QColor(0, 0, 238));
        d.PressButton(ui::IDCANCEL);
    });
    report_();
}

// Without this line the tests of the fixture would not run on any engine.
ZT_INSTANTIATE_ENGINES(ErrorReport);

}  // namespace
}  // namespace sgt
