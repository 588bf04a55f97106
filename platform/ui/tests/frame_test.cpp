// Menus, update handlers and context menus of frame windows.
#include <gtest/gtest.h>

#include "sample_dialog.h"
#include "ui/app.h"
#include "ui_fixture.h"

using FrameTest = UiTest;

// Which commands a user sees enabled follows the rights the user holds.
TEST_F(FrameTest, UpdateHandlersEnableWhatTheRightsAllow) {
    // One row gives the rights a user holds, then the command ids that must come out enabled and
    // those that must not; an id named in neither list is left unchecked.
    struct Case {
        std::vector<int> rights;
        std::vector<int> enabled, disabled;
    };
    // The rows are read against each other. 32802 is off for rights 3 and 71 and on once 7, 74, 91
    // and 61 join them, while 32803 stays off even in the last row.
    const std::vector<Case> cases = {
        {{}, {ui::ID_APP_EXIT}, {32802, 32775, 32772, 32773, 32790, 32814, 32803, ui::ID_APP_ABOUT}},
        {{3, 71}, {32775, 32772}, {32802, 32773, 32790}},
        {{7, 3, 71, 74, 91, 61}, {32802, 32775, 32772, 32773, 32790, 32814}, {32803}},
    };
    for (const auto& c : cases) {
        sample::SampleFrame frame(c.rights);
        // The states read below are meant to follow from c.rights, so the update pass runs before
        // the first query.
        frame.UpdateCommandUI();
        for (int id : c.enabled) EXPECT_TRUE(frame.IsCommandEnabled(id)) << id;
        for (int id : c.disabled) EXPECT_FALSE(frame.IsCommandEnabled(id)) << id;
        // The toolbar button must agree with the menu entry whichever way the rights decide: off
        // in the first row, on in the other two.
        EXPECT_EQ(frame.IsToolButtonEnabled(32772), frame.IsCommandEnabled(32772));
        for (int id : c.disabled) EXPECT_FALSE(frame.UserCommand(id)) << id;
        for (int id : c.enabled) {
            // Exit is checked for being enabled but not carried out, so the first row, whose one
            // enabled id it is, runs no command here.
            if (id != ui::ID_APP_EXIT) {
                EXPECT_TRUE(frame.UserCommand(id)) << id;
            }
        }
    }
}

TEST_F(FrameTest, MenuDescriptionGivesTextsAcceleratorsAndPrompts) {
    sample::SampleFrame frame({71});
    ui::Menu bar = frame.GetMenu();
    ASSERT_EQ(bar.GetMenuItemCount(), 4);
    EXPECT_EQ(bar.GetMenuString(1, ui::MF_BYPOSITION), "项目管理(&P)");
    // Neither of these entries has a command id: a separator answers 0 and a popup -1, so code
    // that walks a menu by id has to allow for both.
    EXPECT_EQ(bar.GetSubMenu(0).GetMenuItemID(2), 0);  // separator
    EXPECT_EQ(bar.GetSubMenu(1).GetMenuItemID(3), -1);  // popup
    QAction* add = bar.findAction(32772);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->shortcut(), QKeySequence("Ctrl+N"));
    frame.ShowCommandPrompt(32775);
    EXPECT_EQ(frame.GetMessageText(), "用户的添加、修改、删除");
    EXPECT_EQ(bar.findAction(32775)->toolTip().toStdString(), "用户管理");

    // Cutting the menu as start-up does: a top-level popup by position, a
    // command greyed for good, a command deleted.
    EXPECT_TRUE(bar.DeleteMenu(2, ui::MF_BYPOSITION));
    EXPECT_EQ(bar.GetMenuItemCount(), 3);
    EXPECT_FALSE(bar.Contains(32814));
    // This frame holds the rights under which 32775 and 32773 came out enabled in the first test,
    // so their absence below is due to the cut and not to a missing right.
    sample::SampleFrame all({7, 3, 71, 74, 91, 61});
    all.GetMenu().EnableMenuItem(32775, ui::MF_GRAYED);
    all.GetMenu().DeleteMenu(32773, ui::MF_BYCOMMAND);
    // Run after the greying on purpose: the update handlers must not switch 32775 back on, though
    // they do enable its neighbour 32772.
    all.UpdateCommandUI();
    EXPECT_FALSE(all.IsCommandEnabled(32775));
    EXPECT_FALSE(all.GetMenu().Contains(32773));
    EXPECT_TRUE(all.IsCommandEnabled(32772));
}

TEST_F(FrameTest, ContextMenuChoiceGoesToTheTarget) {
    ui::MenuHolder menu({ui::Popup("", {ui::Command(32795, "添加专业"), ui::Command(32796, "删除专业")})});
    ui::CmdTarget target;
    std::vector<int> ran;
    target.OnCommand(32795, [&] { ran.push_back(32795); });
    target.OnCommand(32796, [&] { ran.push_back(32796); });
    // The choice is queued first, because TrackPopupMenu returns with it. A queued 0 is a menu
    // closed without a choice: no handler runs.
    driver.ChooseMenuCommand(32796);
    EXPECT_EQ(menu.GetSubMenu(0).TrackPopupMenu({10, 10}, &target), 32796);
    driver.ChooseMenuCommand(0);
    EXPECT_EQ(menu.GetSubMenu(0).TrackPopupMenu({10, 10}, &target), 0);
    EXPECT_EQ(ran, std::vector<int>{32796});
    ASSERT_EQ(driver.Menus().size(), 2u);
    EXPECT_EQ(driver.Menus()[0].items, (std::vector<std::string>{"添加专业", "删除专业"}));
}

TEST_F(FrameTest, ProfileSettingsAreKeptPerRegistryKeyAndProgram) {
    // The process id keeps test runs that share a temporary folder out of each other's settings.
    std::string dir = ::testing::TempDir() + "/ui-profile-" + std::to_string(::getpid());
    setenv("ZUNRO_REGISTRY_DIR", dir.c_str(), 1);
    ui::SetRegistryKey("Helm Applications");
    ui::SetAppName("Helmdesk");
    EXPECT_EQ(ui::GetProfileInt("Window", "cx", 500), 500);
    EXPECT_TRUE(ui::WriteProfileInt("Window", "cx", 812));
    EXPECT_TRUE(ui::WriteProfileString("Window", "name", "主窗口"));
    EXPECT_EQ(ui::GetProfileInt("Window", "cx", 500), 812);
    EXPECT_EQ(ui::GetProfileString("Window", "name"), "主窗口");
    EXPECT_EQ(ui::ProfilePath(), dir + "/Helm Applications/Helmdesk.ini");
    ui::SetAppName("Other");
    EXPECT_EQ(ui::GetProfileInt("Window", "cx", 500), 500);
}

TEST_F(FrameTest, SplitterPanesTakeTheirIdealSizes) {
    sample::SampleFrame frame({});
    frame.Show();
    frame.outer.SetColumnInfo(0, 230);
    frame.inner.SetRowInfo(0, 300);
    EXPECT_EQ(frame.outer.GetColumnWidth(0), 230);
    EXPECT_EQ(frame.inner.GetRowHeight(0), 300);
    frame.Close();
}
