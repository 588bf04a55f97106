// The pickers of projects, roles and users, driven headless: the filters of
// the user pickers, moving users between the lists, what the callers read
// back (users by id, so two users of one first name stay apart), the
// remembered department, and the department list they share with the user
// editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "controls/picker_ids.h"
#include "people/select_from_all_users_dlg.h"
#include "people/select_role_dlg.h"
#include "people/select_user_dlg.h"
#include "people/user_dlg.h"
#include "projects/select_project_dlg.h"
#include "shell_fixture.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace ht {
namespace {

using dbops::IdNameItem;
using namespace helmapp::seldlg;

// Keeps the order of the list and any repeated entry; use it where either matters, and idSet where
// only membership does.
std::vector<int> idsOf(const ui::ListBox& list) {
    std::vector<int> ids;
    for (int i = 0; i < list.GetCount(); ++i) ids.push_back(static_cast<int>(list.GetItemData(i)));
    return ids;
}

// A set hides an entry listed twice, so tests that care about duplicates check GetCount or idsOf
// as well.
std::set<int> idSet(const ui::ListBox& list) {
    auto ids = idsOf(list);
    return {ids.begin(), ids.end()};
}

std::vector<int> idsOf(const std::vector<IdNameItem>& users) {
    std::vector<int> ids;
    for (const auto& u : users) ids.push_back(u.id);
    return ids;
}

// Joins text and id of each entry, as in "    结构所#3". The leading blanks stay, so one comparison
// covers order, depth and id, and the two departments named "一室" can be told apart.
std::vector<std::string> entriesOf(const ui::ComboBox& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetLBText(i) + "#" + std::to_string(list.GetItemData(i)));
    return out;
}

// Both user pickers use the same control ids, so these four helpers serve CSelectUserDlg and
// CSelectUserDlg2 alike.
ui::ListBox& candidates(ui::Dialog& d) { return *d.Item<ui::ListBox>(IDC_CANDIDATES); }
ui::ListBox& chosen(ui::Dialog& d) { return *d.Item<ui::ListBox>(IDC_CHOSEN); }
ui::ComboBox& departments(ui::Dialog& d) { return *d.Item<ui::ComboBox>(IDC_DEPARTMENT); }
ui::ComboBox& specialties(ui::Dialog& d) { return *d.Item<ui::ComboBox>(IDC_SPECIALTY); }

// 0 picks "所有部门".
void pickDepartment(ui::Dialog& d, int id) {
    auto& list = departments(d);
    // Searches by id because the text "一室" stands in the list twice. A failed ASSERT or FAIL
    // returns from this helper alone; the calling test goes on with the failure recorded.
    for (int i = 0; i < list.GetCount(); ++i)
        if (list.GetItemData(i) == id) {
            ASSERT_TRUE(list.UserSelect(i));
            return;
        }
    FAIL() << "no department entry " << id;
}

void pickSpecialty(ui::Dialog& d, const std::string& name) {
    // The name is enough here, as the seeded specialities all have different names.
    ASSERT_TRUE(specialties(d).UserSelect(name)) << name;
}

// A click on every entry of those users.
void clickUsers(ui::ListBox& list, const std::vector<int>& ids) {
    for (int id : ids)
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetItemData(i) == id) {
                ASSERT_TRUE(list.UserSelect(i));
            }
}

bool enabled(ui::Dialog& d, int id) { return d.GetDlgItem(id)->IsWindowEnabled(); }

// Departments (two of them named "一室", under different parents), the
// specialities, staff with two users of one first name, a leaver, and project
// 100 with members 10, 12 and the leaver 14.
class SelectDlgTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        // Rows already in the catalog would show up in the lists, and the tests compare complete
        // lists, so these tables are emptied first.
        exec("DELETE FROM department");
        exec("DELETE FROM specialities");
        exec("DELETE FROM user_specialities");
        exec("DELETE FROM users");
        for (auto [id, name, pid] : {std::tuple{1, "设计院", 0}, {2, "建筑所", 1}, {3, "结构所", 1},
                                     {4, "一室", 2}, {5, "一室", 3}})
            exec("INSERT INTO department (id, name, pid) VALUES (?, ?, ?)", {id, name, pid});
        // "建筑学" is given to nobody. It begins like "建筑", so a lookup that compared only the
        // beginning of a name would meet two entries.
        for (auto [id, name] : {std::pair{1, "建筑"}, {2, "结构"}, {3, "HVAC"}, {4, "建筑学"}})
            exec("INSERT INTO specialities (id, name) VALUES (?, ?)", {id, name});
        struct User {
            int id;
            const char* name;
            int department, left, specialty;
        };
        // 10 and 11 share a first name but differ in department and speciality, so a mix-up of the
        // two shows in every filter. User 14 is the one with left set to 1.
        for (const User& u : {User{10, "张伟", 4, 0, 1}, User{11, "张伟", 5, 0, 2},
                              User{12, "李娜", 4, 0, 2}, User{13, "王芳", 2, 0, 3},
                              User{14, "赵强", 4, 1, 1}}) {
            // The value left goes into the column users.specialty: 0 for staff, 1 for the leaver
            // 14. The user's actual speciality is the row in user_specialities. Exchanging the two
            // would make 14 a normal candidate and change the expected lists.
            exec("INSERT INTO users (userid, firstname, loginname, department, specialty, priority) "
                 "VALUES (?, ?, ?, ?, ?, 0)",
                 {u.id, u.name, "u" + std::to_string(u.id), u.department, u.left});
            exec("INSERT INTO user_specialities (userid, specialty) VALUES (?, ?)",
                 {u.id, u.specialty});
        }
        exec("INSERT INTO projects (id, name) VALUES (100, '综合楼')");
        // The speciality of each assignment is 1, also for user 12, whose own is 2. The picker
        // lists 12 under "结构" and not under "建筑", which shows that it filters by user_specialities
        // and not by the assignment.
        for (int member : {10, 12, 14})
            exec("INSERT INTO assign (pid, userid, wid, specialty) VALUES (100, ?, 1, 1)", {member});
    }
};

// ------------------------------------------------------------- user picker

TEST_P(SelectDlgTest, UserPickerFiltersByRangeDepartmentAndSpecialty) {
    struct Case {
        // 0 offers the members of the project, 1 all users.
        int range;
        int project;
        int department;  // 0: 所有部门
        const char* specialty;  // "": 所有专业
        std::vector<IdNameItem> preset;
        std::set<int> listed;
    };
    // Some cases traced. Department 2 with "建筑" gives nobody: 13 is the only user directly in it
    // and has another speciality, and 10 sits in department 4 below it, so the filter does not
    // descend into child departments. In the last case the members in department 4 are 10, 12 and
    // 14; the preset takes out 12 and leaves 10 and 14. The preset 99 has no row in users and
    // still has to appear among the chosen.
    const std::vector<Case> cases = {
        {1, 100, 0, "", {}, {10, 11, 12, 13}},  // leavers never among all users
        {1, 100, 0, "建筑", {}, {10}},
        {1, 100, 0, "结构", {}, {11, 12}},
        {1, 100, 4, "", {}, {10, 12}},
        {1, 100, 5, "", {}, {11}},              // the other "一室"
        {1, 100, 4, "结构", {}, {12}},
        {1, 100, 2, "建筑", {}, {}},
        {0, 100, 0, "", {}, {10, 12, 14}},      // members, the leaver too
        {0, 100, 0, "建筑", {}, {10}},          // ... but not by specialty
        {0, 100, 4, "", {}, {10, 12, 14}},
        {0, 100, 4, "结构", {}, {12}},
        {0, 100, 5, "", {}, {}},
        {0, -1, 0, "", {}, {}},                 // no current project
        {1, 100, 0, "", {{10, "张伟"}}, {11, 12, 13}},  // the other 张伟 stays a candidate
        {0, 100, 4, "", {{12, "李娜"}, {99, "旧人"}}, {10, 14}},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE("case " + std::to_string(k));
        helmapp::CSelectUserDlg dlg(nullptr, "");
        dlg.m_nUserRange = c.range;
        dlg.m_nProjectID = c.project;
        EXPECT_EQ(dlg.SetPresetUsers(c.preset), static_cast<int>(c.preset.size()));
        // The lambda runs inside DoModal below, within the same turn of the loop, so it may refer
        // to c and dlg.
        driver_->QueueDialog("CSelectUserDlg", [&](ui::Dialog& d) {
            EXPECT_EQ(d.IsDlgButtonChecked(c.range == 0 ? IDC_RANGE_PROJECT : IDC_RANGE_ALL), 1);
            // Department 0 and an empty speciality leave the lists untouched, so those cases also
            // check what the dialog shows when it opens.
            if (c.department) pickDepartment(d, c.department);
            if (*c.specialty) pickSpecialty(d, c.specialty);
            EXPECT_EQ(idSet(candidates(d)), c.listed);
            std::vector<int> preset = idsOf(c.preset);
            // Both sides are sorted since the order of the preset is not the point here. They
            // remain vectors, so a user listed twice would still fail the comparison.
            std::sort(preset.begin(), preset.end());
            auto inChosen = idsOf(chosen(d));
            std::sort(inChosen.begin(), inChosen.end());
            EXPECT_EQ(inChosen, preset);
            d.PressButton(ui::IDCANCEL);
        });
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    }
    EXPECT_TRUE(driver_->Faults().empty());
}

TEST_P(SelectDlgTest, UserPickerRadioButtonsSwitchTheRangeAndKeepTheFilters) {
    helmapp::CSelectUserDlg dlg(nullptr, "");
    dlg.m_nUserRange = 0;
    dlg.m_nProjectID = 100;
    driver_->OnDialog("CSelectUserDlg", [](ui::Dialog& d) {
        pickDepartment(d, 4);
        EXPECT_EQ(idSet(candidates(d)), (std::set<int>{10, 12, 14}));
        EXPECT_TRUE(d.PressButton(IDC_RANGE_ALL));
        // The leaver 14 drops out with the range of all users and returns with the members. 11 and
        // 13 stay away although they are staff, because department 4 is still applied after the
        // switch.
        EXPECT_EQ(idSet(candidates(d)), (std::set<int>{10, 12}));
        EXPECT_TRUE(d.PressButton(IDC_RANGE_PROJECT));
        EXPECT_EQ(idSet(candidates(d)), (std::set<int>{10, 12, 14}));
        d.PressButton(ui::IDCANCEL);
    });
    dlg.DoModal();
}

TEST_P(SelectDlgTest, ChoosingOneOfTwoNamesakesReturnsThatUsersId) {
    // Starts with a foreign entry to show that GetSelectedUsers replaces the content and does not
    // append to it.
    std::vector<IdNameItem> result{{77, "left over"}};
    helmapp::CSelectUserDlg dlg(nullptr, "");
    dlg.m_nUserRange = 1;
    driver_->OnDialog("CSelectUserDlg", [](ui::Dialog& d) {
        auto& list = candidates(d);
        int namesakes = 0;
        // The comparison adds 1 for each match. Two matches prove that the list does not merge
        // users of one name, without which the choice of 11 below would say nothing.
        for (int i = 0; i < list.GetCount(); ++i) namesakes += list.GetText(i) == "张伟";
        EXPECT_EQ(namesakes, 2);
        clickUsers(list, {11});
        EXPECT_TRUE(d.PressButton(IDC_ADD));
        EXPECT_EQ(idsOf(chosen(d)), (std::vector<int>{11}));
        // The namesake still waits among the candidates.
        EXPECT_EQ(idSet(candidates(d)), (std::set<int>{10, 12, 13}));
        EXPECT_TRUE(d.PressButton(ui::IDOK));
    });
    ASSERT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(dlg.GetSelectedUsers(result), 1);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].id, 11);
    EXPECT_EQ(result[0].name, "张伟");
}

TEST_P(SelectDlgTest, MovingUsersKeepsEachIdOnceAndSetsTheArrows) {
    helmapp::CSelectUserDlg dlg(nullptr, "");
    dlg.m_nUserRange = 1;
    dlg.SetPresetUsers({{10, "张伟"}});
    std::vector<int> before;
    driver_->OnDialog("CSelectUserDlg", [&](ui::Dialog& d) {
        // The order is taken from the dialog and not assumed, as it is needed for the comparison
        // after ">>".
        before = idsOf(candidates(d));
        EXPECT_EQ(idSet(candidates(d)), (std::set<int>{11, 12, 13}));
        EXPECT_TRUE(enabled(d, IDC_ADD) && enabled(d, IDC_ADD_ALL));
        EXPECT_TRUE(enabled(d, IDC_REMOVE) && enabled(d, IDC_REMOVE_ALL));

        // ">>" puts the candidates on top, in their order, above the preset.
        EXPECT_TRUE(d.PressButton(IDC_ADD_ALL));
        // With candidates 11, 12 and 13 in the order shown, the chosen list has to be those three
        // followed by the preset 10.
        std::vector<int> expected = before;
        expected.push_back(10);
        EXPECT_EQ(idsOf(chosen(d)), expected);
        EXPECT_EQ(candidates(d).GetCount(), 0);
        EXPECT_FALSE(enabled(d, IDC_ADD) || enabled(d, IDC_ADD_ALL));

        // Changing a filter never lists a chosen user again.
        pickDepartment(d, 4);
        // The users of department 4 are 10 and 12, both chosen by now, so the refilled list has to
        // be empty. The filter then goes back to all departments so that it does not narrow the
        // lists checked below.
        EXPECT_EQ(candidates(d).GetCount(), 0);
        pickDepartment(d, 0);

        // "<" by a double-click: the namesake 10 goes back alone.
        auto& picked = chosen(d);
        // The double-click removes the entry and shortens the list under the loop, so the loop has
        // to end there. The search goes by id because the text "张伟" occurs twice.
        for (int i = 0; i < picked.GetCount(); ++i)
            if (picked.GetItemData(i) == 10) {
                EXPECT_TRUE(picked.UserDoubleClick(i));
                break;
            }
        EXPECT_EQ(idsOf(candidates(d)), (std::vector<int>{10}));
        EXPECT_EQ(idSet(chosen(d)), (std::set<int>{11, 12, 13}));
        EXPECT_TRUE(enabled(d, IDC_ADD));

        // "<<" empties the chosen list; "<" and "<<" go grey.
        EXPECT_TRUE(d.PressButton(IDC_REMOVE_ALL));
        EXPECT_EQ(chosen(d).GetCount(), 0);
        EXPECT_EQ(idSet(candidates(d)), (std::set<int>{10, 11, 12, 13}));
        EXPECT_FALSE(enabled(d, IDC_REMOVE) || enabled(d, IDC_REMOVE_ALL));
        EXPECT_TRUE(enabled(d, IDC_ADD) && enabled(d, IDC_ADD_ALL));

        // Two clicked, moved bottom up, land sorted; the result is the list's order.
        clickUsers(candidates(d), {13, 12});
        EXPECT_TRUE(d.PressButton(IDC_ADD));
        EXPECT_EQ(idSet(chosen(d)), (std::set<int>{12, 13}));
        EXPECT_TRUE(d.PressButton(ui::IDOK));
    });
    ASSERT_EQ(dlg.DoModal(), ui::IDOK);
    std::vector<IdNameItem> result;
    EXPECT_EQ(dlg.GetSelectedUsers(result), 2);
    // Compared as a set together with the count of 2 above, which rules out a user returned twice.
    // The preset 10 was moved back before and must not return.
    const std::vector<int> ids = idsOf(result);
    EXPECT_EQ(std::set<int>(ids.begin(), ids.end()), (std::set<int>{12, 13}));
}

TEST_P(SelectDlgTest, AddAllThenRemoveAllRestoresTheCandidatesInOrder) {
    helmapp::CSelectUserDlg dlg(nullptr, "");
    dlg.m_nUserRange = 1;
    driver_->OnDialog("CSelectUserDlg", [](ui::Dialog& d) {
        const std::vector<int> before = idsOf(candidates(d));
        // 10 to 13 are the four staff users. Without this check two empty lists would compare
        // equal below and the test would pass without moving anyone.
        ASSERT_EQ(before.size(), 4u);
        EXPECT_TRUE(d.PressButton(IDC_ADD_ALL));
        // Compared as vectors on purpose: the order has to survive both the way over and the way
        // back.
        EXPECT_EQ(idsOf(chosen(d)), before);
        EXPECT_TRUE(d.PressButton(IDC_REMOVE_ALL));
        EXPECT_EQ(idsOf(candidates(d)), before);
        EXPECT_EQ(chosen(d).GetCount(), 0);
        EXPECT_FALSE(enabled(d, IDC_REMOVE) || enabled(d, IDC_REMOVE_ALL));
        EXPECT_TRUE(enabled(d, IDC_ADD) && enabled(d, IDC_ADD_ALL));
        d.PressButton(ui::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
}

TEST_P(SelectDlgTest, FixedSpecialtyMatchesWholeNamesWithoutCaseAndLocksTheList) {
    struct Case {
        const char* fixed;
        const char* shown;
        bool locked;
        std::set<int> listed;
    };
    // " hvac " is trimmed and compared without case, finds "HVAC" and lists 13. "建" begins two
    // names but equals neither, so no speciality is applied and all four users appear, yet the
    // list is locked because a speciality was asked for. Blanks alone trim to nothing, which
    // counts as no fixed speciality and leaves the list open.
    for (const Case& c : {Case{" hvac ", "HVAC", true, {13}},
                          Case{"结构", "结构", true, {11, 12}},
                          Case{"建", "所有专业", true, {10, 11, 12, 13}},  // no prefix match
                          Case{"园林", "所有专业", true, {10, 11, 12, 13}},
                          Case{"  ", "所有专业", false, {10, 11, 12, 13}}}) {
        SCOPED_TRACE(c.fixed);
        helmapp::CSelectUserDlg dlg(nullptr, c.fixed);
        dlg.m_nUserRange = 1;
        driver_->QueueDialog("CSelectUserDlg", [&](ui::Dialog& d) {
            auto& list = specialties(d);
            EXPECT_EQ(list.GetLBText(list.GetCurSel()), c.shown);
            EXPECT_EQ(list.IsWindowEnabled(), !c.locked);
            // The entry for all specialities stays at the top even when another one is fixed.
            EXPECT_EQ(list.GetLBText(0), "所有专业");
            EXPECT_EQ(idSet(candidates(d)), c.listed);
            d.PressButton(ui::IDCANCEL);
        });
        dlg.DoModal();
    }
}

TEST_P(SelectDlgTest, RememberedDepartmentIsTheEntryChosenNotItsNamesake) {
    // Each call builds a new dialog, so whatever one opening knows of the former has to come from
    // the profile.
    auto open = [&](int saveDepartment, auto&& drive) {
        helmapp::CSelectUserDlg dlg(nullptr, "");
        dlg.m_nUserRange = 1;
        dlg.m_bSaveDepartment = saveDepartment;
        driver_->QueueDialog("CSelectUserDlg", drive);
        return dlg.DoModal();
    };
    // -7 is no department id and not the 0 of "所有部门", so a key that was never written cannot pass
    // for a stored value.
    auto profile = [](const char* key) { return ui::GetProfileInt("config", key, -7); };

    // Nothing remembered yet: every department, the first read included.
    open(1, [&](ui::Dialog& d) {
        // Four blanks stand for one level. "结构所" comes before "建筑所" although its id is higher: a
        // child is put directly behind its parent and pushes earlier children down.
        EXPECT_EQ(entriesOf(departments(d)),
                  (std::vector<std::string>{"所有部门#0", "设计院#1", "    结构所#3", "        一室#5",
                                            "    建筑所#2", "        一室#4"}));
        pickDepartment(d, 5);
        EXPECT_EQ(idSet(candidates(d)), (std::set<int>{11}));
        d.PressButton(ui::IDOK);
    });
    // What is stored is the id 5, not the position 3 in the list and not the name, which
    // department 4 shares.
    EXPECT_EQ(profile("DepartmentID1"), 5);
    EXPECT_EQ(profile("ForWhich"), 1);

    // Restored: every department listed, the second "一室" selected and applied.
    open(1, [&](ui::Dialog& d) {
        auto& list = departments(d);
        EXPECT_EQ(list.GetCount(), 6);
        EXPECT_EQ(list.GetItemData(list.GetCurSel()), 5);
        EXPECT_EQ(idSet(candidates(d)), (std::set<int>{11}));
        pickDepartment(d, 0);
        d.PressButton(ui::IDOK);
    });
    // Choosing all departments is stored as well, as 0; otherwise the 5 from before would come
    // back at the next opening.
    EXPECT_EQ(profile("DepartmentID1"), 0);
    EXPECT_EQ(profile("ForWhich"), 1);

    // "所有部门" remembered: no particular department, all users.
    open(1, [&](ui::Dialog& d) {
        EXPECT_EQ(departments(d).GetCurSel(), 0);
        EXPECT_EQ(candidates(d).GetCount(), 4);
        d.PressButton(ui::IDCANCEL);
    });

    // A caller that does not remember neither reads nor writes the profile.
    ui::WriteProfileInt("config", "DepartmentID1", 4);
    // The 4 just written exposes both faults at once: a read would select department 4 on opening,
    // and a write would replace it by the 5 confirmed here.
    open(0, [&](ui::Dialog& d) {
        EXPECT_EQ(departments(d).GetCurSel(), 0);
        EXPECT_EQ(departments(d).GetCount(), 6);
        pickDepartment(d, 5);
        d.PressButton(ui::IDOK);
    });
    EXPECT_EQ(profile("DepartmentID1"), 4);

    // A remembered department that is gone is simply not selected.
    exec("DELETE FROM department WHERE id = 4");
    // The profile still holds 4 from the step before, and that department is now deleted, so the
    // dialog looks for an id that its list lacks and stays at the first entry.
    open(1, [&](ui::Dialog& d) {
        EXPECT_EQ(departments(d).GetCurSel(), 0);
        d.PressButton(ui::IDCANCEL);
    });
}

TEST_P(SelectDlgTest, CancelLeavesTheResultAsItWas) {
    helmapp::CSelectUserDlg dlg(nullptr, "");
    dlg.m_nUserRange = 1;
    dlg.SetPresetUsers({{12, "李娜"}});
    driver_->OnDialog("CSelectUserDlg", [](ui::Dialog& d) {
        d.PressButton(IDC_ADD_ALL);
        d.PressButton(ui::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
    // After a cancel nothing is handed out, not even the preset 12: the count is 0 and the passed
    // vector is emptied. A caller that wants to keep its former list has to look at the result of
    // DoModal before it passes that list in.
    std::vector<IdNameItem> result{{1, "x"}};
    EXPECT_EQ(dlg.GetSelectedUsers(result), 0);
    EXPECT_TRUE(result.empty());
}

// ----------------------------------------------------- second user picker

TEST_P(SelectDlgTest, SecondUserPickerListsChosenUsersAmongCandidatesToo) {
    helmapp::CSelectUserDlg2 dlg(nullptr);
    dlg.SetPresetUsers({{10, "张伟"}});
    driver_->OnDialog("CSelectUserDlg2", [](ui::Dialog& d) {
        EXPECT_EQ(d.GetWindowText(), "选择用户");
        EXPECT_EQ(idsOf(chosen(d)), (std::vector<int>{10}));
        // 10 is preset and still offered as a candidate; the first picker would leave it out.
        EXPECT_EQ(idSet(candidates(d)), (std::set<int>{10, 11, 12, 13}));
        EXPECT_EQ(departments(d).GetCount(), 6);

        pickDepartment(d, 4);
        EXPECT_EQ(idSet(candidates(d)), (std::set<int>{10, 12}));
        pickSpecialty(d, "结构");
        EXPECT_EQ(idSet(candidates(d)), (std::set<int>{12}));
        // "全体用户" lists everybody and leaves the filters.
        EXPECT_TRUE(d.PressButton(IDC_LIST_ALL));
        // From here the filters and the list disagree: department 4 and "结构" remain selected while
        // all four users are listed.
        EXPECT_EQ(idSet(candidates(d)), (std::set<int>{10, 11, 12, 13}));
        EXPECT_EQ(departments(d).GetItemData(departments(d).GetCurSel()), 4);
        EXPECT_EQ(specialties(d).GetLBText(specialties(d).GetCurSel()), "结构");

        // ">>" adds, sorted; 10 is there already and stays once.
        EXPECT_TRUE(d.PressButton(IDC_ADD_ALL));
        EXPECT_EQ(idSet(chosen(d)), (std::set<int>{10, 11, 12, 13}));
        // The set above cannot show a repeated entry, so the count of 4 is what proves that 10 was
        // not added a second time.
        EXPECT_EQ(chosen(d).GetCount(), 4);
        // "<<" leaves exactly the users moved back as candidates.
        clickUsers(chosen(d), {11, 13});
        EXPECT_TRUE(d.PressButton(IDC_REMOVE));
        // After "<" the chosen list holds 10 and 12, and "<<" moves those two. The candidates are
        // replaced by them, so 11 and 13, moved back one step earlier, are in neither list.
        EXPECT_TRUE(d.PressButton(IDC_REMOVE_ALL));
        EXPECT_EQ(idSet(candidates(d)), (std::set<int>{10, 12}));
        EXPECT_EQ(chosen(d).GetCount(), 0);
        d.PressEscape();
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
}

TEST_P(SelectDlgTest, SecondUserPickerReturnsUsersOnlyFromItsConfirmButton) {
    struct Case {
        const char* how;
        int result;
        std::vector<int> users;
    };
    // User 11 stands in the chosen list in all four cases. Enter ends the dialog with IDOK but
    // hands out nobody, so with this picker IDOK alone does not mean that users were chosen; the
    // returned list has to be looked at too.
    for (const Case& c : {Case{"确  定", ui::IDOK, {11}}, Case{"取  消", ui::IDCANCEL, {}},
                          Case{"Enter", ui::IDOK, {}}, Case{"Escape", ui::IDCANCEL, {}}}) {
        SCOPED_TRACE(c.how);
        helmapp::CSelectUserDlg2 dlg(nullptr);
        driver_->QueueDialog("CSelectUserDlg2", [&](ui::Dialog& d) {
            clickUsers(candidates(d), {11});
            EXPECT_TRUE(d.PressButton(IDC_ADD));
            const std::string how = c.how;
            if (how == "确  定") EXPECT_TRUE(d.PressButton(IDC_OK2));
            else if (how == "取  消") EXPECT_TRUE(d.PressButton(IDC_CANCEL2));
            else if (how == "Enter") EXPECT_TRUE(d.PressEnter());
            else d.PressEscape();
        });
        EXPECT_EQ(dlg.DoModal(), c.result);
        std::vector<IdNameItem> result;
        dlg.GetSelectedUsers(result);
        EXPECT_EQ(idsOf(result), c.users);
    }
    EXPECT_TRUE(driver_->Faults().empty());
}

// ----------------------------------------------------------- project picker

TEST_P(SelectDlgTest, ProjectPickerOffersTheParentAndItsChildren) {
    exec("INSERT INTO projects (id, name) VALUES (200, '住宅区')");
    // 200 has a row in projects as well as a level, while 201 to 203 exist only as levels. That is
    // why 201 as parent is not found and its child 203 is offered alone. Project 100 from SetUp
    // has no level and is listed by itself.
    for (auto [ccode, pcode, name] : {std::tuple{200, 0, "住宅区"}, {201, 200, "一期"},
                                      {202, 200, "二期"}, {203, 201, "一期甲"}})
        exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (?, ?, ?)",
             {ccode, pcode, name});
    struct Case {
        const char* what;
        int parent;
        std::vector<std::string> rows;
        std::vector<int> click;  // rows selected before OK; empty: none
        bool byDoubleClick;
        int chosen;  // 0: the message, the dialog stays open
    };
    // Rows for 200 end with its direct children; 203 is a grandchild and must not appear. With {2,
    // 0, 1} clicked the row highest in the list wins, not the one clicked first, so row 0 gives
    // 200. The case without a click also shows that no row is selected when the dialog opens.
    const std::vector<Case> cases = {
        {"parent first, then children", 200, {"住宅区", "一期", "二期"}, {2}, false, 202},
        {"topmost of several", 200, {"住宅区", "一期", "二期"}, {2, 0, 1}, false, 200},
        {"double-click", 200, {"住宅区", "一期", "二期"}, {1}, true, 201},
        {"no child: the parent alone", 100, {"综合楼"}, {0}, false, 100},
        {"parent not found: the children only", 201, {"一期甲"}, {0}, false, 203},
        {"nothing selected", 200, {"住宅区", "一期", "二期"}, {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The driver collects messages across the cases, and each case expects exactly one or
        // none.
        driver_->ClearMessages();
        helmapp::CSelectProjectDlg dlg(nullptr);
        dlg.SetParentProject(c.parent);
        driver_->QueueDialog("CSelectProjectDlg", [&](ui::Dialog& d) {
            auto& list = *d.Item<ui::ListCtrl>(IDC_PROJECT_LIST);
            EXPECT_EQ(list.GetColumnText(0), "项目名称");
            EXPECT_EQ(list.GetColumnWidth(0), 300);
            std::vector<std::string> rows;
            for (int r = 0; r < list.GetItemCount(); ++r) rows.push_back(list.GetItemText(r, 0));
            EXPECT_EQ(rows, c.rows);
            for (int r : c.click) list.SetItemSelected(r, true);
            if (c.byDoubleClick) list.UserDoubleClick(c.click.front());
            else d.PressButton(ui::IDOK);
            if (c.chosen == 0) {
                EXPECT_FALSE(d.isEnded());
                driver_->Answer(ui::IDOK);
                d.PressButton(ui::IDCANCEL);
            }
        });
        // The message box opens while the lambda presses OK inside DoModal, so its answer has to
        // be queued before that call.
        if (c.chosen == 0) driver_->Answer(ui::IDOK);
        const int result = dlg.DoModal();
        if (c.chosen) {
            EXPECT_EQ(result, ui::IDOK);
            EXPECT_EQ(dlg.GetSelectedProject(), c.chosen);
            EXPECT_TRUE(driver_->Messages().empty());
        } else {
            // The refused OK left the dialog open, so the result is that of the cancel pressed
            // afterwards.
            EXPECT_EQ(result, ui::IDCANCEL);
            ASSERT_EQ(driver_->Messages().size(), 1u);
            EXPECT_EQ(driver_->Messages()[0].text, "选择不能为空");
            EXPECT_EQ(driver_->Messages()[0].caption, "选择项目");
            EXPECT_EQ(driver_->Messages()[0].icon(), ui::MB_ICONINFORMATION);
        }
    }
}

// -------------------------------------------------------------- role picker

TEST_P(SelectDlgTest, RolePickerReturnsTheTickedRolesInListOrder) {
    // Role 1 stays, which makes three rows with the two added below. They are inserted as 5 and
    // then 3, so the order of ids and that of insertion differ.
    exec("DELETE FROM roles WHERE id <> 1");
    exec("INSERT INTO roles (id, name, remark) VALUES (5, '校对', '校对人员')");
    exec("INSERT INTO roles (id, name, remark) VALUES (3, '审核', '审核人员')");
    helmapp::CSelectRoleDlg dlg(nullptr);
    std::vector<int> shown;
    // Answers the message that the first OK, with nothing ticked, brings up inside DoModal.
    driver_->Answer(ui::IDOK);
    driver_->OnDialog("CSelectRoleDlg", [&](ui::Dialog& d) {
        auto& list = *d.Item<ui::ListCtrl>(IDC_ROLE_LIST);
        EXPECT_EQ(list.GetColumnText(0), "名称");
        EXPECT_EQ(list.GetColumnText(1), "描述");
        EXPECT_EQ(list.GetColumnWidth(1), 200);
        for (int r = 0; r < list.GetItemCount(); ++r) shown.push_back(static_cast<int>(list.GetItemData(r)));
        ASSERT_EQ(shown.size(), 3u);
        const int audit = list.FindItemByData(3);
        EXPECT_EQ(list.GetItemText(audit, 1), "审核人员");

        // Nothing ticked: the message, and the dialog stays open.
        list.SetItemSelected(audit, true);
        // The row of role 3 is selected but its box is not ticked; a selection alone does not
        // count as a choice here.
        EXPECT_TRUE(d.PressButton(ui::IDOK));
        EXPECT_FALSE(d.isEnded());

        // Ticked in the order 5, 3; the result has to follow the rows of the list and not the
        // order of the ticks.
        list.UserCheck(list.FindItemByData(5), true);
        list.UserCheck(audit, true);
        EXPECT_TRUE(d.PressButton(ui::IDOK));
    });
    ASSERT_EQ(dlg.DoModal(), ui::IDOK);
    ASSERT_EQ(driver_->Messages().size(), 1u);
    EXPECT_EQ(driver_->Messages()[0].text, "选择不能为空");
    EXPECT_EQ(driver_->Messages()[0].caption, "选择角色");
    EXPECT_EQ(driver_->Messages()[0].icon(), ui::MB_ICONINFORMATION);
    // Built from the rows as they were shown, so the test demands list order without fixing what
    // that order is.
    std::vector<int> expected;
    for (int id : shown)
        if (id == 3 || id == 5) expected.push_back(id);
    EXPECT_EQ(dlg.GetSelectedRoles(), expected);
}

// ------------------------------------------------------- department list

class ComboHost : public ui::Dialog {
public:
    // A bare dialog with one combo box. The department functions of CUserDlg are called without an
    // object, so they can be tried on this list without opening the user editor.
    ComboHost() : Dialog("ComboHost") {}

protected:
    void CreateControls() override { Add<ui::ComboBox>(helmapp::CUserDlg::IDC_DEPARTMENT); }
};

TEST_P(SelectDlgTest, DepartmentListPutsChildrenBehindTheirParents) {
    struct Row {
        int id;
        const char* name;
        // No value is written as NULL, which the list has to treat as a department at the top,
        // like 0.
        std::optional<int> pid;
    };
    struct Case {
        const char* what;
        std::vector<Row> rows;
        int mode;
        std::vector<std::string> entries;
    };
    // The third case step by step: A and B are at the top, since 0 and NULL name no parent. C goes
    // behind A, then D goes directly behind A as well and pushes C down, and E goes behind D one
    // level deeper, giving A, D, E, C, B. In the fourth case A names parent 3 before that one is
    // listed, so A goes to the top and stays there when C follows.
    const std::vector<Case> cases = {
        // Neither mode leaves a department out.
        {"mode 0", {{1, "A", -1}, {2, "B", -1}, {3, "C", 1}}, 0,
         {"所有部门#0", "A#1", "    C#3", "B#2"}},
        {"mode 1", {{1, "A", -1}, {2, "B", -1}, {3, "C", 1}}, 1,
         {"所有部门#0", "A#1", "    C#3", "B#2"}},
        {"the last child read stands first; pid 0 and NULL are the top",
         {{1, "A", 0}, {2, "B", std::nullopt}, {3, "C", 1}, {4, "D", 1}, {5, "E", 4}},
         1,
         {"所有部门#0", "A#1", "    D#4", "        E#5", "    C#3", "B#2"}},
        {"a parent read later: the child at the top", {{1, "A", 3}, {3, "C", -1}}, 1,
         {"所有部门#0", "A#1", "C#3"}},
        {"no department", {}, 1, {"所有部门#0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the departments of SetUp and those of the former case, so the list holds the rows
        // of this case alone.
        exec("DELETE FROM department");
        for (const Row& r : c.rows)
            exec("INSERT INTO department (id, name, pid) VALUES (?, ?, ?)",
                 {r.id, r.name, r.pid ? adodb::Variant(*r.pid) : adodb::Variant::Null()});
        ComboHost host;
        driver_->QueueDialog("ComboHost", [&](ui::Dialog& d) {
            auto& list = *d.Item<ui::ComboBox>(helmapp::CUserDlg::IDC_DEPARTMENT);
            helmapp::CUserDlg::FillDepartmentCombo(list, c.mode, 3);
            EXPECT_EQ(entriesOf(list), c.entries);
            EXPECT_EQ(list.GetCurSel(), 0);
            // Starts at -1 so that the 0 expected below has to be written by the call: an id that
            // is not found returns position -1 and resets the depth.
            int depth = -1;
            EXPECT_EQ(helmapp::CUserDlg::FindDepartmentPos(list, 999, depth), -1);
            EXPECT_EQ(depth, 0);
            d.PressEscape();
        });
        host.DoModal();
    }
}

ZT_INSTANTIATE_ENGINES(SelectDlgTest);

}  // namespace
}  // namespace ht
