// Editing a frame's attributes: the values typed into the dialog reach the
// frame's texts and attributes, and checked attributes reach the other frames
// by attribute id, whatever template they were placed from.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>

#include <QComboBox>
#include <QLayout>
#include <QWidget>
#include <fstream>

#include "cad/editor.h"
#include "frame_edit.h"
#include "frame_fixture.h"
#include "frames.h"
#include "host.h"
#include "module.h"
#include "sigil_support.h"
#include "typed_values.h"
#include "testing/data_layer_test.h"
#include "testing/fixtures.h"
#include "testing/virtual_display.h"
#include "testing/widget_fit.h"
#include "ui/test_driver.h"

namespace {

using sigiltest::FrameText;

// Template 14 holds 502 and 503 the other way round: 503 from text 2 and
// 502 from text 3, and no 501.
sigil::StampTemplateEntry TemplateFourteen() {
    sigil::StampTemplateEntry e;
    e.templateId = 14;
    e.label = "另一图框";
    sigil::AddTemplateAttr(e, "设计", 503, "", "", "2", "5");
    sigil::AddTemplateAttr(e, "图号", 502, "", "", "3", "7");
    return e;
}

class FrameEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        sigiltest::UseFolders(dir.path());
        ASSERT_EQ(host.editor().newDocument(), cad::RTNORM);
        db = host.editor().database();
        sigil::ModuleTemplateList() = {sigiltest::TemplateTwelve(), TemplateFourteen()};
        sigil::State().framesCollected = true;  // the template files are here already
        sigil::ClearFrameList();
        std::ofstream(sigiltest::TempFolder() + "S12_0.pt") << "0 84100 0 59400 100 1\n";
        std::ofstream(sigiltest::TempFolder() + "S14_0.pt") << "0 84100 0 59400 100 1\n";
        const std::vector<std::pair<std::string, std::string>> attrs = {
            {"Flag", "0"}, {"File", "0"}, {"Desc", ""}, {"A501", "某工程"}};
        edited = frame("_TOLVA_12_1_84100_59400", {0, 0}, sigiltest::TemplateTwelveTexts("S-01", "张三", "李四"), attrs);
        same = frame("_TOLVA_12_2_84100_59400", {100000, 0}, sigiltest::TemplateTwelveTexts("S-02", "甲", "乙"), attrs);
        other = frame("_TOLVA_14_3_84100_59400", {200000, 0}, {{"设计:"}, {"图号:"}, {"丙"}, {"S-03"}},
                      {{"Flag", "0"}, {"File", "0"}, {"Desc", ""}});
        ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
        ASSERT_EQ(sigil::FrameList().size(), 3u);
    }
    void TearDown() override {
        sigil::ModuleTemplateList().clear();
        sigil::ClearFrameList();
    }
    cad::BlockReference* frame(const std::string& name, cad::Point3d at, const std::vector<FrameText>& texts,
                               const std::vector<std::pair<std::string, std::string>>& attributes) {
        sigiltest::AddFrameBlock(*db, name, {0, 0, 0}, {84100, 59400, 0}, texts);
        return sigiltest::InsertFrame(*db, db->modelSpace(), name, at, attributes);
    }
    // Selects the row as a click does.
    static void choose(ui::Dialog& d, int row) {
        d.Item<ui::ListCtrl>(sigil::CFrameEditDlg::IDC_LIST)->UserClick(row);
    }
    static void type(ui::Dialog& d, int id, const std::string& text) { d.Item<ui::Edit>(id)->UserType(text); }

    zt::TempDir dir{"sigil-frame-edit"};
    cad::Host host{cad::HostOptions{}};
    cad::Database* db = nullptr;
    cad::BlockReference *edited = nullptr, *same = nullptr, *other = nullptr;
    ui::TestDriver driver;
};

TEST_F(FrameEditTest, EditedValuesReachTheFrameAndCheckedOnesTheOthersByAttributeId) {
    host.editor().setImpliedSelection({edited->id()});
    driver.QueueDialog("CFrameEditDlg", [](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(sigil::CFrameEditDlg::IDC_LIST);
        ASSERT_EQ(list->GetItemCount(), 3);
        // It opens on the last row: that row has the keyboard's focus and
        // its name stands beside the value.
        list->widget()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(list->GetFocusItem(), 2);
        EXPECT_EQ(list->GetNextSelectedItem(), 2);
        EXPECT_EQ(d.GetDlgItemText(sigil::CFrameEditDlg::IDC_NAME), list->GetItemText(list->GetFocusItem(), 0));
        // The composite value shows without its brackets.
        EXPECT_EQ(list->GetItemText(2, 1), "张三 李四");
        choose(d, 1);
        EXPECT_EQ(d.GetDlgItemText(sigil::CFrameEditDlg::IDC_VALUE), "S-01");
        // A double click on the row: its value selected whole, ready to be typed over.
        ASSERT_TRUE(list->UserDoubleClick(1));
        EXPECT_EQ(qobject_cast<QLineEdit*>(d.GetDlgItem(sigil::CFrameEditDlg::IDC_VALUE)->widget())->selectedText(),
                  QString("S-01"));
        type(d, sigil::CFrameEditDlg::IDC_VALUE, "S-99");
        list->UserCheck(1, true);
        choose(d, 2);
        // Two texts: two part edits.
        EXPECT_EQ(d.GetDlgItemText(sigil::CFrameEditDlg::IDC_PART2), "李四");
        type(d, sigil::CFrameEditDlg::IDC_VALUE, "王五");
        type(d, sigil::CFrameEditDlg::IDC_PART2, "赵六");
        EXPECT_EQ(list->GetItemText(2, 1), "王五 赵六");
        // Emptied: the attribute is left without a value.
        choose(d, 0);
        type(d, sigil::CFrameEditDlg::IDC_VALUE, "");
        d.PressButton(ui::IDOK);
    });
    sigil::EditFrameAttributes(false);
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();

    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_12_1_84100_59400"),
              (std::vector<std::string>{"图号:", "设计:", "S-99", "王五", "赵六", "说明"}));
    // The checked 图号 only, into the same attribute of each frame.
    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_12_2_84100_59400"),
              (std::vector<std::string>{"图号:", "设计:", "S-99", "甲", "乙", "说明"}));
    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_14_3_84100_59400"),
              (std::vector<std::string>{"设计:", "图号:", "丙", "S-99"}));

    // A fresh scan reads exactly the edited values in their attributes.
    ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
    const auto& frames = sigil::FrameList();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].values, (std::vector<std::string>{"", "S-99", "[王五],[赵六]"}));
    EXPECT_EQ(frames[1].values, (std::vector<std::string>{"某工程", "S-99", "[甲],[乙]"}));
    EXPECT_EQ(frames[2].values, (std::vector<std::string>{"丙", "S-99"}));
}

// In a real window the line-spacing box stands as wide as the height and
// width edits beside it and shows its items whole, a value chosen.
TEST_F(FrameEditTest, OnTheDisplayTheLineSpacingBoxIsAsWideAsItsNeighbours) {
    ZT_ON_REAL_DISPLAY();
    host.editor().setImpliedSelection({edited->id()});
    bool checked = false;
    driver.QueueDialog("CFrameEditDlg", [&checked](ui::Dialog& d) {
        choose(d, 1);
        QApplication::processEvents();
        d.widget()->layout()->activate();
        auto* spacing = static_cast<QComboBox*>(d.GetDlgItem(sigil::CFrameEditDlg::IDC_SPACING)->widget());
        for (int id : {sigil::CFrameEditDlg::IDC_HEIGHT, sigil::CFrameEditDlg::IDC_WIDTH})
            EXPECT_GE(spacing->width(), d.GetDlgItem(id)->widget()->width()) << id;
        EXPECT_EQ(zt::ComboShortfall(*spacing), 0);
        EXPECT_FALSE(spacing->currentText().isEmpty());
        checked = true;
        d.PressButton(ui::IDOK);
    });
    sigil::EditFrameAttributes(false);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
}

// A value grabbed from five texts is edited in four part edits and keeps its
// first four parts; the height typed with no row chosen changes nothing.
TEST_F(FrameEditTest, FivePartsAreEditedAsFourAndNoRowTakesNoHeight) {
    sigil::StampTemplateEntry wide;
    wide.templateId = 18;
    wide.label = "五格图框";
    sigil::AddTemplateAttr(wide, "会签", 504, "", "", "0,1,2,3,4", "0");
    sigil::ModuleTemplateList().push_back(wide);
    std::ofstream(sigiltest::TempFolder() + "S18_0.pt") << "0 84100 0 59400 100 1\n";
    auto* five = frame("_TOLVA_18_4_84100_59400", {300000, 0}, {{"甲"}, {"乙"}, {"丙"}, {"丁"}, {"戊"}},
                       {{"Flag", "0"}, {"File", "0"}, {"Desc", ""}});
    ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
    ASSERT_EQ(sigil::FrameList().size(), 4u);
    ASSERT_EQ(sigil::FrameList()[3].values, (std::vector<std::string>{"[甲],[乙],[丙],[丁],[戊]"}));
    host.editor().setImpliedSelection({five->id()});
    driver.QueueDialog("CFrameEditDlg", [](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(sigil::CFrameEditDlg::IDC_LIST);
        // Nothing chosen: the height edit counts for no attribute.
        list->SetItemSelected(0, false);
        type(d, sigil::CFrameEditDlg::IDC_HEIGHT, "9.0");
        EXPECT_EQ(list->GetItemText(0, 1), "甲 乙 丙 丁 戊");
        choose(d, 0);
        EXPECT_TRUE(d.GetDlgItem(sigil::CFrameEditDlg::IDC_PART4)->IsWindowVisible());
        EXPECT_EQ(d.GetDlgItemText(sigil::CFrameEditDlg::IDC_PART4), "丁");
        type(d, sigil::CFrameEditDlg::IDC_VALUE, "子");
        EXPECT_EQ(list->GetItemText(0, 1), "子 乙 丙 丁");
        d.PressButton(ui::IDOK);
    });
    sigil::EditFrameAttributes(false);
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    // The fifth text is left without a part.
    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_18_4_84100_59400"),
              (std::vector<std::string>{"子", "乙", "丙", "丁", ""}));
    ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
    EXPECT_EQ(sigil::FrameList()[3].values, (std::vector<std::string>{"[子],[乙],[丙],[丁],[]"}));
    EXPECT_NE(sigil::FrameList()[3].textHeights[0], 9.0);
}

TEST_F(FrameEditTest, NothingChangesWithoutAcceptAndAPickOfNoFrameIsRefused) {
    host.editor().setImpliedSelection({edited->id()});
    driver.QueueDialog("CFrameEditDlg", [](ui::Dialog& d) {
        // "备注" shows the remark below and hides it again, the dialog
        // growing and shrinking with it.
        const int cut = d.widget()->height();
        EXPECT_FALSE(d.GetDlgItem(sigil::CFrameEditDlg::IDC_REMARK)->IsWindowVisible());
        d.PressButton(sigil::CFrameEditDlg::IDC_REMARK_TOGGLE);
        EXPECT_TRUE(d.GetDlgItem(sigil::CFrameEditDlg::IDC_REMARK)->IsWindowVisible());
        EXPECT_GT(d.widget()->height(), cut);
        d.PressButton(sigil::CFrameEditDlg::IDC_REMARK_TOGGLE);
        EXPECT_EQ(d.widget()->height(), cut);
        choose(d, 1);
        type(d, sigil::CFrameEditDlg::IDC_VALUE, "S-99");
        d.PressButton(ui::IDCANCEL);
    });
    sigil::EditFrameAttributes(false);
    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_12_1_84100_59400")[2], "S-01");

    // Nothing chosen before: the pick finds no frame.
    host.editor().setImpliedSelection({});
    host.editor().input().pushCancel();
    sigil::EditFrameAttributes(false);
    EXPECT_TRUE(driver.Messages().empty());
}

// "提取任务安排" refills the list with what the project's task assignment
// gives: the assigned checker, the logged-in designer; an attribute of no
// stage keeps its value. Accepted, the frame takes them.
class FrameTaskValuesTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        if (IsSkipped()) return;
        for (const char* t : {"projects", "stemplates", "assign"}) sql(std::string("DELETE FROM ") + t);
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (901, '李四', 'lisi', 0)");
        sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (902, '王审', 'wang', 0)");
        sql("INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (10, '总院', 'P-10', '', 0)");
        sql("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (16, '任务图框', '', 1, 40, 10)");
        // 王审 checks for specialty 3; another specialty's checker is not his.
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (10, 902, 2, 3)");
        sql("INSERT INTO assign (pid, userid, wid, specialty) VALUES (10, 901, 2, 4)");
        sigiltest::LogIn(901);
        sigiltest::SetSpecialty("3");
        ASSERT_EQ(host.editor().newDocument(), cad::RTNORM);
        db = host.editor().database();
        sigil::StampTemplateEntry e;
        e.templateId = 16;
        e.label = "任务图框";
        sigil::AddTemplateAttr(e, "图号", 7, "", "", "2", "7");
        sigil::AddTemplateAttr(e, "校对人", 9, "", "", "3", "9");
        sigil::AddTemplateAttr(e, "设计人", 5, "", "", "4", "5");
        sigil::ModuleTemplateList() = {e};
        sigil::State().framesCollected = true;
        sigil::ClearFrameList();
        std::ofstream(sigiltest::TempFolder() + "S16_0.pt") << "0 84100 0 59400 100 1\n";
        sigiltest::AddFrameBlock(*db, "_TOLVA_16_1_84100_59400", {0, 0, 0}, {84100, 59400, 0},
                                 {{"图号:"}, {"校对:"}, {"S-01"}, {"旧校对"}, {"旧设计"}});
        frame = sigiltest::InsertFrame(*db, db->modelSpace(), "_TOLVA_16_1_84100_59400", {0, 0, 0},
                                       {{"Flag", "0"}, {"File", "0"}, {"Desc", ""}});
        ASSERT_FALSE(sigil::ScanFramesInDatabase(*db));
        ASSERT_EQ(sigil::FrameList().size(), 1u);
    }
    void TearDown() override {
        sigil::ModuleTemplateList().clear();
        sigil::ClearFrameList();
        zt::DataLayerTest::TearDown();
    }
    cad::Host host{cad::HostOptions{}};
    cad::Database* db = nullptr;
    cad::BlockReference* frame = nullptr;
    ui::TestDriver driver;
};

TEST_P(FrameTaskValuesTest, TaskValuesReplaceOnlyTheAssignedAttributes) {
    host.editor().setImpliedSelection({frame->id()});
    std::vector<std::string> before, after;
    driver.QueueDialog("CFrameEditDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(sigil::CFrameEditDlg::IDC_LIST);
        for (int r = 0; r < list->GetItemCount(); ++r) before.push_back(list->GetItemText(r, 1));
        d.PressButton(sigil::CFrameEditDlg::IDC_TASKS);
        for (int r = 0; r < list->GetItemCount(); ++r) after.push_back(list->GetItemText(r, 1));
        // The selected row shows its new value for editing.
        EXPECT_EQ(d.GetDlgItemText(sigil::CFrameEditDlg::IDC_VALUE), "李四");
        d.PressButton(ui::IDOK);
    });
    sigil::EditFrameAttributes(false);
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(before, (std::vector<std::string>{"S-01", "旧校对", "旧设计"}));
    EXPECT_EQ(after, (std::vector<std::string>{"S-01", "王审 ", "李四"}));
    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_16_1_84100_59400"),
              (std::vector<std::string>{"图号:", "校对:", "S-01", "王审 ", "李四"}));
}

// A value typed into the dialog joins that attribute's history of typed
// values when the user moves on and when the dialog is accepted.
TEST_P(FrameTaskValuesTest, TypedValuesJoinTheirAttributesHistory) {
    host.editor().setImpliedSelection({frame->id()});
    driver.QueueDialog("CFrameEditDlg", [](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(sigil::CFrameEditDlg::IDC_LIST);
        list->UserClick(0);
        d.Item<ui::Edit>(sigil::CFrameEditDlg::IDC_VALUE)->UserType("S-77");
        list->UserClick(1);
        d.Item<ui::Edit>(sigil::CFrameEditDlg::IDC_VALUE)->UserType("赵审");
        d.PressButton(ui::IDOK);
    });
    sigil::EditFrameAttributes(false);
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    sigil::LoadTypedValues("图号");
    ASSERT_FALSE(sigil::TypedValueEntries().empty());
    EXPECT_EQ(sigil::TypedValueEntries().front(), "S-77");
    sigil::LoadTypedValues("校对人");
    ASSERT_FALSE(sigil::TypedValueEntries().empty());
    EXPECT_EQ(sigil::TypedValueEntries().front(), "赵审");
    // Shown without a change: no entry.
    sigil::LoadTypedValues("设计人");
    EXPECT_TRUE(sigil::TypedValueEntries().empty());
    sigil::BeginTypedValues(nullptr, nullptr);
}

// "符号..." appends the picked code to the value being edited, which the
// frame takes when accepted; with no template the code comes in its plain
// (text type 0) form.
TEST_P(FrameTaskValuesTest, ThePickedSymbolIsAppendedToTheValue) {
    const sigil::ModuleState kept = sigil::State();
    sigil::State().modulePath = zt::BinDir() + "Sigil2000.so";
    sigil::State().fileNamePos = zt::BinDir().size();
    host.editor().setImpliedSelection({frame->id()});
    driver.QueueDialog("CFrameEditDlg", [this](ui::Dialog& d) {
        d.Item<ui::ListCtrl>(sigil::CFrameEditDlg::IDC_LIST)->UserClick(0);
        driver.QueueDialog("CTitleCharDlg", [](ui::Dialog& picker) {
            EXPECT_TRUE(picker.PressButton(2000 + 32));
            EXPECT_TRUE(picker.PressButton(ui::IDOK));
        });
        EXPECT_TRUE(d.PressButton(sigil::CFrameEditDlg::IDC_SYMBOL));
        EXPECT_EQ(d.GetDlgItemText(sigil::CFrameEditDlg::IDC_VALUE), "S-01\\U+0080");
        d.PressButton(ui::IDOK);
    });
    sigil::EditFrameAttributes(false);
    sigil::State() = kept;
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_EQ(sigiltest::BlockTexts(*db, "_TOLVA_16_1_84100_59400")[2], "S-01\\U+0080");
}

ZT_INSTANTIATE_ENGINES(FrameTaskValuesTest);

}  // namespace
