// The standard layers from the full menu: layers named per category, their
// colours chosen and stored as numbers, the length limit, renames checked
// against the other entries, and the category delete taking its layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "reference/colors.h"
#include "reference/select_color_dlg.h"
#include "reference/std_layer_dlg.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/list_ctrl.h"
#include "win/gbk.h"

namespace ht {
namespace {

using helmapp::CStdLayerDlg;

class StdLayersTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        exec("DELETE FROM xr_layermanager");
        exec("DELETE FROM xr_layertype");
        exec("INSERT INTO xr_layertype (id, name, remark) VALUES (1, '建筑', ''), (2, '结构', '')");
        exec("INSERT INTO xr_layermanager (id, layername, layertype, layercolor, remark) VALUES "
             "(1, '墙', 1, 1, ''), (2, '图层名称1', 1, 12, ''), (3, '轴线', 1, 0, ''), (4, '墙', 2, 256, '')");
        setSetting("AuditCenter", "1");
        addUser(10, "boss", "pw", "管理员", {1, 211});
        CStdLayerDlg::s_nCurLayerType = 1;
    }

    static int rowOf(ui::ListCtrl& l, const std::string& name) {
        for (int r = 0; r < l.GetItemCount(); ++r)
            if (l.GetItemText(r, 1) == name) return r;
        return -1;
    }
    static void choose(ui::ListCtrl& l, std::vector<int> rows) {
        for (int r = 0; r < l.GetItemCount(); ++r)
            l.SetItemSelected(r, std::find(rows.begin(), rows.end(), r) != rows.end());
    }
    std::string layerName(int id) {
        const auto v = column("SELECT layername FROM xr_layermanager WHERE id = ?", {id});
        return v.size() == 1 ? v[0] : "<none>";
    }
};

TEST_P(StdLayersTest, LayersTheirColoursAndCategories) {
    startAs(10);
    withDialog(helmapp::ID_STD_LAYER, "CStdLayerDlg", [&](ui::Dialog& base) {
        auto& d = dynamic_cast<CStdLayerDlg&>(base);
        auto& cats = *d.Item<ui::ListCtrl>(CStdLayerDlg::IDC_CATEGORIES);
        auto& layers = *d.Item<ui::ListCtrl>(CStdLayerDlg::IDC_LAYERS);
        choose(cats, {rowOf(cats, "建筑")});
        ASSERT_EQ(layers.GetItemCount(), 3);
        EXPECT_EQ(layers.GetItemText(0, 0), "1");
        // The layer list opens by name ascending: the first header click reverses it.
        const std::string first = layers.GetItemText(0, 1), last = layers.GetItemText(2, 1);
        EXPECT_LT(win::gbkCompare(first, last), 0);
        layers.UserClickHeader(1);
        EXPECT_EQ(layers.GetItemText(0, 1), last);
        EXPECT_EQ(layers.GetItemText(2, 1), first);

        // Stored colours: a name for 1 to 7, digits otherwise, the swatch beside.
        struct Shown {
            const char* layer;
            const char* text;
            int image;
        } shown[] = {{"墙", "红色", 0}, {"图层名称1", "12", helm::ColorTextToImage("12")}, {"轴线", "0", -1}};
        for (const Shown& s : shown) {
            const int r = rowOf(layers, s.layer);
            ASSERT_GE(r, 0) << s.layer;
            EXPECT_EQ(layers.GetItemText(r, CStdLayerDlg::kColorColumn), s.text) << s.layer;
            EXPECT_EQ(layers.GetItemImage(r, CStdLayerDlg::kColorColumn), s.image) << s.layer;
        }

        // A new layer takes the smallest free number of its own category and is
        // stored before its colour is chosen.
        d.PressButton(CStdLayerDlg::IDC_ADD_LAYER);
        EXPECT_EQ(d.Editor(false).GetWindowText(), "图层名称2");
        const int added = layers.GetItemCount() - 1;
        EXPECT_EQ(layers.GetItemText(added, CStdLayerDlg::kColorColumn), "白色");
        driver_->QueueDialog("CSelectColorDlg", [&](ui::Dialog& c) {
            EXPECT_EQ(c.GetDlgItemText(helmapp::CSelectColorDlg::IDC_COLOR), "白色");
            c.SetDlgItemText(helmapp::CSelectColorDlg::IDC_COLOR, " 3 ");
            c.PressButton(ui::IDOK);
        });
        layers.UserClick(added, CStdLayerDlg::kColorColumn);
        EXPECT_FALSE(d.EditPending(false));
        EXPECT_EQ(row("SELECT layername, layertype, layercolor, remark FROM xr_layermanager WHERE id = 5", 4),
                  (std::vector<std::string>{"图层名称2", "1", "3", "无备注"}));
        const int stored = rowOf(layers, "图层名称2");
        EXPECT_EQ(layers.GetItemText(stored, CStdLayerDlg::kColorColumn), "绿色");

        // Renames: 50 bytes and another layer's name refused, the own name and 49 bytes taken.
        std::string fifty, fortyNine = "a";
        for (int i = 0; i < 25; ++i) fifty += "层";
        for (int i = 0; i < 24; ++i) fortyNine += "层";
        struct Rename {
            std::string text;
            const char* message;  // nullptr: stored
        } renames[] = {{fifty, "超过最大长度50"}, {"墙", "图层名称已经存在，请重新输入!"}, {"图层名称2", nullptr},
                       {fortyNine, nullptr}};
        for (const Rename& r : renames) {
            // A refused name stays in the open editor for the next try.
            if (!d.EditPending(false)) {
                const int at = rowOf(layers, layerName(5));
                ASSERT_GE(at, 0);
                choose(layers, {at});
                d.PressButton(CStdLayerDlg::IDC_MODIFY_LAYER);
            }
            driver_->ClearMessages();
            if (r.message) driver_->Answer(ui::IDOK);
            d.Editor(false).SetWindowText(r.text);
            d.PressEnter();
            EXPECT_EQ(driver_->MessageTexts(),
                      r.message ? std::vector<std::string>{r.message} : std::vector<std::string>{});
            EXPECT_EQ(d.EditPending(false), r.message != nullptr);
            EXPECT_EQ(layerName(5), r.message ? "图层名称2" : r.text);
        }

        // A click below the rows ends the open edit, as the Enter key does.
        choose(layers, {rowOf(layers, layerName(5))});
        d.PressButton(CStdLayerDlg::IDC_MODIFY_LAYER);
        ASSERT_TRUE(d.EditPending(false));
        d.Editor(false).SetWindowText("图层名称3");
        ASSERT_TRUE(layers.UserClick(-1));
        EXPECT_FALSE(d.EditPending(false));
        EXPECT_EQ(layerName(5), "图层名称3");

        // Another category may hold a name this one has.
        choose(cats, {rowOf(cats, "结构")});
        EXPECT_EQ(layers.GetItemCount(), 1);
        EXPECT_EQ(layers.GetItemImage(0, CStdLayerDlg::kColorColumn), helm::kInvalidSwatch);
        d.PressButton(CStdLayerDlg::IDC_ADD_LAYER);
        EXPECT_EQ(d.Editor(false).GetWindowText(), "图层名称1");
        d.PressEnter();
        EXPECT_EQ(count("xr_layermanager", "layername = '图层名称1'"), 2);

        // The context menu offers by the selection: add alone, all, or add and delete.
        struct Offer {
            std::vector<int> rows;
            std::vector<int> enabled;
        } offers[] = {{{}, {helmapp::ID_LAYER_ADD}},
                      {{0}, {helmapp::ID_LAYER_ADD, helmapp::ID_LAYER_MODIFY, helmapp::ID_LAYER_DELETE,
                             helmapp::ID_LAYER_COLOR}},
                      {{0, 1}, {helmapp::ID_LAYER_ADD, helmapp::ID_LAYER_DELETE}}};
        d.PressButton(CStdLayerDlg::IDC_ADD_LAYER);
        d.PressEnter();
        ASSERT_EQ(layers.GetItemCount(), 3);
        for (const Offer& o : offers) {
            choose(layers, o.rows);
            driver_->ChooseMenuCommand(0);
            layers.UserRightClick(o.rows.empty() ? -1 : o.rows[0], 1);
            ASSERT_FALSE(driver_->Menus().empty());
            EXPECT_EQ(driver_->Menus().back().items,
                      (std::vector<std::string>{"添加图层", "修改图层", "删除图层", "图层颜色"}));
            EXPECT_EQ(driver_->Menus().back().enabled, o.enabled) << o.rows.size();
        }
        // The menu's commands run the dialog's roads.
        choose(layers, {0});
        driver_->ChooseMenuCommand(helmapp::ID_LAYER_ADD);
        layers.UserRightClick(0, 1);
        EXPECT_TRUE(d.EditPending(false));
        d.PressEnter();
        EXPECT_EQ(count("xr_layermanager", "layertype = 2"), 4);

        // No category chosen: no layer can be added.
        choose(cats, {});
        EXPECT_FALSE(d.GetDlgItem(CStdLayerDlg::IDC_ADD_LAYER)->IsWindowEnabled());

        // Deleting both categories takes every layer along.
        choose(cats, {0, 1});
        driver_->Answer(ui::IDYES);
        d.PressButton(CStdLayerDlg::IDC_DELETE_CATEGORY);
        EXPECT_EQ(cats.GetItemCount(), 0);
        EXPECT_EQ(count("xr_layermanager"), 0);
        EXPECT_EQ(count("xr_layertype"), 0);

        // The first category of an empty table.
        d.PressButton(CStdLayerDlg::IDC_ADD_CATEGORY);
        EXPECT_EQ(d.Editor(true).GetWindowText(), "图层类别1");
        d.PressEnter();
        EXPECT_EQ(row("SELECT id, name, remark FROM xr_layertype", 3),
                  (std::vector<std::string>{"1", "图层类别1", "无备注"}));
    });
}

// Another workstation adds the category this one adds, its transaction still
// open while this one stores: nothing of this one is stored, and the name is
// then refused as taken. The table holds it once.
TEST_P(StdLayersTest, TwoWorkstationsAddingOneCategoryAtOnceStoreItOnce) {
    ShortLockWait shortWait;
    startAs(10);
    withDialog(helmapp::ID_STD_LAYER, "CStdLayerDlg", [&](ui::Dialog& base) {
        auto& d = dynamic_cast<CStdLayerDlg&>(base);
        d.PressButton(CStdLayerDlg::IDC_ADD_CATEGORY);
        PendingNamedInsert other("xr_layertype", "id", "SELECT id FROM xr_layertype WHERE name = '暖通'",
                                 "INSERT INTO xr_layertype (id, name, remark) VALUES (?, '暖通', '')");
        ASSERT_TRUE(other.pending());
        driver_->Answers({ui::IDOK, ui::IDOK});
        d.Editor(true).SetWindowText("暖通");
        d.PressEnter();
        ASSERT_TRUE(other.Commit());
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        d.PressButton(CStdLayerDlg::IDC_ADD_CATEGORY);
        d.Editor(true).SetWindowText("暖通");
        d.PressEnter();
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"图层类别已经存在，请重新输入!"});
        // The refused name waits in the editor for its correction.
        d.Editor(true).SetWindowText("暖通空调");
        d.PressEnter();
        EXPECT_FALSE(d.EditPending(true));
    });
    EXPECT_EQ(count("xr_layertype", "name = '暖通'"), 1);
}

ZT_INSTANTIATE_ENGINES(StdLayersTest);

}  // namespace
}  // namespace ht
