// Settings every workstation shares (the system options, the paper prices,
// the standard layers' colours), saved by another workstation, a process of
// its own, while this one has them open: this one writes only what its user
// changed from what it loaded, and a value the other stored meanwhile is
// refused with the text, never written over, and the dialog keeps what was
// typed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "admin/catalog_reach.h"
#include "reference/colors.h"
#include "reference/select_color_dlg.h"
#include "reference/std_layer_dlg.h"
#include "shell/helm_app.h"
#include "shell/main_frame.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "statistics/plot_stat_dlg.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/property_sheet.h"
#include "ui/test_driver.h"

namespace ht {
namespace {

using helmapp::CPaperCostDlg;
using helmapp::CStdLayerDlg;
using Texts = std::vector<std::string>;

// "options <notify seconds>", "papercost <grid row> <price>" or
// "layercolor <layer name> <colour>".
constexpr const char* kSettingsRoad = "ZUNRO_TEST_OTHER_SETTINGS";
constexpr int kNotifyFreq = 1064, kLogDays = 1052, kCleanUpDays = 1065;

int layerRow(ui::ListCtrl& l, const std::string& name) {
    for (int r = 0; r < l.GetItemCount(); ++r)
        if (l.GetItemText(r, 1) == name) return r;
    return -1;
}

// The colour dialog of the layer's row answered with the colour.
void pickColour(ui::TestDriver& driver, ui::ListCtrl& layers, const std::string& layer, const std::string& colour) {
    driver.QueueDialog("CSelectColorDlg", [colour](ui::Dialog& c) {
        c.SetDlgItemText(helmapp::CSelectColorDlg::IDC_COLOR, colour);
        c.PressButton(ui::IDOK);
    });
    EXPECT_TRUE(layers.UserClick(layerRow(layers, layer), CStdLayerDlg::kColorColumn));
}

ui::PropertyPage& optionsPage(ui::Dialog& sheet) { return *static_cast<ui::PropertySheet&>(sheet).GetPage(0); }

// The other workstation, logged in as the system manager on the test's
// catalog with a registry and temp folder of its own: it opens the dialog,
// types the value and saves.
TEST(DISABLED_OtherSettingsWorkstation, SavesWhatItIsTold) {
    const char* road = std::getenv(kSettingsRoad);
    ASSERT_TRUE(road && *road);
    std::istringstream in(road);
    std::string what, key, value;
    in >> what >> key >> value;
    ui::TestDriver driver;
    ASSERT_TRUE(StartOtherWorkstation());
    auto& frame = *helmapp::theApp.GetMainFrame();
    bool saved = false;
    if (what == "options") {
        driver.QueueDialog("CPropSheetOption", [&](ui::Dialog& sheet) {
            optionsPage(sheet).SetDlgItemText(kNotifyFreq, key);
            sheet.PressButton(ui::IDOK);
            saved = sheet.isEnded();
        });
        ASSERT_TRUE(frame.UserCommand(helmapp::ID_SYSTEM_OPTION));
    } else if (what == "papercost") {
        CPaperCostDlg dlg;
        driver.QueueDialog("CPaperCostDlg", [&](ui::Dialog& d) {
            EXPECT_TRUE(dynamic_cast<CPaperCostDlg&>(d).grid.UserEdit(std::stoi(key), 1, value));
            driver.Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
        });
        dlg.DoModal();
        saved = driver.MessageTexts() == Texts{"保存操作成功！"};
    } else {
        driver.QueueDialog("CStdLayerDlg", [&](ui::Dialog& d) {
            auto& layers = *d.Item<ui::ListCtrl>(CStdLayerDlg::IDC_LAYERS);
            pickColour(driver, layers, key, value);
            saved = driver.MessageTexts().empty();
            d.EndDialog(ui::IDCANCEL);
        });
        ASSERT_TRUE(frame.UserCommand(helmapp::ID_STD_LAYER));
    }
    EXPECT_TRUE(saved) << (driver.MessageTexts().empty() ? "" : driver.MessageTexts().back());
    EndOtherWorkstation(driver.Faults());
}

class SharedSettingsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        setSetting("Task Notify Freq", "50");
        setSetting("LogFile MaxSize", "30");
        setSetting("AuditCenter", "1");
        exec("DELETE FROM xr_layermanager");
        exec("DELETE FROM xr_layertype");
        exec("INSERT INTO xr_layertype (id, name, remark) VALUES (1, '建筑', '')");
        exec("INSERT INTO xr_layermanager (id, layername, layertype, layercolor, remark) VALUES "
             "(1, '墙', 1, 1, ''), (2, '门窗', 1, 2, ''), (3, '轴线', 1, 4, '')");
        CStdLayerDlg::s_nCurLayerType = 1;
    }

    static void otherWorkstation(const std::string& road) {
        RunOtherWorkstation("DISABLED_OtherSettingsWorkstation.SavesWhatItIsTold", kSettingsRoad, road);
    }
    std::string setting(const std::string& name) {
        const auto v = column("SELECT zusys_value FROM setupdesk WHERE zusys_name = ?", {name});
        return v.size() == 1 ? v[0] : "<" + std::to_string(v.size()) + " rows>";
    }
    Texts prices() {
        Texts out;
        for (const std::string& p : column("SELECT costing FROM papercost ORDER BY id")) out.push_back(std::to_string(std::stod(p)).substr(0, 5));
        return out;
    }
};

TEST_P(SharedSettingsTest, TheOptionsWriteOnlyWhatWasChangedAndRefuseOverAnotherSave) {
    startAs(1);
    // Saved elsewhere after this login: the sheet opens on it.
    otherWorkstation("options 55");
    withDialog(helmapp::ID_SYSTEM_OPTION, "CPropSheetOption", [&](ui::Dialog& sheet) {
        auto& page = optionsPage(sheet);
        EXPECT_EQ(page.GetDlgItemText(kNotifyFreq), "55");
        // Saved elsewhere while the sheet is open: this one changes the log
        // days alone, and the other's frequency stays.
        otherWorkstation("options 57");
        page.SetDlgItemText(kLogDays, "20");
        driver_->ClearMessages();
        sheet.PressButton(ui::ID_APPLY_NOW);
        EXPECT_EQ(driver_->MessageTexts(), Texts{});
        EXPECT_EQ(setting("LogFile MaxSize"), "20");
        EXPECT_EQ(setting("Task Notify Freq"), "57");
        // The frequency changed here too, from the 55 it loaded: refused,
        // and the sheet stays open on what is stored.
        page.SetDlgItemText(kNotifyFreq, "60");
        driver_->Answer(ui::IDOK);
        sheet.PressButton(ui::IDOK);
        EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kRecordChanged});
        EXPECT_FALSE(sheet.isEnded());
        EXPECT_EQ(page.GetDlgItemText(kNotifyFreq), "57");
        EXPECT_EQ(page.GetDlgItemText(kLogDays), "20");
        EXPECT_EQ(setting("Task Notify Freq"), "57");
    });
    EXPECT_EQ(setting("Task Notify Freq"), "57");
    EXPECT_EQ(setting("LogFile MaxSize"), "20");
    EXPECT_EQ(helm::g_sysSettings.m_nLogMaxSize, 20);
}

// On a new catalog the frequency is stored as 0 and shows as 30: a save of
// another setting leaves it alone, so another workstation's change of it
// while the sheet is open refuses nothing and is kept.
TEST_P(SharedSettingsTest, ASettingShownOtherThanStoredIsWrittenOnlyWhenChanged) {
    setSetting("Task Notify Freq", "0");
    setSetting("Clean Up Period", "30");
    startAs(1);
    withDialog(helmapp::ID_SYSTEM_OPTION, "CPropSheetOption", [&](ui::Dialog& sheet) {
        auto& page = optionsPage(sheet);
        EXPECT_EQ(page.GetDlgItemText(kNotifyFreq), "30");
        otherWorkstation("options 90");
        page.SetDlgItemText(kCleanUpDays, "7");
        driver_->ClearMessages();
        sheet.PressButton(ui::IDOK);
        EXPECT_EQ(driver_->MessageTexts(), Texts{});
        EXPECT_TRUE(sheet.isEnded());
    });
    EXPECT_EQ(setting("Clean Up Period"), "7");
    EXPECT_EQ(setting("Task Notify Freq"), "90");
    // Nothing changed: nothing written, the stored 0 stays 0.
    setSetting("Task Notify Freq", "0");
    withDialog(helmapp::ID_SYSTEM_OPTION, "CPropSheetOption", [&](ui::Dialog& sheet) { sheet.PressButton(ui::IDOK); });
    EXPECT_EQ(setting("Task Notify Freq"), "0");
    EXPECT_EQ(setting("Clean Up Period"), "7");
}

TEST_P(SharedSettingsTest, APaperPriceIsWrittenOnlyWhenChangedAndNeverOverAnotherSave) {
    startAs(1);
    exec("UPDATE papercost SET costing = 20 WHERE papertype = 'A0'");
    exec("UPDATE papercost SET costing = 10 WHERE papertype = 'A1'");
    {
        CPaperCostDlg dlg;
        driver_->QueueDialog("CPaperCostDlg", [&](ui::Dialog& d) {
            auto& g = dynamic_cast<CPaperCostDlg&>(d).grid;
            otherWorkstation("papercost 1 25");
            EXPECT_TRUE(g.UserEdit(2, 1, "12"));
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            d.PressButton(ui::IDOK);
            EXPECT_EQ(driver_->MessageTexts(), Texts{"保存操作成功！"});
        });
        dlg.DoModal();
    }
    EXPECT_EQ(prices()[0], "25.00");
    EXPECT_EQ(prices()[1], "12.00");
    CPaperCostDlg dlg;
    driver_->QueueDialog("CPaperCostDlg", [&](ui::Dialog& d) {
        auto& g = dynamic_cast<CPaperCostDlg&>(d).grid;
        otherWorkstation("papercost 2 13");
        EXPECT_TRUE(g.UserEdit(2, 1, "14"));
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        d.PressButton(ui::IDOK);
        EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kRecordChanged});
        EXPECT_FALSE(d.isEnded());
        // The prices shown are the stored ones, so closing asks nothing.
        for (int r = 1; r <= 2; ++r) EXPECT_EQ(std::stod(g.GetItemText(r, 1)), std::stod(prices()[size_t(r - 1)]));
        d.PressButton(ui::IDCANCEL);
        EXPECT_TRUE(d.isEnded());
        EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kRecordChanged});
    });
    dlg.DoModal();
    EXPECT_EQ(prices()[0], "25.00");
    EXPECT_EQ(prices()[1], "13.00");
}

TEST_P(SharedSettingsTest, ALayerColourOverAnotherSaveOrOnADeletedLayerIsRefused) {
    startAs(1);
    auto colour = [&](int id) { return column("SELECT layercolor FROM xr_layermanager WHERE id = ?", {id}); };
    withDialog(helmapp::ID_STD_LAYER, "CStdLayerDlg", [&](ui::Dialog& d) {
        auto& layers = *d.Item<ui::ListCtrl>(CStdLayerDlg::IDC_LAYERS);
        ASSERT_EQ(layers.GetItemCount(), 3);
        // Stored elsewhere while this list shows the old colour: refused,
        // and the list shows the other's.
        otherWorkstation("layercolor 门窗 5");
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        pickColour(*driver_, layers, "门窗", "3");
        EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kRecordChanged});
        EXPECT_EQ(colour(2), Texts{"5"});
        EXPECT_EQ(layers.GetItemText(layerRow(layers, "门窗"), CStdLayerDlg::kColorColumn), helm::ColorNumberToText(5));
        // Picked again from what is shown now: stored.
        pickColour(*driver_, layers, "门窗", "3");
        EXPECT_EQ(driver_->MessageTexts().size(), 1u);
        EXPECT_EQ(colour(2), Texts{"3"});

        // Deleted elsewhere: the colour is refused, nothing is shown as stored.
        exec("DELETE FROM xr_layermanager WHERE id = 3");
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        pickColour(*driver_, layers, "轴线", "6");
        EXPECT_EQ(driver_->MessageTexts(), Texts{helm::kRecordChanged});
        EXPECT_EQ(count("xr_layermanager", "id = 3"), 0);
        EXPECT_EQ(layerRow(layers, "轴线"), -1);
        // The untouched layer keeps its colour.
        EXPECT_EQ(colour(1), Texts{"1"});
    });
}

ZT_INSTANTIATE_ENGINES(SharedSettingsTest);

}  // namespace
}  // namespace ht
