// The title-block templates driven from the menu: the tree of library
// templates and project sets, deletions with and without a shared sfid, a
// project's sets deleted with those of its sub-projects, renaming by the
// template's own key, and the frame parameters stored per paper size.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "projects/stamp_template_dlg.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "testing/widget_fit.h"
#include "ui/controls.h"

namespace ht {
namespace {

using helmapp::CStampConfigDlg;
using helmapp::CStampTemplateDlg;

constexpr int kStampBoss = 10;   // 31, 33, 34
constexpr int kViewer = 20; // 31 only

class StampTemplatesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        exec("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES "
             "(1, '图框A', ' ', 0, 11, 0), (2, '图框B', ' ', 0, 12, 0), (3, '图框C', ' ', 0, 13, 0), "
             "(4, '图框D', ' ', 0, 14, 0), (10, '厂区', ' ', 1, 11, 100), (11, '一号楼', ' ', 1, 12, 101), "
             "(12, '地下室', ' ', 1, 13, 102), (20, '图框A', ' ', 1, 12, 200), (30, '门卫', ' ', 1, 12, 301)");
        exec("INSERT INTO project_levels (ccode, pcode, name) VALUES (100, 0, '厂区'), (101, 100, '一号楼'), "
             "(102, 101, '地下室'), (200, -1, '宿舍'), (300, 0, '仓库'), (301, 300, '门卫')");
        exec("INSERT INTO stfiles (id) VALUES (11), (12), (13), (14)");
        exec("INSERT INTO stconfig (id, sfid, dwgflag, stleft, stright, sttop, stbottom, stinside, stoutside, "
             "stposition) VALUES (1, 14, 0, 1, 1, 1, 1, 1, 1, 0), (2, 14, 1, 2, 2, 2, 2, 2, 2, 0), "
             "(3, 13, 4, 40, 41, 42, 43, 44, 45, 2), (4, 13, 2, 20, 21, 22, 23, 24, 25, 1)");
        for (int sid : {1, 2, 3, 4, 10, 11, 12, 20, 30})
            exec("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (?, 1, 7, 'v')", {sid});
        exec("INSERT INTO drattributes (fid, sid, pid) VALUES (1, 2, 0), (2, 20, 200)");
        addUser(kStampBoss, "boss", "pw", "管理员", {1, 31, 33, 34});
        addUser(kViewer, "viewer", "pw", "看客", {1, 31});
    }

    static ui::HTREEITEM find(ui::TreeCtrl& t, const std::string& text, int data) {
        for (ui::HTREEITEM h = t.GetRootItem(); h; h = t.GetNextItemInOrder(h))
            if (t.GetItemText(h) == text && t.GetItemData(h) == data) return h;
        return nullptr;
    }
    static std::vector<std::string> childrenOf(ui::TreeCtrl& t, ui::HTREEITEM h) {
        std::vector<std::string> names;
        for (ui::HTREEITEM c = t.GetChildItem(h); c; c = t.GetNextSiblingItem(c)) names.push_back(t.GetItemText(c));
        return names;
    }
    // Selects the item, presses "删除" and answers the question (and the
    // refusal after it, when one is expected); the texts shown.
    std::vector<std::string> remove(ui::Dialog& d, ui::HTREEITEM item, bool refused = false,
                                    int answer = ui::IDYES) {
        driver_->ClearMessages();
        driver_->Answer(answer);
        if (refused) driver_->Answer(ui::IDOK);
        d.Item<ui::TreeCtrl>(CStampTemplateDlg::IDC_TREE)->UserClick(item);
        EXPECT_TRUE(d.PressButton(CStampTemplateDlg::IDC_DELETE));
        EXPECT_EQ(driver_->PendingAnswers(), 0u);
        return driver_->MessageTexts();
    }
};

TEST_P(StampTemplatesTest, TheTreeAndTheDeletionsOfTemplatesAndSets) {
    startAs(kStampBoss);
    withDialog(helmapp::ID_STAMP_TEMPLATE, "CStampTemplateDlg", [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CStampTemplateDlg::IDC_TREE);
        ui::HTREEITEM root = t.GetRootItem();
        EXPECT_EQ(t.GetItemText(root), CStampTemplateDlg::kRootText);
        EXPECT_EQ(childrenOf(t, root), (std::vector<std::string>{"图框D", "图框C", "图框B", "图框A", "厂区", "图框A"}));
        EXPECT_EQ(childrenOf(t, find(t, "厂区", 100)), std::vector<std::string>{"一号楼"});
        EXPECT_EQ(childrenOf(t, find(t, "一号楼", 101)), std::vector<std::string>{"地下室"});
        // A sub-project whose parent has no set of its own is not shown.
        EXPECT_EQ(find(t, "门卫", 301), nullptr);

        // Declined: nothing goes.
        remove(d, find(t, "图框D", 0), false, ui::IDNO);
        EXPECT_EQ(count("stemplates", "sid = 4"), 1);
        // Not shared: its files and parameters go with it.
        EXPECT_EQ(remove(d, find(t, "图框D", 0)).size(), 1u);
        EXPECT_EQ(count("stemplates", "sid = 4") + count("stattribute", "sid = 4") + count("stfiles", "id = 14") +
                      count("stconfig", "sfid = 14"),
                  0);
        EXPECT_EQ(find(t, "图框D", 0), nullptr);
        // Shared with a project's set: the files and parameters stay.
        remove(d, find(t, "图框C", 0));
        EXPECT_EQ(count("stemplates", "sid = 3") + count("stattribute", "sid = 3"), 0);
        EXPECT_EQ(count("stfiles", "id = 13") + count("stconfig", "sfid = 13"), 3);
        // In use by a stored drawing.
        EXPECT_EQ(remove(d, find(t, "图框B", 0), true).back(),
                  "项目图签模板: 图框B 正被使用，无法删除!!!\n请先删除有用到此图签模板的图档，再进行删除。");
        EXPECT_EQ(count("stemplates", "sid = 2"), 1);

        // A set goes with those of its sub-projects, and is refused while any is used.
        exec("INSERT INTO drattributes (fid, sid, pid) VALUES (3, 12, 102)");
        EXPECT_EQ(remove(d, find(t, "厂区", 100), true).back(),
                  "项目图签模板: 地下室 正被使用，无法删除!!!\n请先删除有用到相应图签模板的图档，再进行删除。");
        EXPECT_EQ(count("stemplates", "tag = 1"), 5);
        exec("DELETE FROM drattributes WHERE fid = 3");
        remove(d, find(t, "厂区", 100));
        EXPECT_EQ(column("SELECT sid FROM stemplates WHERE tag = 1 ORDER BY sid"), (std::vector<std::string>{"20", "30"}));
        EXPECT_EQ(count("stattribute", "sid IN (10, 11, 12)"), 0);
        // sfid 13 lost its library template above and now its last set; 12 is still a library template's.
        EXPECT_EQ(column("SELECT id FROM stfiles ORDER BY id"), (std::vector<std::string>{"11", "12"}));
        EXPECT_EQ(find(t, "地下室", 102), nullptr);
    });
}

TEST_P(StampTemplatesTest, ParametersArePlacedAndStoredPerPaperAndValidatedFirst) {
    startAs(kStampBoss);
    withDialog(helmapp::ID_STAMP_TEMPLATE, "CStampTemplateDlg", [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CStampTemplateDlg::IDC_TREE);
        ui::HTREEITEM item = find(t, "图框C", 0);
        const auto& ids = CStampConfigDlg::kControls;
        auto storedOf = [&](int flag) {
            return row("SELECT stleft, stright, sttop, stbottom, stinside, stoutside, stposition FROM stconfig "
                       "WHERE sfid = 13 AND dwgflag = ?",
                       7, {flag});
        };
        // Each row at its own paper whatever the table's order; a paper without
        // a row offers empty fields; a cancelled dialog leaves the label.
        driver_->QueueDialog("CStampConfigDlg", [&](ui::Dialog& c) {
            EXPECT_EQ(c.GetDlgItemText(CStampConfigDlg::IDC_NAME), "图框C");
            EXPECT_EQ(c.GetDlgItemText(ids[2][0]), "20");
            EXPECT_EQ(c.GetDlgItemText(ids[4][5]), "45");
            EXPECT_EQ(c.Item<ui::ComboBox>(ids[2][6])->GetCurSel(), 1);
            EXPECT_EQ(c.Item<ui::ComboBox>(ids[4][6])->GetCurSel(), 2);
            EXPECT_EQ(c.GetDlgItemText(ids[0][0]), "");
            EXPECT_EQ(c.Item<ui::ComboBox>(ids[0][6])->GetCount(), 3);
            // The position boxes show their items whole.
            for (const auto& paper : ids)
                EXPECT_EQ(zt::ComboShortfall(*static_cast<QComboBox*>(c.GetDlgItem(paper[6])->widget())), 0);
            c.SetDlgItemText(CStampConfigDlg::IDC_NAME, "改了");
            c.PressButton(ui::IDCANCEL);
        });
        t.UserClick(item);
        ASSERT_TRUE(d.PressButton(CStampTemplateDlg::IDC_MODIFY));
        EXPECT_EQ(t.GetItemText(item), "图框C");

        struct Refusal {
            int control;
            const char* text;
            const char* message;
        } refusals[] = {
            {CStampConfigDlg::IDC_NAME, "一二三四五六七八九十一二三四五六七八九十一二三四五六", "名称过长，请重新输入!"},
            {CStampConfigDlg::IDC_NAME, " 图框B ", "系统图签名称已存在，请重新命名!"},
            {ids[3][2], "1234567890123", "输入数字过长!"},
        };
        driver_->QueueDialog("CStampConfigDlg", [&](ui::Dialog& c) {
            for (int f = 0; f < 5; ++f)
                for (int k = 0; k < 6; ++k) c.SetDlgItemText(ids[size_t(f)][size_t(k)], std::to_string(f * 10 + k));
            c.Item<ui::ComboBox>(ids[0][6])->SetCurSel(2);
            for (const Refusal& r : refusals) {
                SCOPED_TRACE(r.message);
                const std::string before = c.GetDlgItemText(r.control);
                c.SetDlgItemText(r.control, r.text);
                driver_->ClearMessages();
                driver_->Answer(ui::IDOK);
                c.PressButton(ui::IDOK);
                EXPECT_FALSE(c.isEnded());
                EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{r.message});
                EXPECT_EQ(driver_->Messages().back().caption, "图签创建");
                // Nothing was written before the refusal.
                EXPECT_EQ(count("stconfig", "sfid = 13"), 2);
                EXPECT_EQ(storedOf(2), (std::vector<std::string>{"20", "21", "22", "23", "24", "25", "1"}));
                c.SetDlgItemText(r.control, before);
            }
            c.SetDlgItemText(CStampConfigDlg::IDC_NAME, " 图框丙 ");
            c.SetDlgItemText(ids[1][3], "");
            c.PressButton(ui::IDOK);
            EXPECT_TRUE(c.isEnded());
        });
        ASSERT_TRUE(d.PressButton(CStampTemplateDlg::IDC_MODIFY));
        EXPECT_EQ(t.GetItemText(item), "图框丙");
        EXPECT_EQ(column("SELECT sname FROM stemplates WHERE sid = 3"), std::vector<std::string>{"图框丙"});
        EXPECT_EQ(count("stconfig", "sfid = 13"), 5);
        EXPECT_EQ(storedOf(0), (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "2"}));
        // The box left empty stays unset.
        EXPECT_EQ(storedOf(1), (std::vector<std::string>{"10", "11", "12", "NULL", "14", "15", "0"}));
        EXPECT_EQ(storedOf(4), (std::vector<std::string>{"40", "41", "42", "43", "44", "45", "2"}));

        // A template another workstation deleted meanwhile.
        exec("DELETE FROM stemplates WHERE sid = 2");
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        t.UserClick(find(t, "图框B", 0));
        ASSERT_TRUE(d.PressButton(CStampTemplateDlg::IDC_MODIFY));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"无此图签模板!"});
        EXPECT_EQ(count("stconfig", "sfid = 12"), 0);

        // A project's set has no parameters of its own.
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        t.UserClick(find(t, "厂区", 100));
        ASSERT_TRUE(d.PressButton(CStampTemplateDlg::IDC_MODIFY));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"只能修改系统图签模板!"});
    });
}

// 确定 stores a row only for a paper that has one or that the user filled:
// a paper left as offered (empty fields, the first position) gets none. A box
// left empty stays unset ("-"), and of a stored paper only what the user
// changed is written.
TEST_P(StampTemplatesTest, OnlyThePapersFilledInOrStoredGetRows) {
    const auto& ids = CStampConfigDlg::kControls;
    struct Case {
        const char* name;
        const char* templateName;
        int sfid;
        std::function<void(ui::Dialog&)> fill;
        std::vector<std::string> rows;  // dwgflag: the seven values
        const char* stored = nullptr;   // a row of sfid 11 before the dialog opens
    } cases[] = {
        {"nothing typed", "图框A", 11, [](ui::Dialog&) {}, {}},
        {"one number", "图框A", 11, [&](ui::Dialog& c) { c.SetDlgItemText(ids[2][0], "5"); }, {"2: 5 - - - - - 0"}},
        {"one position", "图框A", 11, [&](ui::Dialog& c) { c.Item<ui::ComboBox>(ids[3][6])->SetCurSel(1); },
         {"3: - - - - - - 1"}},
        {"blanks only", "图框A", 11, [&](ui::Dialog& c) { c.SetDlgItemText(ids[1][1], "  "); }, {}},
        {"stored papers kept", "图框C", 13, [](ui::Dialog&) {},
         {"2: 20 21 22 23 24 25 1", "4: 40 41 42 43 44 45 2"}},
        {"unset values of a stored paper stay unset", "图框A", 11,
         [&](ui::Dialog& c) {
             EXPECT_EQ(c.GetDlgItemText(ids[0][0]), "1");
             EXPECT_EQ(c.GetDlgItemText(ids[0][2]), "");
             EXPECT_EQ(c.Item<ui::ComboBox>(ids[0][6])->GetCurSel(), ui::CB_ERR);
             c.SetDlgItemText(ids[0][1], "7");
         },
         {"0: 1 7 - - - - -"}, "(90, 11, 0, 1, NULL, NULL, NULL, NULL, NULL, NULL)"},
    };
    std::string values;
    for (const char* col : {"stleft", "stright", "sttop", "stbottom", "stinside", "stoutside", "stposition"})
        values += std::string(values.empty() ? "" : " || ' ' || ") + "COALESCE(CAST(" + col + " AS VARCHAR(12)), '-')";
    startAs(kStampBoss);
    withDialog(helmapp::ID_STAMP_TEMPLATE, "CStampTemplateDlg", [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CStampTemplateDlg::IDC_TREE);
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            exec("DELETE FROM stconfig WHERE sfid = 11");
            if (k.stored)
                exec(std::string("INSERT INTO stconfig (id, sfid, dwgflag, stleft, stright, sttop, stbottom, stinside, "
                                 "stoutside, stposition) VALUES ") + k.stored);
            bool stored = false;
            driver_->QueueDialog("CStampConfigDlg", [&](ui::Dialog& c) {
                k.fill(c);
                c.PressButton(ui::IDOK);
                stored = c.isEnded();
            });
            ASSERT_TRUE(t.UserClick(find(t, k.templateName, 0)));
            ASSERT_TRUE(d.PressButton(CStampTemplateDlg::IDC_MODIFY));
            EXPECT_TRUE(stored);
            EXPECT_EQ(column("SELECT dwgflag || ': ' || " + values + " FROM stconfig WHERE sfid = ? ORDER BY dwgflag",
                             {k.sfid}),
                      k.rows);
        }
    });
}

TEST_P(StampTemplatesTest, RenamingTakesTheItemsOwnTemplateAndKeepsNamesUnique) {
    startAs(kStampBoss);
    withDialog(helmapp::ID_STAMP_TEMPLATE, "CStampTemplateDlg", [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CStampTemplateDlg::IDC_TREE);
        // The set named like a library template renames itself only.
        ui::HTREEITEM set = find(t, "图框A", 200);
        t.UserEditLabel(set, "宿舍");
        EXPECT_EQ(column("SELECT sname FROM stemplates WHERE sid IN (1, 20) ORDER BY sid"),
                  (std::vector<std::string>{"图框A", "宿舍"}));
        EXPECT_EQ(t.GetItemText(set), "宿舍");
        // Another library template's name is refused.
        ui::HTREEITEM c = find(t, "图框C", 0);
        driver_->Answer(ui::IDOK);
        t.UserEditLabel(c, "图框b");
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"系统图签名称已存在，请重新命名!"});
        EXPECT_EQ(column("SELECT sname FROM stemplates WHERE sid = 3"), std::vector<std::string>{"图框C"});
        EXPECT_EQ(t.GetItemText(c), "图框C");
        t.UserEditLabel(c, "", true);
        EXPECT_EQ(column("SELECT sname FROM stemplates WHERE sid = 3"), std::vector<std::string>{"图框C"});
    });
    stop();
    startAs(kViewer);
    withDialog(helmapp::ID_STAMP_TEMPLATE, "CStampTemplateDlg", [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CStampTemplateDlg::IDC_TREE);
        EXPECT_FALSE(d.PressButton(CStampTemplateDlg::IDC_DELETE));
        EXPECT_FALSE(d.PressButton(CStampTemplateDlg::IDC_MODIFY));
        t.UserEditLabel(find(t, "图框C", 0), "图框丁");
        EXPECT_EQ(column("SELECT sname FROM stemplates WHERE sid = 3"), std::vector<std::string>{"图框C"});
    });
}

// A rename to a name another workstation is storing at that moment waits for
// it and is then refused as the duplicate it is: one template of the name.
TEST_P(StampTemplatesTest, ARenameToANameAnotherWorkstationIsStoringIsRefused) {
    ShortLockWait shortWait;
    startAs(kStampBoss);
    withDialog(helmapp::ID_STAMP_TEMPLATE, "CStampTemplateDlg", [&](ui::Dialog& d) {
        auto& t = *d.Item<ui::TreeCtrl>(CStampTemplateDlg::IDC_TREE);
        ui::HTREEITEM c = find(t, "图框C", 0);
        PendingNamedInsert other("stemplates", "sid", "SELECT sid FROM stemplates WHERE sname = '图框戊' AND tag = 0",
                                 "INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) "
                                 "VALUES (?, '图框戊', ' ', 0, 14, 0)");
        ASSERT_TRUE(other.pending());
        driver_->Answers({ui::IDOK, ui::IDOK});
        t.UserEditLabel(c, "图框戊");
        ASSERT_TRUE(other.Commit());
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        t.UserEditLabel(find(t, "图框C", 0), "图框戊");
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"系统图签名称已存在，请重新命名!"});
    });
    EXPECT_EQ(column("SELECT sname FROM stemplates WHERE sid = 3"), std::vector<std::string>{"图框C"});
    EXPECT_EQ(column("SELECT sid FROM stemplates WHERE sname = '图框戊'").size(), 1u);
}

ZT_INSTANTIATE_ENGINES(StampTemplatesTest);

}  // namespace
}  // namespace ht
