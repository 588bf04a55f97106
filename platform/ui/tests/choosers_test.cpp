// The colour, folder and file choosers answered through the driver by their class
// names, as the dialogs that open them would see them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "ui/choosers.h"
#include "ui_fixture.h"

namespace fs = std::filesystem;

namespace {
using ChoosersTest = UiTest;

// Gives a test a fresh tree: root with sub inside it, and elsewhere beside root. The process id
// keeps test programs that run at the same time apart. Within one process the path is the same on
// each call, so what an earlier test left is wiped first, and a second call would delete the tree
// the first one handed out.
fs::path freshFolder() {
    auto dir = fs::temp_directory_path() / ("zunro-ui-choosers-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root" / "sub");
    fs::create_directories(dir / "elsewhere");
    return dir;
}
}  // namespace

TEST_F(ChoosersTest, ColourChooserReturnsThePickedColourOrKeepsTheInitialOne) {
    // The queued answers are used in order, one for each DoModal below: the first dialog is
    // accepted, the second is left by Escape.
    driver.QueueDialog("CColorDialog", [](ui::Dialog& d) {
        auto& c = dynamic_cast<ui::ColorDialog&>(d);
        EXPECT_EQ(c.GetColor(), ui::RGB(255, 0, 0)) << "the chooser opens on the caller's colour";
        c.SetColor(ui::RGB(0, 128, 255));
        EXPECT_TRUE(d.PressButton(ui::IDOK));
    });
    driver.QueueDialog("CColorDialog", [](ui::Dialog& d) {
        dynamic_cast<ui::ColorDialog&>(d).SetColor(ui::RGB(1, 2, 3));
        d.PressEscape();
    });
    ui::ColorDialog picked(ui::RGB(255, 0, 0));
    EXPECT_EQ(picked.DoModal(), ui::IDOK);
    EXPECT_EQ(picked.GetColor(), ui::RGB(0, 128, 255));
    ui::ColorDialog cancelled(ui::RGB(9, 9, 9));
    EXPECT_EQ(cancelled.DoModal(), ui::IDCANCEL);
    // ASSERT rather than EXPECT, because the next lines index the record and would read past its
    // end if a dialog had not been shown.
    ASSERT_EQ(driver.Dialogs().size(), 2u);
    EXPECT_EQ(driver.Dialogs()[0].className, "CColorDialog");
    EXPECT_EQ(driver.Dialogs()[1].result, ui::IDCANCEL);
}

TEST_F(ChoosersTest, FolderChooserReturnsTheChosenFolderUnderItsTitle) {
    auto dir = freshFolder();
    ui::FolderChooser chooser;
    chooser.start = (dir / "root").string();
    chooser.title = "选择备份目录";
    driver.OnDialog("CFolderDialog", [&](ui::Dialog& d) {
        // A dynamic_cast to a reference throws when the type is wrong, so another kind of dialog
        // under this class name cannot pass unnoticed.
        auto& f = dynamic_cast<ui::FolderChooser&>(d);
        EXPECT_EQ(f.start, (dir / "root").string());
        // Choose only names the folder. The dialog judges it when OK is pressed, and chosen is
        // read after DoModal has returned.
        f.Choose((dir / "root" / "sub").string());
        EXPECT_TRUE(d.PressButton(ui::IDOK));
    });
    EXPECT_EQ(chooser.DoModal(), ui::IDOK);
    EXPECT_EQ(chooser.chosen, (dir / "root" / "sub").string());
    ASSERT_EQ(driver.Dialogs().size(), 1u);
    EXPECT_EQ(driver.Dialogs()[0].caption, "选择备份目录");
    fs::remove_all(dir);
}

TEST_F(ChoosersTest, FolderChooserTakesNoFolderOutsideItsRootAndCancelReadsAsFalse) {
    auto dir = freshFolder();
    struct Case {
        fs::path pick;
        const char* why;
    };
    // The first folder exists but lies beside the root; the second would lie inside it but was
    // never created. The third, root/sub/.., is the root spelled another way: it is accepted, so a
    // path is judged by where it leads, and the root itself counts as a valid choice.
    for (const Case& c : {Case{dir / "elsewhere", "outside the root"}, Case{dir / "root" / "missing", "no such folder"},
                          Case{dir / "root" / "sub" / "..", "a path that resolves to the root itself"}}) {
        ui::FolderChooser chooser;
        chooser.root = (dir / "root").string();
        bool okTaken = false;
        driver.QueueDialog("CFolderDialog", [&](ui::Dialog& d) {
            dynamic_cast<ui::FolderChooser&>(d).Choose(c.pick.string());
            d.PressButton(ui::IDOK);
            // A refused OK leaves the dialog open, which isEnded shows. It then has to be
            // cancelled here, since the handler is the only one to answer it.
            okTaken = d.isEnded();
            if (!okTaken) d.PressButton(ui::IDCANCEL);
        });
        int result = chooser.DoModal();
        // Paths compare by their spelling, not by the folder they reach, so this is true for the
        // third case alone.
        bool inside = c.pick == dir / "root" / "sub" / "..";
        EXPECT_EQ(okTaken, inside) << c.why;
        // After a cancel this chooser returns 0, where the colour chooser returns IDCANCEL, so
        // callers can test the result as plain true or false.
        EXPECT_EQ(result, inside ? ui::IDOK : 0) << c.why;
        // The caption stays the default one without a title.
        EXPECT_EQ(driver.Dialogs().back().caption, "打开");
    }
    fs::remove_all(dir);
}

TEST_F(ChoosersTest, AMultipleChoiceIsTakenOnlyWhenEveryFileIsThere) {
    auto dir = freshFolder();
    const auto root = dir / "root";
    // Each stream is a temporary, closed at the end of its statement, so the file is complete on
    // disk before a dialog looks for it. gone.txt is left out on purpose of the second case.
    std::ofstream(root / "a.txt") << "a";
    std::ofstream(root / "b.pdf") << "b";
    struct Case {
        std::vector<std::string> picked;
        bool taken;
    } cases[] = {
        {{(root / "a.txt").string(), (root / "b.pdf").string()}, true},
        {{(root / "a.txt").string(), (root / "gone.txt").string()}, false},
        {{(root / "b.pdf").string()}, true},
    };
    // One missing file refuses the whole choice: a.txt with gone.txt is not cut down to a.txt. A
    // single file is still a valid choice in this mode.
    for (const Case& c : cases) {
        ui::FileOpenDialog dlg;
        dlg.multiSelect = true;
        dlg.initialDir = root.string();
        driver.QueueDialog("CFileDialog", [&](ui::Dialog& d) {
            dynamic_cast<ui::FileOpenDialog&>(d).ChooseFiles(c.picked);
            d.PressButton(ui::IDOK);
            if (!d.isEnded()) d.PressButton(ui::IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), c.taken ? ui::IDOK : 0) << c.picked.back();
        if (c.taken) {
            EXPECT_EQ(dlg.chosenFiles, c.picked);
            // With several files taken, chosen holds the first of them: a.txt for the pair a.txt
            // and b.pdf.
            EXPECT_EQ(dlg.chosen, c.picked.front());
        }
    }
    fs::remove_all(dir);
}

TEST_F(ChoosersTest, FileOpenDialogTakesOnlyAnExistingFileAndAddsTheDefaultExtension) {
    auto dir = freshFolder();
    std::ofstream(dir / "root" / "plan.txt") << "x";
    // Both plan and plan.txt exist, so the name that comes back tells whether the extension was
    // added.
    std::ofstream(dir / "root" / "plan") << "x";
    struct Case {
        fs::path typed;
        std::string ext;
        const char* result;  // the chosen file, or nullptr when OK is refused
    };
    const auto root = dir / "root";
    // An extension works with or without its dot, and plan.txt does not become plan.txt.txt. With
    // no default, plan stays plan. other is refused because neither it nor other.txt exists, sub
    // because it is a folder. In sub.d/x the dot belongs to the folder's name, and no such file
    // exists either way.
    for (const Case& c : {Case{root / "plan.txt", ".txt", "plan.txt"}, Case{root / "plan", ".txt", "plan.txt"},
                          Case{root / "plan", "txt", "plan.txt"}, Case{root / "plan", "", "plan"},
                          Case{root / "other", ".txt", nullptr}, Case{root / "sub", "", nullptr},
                          Case{root / "sub.d" / "x", ".txt", nullptr}}) {
        ui::FileOpenDialog dlg;
        dlg.title = "选择文件";
        dlg.defaultExt = c.ext;
        bool okTaken = false;
        driver.QueueDialog("CFileDialog", [&](ui::Dialog& d) {
            dynamic_cast<ui::FileOpenDialog&>(d).Choose(c.typed.string());
            d.PressButton(ui::IDOK);
            okTaken = d.isEnded();
            if (!okTaken) d.PressButton(ui::IDCANCEL);
        });
        const int result = dlg.DoModal();
        EXPECT_EQ(okTaken, c.result != nullptr) << c.typed << " ext '" << c.ext << "'";
        EXPECT_EQ(result, c.result ? ui::IDOK : 0) << c.typed;
        if (c.result) {
            // Done only for accepted cases, as a path cannot be built from a null pointer.
            EXPECT_EQ(dlg.chosen, (root / c.result).string());
        }
        EXPECT_EQ(driver.Dialogs().back().caption, "选择文件");
    }
    fs::remove_all(dir);
}

// The platform's file dialog itself, shown without a driver and closed by
// the test once it shows: its labels, buttons and column heads are Chinese.
TEST(FileDialogShown, ItsLabelsButtonsAndColumnHeadsSpeakChinese) {
    // This test has no fixture, so it sets up the application itself before any window is made or
    // looked for.
    ui::EnsureApplication();
    struct Case {
        bool save;
        const char* accept;
    } cases[] = {{false, "打开(&O)"}, {true, "保存(&S)"}};
    for (const Case& c : cases) {
        std::vector<std::string> seen;
        int turns = 0;
        // A named std::function, so that the lambda can queue itself again. It holds the locals by
        // reference, so they must still exist whenever a queued call runs.
        std::function<void()> look = [&] {
            // The dialog a few turns of the event loop after it was asked to show.
            QFileDialog* fd = nullptr;
            // For the first 200 turns only a visible dialog counts; after that a hidden one is
            // accepted too.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<QFileDialog*>(top); f && (f->isVisible() || turns >= 200)) fd = f;
            if (!fd) {
                // The 1000th miss queues no further look, so the search cannot go on for ever.
                if (++turns < 1000) QTimer::singleShot(0, look);
                return;
            }
            // The order here is the order of the expected list below: five labels, then the first
            // column head of each tree view.
            for (auto part : {QFileDialog::LookIn, QFileDialog::FileName, QFileDialog::FileType, QFileDialog::Accept,
                              QFileDialog::Reject})
                seen.push_back(fd->labelText(part).toStdString());
            for (QTreeView* view : fd->findChildren<QTreeView*>())
                seen.push_back(view->model()->headerData(0, Qt::Horizontal).toString().toStdString());
            // Closes the dialog, which lets the DoModal below return with something other than
            // IDOK.
            fd->reject();
        };
        // Queued before DoModal, because that call blocks; its event loop is what runs the timer.
        QTimer::singleShot(0, look);
        std::unique_ptr<ui::FileOpenDialog> dlg =
            c.save ? std::make_unique<ui::FileSaveDialog>() : std::make_unique<ui::FileOpenDialog>();
        dlg->initialDir = fs::temp_directory_path().string();
        EXPECT_NE(dlg->DoModal(), ui::IDOK);
        // Guards the begin() + 6 below. There may be more than six entries, one for each further
        // tree view, and those are not compared.
        ASSERT_GE(seen.size(), 6u) << c.accept;
        EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 6),
                  (std::vector<std::string>{"查找范围(&I):", "文件名(&N):", "文件类型(&T):", c.accept, "取消", "名称"}));
    }
}
