// A dialog made without a caption shows none in its title bar, not the
// program's name, while its own text stays empty; one with a caption shows it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QWindow>

#include "ui/dialog.h"
#include "ui_fixture.h"

namespace {

class CaptionDlg : public ui::Dialog {
public:
    explicit CaptionDlg(const char* caption) : Dialog("CCaptionDlg", caption) {}
};

class Caption : public UiTest {};

TEST_F(Caption, ADialogWithoutACaptionShowsNoneAndNotTheProgramsName) {
    struct Case {
        const char* caption;
        const char* shown;
    } cases[] = {{"", " "}, {"修改图框属性", "修改图框属性"}};
    for (const Case& c : cases) {
        CaptionDlg d(c.caption);
        ASSERT_TRUE(d.Create(nullptr));
        QApplication::processEvents();
        ASSERT_NE(d.widget()->windowHandle(), nullptr);
        EXPECT_EQ(d.widget()->windowHandle()->title().toStdString(), c.shown) << c.caption;
        EXPECT_EQ(d.GetWindowText(), c.caption);
        // Set empty later, the caption goes blank again.
        d.SetWindowText("");
        EXPECT_EQ(d.widget()->windowHandle()->title().toStdString(), " ") << c.caption;
        d.DestroyWindow();
    }
}

}  // namespace
