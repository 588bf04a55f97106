/*
 * Finds the page of a help file that covers a topic and shows it in a text browser. The pages are
 * HTML files in a folder beside the help file, and a topic without its own page falls back to
 * index.html. While a test driver is active the request is recorded there and no window opens.
 */
#include "ui/help.h"

#include <QTextBrowser>
#include <QUrl>

#include <filesystem>
#include <system_error>

#include "qt_util.h"
#include "ui/test_driver.h"

namespace ui {
using detail::q;

namespace {

namespace fs = std::filesystem;

bool isPage(const fs::path& p) {
    std::error_code ec;
    // With an error code a failed lookup counts as no page instead of throwing.
    return fs::is_regular_file(p, ec);
}

// One viewer for the process, as the help program keeps one window.
QTextBrowser*& viewer() {
    static QTextBrowser* window = nullptr;
    return window;
}

}  // namespace

std::string HelpPagePath(const std::string& helpFile, const std::string& topic) {
    if (helpFile.empty()) return {};
    fs::path folder = fs::path(helpFile).replace_extension(".help");
    // A topic is a name, never a path: a stray separator cannot reach
    // another folder.
    if (!topic.empty() && topic.find_first_of("/\\") == std::string::npos && topic != "." &&
        topic != "..") {
        // docs/app.hlp with topic print gives docs/app.help/print.html.
        fs::path page = folder / (topic + ".html");
        if (isPage(page)) return page.string();
    }
    fs::path contents = folder / "index.html";
    return isPage(contents) ? contents.string() : std::string{};
}

bool ShowHelp(const std::string& helpFile, const std::string& topic) {
    const std::string page = HelpPagePath(helpFile, topic);
    if (TestDriver* driver = TestDriver::Active()) {
        driver->RecordHelp(helpFile, topic, page);
        return !page.empty();
    }
    if (page.empty()) return false;
    QTextBrowser*& window = viewer();
    if (!window) {
        window = new QTextBrowser;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setOpenLinks(true);
        window->resize(640, 480);
        // Closing deletes the window, so the shared pointer is cleared for the next call to build
        // a new one.
        QObject::connect(window, &QObject::destroyed, [] { viewer() = nullptr; });
    }
    window->setSource(QUrl::fromLocalFile(q(page)));
    window->setWindowTitle(window->documentTitle().isEmpty() ? q(helpFile) : window->documentTitle());
    window->show();
    window->raise();
    window->activateWindow();
    return true;
}

}  // namespace ui
