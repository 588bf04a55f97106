// F1 in a dialog opens its topic's page; a topic without a page falls back to
// the contents, and a topic can never name a page outside the help folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextBrowser>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ui/dialog.h"
#include "ui/help.h"
#include "ui_fixture.h"

namespace fs = std::filesystem;

namespace {

class HelpTest : public UiTest {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the help files exist only while
        // it is in place.
        UiTest::SetUp();
        dir = fs::path(::testing::TempDir()) / ("help_" + std::to_string(::getpid()));
        fs::create_directories(dir / "ZUNRO.help");
        page(dir / "ZUNRO.help" / "index.html", "contents");
        page(dir / "ZUNRO.help" / "HID_DIR_STAMP.html", "stamp");
        // This page exists beside the help folder, so a topic that climbed out of the folder would
        // find a real file.
        page(dir / "outside.html", "outside");
        // No file of this name is written; the lookup only derives the folder ZUNRO.help from it.
        helpFile = (dir / "ZUNRO.HLP").string();
    }
    void TearDown() override {
        fs::remove_all(dir);
        UiTest::TearDown();
    }
    static void page(const fs::path& p, const char* title) {
        // The stream is a temporary, so the page is flushed and closed by the end of the
        // statement.
        std::ofstream(p) << "<html><head><title>" << title << "</title></head><body>" << title
                         << "</body></html>";
    }
    fs::path dir;
    std::string helpFile;
};

class HelpDlg : public ui::Dialog {
public:
    explicit HelpDlg(std::string helpFile) : ui::Dialog("CHelpDlg", "帮助测试") {
        SetHelpTopic(std::move(helpFile), "HID_DIR_STAMP");
    }
};

}  // namespace

TEST_F(HelpTest, TopicsFallBackToTheContentsAndStayInTheirFolder) {
    const std::string contents = (dir / "ZUNRO.help" / "index.html").string();
    // The pages are full paths. "../outside" would resolve to the outside.html made in SetUp, so
    // getting the contents page proves that the topic was turned down, not that its file was
    // absent.
    const struct {
        const char* topic;
        std::string page;
    } cases[] = {
        {"HID_DIR_STAMP", (dir / "ZUNRO.help" / "HID_DIR_STAMP.html").string()},
        {"HID_DIR_NONE", contents},
        {"", contents},
        {"../outside", contents},
        {"..", contents},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::HelpPagePath(helpFile, c.topic), c.page) << c.topic;
    // With no OTHER.help folder there is not even a contents page to fall back to: the path is
    // empty and ShowHelp reports false.
    EXPECT_EQ(ui::HelpPagePath((dir / "OTHER.HLP").string(), "HID_DIR_STAMP"), "");
    EXPECT_FALSE(ui::ShowHelp((dir / "OTHER.HLP").string(), "HID_DIR_STAMP"));
}

TEST_F(HelpTest, F1InADialogAsksForItsTopic) {
    HelpDlg dlg(helpFile);
    driver.OnDialog("CHelpDlg", [](ui::Dialog& d) {
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        // sendEvent delivers the key before it returns, so the help request is made while the
        // dialog is still open.
        QApplication::sendEvent(d.widget(), &f1);
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    // The driver records the request with the file, the topic and the page it resolved to, so no
    // browser window has to be inspected.
    ASSERT_EQ(driver.HelpRequests().size(), 1u);
    EXPECT_EQ(driver.HelpRequests()[0].helpFile, helpFile);
    EXPECT_EQ(driver.HelpRequests()[0].topic, "HID_DIR_STAMP");
    EXPECT_EQ(driver.HelpRequests()[0].page, (dir / "ZUNRO.help" / "HID_DIR_STAMP.html").string());

    ui::Dialog plain("CPlainDlg");
    driver.OnDialog("CPlainDlg", [](ui::Dialog& d) {
        // A dialog that was given no topic refuses the help key, and the count below stays at the
        // one request made earlier.
        EXPECT_FALSE(d.PressHelp());
        d.EndDialog(ui::IDOK);
    });
    plain.DoModal();
    EXPECT_EQ(driver.HelpRequests().size(), 1u);
}
