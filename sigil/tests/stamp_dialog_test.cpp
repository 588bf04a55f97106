// The frame request dialog and the values a new frame starts with, run in
// this process on the host's editor: scales, sizes, file states, the list
// mode refusal, the drag and the picks of the dialog loop, the carried-over
// drawing number and the bar code. On both engines.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

#include <QTreeWidget>
#include <QWidget>

#include "cad/entities.h"
#include "frame_request_dialog.h"
#include "frames.h"
#include "helpers.h"
#include "host.h"
#include "module.h"
#include "sigil_support.h"
#include "stamp_command.h"
#include "typed_values.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/help.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"

namespace {

using sigil::FrameRequest;
using sigil::StampTemplateEntry;

// This test needs no host and no database: both functions are plain arithmetic, so it is a bare
// TEST and runs once, while the StampDialogTest cases below run on the engines of the last macro.
TEST(FrameOutline, TheBaseCornerLiesOnThePointAndTheSizeFollowsOrientationAndScale) {
    struct Case {
        // The corner of the frame that lies on the point, as the rectangles below show with y
        // growing upwards: 0 upper left, 1 lower left, 2 upper right, 3 lower right.
        int corner;
        // Left, bottom, right and top. Corner 3 with a frame of 30 by 20 on (100, 50) gives 100 -
        // 30 = 70 to 100 across and 50 to 50 + 20 = 70 upwards.
        double rect[4];
    };
    // 30 wide, 20 high from (100, 50).
    for (const Case& c : {Case{0, {100, 30, 130, 50}}, Case{1, {100, 50, 130, 70}}, Case{2, {70, 30, 100, 50}},
                          Case{3, {70, 50, 100, 70}}}) {
        double r[4];
        sigil::FrameOutlineRect(100, 50, 30, 20, c.corner, r);
        // Vectors compare element by element and print all four numbers on a mismatch; two raw
        // arrays would be compared by their addresses.
        EXPECT_EQ(std::vector<double>(r, r + 4), std::vector<double>(c.rect, c.rect + 4)) << c.corner;
    }
    // The factor is right over left, here 50 / 1, so the side of 841 becomes 42050 drawing units.
    // Orientation decides which side runs across, and the same state is measured twice with just
    // that changed.
    sigil::FrameDialogState s;
    s.scaleLeft = 1;
    s.scaleRight = 50;
    double w = 0, h = 0;
    sigil::FrameOutlineSize(s, 594, 841, w, h);  // lying: the height runs across
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(841.0 * 50, 594.0 * 50));
    s.upright = true;
    sigil::FrameOutlineSize(s, 594, 841, w, h);
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(594.0 * 50, 841.0 * 50));
}

// Template 12 with a drawing number, a scale attribute (Required 100) and a
// composite designer value.
StampTemplateEntry templateTwelve() {
    // The order of the attributes matters to the tests: index 0 is the drawing number, 1 the scale
    // and 2 the designer, and they read attributeValues by these indexes.
    StampTemplateEntry e;
    e.templateId = 12;
    e.label = "标准图框";
    e.description = "院标";
    sigil::AddTemplateAttr(e, "图号", 7, "", "05", "2", "7");
    sigil::AddTemplateAttr(e, "比例", 17, "", "1:100", "3", "100");
    // Two parts, each in brackets, with two handles to match. The list shows them as 甲 乙, and an
    // edited part is written back with its brackets.
    sigil::AddTemplateAttr(e, "设计", 503, "", "[甲],[乙]", "4,5", "0");
    // Marks the values as already filled in, so that the dialog takes them as they are. The file
    // state test sets it back to 0 to see the first filling.
    e.defaultsApplied = 1;
    return e;
}

// The fixture gives each test a new host, clock and driver, but the dialog state, the template
// list and the module state are globals that outlive a test. SetUp therefore puts them into a
// known state before a dialog runs.
class StampDialogTest : public zt::DataLayerTest {
protected:
    void SetUp() override {
        zt::DataLayerTest::SetUp();
        // A skip in the base class leaves only the base SetUp, so it has to be asked for here
        // before the editor is touched.
        if (IsSkipped()) return;
        // Qt needs its application object before the first widget is made.
        ui::EnsureApplication();
        auto& ed = host.editor();
        ASSERT_EQ(ed.newDocument(), cad::RTNORM);
        // The drag test counts on one pixel being one drawing unit when it turns a frame 84 pixels
        // wide into an x of 384.
        sigiltest::UseUnitPixels(ed);
        // Pauses of the outline flash and of the bar code retries go to this clock, and the tests
        // read their sum from paused().
        ed.setClock(&clock);
        // The dialog keeps its scale, sizes and orientation for the next showing on purpose.
        // Without the reset a test would start with what an earlier one typed.
        sigil::ResetFrameDialog();
        // Mode 2 is the one IDC_MODE_ALL stands for; IDC_MODE_MINE sets 1.
        sigil::State().templateListMode = 2;
        sigil::ModuleTemplateList() = {templateTwelve()};
        // The host is new for this test, so an outline remembered from an earlier one has no
        // vectors on this editor's screen.
        sigil::ForgetFrameOutlinePreview();
        // The user id matters for the list modes: the reload test assigns user 901 to a project,
        // and the refusal test relies on this user having no project in the ongoing mode.
        sigiltest::LogIn(901);
    }
    // Googletest calls this after a skipped or broken-off SetUp as well, so the steps here must
    // also work when the setup stopped half way.
    void TearDown() override {
        sigil::EraseFrameOutlinePreview();
        sigil::ModuleTemplateList().clear();
        // The clock is declared after the host and is destroyed before it, so the editor must let
        // go of the pointer first.
        host.editor().setClock(nullptr);
        zt::DataLayerTest::TearDown();
    }
    // The dialog loop with a point for the first prompt and the handlers in turn.
    int runDialog(std::vector<ui::TestDriver::DialogHandler> handlers, FrameRequest& request) {
        for (auto& h : handlers) driver.QueueDialog("CFrameRequestDlg", std::move(h));
        // The module's own list is handed over, not a copy, so values edited in the dialog and a
        // reload by another list mode can be checked in ModuleTemplateList() afterwards.
        auto& list = sigil::ModuleTemplateList();
        return sigil::RunFrameRequestDialog(nullptr, list, static_cast<int>(list.size()), request);
    }
    // Finds a row by the text of its first column, so the tests don't depend on the order of the
    // rows. The first match wins, and -1 means there is none.
    static int rowNamed(ui::Dialog& d, const std::string& name) {
        auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
        for (int r = 0; r < list.GetItemCount(); ++r)
            if (list.GetItemText(r, 0) == name) return r;
        return -1;
    }
    // Column 1 holds the value. The name must be in the list, since the row number goes on
    // unchecked.
    static std::string rowText(ui::Dialog& d, const std::string& name) {
        return d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES)->GetItemText(rowNamed(d, name), 1);
    }

    cad::Host host{cad::HostOptions{}};
    cad::ManualClock clock;
    // Answers modal dialogs from its queue and collects the messages, help requests and faults, so
    // that nothing waits for a real user.
    ui::TestDriver driver;
};

TEST_P(StampDialogTest, ScaleBoxesTakeDigitsOnlyAndOkWantsBothNumbers) {
    host.editor().input().pushPoint({10, 20, 0});
    FrameRequest request;
    const int rc = runDialog({[&](ui::Dialog& d) {
                                  EXPECT_EQ(d.GetDlgItemText(sigil::IDC_SCALE_LEFT), "1");
                                  EXPECT_EQ(d.GetDlgItemText(sigil::IDC_SCALE_RIGHT), "100");
                                  auto* right = d.Item<ui::ComboBox>(sigil::IDC_SCALE_RIGHT);
                                  // The colon makes the text invalid: one message quotes it, and
                                  // the box returns to the last good number, 100.
                                  right->UserType("1:50");
                                  EXPECT_EQ(driver.MessageTexts(),
                                            std::vector<std::string>{"'1:50'一个无效的比例, 请重新输入!"});
                                  EXPECT_EQ(driver.Messages().back().caption, "Dalvec");
                                  EXPECT_EQ(right->GetWindowText(), "100");
                                  right->UserType("50");
                                  // An accepted number goes into the scale attribute at once,
                                  // without waiting for OK.
                                  EXPECT_EQ(rowText(d, "比例"), "1:50");
                                  // An empty box passes while typing, but not at OK.
                                  right->UserType("");
                                  EXPECT_EQ(driver.Messages().size(), 1u);
                                  // PressButton tells that the button could be pressed, not that
                                  // OK was accepted. With the right box empty the dialog stays
                                  // open and a second message appears.
                                  EXPECT_TRUE(d.PressButton(ui::IDOK));
                                  EXPECT_FALSE(d.isEnded());
                                  EXPECT_EQ(driver.Messages().size(), 2u);
                                  right->UserSelect("200");
                                  EXPECT_EQ(rowText(d, "比例"), "1:200");
                                  EXPECT_TRUE(d.PressButton(ui::IDOK));
                              }},
                             request);
    EXPECT_EQ(rc, sigil::kFrameDialogOk);
    // The request carries the scale as one number, here 200 / 1.
    EXPECT_EQ(request.scale, 200);
    EXPECT_EQ(request.x, 10);
    EXPECT_EQ(request.y, 20);
    // OK leaves the text of the scale row in the template itself, besides the number in the
    // request.
    EXPECT_EQ(sigil::ModuleTemplateList()[0].attributeValues[1], "1:200");
}

TEST_P(StampDialogTest, F1OpensTheStampTopicOfTheModulesHelpFile) {
    // No point and no Enter is pushed here; the dialog opens all the same, and (0, 0) or another
    // start point has no bearing on the help topic.
    FrameRequest request;
    runDialog({[&](ui::Dialog& d) {
                  d.PressHelp();
                  d.PressButton(ui::IDCANCEL);
              }},
              request);
    ASSERT_EQ(driver.HelpRequests().size(), 1u);
    EXPECT_EQ(driver.HelpRequests()[0].topic, "HID_DIR_STAMP");
    // Only the end of the path is compared, because the folder depends on where the build put the
    // module.
    EXPECT_TRUE(driver.HelpRequests()[0].helpFile.ends_with("/ZUNRO.HLP")) << driver.HelpRequests()[0].helpFile;
    // Every topic the module's dialogs open has its page beside the module.
    for (const char* topic : {"HID_DIR_STAMP", "HID_DIR_CSTAMP_CREATE", "HID_DIR_CSTAMP_FILE", "HID_DIR_FSTAMP",
                              "HID_DIR_MSTAMP"})
        EXPECT_TRUE(ui::HelpPagePath(zt::BinDir() + "ZUNRO.HLP", topic).ends_with(std::string("/") + topic + ".html"))
            << topic;
}

TEST_P(StampDialogTest, TheOutlinePreviewFollowsCornerOrientationAndScaleAndFlashesAfterTheFirstShowing) {
    auto& ed = host.editor();
    ed.input().pushPoint({100, 100, 0});
    // The outline's four vectors as its box.
    auto outline = [&] {
        // The box of all end points hides how many vectors there are, so the number 4 is checked
        // on its own, at the start and after the last change.
        cad::Extents3d e;
        for (const auto& v : ed.screenVectors()) {
            e.add(v.from);
            e.add(v.to);
        }
        return std::vector<double>{e.min.x, e.min.y, e.max.x, e.max.y};
    };
    FrameRequest request;
    runDialog({[&](ui::Dialog& d) {
                  // Lying A1 at 1 : 100, lower right corner on the point, shown without a flash.
                  const auto checked = [&] {
                      std::vector<int> on;
                      // These are radio buttons, listed by id so that a button left on beside its
                      // neighbour shows up as an extra number. Among those on at the start, 1022
                      // is the A1 group, 1029 lying and 1111 the lower right corner.
                      for (int id : {1107, 1108, 1109, 1021, 1022, 1023, 1024, 1025, 1055, 1028, 1029, 1111, 1112, 1113, 1114})
                          if (d.IsDlgButtonChecked(id)) on.push_back(id);
                      return on;
                  };
                  EXPECT_EQ(checked(), (std::vector<int>{1108, 1022, 1029, 1111}));
                  EXPECT_EQ(ed.screenVectors().size(), 4u);
                  // A1 is 841 by 594, so at 1 : 100 the lying frame is 84100 wide and 59400 high.
                  // With the lower right corner on (100, 100) it reaches left and up.
                  EXPECT_EQ(outline(), (std::vector<double>{100 - 84100, 100, 100, 100 + 59400}));
                  EXPECT_EQ(ed.inversionCount(), 0);
                  d.PressButton(sigil::IDC_CORNER_UL);
                  EXPECT_EQ(outline(), (std::vector<double>{100, 100 - 59400, 100 + 84100, 100}));
                  // An even number of inversions leaves the screen as it was before the flash. The
                  // first showing had none, so all four come from the change of corner.
                  EXPECT_EQ(ed.inversionCount(), 4);
                  EXPECT_EQ(clock.paused(), std::chrono::milliseconds(200));
                  d.PressButton(sigil::IDC_UPRIGHT);
                  // Upright exchanges the two sides while the upper left corner stays on the
                  // point: 59400 to the right and 84100 down.
                  EXPECT_EQ(outline(), (std::vector<double>{100, 100 - 84100, 100 + 59400, 100}));
                  EXPECT_EQ(checked(), (std::vector<int>{1108, 1022, 1028, 1112}));
                  // Half the scale halves both sides, to 29700 and 42050, and the outline follows
                  // while the number is being typed.
                  d.Item<ui::ComboBox>(sigil::IDC_SCALE_RIGHT)->UserType("50");
                  EXPECT_EQ(outline(), (std::vector<double>{100, 100 - 42050, 100 + 29700, 100}));
                  // A coordinate typed into the box moves the outline as well; y keeps its 100.
                  d.SetDlgItemText(sigil::IDC_X, "0");
                  EXPECT_EQ(outline(), (std::vector<double>{0, 100 - 42050, 29700, 100}));
                  // Still four vectors after all the changes, which shows that the old outline
                  // goes before the new one is drawn.
                  EXPECT_EQ(ed.screenVectors().size(), 4u);
                  d.PressButton(ui::IDCANCEL);
              }},
              request);
    // Cancel has to clear the preview too, both the vectors on the screen and the module's note
    // that one is shown.
    EXPECT_TRUE(ed.screenVectors().empty());
    EXPECT_FALSE(sigil::FrameOutlineShown());
}

// Three dialogs in a row share the state kept between showings, so their order matters: the second
// finds the typed sizes of the first, and the third finds the tick set in the second.
TEST_P(StampDialogTest, SizeGroupsFillTheirRowsAndOnlyTheCustomGroupTakesTypedSizes) {
    host.editor().input().pushEnter();  // no point: (0, 0)
    FrameRequest request;
    const int rc = runDialog({[&](ui::Dialog& d) {
                                  // The buttons in the order of the size groups: the index is the
                                  // number that comes back as request.sizeGroup, so 1055, the
                                  // custom group, is 5.
                                  const int ids[6] = {1021, 1022, 1023, 1024, 1025, 1055};
                                  const int rows[6] = {4, 5, 5, 3, 1, 21};
                                  for (int g = 0; g < 6; ++g) {
                                      SCOPED_TRACE(g);
                                      ASSERT_TRUE(d.PressButton(ids[g]));
                                      EXPECT_EQ(d.Item<ui::ListBox>(sigil::IDC_SIZE_LIST)->GetCount(), rows[g]);
                                      // Of the six groups, only the A4 one can be turned by ninety
                                      // degrees, and only the custom one lets its height be typed.
                                      EXPECT_EQ(d.GetDlgItem(sigil::IDC_NINETY)->IsWindowEnabled(), g == 4);
                                      EXPECT_EQ(d.GetDlgItem(sigil::IDC_HEIGHT)->IsWindowEnabled(), g == 5);
                                  }
                                  // The loop ends on the custom group. The sizes below need it,
                                  // since their boxes are enabled in this group.
                                  EXPECT_EQ(d.Item<ui::ListBox>(sigil::IDC_SIZE_LIST)->GetText(0), "自定义");
                                  // A lying frame: its height is the short side.
                                  d.SetDlgItemText(sigil::IDC_HEIGHT, "600");
                                  d.SetDlgItemText(sigil::IDC_WIDTH, "900");
                                  d.PressButton(ui::IDOK);
                              }},
                             request);
    ASSERT_EQ(rc, sigil::kFrameDialogOk);
    EXPECT_EQ(request.sizeGroup, 5);
    // The boxes show the sides as the frame lies, but the request holds those of the upright
    // sheet: 600 high and 900 wide in the dialog come out as height 900 and width 600.
    EXPECT_EQ(request.height, 900);
    EXPECT_EQ(request.width, 600);
    EXPECT_EQ(request.sizeCode, sigil::PaperSizeCode(600, 900));
    EXPECT_EQ(request.x, 0);

    // The typed sizes stay for the next dialog; a standard row gives its own.
    host.editor().input().pushEnter();
    runDialog({[&](ui::Dialog& d) {
                  EXPECT_EQ(d.GetDlgItemText(sigil::IDC_HEIGHT), "600");
                  d.PressButton(1025);
                  // The sides as the frame stands, lying or upright.
                  EXPECT_EQ(d.GetDlgItemText(sigil::IDC_HEIGHT), "210");
                  EXPECT_EQ(d.GetDlgItemText(sigil::IDC_WIDTH), "297");
                  d.PressButton(sigil::IDC_UPRIGHT);
                  EXPECT_EQ(d.GetDlgItemText(sigil::IDC_HEIGHT), "297");
                  EXPECT_EQ(d.GetDlgItemText(sigil::IDC_WIDTH), "210");
                  d.PressButton(sigil::IDC_LYING);
                  // The frame is set back to lying first, so that the exchanged sizes in the
                  // request come from the tick and not from the orientation.
                  d.PressButton(sigil::IDC_NINETY);
                  d.PressButton(ui::IDOK);
              }},
              request);
    EXPECT_EQ(request.sizeCode, 40);
    // The ninety-degree sheet has its sizes exchanged.
    EXPECT_EQ(request.height, 210);
    EXPECT_EQ(request.width, 297);
    EXPECT_EQ(request.ninetyDegree, 1);

    // The tick stays in the disabled box of another group and turns nothing.
    host.editor().input().pushEnter();
    // Changes nothing but the group, so the tick is carried over from the dialog before. The A1
    // sheet must come out unturned, 841 by 594, with ninetyDegree 0 although the box is still
    // ticked.
    runDialog({[&](ui::Dialog& d) {
                  EXPECT_EQ(d.IsDlgButtonChecked(sigil::IDC_NINETY), 1);
                  d.PressButton(1022);
                  d.PressButton(ui::IDOK);
              }},
              request);
    EXPECT_EQ(request.sizeCode, 10);
    EXPECT_EQ(request.height, 841);
    EXPECT_EQ(request.width, 594);
    EXPECT_EQ(request.ninetyDegree, 0);
}

TEST_P(StampDialogTest, ChoosingAProjectShowsItsTemplatesDescriptionAndAttributes) {
    StampTemplateEntry second;
    second.templateId = 13;
    second.label = "    分院图框";
    second.description = "分院";
    sigil::AddTemplateAttr(second, "图名", 8, "", "总平面图", "2", "8");
    second.defaultsApplied = 1;
    // Has to happen before runDialog, which passes the length of the list at that moment.
    sigil::ModuleTemplateList().push_back(second);
    host.editor().input().pushEnter();
    FrameRequest request;
    runDialog({[&](ui::Dialog& d) {
                  auto* projects = d.Item<ui::ComboBox>(sigil::IDC_PROJECT);
                  ASSERT_EQ(projects->GetCount(), 2);
                  EXPECT_EQ(d.GetDlgItemText(sigil::IDC_DESCRIPTION), "院标");
                  EXPECT_TRUE(projects->UserSelect(1));
                  EXPECT_EQ(d.GetDlgItemText(sigil::IDC_DESCRIPTION), "分院");
                  auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
                  // One row and not four: the attributes of the first template are replaced, not
                  // added to.
                  ASSERT_EQ(list.GetItemCount(), 1);
                  EXPECT_EQ(list.GetItemText(0, 1), "总平面图");
                  d.PressButton(ui::IDOK);
              }},
              request);
    EXPECT_EQ(request.templateIndex, 1);
    // The next dialog starts on the same project.
    host.editor().input().pushEnter();
    runDialog({[&](ui::Dialog& d) {
                  // The choice was kept as a position, and the list is the same in both dialogs,
                  // so index 1 is still the second template.
                  EXPECT_EQ(d.Item<ui::ComboBox>(sigil::IDC_PROJECT)->GetCurSel(), 1);
                  d.PressButton(ui::IDCANCEL);
              }},
              request);
}

// A template of eighteen attributes shows every row of 图框属性 at once.
TEST_P(StampDialogTest, EighteenAttributesShowWithoutScrolling) {
    auto& e = sigil::ModuleTemplateList()[0];
    // Starts after the three attributes the template already has and adds fifteen, which makes
    // eighteen.
    for (int k = static_cast<int>(e.attributeNames.size()); k < 18; ++k)
        sigil::AddTemplateAttr(e, "属性" + std::to_string(k), 100 + k, "", "", "2", std::to_string(100 + k));
    host.editor().input().pushEnter();
    FrameRequest request;
    runDialog({[&](ui::Dialog& d) {
                  auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
                  ASSERT_EQ(list.GetItemCount(), 18);
                  // The list's own interface doesn't tell what is visible, so the test asks the Qt
                  // widget beneath it.
                  auto* tree = static_cast<QTreeWidget*>(list.widget());
                  // The rectangle is in viewport coordinates, so a last row ending within the
                  // viewport's height needs no scrolling. The next check does the same for the
                  // width of both columns.
                  EXPECT_LE(tree->visualItemRect(tree->topLevelItem(17)).bottom(), tree->viewport()->height());
                  EXPECT_GE(tree->viewport()->width(), list.GetColumnWidth(0) + list.GetColumnWidth(1));
                  d.PressButton(ui::IDCANCEL);
              }},
              request);
}

TEST_P(StampDialogTest, FileStatesAddTwoRowsAndAChosenStateFillsTheEnglishName) {
    auto& e = sigil::ModuleTemplateList()[0];
    // Shown name, number and English name. The last two follow the chosen name into paperStyleId
    // and paperStyleEnglish.
    e.fileStates = {{"在编", 1, "draft"}, {"归档", 2, "archive"}};
    e.defaultsApplied = 0;
    host.editor().input().pushEnter();
    FrameRequest request;
    runDialog({[&](ui::Dialog& d) {
                  auto& list = *d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES);
                  // Three attributes and the two rows for the state and its English name.
                  ASSERT_EQ(list.GetItemCount(), 5);
                  EXPECT_EQ(rowText(d, "图纸类型"), "在编");  // the first state at the first filling
                  EXPECT_EQ(rowText(d, "英文名称"), "draft");
                  EXPECT_EQ(rowText(d, "设计"), "甲 乙");  // composite values without brackets
                  // The editors below the list work on the selected row, so the selection has to
                  // come before the value is chosen.
                  list.SetItemSelected(rowNamed(d, "图纸类型"), true);
                  EXPECT_TRUE(d.Item<ui::ComboBox>(sigil::IDC_VALUE)->UserSelect("归档"));
                  // The user changed only the state; its English name comes along from the same
                  // entry.
                  EXPECT_EQ(rowText(d, "英文名称"), "archive");
                  // Composite values are edited part by part.
                  list.SetItemSelected(rowNamed(d, "设计"), true);
                  EXPECT_EQ(d.GetDlgItemText(sigil::IDC_VALUE), "甲");
                  EXPECT_EQ(d.GetDlgItemText(sigil::IDC_VALUE2), "乙");
                  // Changes the second part alone, so the first has to survive when the two are
                  // joined again.
                  d.Item<ui::Edit>(sigil::IDC_VALUE2)->UserType("丙");
                  EXPECT_EQ(rowText(d, "设计"), "甲 丙");
                  // A double click on a row leaves its first editor's text selected for typing over.
                  ASSERT_TRUE(list.UserDoubleClick(rowNamed(d, "图号")));
                  auto* box = qobject_cast<QComboBox*>(d.Item<ui::ComboBox>(sigil::IDC_VALUE)->widget());
                  ASSERT_TRUE(box && box->lineEdit());
                  EXPECT_EQ(box->lineEdit()->selectedText().toStdString(), "05");
                  d.PressButton(ui::IDOK);
              }},
              request);
    // The state is kept in fields of its own. Index 2 of the attribute values is still the
    // designer, so the two extra rows shift nothing in the template.
    EXPECT_EQ(e.paperStyleName, "归档");
    EXPECT_EQ(e.paperStyleId, 2);
    EXPECT_EQ(e.paperStyleEnglish, "archive");
    EXPECT_EQ(e.attributeValues[2], "[甲],[丙]");
}

TEST_P(StampDialogTest, AListModeWithoutTemplatesIsRefusedAndThePreviousModeKept) {
    host.editor().input().pushEnter();
    FrameRequest request;
    runDialog({[&](ui::Dialog& d) {
                  EXPECT_EQ(d.IsDlgButtonChecked(sigil::IDC_MODE_ALL), 1);
                  ASSERT_TRUE(d.PressButton(sigil::IDC_MODE_ONGOING));  // the user takes part in nothing
                  EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{"对不起，找不到项目!"});
                  EXPECT_EQ(driver.Messages().back().caption, "盖图框");
                  // The press had already moved the radio mark, so a refusal has to set it back as
                  // well as keep the mode and the list.
                  EXPECT_EQ(d.IsDlgButtonChecked(sigil::IDC_MODE_ALL), 1);
                  EXPECT_EQ(d.IsDlgButtonChecked(sigil::IDC_MODE_ONGOING), 0);
                  d.PressButton(ui::IDCANCEL);
              }},
              request);
    EXPECT_EQ(sigil::State().templateListMode, 2);
    EXPECT_EQ(sigil::ModuleTemplateList().size(), 1u);
}

TEST_P(StampDialogTest, AnotherListModeReloadsTheTemplatesWithTheTypedValues) {
    // Emptied first, so that the rows below alone decide which templates the user gets.
    for (const char* t : {"projects", "project_levels", "assign", "stemplates", "stattribute"})
        sql(std::string("DELETE FROM ") + t);
    // The rows form the chain from user to template: user 901 is assigned to project 10, template
    // 12 belongs to that project, and attributes 5, 7 and 17 belong to the template.
    sql("INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (10, '总院', 'P-10', '', 0)");
    sql("INSERT INTO project_levels (ccode, pcode) VALUES (10, 0)");
    sql("INSERT INTO users (userid, firstname, loginname, priority) VALUES (901, '李四', 'lisi', 0)");
    sql("INSERT INTO assign (pid, userid, wid) VALUES (10, 901, 1)");
    sql("INSERT INTO stemplates (sid, sname, description, tag, sfid, pid) VALUES (12, '标准图框', '院标', 1, 40, 10)");
    // The default values are empty, so 王五 and S-11 can only come from the list shown before the
    // reload.
    for (int aid : {5, 7, 17}) sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (12, " + std::to_string(aid) + ", 2, '')");
    StampTemplateEntry shown;
    shown.templateId = 12;
    // A label unlike the one in the database, so that the name checks prove the template was
    // really read anew.
    shown.label = "旧";
    sigil::AddTemplateAttr(shown, "设计人", 5, "", "王五", "2", "5");
    sigil::AddTemplateAttr(shown, "图号", 7, "", "05", "2", "7");
    sigil::AddTemplateAttr(shown, "比例", 17, "", "1:100", "2", "100");
    shown.defaultsApplied = 1;
    sigil::ModuleTemplateList() = {shown};
    host.editor().input().pushEnter();
    FrameRequest request;
    runDialog({[&](ui::Dialog& d) {
                  d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES)->SetItemSelected(rowNamed(d, "图号"), true);
                  // Typed but not confirmed with OK; the reload has to pick it up all the same.
                  d.Item<ui::ComboBox>(sigil::IDC_VALUE)->UserType("S-11");
                  ASSERT_TRUE(d.PressButton(sigil::IDC_MODE_MINE));
                  EXPECT_TRUE(driver.Messages().empty());
                  EXPECT_EQ(d.IsDlgButtonChecked(sigil::IDC_MODE_MINE), 1);
                  // The catalog's template, with what was typed for it.
                  EXPECT_EQ(d.Item<ui::ComboBox>(sigil::IDC_PROJECT)->GetLBText(0), "标准图框");
                  EXPECT_EQ(rowText(d, "图号"), "S-11");
                  EXPECT_EQ(rowText(d, "设计人"), "王五");
                  d.PressButton(ui::IDOK);
              }},
              request);
    EXPECT_EQ(sigil::State().templateListMode, 1);
    ASSERT_EQ(sigil::ModuleTemplateList().size(), 1u);
    EXPECT_EQ(sigil::ModuleTemplateList()[0].label, "标准图框");
    // Index 1 is the drawing number here, because the attributes are 5, 7 and 17 in this test.
    EXPECT_EQ(sigil::ModuleTemplateList()[0].attributeValues[1], "S-11");
    // The value typed is kept in the attribute's history.
    sigil::LoadTypedValues("图号");
    EXPECT_EQ(sigil::TypedValueEntries(), std::vector<std::string>{"S-11"});
}

// The picker's text goes where the caret stands in the value, counted in
// characters, a selection left as it is, and the caret follows it.
TEST_P(StampDialogTest, TheCharacterButtonPutsThePickersTextAtTheCaret) {
    sql("INSERT INTO stemplates (sid, sname, tag, sfid) VALUES (1, '标准图框', 0, 5)");
    sql("INSERT INTO stconfig (id, sfid, dwgflag, sttexttype) VALUES (1, 5, 0, 1)");
    // A copy of the whole module state, put back after the dialog because the path set here would
    // otherwise reach later tests.
    const sigil::ModuleState kept = sigil::State();
    // The module as it lies among what ships, the rights library beside it.
    sigil::State().modulePath = zt::BinDir() + "Sigil2000.so";
    // The position at which the file name starts in modulePath, which is the length of the folder
    // before it.
    sigil::State().fileNamePos = zt::BinDir().size();
    const struct {
        const char* what;
        const char* typed;
        // Characters, as QLineEdit::setSelection takes them. A negative length selects leftwards
        // and leaves the caret at the left end: 2, -2 on "05" puts it at 0, so the text goes in
        // front.
        int selectFrom, selectLength;  // the caret ends the selection
        const char* value;
        // The old caret plus the five characters of %%128: from 1 it moves to 6. With 甲 before it
        // the result is also 6; counted in UTF-8 bytes it would be 8.
        int caret;
    } cases[] = {
        {"caret before the first character", "05", 0, 0, "%%12805", 5},
        {"caret between the two", "05", 1, 0, "0%%1285", 6},
        {"caret after the last", "05", 2, 0, "05%%128", 7},
        {"a selection made leftwards keeps its text", "05", 2, -2, "%%12805", 5},
        {"a selection made rightwards keeps its text", "05", 0, 2, "05%%128", 7},
        {"between two Chinese characters", "甲乙", 1, 0, "甲%%128乙", 6},
    };
    host.editor().input().pushEnter();
    FrameRequest request;
    runDialog({[&](ui::Dialog& d) {
                  d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES)->SetItemSelected(rowNamed(d, "图号"), true);
                  QLineEdit* line = qobject_cast<QComboBox*>(d.GetDlgItem(sigil::IDC_VALUE)->widget())->lineEdit();
                  for (const auto& c : cases) {
                      // Replaces the value left by the case before, so each case starts from its
                      // own text.
                      d.Item<ui::ComboBox>(sigil::IDC_VALUE)->UserType(c.typed);
                      line->setSelection(c.selectFrom, c.selectLength);
                      // Queued before the button is pressed, because the picker is modal and
                      // PressButton returns only after it has closed.
                      driver.QueueDialog("CTitleCharDlg", [](ui::Dialog& picker) {
                          EXPECT_TRUE(picker.PressButton(2000 + 32));
                          EXPECT_TRUE(picker.PressButton(ui::IDOK));
                      });
                      EXPECT_TRUE(d.PressButton(sigil::IDC_SPECIAL));
                      EXPECT_EQ(d.GetDlgItemText(sigil::IDC_VALUE), c.value) << c.what;
                      EXPECT_EQ(line->cursorPosition(), c.caret) << c.what;
                      EXPECT_EQ(rowText(d, "图号"), c.value) << c.what;
                  }
                  // A cancelled picker leaves the value and its caret.
                  line->setCursorPosition(1);
                  driver.QueueDialog("CTitleCharDlg", [](ui::Dialog& picker) { picker.PressEscape(); });
                  EXPECT_TRUE(d.PressButton(sigil::IDC_SPECIAL));
                  EXPECT_EQ(d.GetDlgItemText(sigil::IDC_VALUE), "甲%%128乙");
                  EXPECT_EQ(line->cursorPosition(), 1);
                  d.PressButton(ui::IDOK);
              }},
              request);
    // An ASSERT in a handler leaves only that handler, so this line is still reached when one
    // fails there.
    sigil::State() = kept;
    EXPECT_EQ(sigil::ModuleTemplateList()[0].attributeValues[0], "甲%%128乙");
    // The text after << is built only when the check fails, and then there is a first fault to
    // show.
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
}

TEST_P(StampDialogTest, TheDragAndThePicksReturnToTheDialogWithWhatTheUserGave) {
    auto& ed = host.editor();
    auto text = std::make_unique<cad::Text>();
    text->text = "S-07";
    // The database takes over the entity; the pointer it returns is used for its id in the
    // selection below.
    auto* picked = ed.database()->appendEntity(std::move(text));
    // First prompt, then the drag (two moves and a click), the point prompt
    // and the text selection, in the order the loop asks for them.
    ed.input().pushPoint({100, 100, 0});
    ed.input().push(cad::InputItem::motion({200, 200, 0}));
    ed.input().pushPoint({300, 250, 0});
    ed.input().pushPoint({7, 8, 0});
    ed.input().push(cad::InputItem::selection({picked->id()}));
    ed.input().pushEnter();
    auto& s = sigil::FrameDialog();
    // Set before the dialog opens, which starts from this state. The factor is 1 / 10, so 841 by
    // 594 becomes 84.1 by 59.4, small enough to count in pixels.
    s.scaleLeft = 10;  // 1 : 0.1, a frame of 84.1 x 59.4 lying
    s.scaleRight = 1;
    s.baseCorner = 3;
    FrameRequest request;
    std::vector<std::string> seen;
    const int rc = runDialog(
        {[&](ui::Dialog& d) {
             // Each showing notes the coordinates it opened with, which are the result of the
             // prompt before it.
             seen.push_back(d.GetDlgItemText(sigil::IDC_X) + "," + d.GetDlgItemText(sigil::IDC_Y));
             d.PressButton(sigil::IDC_DRAG);
         },
         [&](ui::Dialog& d) {
             seen.push_back(d.GetDlgItemText(sigil::IDC_X) + "," + d.GetDlgItemText(sigil::IDC_Y));
             d.PressButton(sigil::IDC_PICK_POINT);
         },
         [&](ui::Dialog& d) {
             seen.push_back(d.GetDlgItemText(sigil::IDC_X) + "," + d.GetDlgItemText(sigil::IDC_Y));
             // The picked text goes to the selected row, so the row is chosen before the pick.
             d.Item<ui::ListCtrl>(sigil::IDC_ATTRIBUTES)->SetItemSelected(rowNamed(d, "图号"), true);
             d.PressButton(sigil::IDC_PICK_TEXT);
         },
         [&](ui::Dialog& d) {
             seen.push_back(rowText(d, "图号"));
             d.PressButton(ui::IDOK);
         }},
        request);
    EXPECT_EQ(rc, sigil::kFrameDialogOk);
    // The lower right corner of the outline dragged to (300, 250): 84 pixels right of the click.
    EXPECT_EQ(seen, (std::vector<std::string>{"100.00,100.00", "384.00,250.00", "7.00,8.00", "S-07"}));
    EXPECT_EQ(request.x, 7);
    // Nothing left over means the loop asked for exactly the input that was pushed.
    EXPECT_TRUE(ed.input().empty());
    EXPECT_FALSE(sigil::FrameOutlineShown());
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
}

// 申请图框 opens at the next STAMP where the user left it, at the size the
// user gave it, and a pick in between does not lose it.
TEST_P(StampDialogTest, TheNextStampOpensTheDialogWhereTheUserLeftIt) {
    const QPoint left(151, 77);
    QRect placed;
    FrameRequest request;
    runDialog({[&](ui::Dialog& d) {
                  QWidget* w = d.widget();
                  // Made larger than the dialog's own size, so that a dialog opening at its
                  // default size could not pass.
                  placed = QRect(left, w->size() + QSize(60, 40));
                  w->setGeometry(placed);
                  // Cancel on purpose: the place is kept however the dialog is left.
                  d.PressButton(ui::IDCANCEL);
              }},
              request);
    host.editor().input().pushPoint({7, 8, 0});
    std::vector<QRect> seen;
    runDialog({[&](ui::Dialog& d) {
                   seen.push_back(d.widget()->geometry());
                   d.PressButton(sigil::IDC_PICK_POINT);
               },
               [&](ui::Dialog& d) {
                   seen.push_back(d.widget()->geometry());
                   d.PressButton(ui::IDCANCEL);
               }},
              request);
    // The first entry is the next STAMP, the second the showing after the pick.
    EXPECT_EQ(seen, (std::vector<QRect>{placed, placed}));
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
}

TEST_P(StampDialogTest, TheDrawingNumberOfTheTemplateJustUsedIsRaisedWhenValuesCarryOver) {
    std::vector<StampTemplateEntry> old = {templateTwelve()};
    old[0].attributeValues = {"S-05", "1:50", "[丙],[丁]"};
    StampTemplateEntry other = templateTwelve();
    other.templateId = 13;
    StampTemplateEntry shorter = templateTwelve();
    // Keeps the number 12 but has two attributes instead of three, so it can't take over values by
    // position.
    sigil::RemoveTemplateAttr(shorter, 2);
    old.push_back(other);
    old[1].attributeValues = {"T-09", "1:1", ""};
    struct Case {
        int justUsed;
        std::vector<std::string> twelve, thirteen;
    };
    // Only the template just used counts on: S-05 becomes S-06 with its zero kept, and T-09
    // carries into T-10. The number 0 matches neither, so both keep theirs.
    for (const Case& c : {Case{12, {"S-06", "1:50", "[丙],[丁]"}, {"T-09", "1:1", ""}},
                          Case{13, {"S-05", "1:50", "[丙],[丁]"}, {"T-10", "1:1", ""}},
                          Case{0, {"S-05", "1:50", "[丙],[丁]"}, {"T-09", "1:1", ""}}}) {
        SCOPED_TRACE(c.justUsed);
        StampTemplateEntry fresh12 = templateTwelve(), fresh13 = templateTwelve();
        fresh12.defaultsApplied = 0;
        fresh13.templateId = 13;
        // A different order from the old list, so the values have to find their template by its id
        // and not by its place.
        std::vector<StampTemplateEntry> next = {fresh13, shorter, fresh12};
        sigil::CarryOverTemplateValues(old, 2, next, 3, c.justUsed);
        EXPECT_EQ(next[2].attributeValues, c.twelve);
        EXPECT_EQ(next[0].attributeValues, c.thirteen);
        // Set by the carrying over, so that a later first filling doesn't replace the carried
        // values.
        EXPECT_EQ(next[2].defaultsApplied, 1);
        // A different attribute count carries nothing.
        EXPECT_EQ(next[1].attributeValues, shorter.attributeValues);
    }
}

TEST_P(StampDialogTest, TheBarCodeComesFromTheCounterAndAFailedTakeIsRetried) {
    struct Case {
        const char* counter;
        const char* value;
    };
    // The counter is padded with zeros to ten digits and put between asterisks: 123 becomes
    // *0000000123*. Eleven digits are longer than that and stay whole.
    for (const Case& c : {Case{"123", "*0000000123*"}, Case{"0000000124", "*0000000124*"},
                          Case{"12345678901", "*12345678901*"}}) {
        exec("UPDATE code_rule SET newvalue = ? WHERE id = 1", {std::string(c.counter)});
        std::string value = "old";
        sigil::BarCodeValue(0, "条形码", value, true);
        EXPECT_EQ(value, c.value);
    }
    // Another attribute takes no number.
    exec("UPDATE code_rule SET newvalue = '5' WHERE id = 1");
    std::string value = "S-01";
    sigil::BarCodeValue(0, "图号", value, true);
    EXPECT_EQ(value, "S-01");
    // The counter is read back to show that an attribute of another name uses up no number.
    EXPECT_EQ(row("SELECT newvalue FROM code_rule WHERE id = 1", 1)[0], "5");
    // Without a counter: three more tries 50 ms apart, then the message.
    exec("DELETE FROM code_rule");
    value = "keep";
    sigil::BarCodeValue(0, "条形码", value, true);
    // A failed take leaves the value it was given; it is not emptied.
    EXPECT_EQ(value, "keep");
    // Three pauses of 50 ms. The manual clock counts them.
    EXPECT_EQ(clock.paused(), std::chrono::milliseconds(150));
    ASSERT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(driver.Messages()[0].caption, "错误");
    // Neither a second message nor a further pause: the sum is still the 150 ms of the call
    // before.
    sigil::BarCodeValue(1, "条形码", value, false);
    EXPECT_EQ(driver.Messages().size(), 1u);
    EXPECT_EQ(clock.paused(), std::chrono::milliseconds(150));
}

// The TEST_P cases run only through an instantiation; this one gives them the engines as
// parameter.
ZT_INSTANTIATE_ENGINES(StampDialogTest);

}  // namespace
