// The value lists of the title-block attributes driven from the menu: the
// list of the attribute shown as chosen, the one-default rule within a list
// and across the list of every speciality, the question before leaving
// unsaved changes, and a save that keeps the old list when it fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "projects/attr_values.h"
#include "projects/stamp_attr_value_dlg.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/grid_ctrl.h"

namespace ht {
namespace {

using helmapp::CStampAttrValueDlg;

constexpr int kBoss = 10;

class AttrValuesTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        exec("INSERT INTO specialty_details (id, specialty, aid, name, flag) VALUES (1, 0, 5, '张三', 1), "
             "(2, 0, 5, '李四', 0), (3, 2, 9, '王五', 1), (4, 0, 1, '一期', 2)");
        addUser(kBoss, "boss", "pw", "管理员", {1, 86});
    }
    std::vector<std::string> list(int specialty, int aid) {
        return column("SELECT name || ':' || flag FROM specialty_details WHERE specialty = ? AND aid = ? ORDER BY id",
                      {specialty, aid});
    }
    static std::vector<std::string> shown(ui::GridCtrl& g) {
        std::vector<std::string> rows;
        for (int r = 1; r < g.GetRowCount(); ++r) rows.push_back(g.GetItemText(r, 1) + ":" + g.GetItemText(r, 2));
        return rows;
    }
    // The speciality and attribute lists are by id: attribute 5 is entry 4.
    static void choose(ui::Dialog& d, int specialityIndex, int attributeIndex) {
        d.Item<ui::ComboBox>(CStampAttrValueDlg::IDC_SPECIALTY)->UserSelect(specialityIndex);
        d.Item<ui::ListBox>(CStampAttrValueDlg::IDC_ATTRIBUTES)->UserSelect(attributeIndex);
    }
};

TEST_P(AttrValuesTest, OneDefaultPerListAndNeverOnBothSides) {
    startAs(kBoss);
    withDialog(helmapp::ID_STAMP_ATTR_VALUE, "CStampAttrValueDlg", [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CStampAttrValueDlg::IDC_GRID);
        // The first attribute's list is shown at once; a flag other than 1 is no default.
        EXPECT_EQ(shown(g), std::vector<std::string>{"一期:False"});
        choose(d, 0, 4);
        EXPECT_EQ(shown(g), (std::vector<std::string>{"张三:True", "李四:False"}));
        // The default is chosen from its two values, never typed.
        for (int r = 1; r < g.GetRowCount(); ++r) {
            EXPECT_EQ(g.GetCellType(r, 2), ui::GridCellType::Combo);
            EXPECT_EQ(g.GetCellOptions(r, 2), (std::vector<std::string>{"True", "False"}));
        }
        EXPECT_FALSE(g.UserEdit(1, 2, "是"));
        EXPECT_EQ(g.GetItemText(1, 2), "True");

        // Two defaults in one list.
        EXPECT_TRUE(g.UserEdit(2, 2, "True"));
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(CStampAttrValueDlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"只能有一个默认值!"});
        EXPECT_EQ(list(0, 5), (std::vector<std::string>{"张三:1", "李四:0"}));

        // Leaving the list asks first; declined, nothing is stored.
        driver_->ClearMessages();
        driver_->Answer(ui::IDNO);
        d.Item<ui::ComboBox>(CStampAttrValueDlg::IDC_SPECIALTY)->UserSelect(1);
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"您有数据未保存, 要保存吗!"});
        EXPECT_TRUE(shown(g).empty());

        // A real speciality's default while every speciality's list has one.
        ASSERT_TRUE(d.PressButton(CStampAttrValueDlg::IDC_ADD));
        EXPECT_TRUE(g.UserEdit(1, 1, "赵六"));
        EXPECT_TRUE(g.UserEdit(1, 2, "True"));
        driver_->ClearMessages();
        driver_->Answers({ui::IDOK, ui::IDOK});
        ASSERT_TRUE(d.PressButton(CStampAttrValueDlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(), (std::vector<std::string>{"系统已经有一个默认值!", "只能有一个默认值!"}));
        EXPECT_TRUE(list(1, 5).empty());

        EXPECT_TRUE(g.UserEdit(1, 2, "False"));
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(CStampAttrValueDlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"属性值已经保存到数据库!"});
        EXPECT_EQ(list(1, 5), std::vector<std::string>{"赵六:0"});

        // The other way: every speciality's default while a real one has one.
        choose(d, 0, 8);
        ASSERT_TRUE(d.PressButton(CStampAttrValueDlg::IDC_ADD));
        EXPECT_TRUE(g.UserEdit(1, 1, "钱七"));
        EXPECT_TRUE(g.UserEdit(1, 2, "True"));
        driver_->ClearMessages();
        driver_->Answers({ui::IDOK, ui::IDOK});
        ASSERT_TRUE(d.PressButton(CStampAttrValueDlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(), (std::vector<std::string>{"系统已经有一个默认值!", "只能有一个默认值!"}));
        EXPECT_TRUE(list(0, 9).empty());
        // Closing with the change unsaved asks once more.
        driver_->Answer(ui::IDNO);
        d.PressButton(ui::IDCANCEL);
    });
    EXPECT_TRUE(list(0, 9).empty());
}

TEST_P(AttrValuesTest, EmptyRowsAndAFailedSaveThatKeepsTheOldList) {
    startAs(kBoss);
    withDialog(helmapp::ID_STAMP_ATTR_VALUE, "CStampAttrValueDlg", [&](ui::Dialog& d) {
        auto& g = *d.Item<ui::GridCtrl>(CStampAttrValueDlg::IDC_GRID);
        choose(d, 0, 4);
        // "增加" drops rows left without a value, and so does "保存": an
        // empty value is never stored.
        ASSERT_TRUE(d.PressButton(CStampAttrValueDlg::IDC_ADD));
        ASSERT_TRUE(d.PressButton(CStampAttrValueDlg::IDC_ADD));
        EXPECT_EQ(g.GetRowCount(), 4);
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(CStampAttrValueDlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"属性值已经保存到数据库!"});
        EXPECT_EQ(list(0, 5), (std::vector<std::string>{"张三:1", "李四:0"}));
        EXPECT_EQ(shown(g), (std::vector<std::string>{"张三:True", "李四:False"}));

        // The third row cannot be written: nothing of the new list stays.
        catalog_->refuse("bad_value", "INSERT", "specialty_details", "new.name = '坏'");
        EXPECT_TRUE(g.UserEdit(1, 1, "张三丰"));
        ASSERT_TRUE(d.PressButton(CStampAttrValueDlg::IDC_ADD));
        EXPECT_TRUE(g.UserEdit(3, 1, "坏"));
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        ASSERT_TRUE(d.PressButton(CStampAttrValueDlg::IDC_SAVE));
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"属性值保存失败!"});
        EXPECT_EQ(list(0, 5), (std::vector<std::string>{"张三:1", "李四:0"}));

        // A row deleted after the question.
        driver_->Answer(ui::IDYES);
        EXPECT_TRUE(g.UserClick(3, 1));
        ASSERT_TRUE(d.PressButton(CStampAttrValueDlg::IDC_DELETE));
        EXPECT_EQ(shown(g), (std::vector<std::string>{"张三丰:True", "李四:False"}));
        driver_->Answer(ui::IDNO);
        d.PressButton(ui::IDCANCEL);
    });
    EXPECT_EQ(list(0, 5), (std::vector<std::string>{"张三:1", "李四:0"}));
    // The writer itself keeps the old list on a failure, also for an empty list.
    catalog_->refuse("keep", "DELETE", "specialty_details");
    EXPECT_FALSE(helm::SaveAttrValues(0, 5, {}));
    EXPECT_EQ(count("specialty_details", "specialty = 0 AND aid = 5"), 2);
}

ZT_INSTANTIATE_ENGINES(AttrValuesTest);

}  // namespace
}  // namespace ht
