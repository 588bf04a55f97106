// The drawing security and confidentiality dialogs, driven headless, on both
// engines.
#include <algorithm>
#include <map>

#include "sg_support.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"

namespace sgt {
namespace {

using sheetguard::DrawingListBlock;
using sheetguard::FileRightsRecord;

// The cells of one column from top to bottom, so a comparison checks the order of the rows as well
// as their content.
std::vector<std::string> column(const ui::ListCtrl& list, int col) {
    std::vector<std::string> out;
    for (int r = 0; r < list.GetItemCount(); ++r) out.push_back(list.GetItemText(r, col));
    return out;
}

using Strings = std::vector<std::string>;

// Throws when the control is missing: gtest's ASSERT macros need a function that returns void, and
// this one has to return a reference.
ui::ListCtrl& list(ui::Dialog& d, int id) {
    auto* l = d.Item<ui::ListCtrl>(id);
    if (!l) throw std::runtime_error("no list " + std::to_string(id));
    return *l;
}

// Makes exactly these rows the selection by clearing the old one first. It sets the state directly
// and does not stand for a click, a difference the time limit test relies on.
void selectRows(ui::ListCtrl& l, std::initializer_list<int> rows) {
    for (int r : l.GetSelectedItems()) l.SetItemSelected(r, false);
    for (int r : rows) l.SetItemSelected(r, true);
}

// Builds the parallel arrays of a block, one entry per drawing. securities is read with the index
// of fids, so it must be at least as long. Names follow the id and numbers the position: id 100 in
// first place gives 图100 and J-1.
DrawingListBlock block(std::vector<uint32_t> fids, std::vector<uint32_t> securities) {
    DrawingListBlock b;
    for (size_t i = 0; i < fids.size(); ++i) {
        b.fids.push_back(fids[i]);
        b.projectIds.push_back(kProject);
        b.securities.push_back(securities[i]);
        b.types.push_back("建施");
        b.names.push_back("图" + std::to_string(fids[i]));
        b.numbers.push_back("J-" + std::to_string(i + 1));
    }
    return b;
}

// Reads a drawing's rights back through the library as user id to (flag, time limit), where flag 1
// means write and 0 read only. The map makes the checks independent of the order of the users, and
// a user without a limit entry gets an empty string.
std::map<uint32_t, std::pair<uint32_t, std::string>> stored(Library& lib, int fid, int* security = nullptr) {
    FileRightsRecord r;
    r.fid = fid;
    EXPECT_EQ(SG_BIND(lib, getExistFidRight)(&r), 1);
    if (security) *security = r.security;
    std::map<uint32_t, std::pair<uint32_t, std::string>> out;
    for (size_t i = 0; i < r.userIds.size(); ++i)
        out[r.userIds[i]] = {r.flags[i], i < r.timeLimits.size() ? r.timeLimits[i] : ""};
    return out;
}

// Users with their flags in order of user id, so a comparison does not depend on the order in
// which the library filled the record.
std::vector<std::pair<uint32_t, uint32_t>> sortedPairs(const FileRightsRecord& r) {
    std::vector<std::pair<uint32_t, uint32_t>> p;
    for (size_t i = 0; i < r.userIds.size(); ++i) p.emplace_back(r.userIds[i], r.flags[i]);
    std::sort(p.begin(), p.end());
    return p;
}

class SecurityDialog : public EngineTest {};

TEST_P(SecurityDialog, ListsNumberAllDrawingsAndMovesKeepTheOrder) {
    // 0xFFFFFFFF is -1 in the unsigned field. Only security 0 puts a drawing in the public list
    // 1001, so positions 2 and 4 go there and 1 and 3 to the secret list 1002.
    DrawingListBlock b = block({kSecretFid, kPublicFid, kNoVersionFid, kOtherFid}, {1, 0, 0xFFFFFFFFu, 0});
    // The handler must be queued before the library call below, because the dialog opens and ends
    // inside that call.
    driver().QueueDialog("CDrawingSecurityDlg", [](ui::Dialog& d) {
        EXPECT_EQ(d.widget()->windowTitle().toStdString(), "图纸安全设置");
        ui::ListCtrl& pub = list(d, 1001);
        ui::ListCtrl& sec = list(d, 1002);
        // Column 0 holds the drawing's position in the whole block, not its row in this list.
        EXPECT_EQ(column(pub, 0), (Strings{"2", "4"}));
        EXPECT_EQ(column(sec, 0), (Strings{"1", "3"}));  // security -1 counts as secret
        EXPECT_EQ(column(sec, 1), (Strings{"图100", "图102"}));
        EXPECT_EQ(pub.GetColumnText(2), "图别");
        EXPECT_EQ(pub.GetColumnWidth(2), 50);
        EXPECT_EQ(sec.GetColumnWidth(2), 80);
        // Button 3 moves the selected public row and is off while no such row has been clicked;
        // button 5 moves all of them and needs no selection.
        EXPECT_FALSE(d.GetDlgItem(3)->IsWindowEnabled());
        EXPECT_TRUE(d.GetDlgItem(5)->IsWindowEnabled());

        // Row 1 of the public list is drawing 4, which ends up behind 1 and 3. Drawing 1, moved
        // back next, lands before 2, so a move inserts by number and does not append.
        pub.UserClick(1);
        ASSERT_TRUE(d.PressButton(3));
        EXPECT_EQ(column(sec, 0), (Strings{"1", "3", "4"}));
        EXPECT_EQ(column(pub, 0), (Strings{"2"}));
        sec.UserClick(0);
        ASSERT_TRUE(d.PressButton(4));
        EXPECT_EQ(column(pub, 0), (Strings{"1", "2"}));
        EXPECT_EQ(column(sec, 0), (Strings{"3", "4"}));
        ASSERT_TRUE(d.PressButton(6));  // all left
        EXPECT_EQ(column(pub, 0), (Strings{"1", "2", "3", "4"}));
        // The secret list is empty now, which leaves button 6 nothing to move.
        EXPECT_FALSE(d.GetDlgItem(6)->IsWindowEnabled());
        ASSERT_TRUE(d.PressButton(5));  // all right
        EXPECT_EQ(column(sec, 0), (Strings{"1", "2", "3", "4"}));

        // No row selected: the menu still shows, with two items greyed.
        for (int r : sec.GetSelectedItems()) sec.SetItemSelected(r, false);
        // Row -1 is a right click that hits no row.
        sec.UserRightClick(-1);
        ASSERT_TRUE(d.PressButton(2));  // 关闭
    });
    // Answers the menu of the right click inside the handler, so it too has to be queued before
    // the call. The driver records the menu's items for the check below.
    driver().ChooseMenuCommand(0);
    EXPECT_EQ(SG_BIND(lib(), setExistFidDwgRights)(&b), 1);
    ASSERT_EQ(driver().Menus().size(), 1u);
    EXPECT_EQ(driver().Menus()[0].items, (Strings{"左移", "全部左移", "图纸保密设置"}));
    // Closed: nothing was written.
    EXPECT_EQ(SG_BIND(lib(), getWriteDwgRight)(kOtherFid, kOutsider), 1);
    EXPECT_EQ(stored(lib(), kSecretFid).size(), 3u);
}

TEST_P(SecurityDialog, StoredUsersKeepTheirLimitsAndNewSecretDrawingsGetDefaults) {
    FileRightsRecord r;
    r.fid = kSecretFid;
    r.security = 1;
    // userIds, flags and timeLimits run in parallel: the reader has flag 0 and shows up in the
    // read-only list 1004, the other two have flag 1 and show up in list 1005.
    r.userIds = {kOwner, kReader, kWriter};
    r.flags = {1, 0, 1};
    // The limit is stored here without leading zeros; the dialog and the final read both give it
    // as 2030-05-06 07:08:09.
    r.timeLimits = {"", "2030-5-6 7:8:9", ""};
    ASSERT_EQ(SG_BIND(lib(), writeOneFidRightToDB)(&r), 1);

    DrawingListBlock b = block({kSecretFid, kOtherFid}, {1, 0});
    driver().QueueDialog("CDrawingSecurityDlg", [](ui::Dialog& d) {
        ui::ListCtrl& sec = list(d, 1002);
        ui::ListCtrl& ro = list(d, 1004);
        ui::ListCtrl& rw = list(d, 1005);
        sec.UserClick(0);
        EXPECT_EQ(column(ro, 2), (Strings{"李工"}));
        EXPECT_EQ(column(ro, 3), (Strings{"2030-05-06 07:08:09"}));
        EXPECT_EQ(column(ro, 1), (Strings{"设计人"}));
        // Unlike the drawings, the users are numbered within their own list, starting from 1 in
        // each.
        EXPECT_EQ(column(rw, 0), (Strings{"1", "2"}));
        EXPECT_EQ(column(rw, 2), (Strings{"张工", "王工"}));
        // Several roles of one user share a cell, separated by a space; a user without a role has
        // an empty one.
        EXPECT_EQ(column(rw, 1), (Strings{"设计人 校对人", ""}));
        EXPECT_EQ(ro.GetColumnWidth(1), 120);

        // Makes the second drawing secret. It has no stored users to show, so its lists are filled
        // with the default ones.
        list(d, 1001).UserClick(0);
        ASSERT_TRUE(d.PressButton(3));
        // A click on the row that is current already clears its selection in
        // the list control, so the row is reached from another one.
        sec.UserClick(0);
        sec.UserClick(1);
        // Sorted copies, because the order of the default users is not part of this check.
        Strings ros = column(ro, 2), rws = column(rw, 2);
        std::sort(ros.begin(), ros.end());
        std::sort(rws.begin(), rws.end());
        // Drawing 103 was created by 王工: he reads and writes, the other
        // members read, the system manager reads and writes.
        EXPECT_EQ(ros, (Strings{"张工", "李工"}));
        EXPECT_EQ(rws, (Strings{"王工", "系统管理员"}));
        ASSERT_TRUE(d.PressButton(1));
    });
    EXPECT_EQ(SG_BIND(lib(), setExistFidDwgRights)(&b), 1);
    EXPECT_EQ(driver().Dialogs().back().result, ui::IDOK);

    auto first = stored(lib(), kSecretFid);
    EXPECT_EQ(first[kReader], std::make_pair(0u, std::string("2030-05-06 07:08:09")));
    // Starts with a value that no drawing here has, so the check below cannot pass on the initial
    // value.
    int security = -2;
    auto second = stored(lib(), kOtherFid, &security);
    EXPECT_EQ(security, 1);
    // The three project members and the system manager. Flag 1 goes to the creator and the
    // manager, flag 0 to the others.
    EXPECT_EQ(second.size(), 4u);
    EXPECT_EQ(second[kWriter].first, 1u);
    EXPECT_EQ(second[kManager].first, 1u);
    EXPECT_EQ(second[kOwner].first, 0u);
}

TEST_P(SecurityDialog, SecrecySettingsComposeUsersGuardDefaultsAndSetLimits) {
    // The project branch of the tree depends on who is logged in, so this is set before the dialog
    // opens.
    SetLoggedInUser(kReader);
    DrawingListBlock b = block({kSecretFid}, {1});
    driver().QueueDialog("CDrawingSecurityDlg", [this](ui::Dialog& d) {
        ui::ListCtrl& sec = list(d, 1002);
        sec.UserClick(0);
        // Queued from inside the outer handler; it runs within the double click further down,
        // which returns only after this inner dialog has ended.
        driver().QueueDialog("CDrawingSecrecyDlg", [this](ui::Dialog& s) {
            EXPECT_EQ(s.widget()->windowTitle().toStdString(), "图纸保密设置");
            auto* tree = s.Item<ui::TreeCtrl>(1005);
            ASSERT_NE(tree, nullptr);
            ui::ListCtrl& ro = list(s, 1004);
            ui::ListCtrl& rw = list(s, 1007);
            EXPECT_EQ(column(ro, 2), (Strings{"李工"}));
            EXPECT_EQ(column(rw, 2), (Strings{"张工", "王工"}));
            EXPECT_EQ(ro.GetColumnWidth(1), 105);

            // The roots, and the logged-in user's project listed once per assignment.
            ui::HTREEITEM projects = tree->GetRootItem();
            ASSERT_NE(projects, nullptr);
            EXPECT_EQ(tree->GetItemText(projects), "当前参与项目组");
            ui::HTREEITEM rights = tree->GetNextSiblingItem(projects);
            ui::HTREEITEM organisation = tree->GetNextSiblingItem(rights);
            EXPECT_EQ(tree->GetItemText(rights), "用户权限结构");
            EXPECT_EQ(tree->GetItemText(organisation), "企业组织结构");
            int projectItems = 0;
            for (ui::HTREEITEM p = tree->GetChildItem(projects); p; p = tree->GetNextSiblingItem(p)) {
                ++projectItems;
                EXPECT_EQ(tree->GetItemText(p), "一号楼");
                int members = 0;
                // The count starts again for each project item, so every listing of the project
                // must have its own three members.
                for (ui::HTREEITEM u = tree->GetChildItem(p); u; u = tree->GetNextSiblingItem(u)) ++members;
                EXPECT_EQ(members, 3);
            }
            EXPECT_EQ(projectItems, 2);

            // A whole branch: 张工 is a read-write user already (one warning),
            // 李工 is listed already.
            EXPECT_FALSE(s.GetDlgItem(3)->IsWindowEnabled());
            ASSERT_TRUE(tree->UserClick(rights));
            EXPECT_TRUE(s.GetDlgItem(3)->IsWindowEnabled());
            EXPECT_TRUE(s.GetDlgItem(5)->IsWindowEnabled());
            // The warning is modal and appears while the button is being pressed, so its answer
            // has to be waiting already.
            driver().Answer(ui::IDOK);
            ASSERT_TRUE(s.PressButton(3));
            EXPECT_EQ(column(ro, 2), (Strings{"李工"}));
            EXPECT_EQ(driver().MessageTexts(), (Strings{"用户：张工 已经添加至可读写用户清单中！"}));
            EXPECT_EQ(driver().Messages().back().caption, "警告");
            driver().ClearMessages();

            // Two users who are in neither list yet. They are looked up by user id from the
            // organisation root and appended in the order of the presses, as numbers 3 and 4.
            for (int user : {kOutsider, kManager}) {
                ASSERT_TRUE(tree->UserClick(tree->FindItemByData(user, organisation)));
                EXPECT_TRUE(s.GetDlgItem(5)->IsWindowEnabled());
                ASSERT_TRUE(s.PressButton(5));
            }
            EXPECT_EQ(column(rw, 0), (Strings{"1", "2", "3", "4"}));
            EXPECT_EQ(column(rw, 2), (Strings{"张工", "王工", "孙工", "系统管理员"}));

            // The designer and the system manager stay.
            selectRows(rw, {0, 1, 3});
            driver().Answers({ui::IDOK, ui::IDOK});
            ASSERT_TRUE(s.PressButton(6));
            EXPECT_EQ(driver().MessageTexts(),
                      (Strings{"不能删除默认可读写的人员！", "不能删除默认可读写的人员！"}));
            EXPECT_EQ(driver().Messages().back().caption, "图纸安全设置");
            EXPECT_EQ(column(rw, 2), (Strings{"张工", "孙工", "系统管理员"}));
            EXPECT_EQ(column(rw, 0), (Strings{"1", "2", "3"}));
            driver().ClearMessages();

            // The read-only list has no protected user here: its single row goes without a
            // message, and the drawing ends up with writers only.
            selectRows(ro, {0});
            ASSERT_TRUE(s.PressButton(4));
            EXPECT_EQ(ro.GetItemCount(), 0);

            // Until a list is clicked the limit applies nowhere.
            auto* date = s.Item<ui::DateTimeCtrl>(1028);
            auto* time = s.Item<ui::DateTimeCtrl>(1029);
            win::DateTime limit;
            // A date in the past, so the stored limit has already run out when the write right is
            // asked for at the end.
            limit.year = 2006, limit.month = 3, limit.day = 5, limit.hour = 9, limit.minute = 5;
            limit.second = 0;
            date->SetTime(limit);
            time->SetTime(limit);
            // Rows are selected, but no list has been clicked yet, so the button has no list to
            // work on and column 3 stays empty.
            selectRows(rw, {1, 2});
            ASSERT_TRUE(s.PressButton(1020));
            EXPECT_EQ(column(rw, 3), (Strings{"", "", ""}));
            rw.UserClick(1);
            // The click leaves its own selection behind, so both rows are selected again. Date and
            // time are set after it too, so nothing the click does to those controls can alter the
            // limit under test.
            selectRows(rw, {1, 2});
            date->SetTime(limit);
            time->SetTime(limit);
            ASSERT_TRUE(s.PressButton(1020));
            // Both 孙工 and 系统管理员 were selected, but only the first takes the limit; the manager's
            // cell stays empty. The list shows the limit without leading zeros, while the stored
            // form checked below has them.
            EXPECT_EQ(column(rw, 3), (Strings{"", "2006-3-5 9:5:0", ""}));
            ASSERT_TRUE(s.PressButton(1));
        });
        sec.UserDoubleClick(0);
        // The outer dialog shows the inner one's result at once, before anything is saved; button
        // 1 then confirms it.
        EXPECT_EQ(list(d, 1004).GetItemCount(), 0);
        EXPECT_EQ(column(list(d, 1005), 3), (Strings{"", "2006-3-5 9:5:0", ""}));
        ASSERT_TRUE(d.PressButton(1));
    });
    EXPECT_EQ(SG_BIND(lib(), setExistFidDwgRights)(&b), 1);

    auto rows = stored(lib(), kSecretFid);
    // What is left of the users: the designer, the added outsider and the manager. The reader and
    // 王工 were removed in the dialog.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[kOutsider], std::make_pair(1u, std::string("2006-03-05 09:05:00")));
    // That limit has passed: the right no longer lets him write.
    EXPECT_EQ(SG_BIND(lib(), getWriteDwgRight)(kSecretFid, kOutsider), 0);
    // The manager has the same flag 1 but no limit, so his right to write still holds.
    EXPECT_EQ(SG_BIND(lib(), getWriteDwgRight)(kSecretFid, kManager), 1);
}

TEST_P(SecurityDialog, SecrecySettingsNeedASelectedDrawing) {
    DrawingListBlock b = block({kSecretFid}, {1});
    driver().QueueDialog("CDrawingSecurityDlg", [](ui::Dialog& d) {
        // Clears whatever selection the dialog opened with, since the message appears only when no
        // drawing is selected.
        for (int r : list(d, 1002).GetSelectedItems()) list(d, 1002).SetItemSelected(r, false);
        // Sends the command to the dialog directly instead of through the menu. Without a selected
        // drawing it gives the message checked below; no handler is queued for a secrecy dialog.
        d.OnCmdMsg(32773);
        d.PressEscape();
    });
    // Queued after the dialog's handler but still before the call that shows both the dialog and
    // the message.
    driver().Answer(ui::IDOK);
    SG_BIND(lib(), setExistFidDwgRights)(&b);
    ASSERT_EQ(driver().Messages().size(), 1u);
    EXPECT_EQ(driver().Messages()[0].text, "请选择一条记录，双击进入图纸保密设置！");
    EXPECT_EQ(driver().Messages()[0].caption, "提示信息");
}

class CheckInRights : public EngineTest {};

TEST_P(CheckInRights, EmptyRecordsGetTheDefaultUsersEvenWhenCancelled) {
    // Both ways of ending the dialog must give the same records. They are declared inside the
    // loop, so the second pass does not start with the users filled in by the first.
    for (int end : {ui::IDCANCEL, ui::IDOK}) {
        FileRightsRecord fresh, given, open;
        fresh.fid = 5001;
        fresh.projectId = kProject;
        fresh.security = 1;
        given.fid = 5002;
        given.projectId = kProject;
        given.security = 1;
        given.userIds = {kOutsider};
        given.flags = {1};
        given.timeLimits = {"2030-01-01 00:00:00"};
        open.fid = 5003;
        open.projectId = kProject;
        open.security = 0;
        // The library gets pointers and writes its results into these records, so they must live
        // until the call returns.
        std::vector<FileRightsRecord*> records{&fresh, &given, &open};
        driver().QueueDialog("CDrawingSecurityDlg", [end](ui::Dialog& d) {
            EXPECT_EQ(column(list(d, 1002), 0), (Strings{"1", "2"}));
            EXPECT_EQ(column(list(d, 1001), 0), (Strings{"3"}));
            d.PressButton(end);
        });
        EXPECT_EQ(SG_BIND(lib(), setUnExistFidDwgRights)(&records), 1);
        // User 1 may write, while 10, 11 and 12 may only read. Sorting by id keeps the order of
        // filling out of the check, and the streamed value tells which pass failed.
        EXPECT_EQ(sortedPairs(fresh),
                  (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {10, 0}, {11, 0}, {12, 0}}))
            << end;
        // A record that arrives with users keeps them and their limits. The public one gets no
        // default users, even when the dialog is confirmed.
        EXPECT_EQ(given.userIds, std::vector<uint32_t>{kOutsider});
        EXPECT_EQ(given.timeLimits, Strings{"2030-01-01 00:00:00"});
        EXPECT_EQ(fresh.security, 1);
        EXPECT_EQ(open.security, 0);
        EXPECT_TRUE(open.userIds.empty());
    }
}

TEST_P(CheckInRights, ConfirmedChoiceSetsSecurityAndTheLoggedInUserStays) {
    // 王工 is protected here because he is the logged-in user. In the secrecy test above, with
    // someone else logged in, the same user could be removed.
    SetLoggedInUser(kWriter);
    FileRightsRecord mine, other;
    mine.fid = 7001;
    mine.projectId = kProject;
    mine.security = 1;
    // No time limits are given for these users; the record comes back with one per remaining user.
    mine.userIds = {kWriter, kOutsider};
    mine.flags = {1, 1};
    other.fid = 7002;
    other.projectId = kProject;
    other.security = 1;
    other.userIds = {kOwner};
    other.flags = {1};
    std::vector<FileRightsRecord*> records{&mine, &other};
    driver().QueueDialog("CDrawingSecurityDlg", [this](ui::Dialog& d) {
        ui::ListCtrl& sec = list(d, 1002);
        sec.UserClick(0);
        driver().QueueDialog("CDrawingSecrecyDlg", [this](ui::Dialog& s) {
            ui::ListCtrl& rw = list(s, 1007);
            EXPECT_EQ(column(rw, 2), (Strings{"王工", "孙工"}));
            rw.UserClick(1);
            // Both users are selected for removal. One is refused with a message, which takes the
            // single answer, and the other is removed.
            selectRows(rw, {0, 1});
            driver().Answer(ui::IDOK);
            ASSERT_TRUE(s.PressButton(6));
            EXPECT_EQ(driver().MessageTexts(), (Strings{"不能删除默认可读写的人员！"}));
            EXPECT_EQ(column(rw, 2), (Strings{"王工"}));
            ASSERT_TRUE(s.PressButton(1));
        });
        sec.UserDoubleClick(0);
        // The second drawing goes public.
        sec.UserClick(1);
        // Button 4 moves the selected secret row, here the second drawing, to the public list.
        ASSERT_TRUE(d.PressButton(4));
        ASSERT_TRUE(d.PressButton(1));
    });
    EXPECT_EQ(SG_BIND(lib(), setUnExistFidDwgRights)(&records), 1);
    EXPECT_EQ(mine.security, 1);
    EXPECT_EQ(mine.userIds, std::vector<uint32_t>{kWriter});
    EXPECT_EQ(mine.flags, std::vector<uint32_t>{1});
    // One entry for the one user left, where the empty string stands for no limit.
    EXPECT_EQ(mine.timeLimits, Strings{""});
    EXPECT_EQ(other.security, 0);
    // Going public changes only the security; the users the record came with are kept.
    EXPECT_EQ(other.userIds, std::vector<uint32_t>{kOwner});
}

// gtest runs a TEST_P only for an instantiated suite, so each fixture class needs its own line
// here.
ZT_INSTANTIATE_ENGINES(SecurityDialog);
ZT_INSTANTIATE_ENGINES(CheckInRights);

}  // namespace
}  // namespace sgt
