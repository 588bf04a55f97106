// Frame attribute editing walked in drafthost: MSTAMP, the frames picked
// through the input queue, dialog 141 driven, then the title blocks of every
// frame read back from the drawing.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>

#include <memory>

#include "cad/entities.h"
#include "frame_attr_edit_dlg.h"
#include "frame_drawing.h"
#include "modify_frame_attr_dlg.h"
#include "tessel_support.h"
#include "ui/controls.h"
#include "ui/app.h"
#include "ui/grid_ctrl.h"
#include "ui/list_ctrl.h"
#include "ui/test_driver.h"

namespace {

// The spacing comes as typed text and the two sizes as numbers, so only the spacing can fail for
// not being a number. Both ends of its range, 0.25 and 4, are accepted, and so are a height and a
// width of 0.
TEST(TextBoxChecks, SpacingHeightAndWidth) {
    struct Case {
        const char* spacing;
        double height, width;
        // The text the check returns; an empty string means the three values are accepted.
        const char* fault;
    } cases[] = {
        {"4", 3, 100, ""},
        {"0.25", 0, 0, ""},
        {"4.5", 3, 100, "行距的有效值在0.25 到 4.00范围内！"},
        {"0.2", 3, 100, "行距的有效值在0.25 到 4.00范围内！"},
        {"1,5", 3, 100, "行距数据须为数字！"},
        {"", 3, 100, "行距数据须为数字！"},
        {"1.0", -1, 100, "字高不能小于0！"},
        {"1.0", 1, -0.5, "行宽不能小于0！"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tessel::CheckTextBoxes(c.spacing, c.height, c.width), c.fault) << c.spacing << " " << c.height;
}

// The texts of a title block in order.
std::vector<std::string> titleTexts(cad::Database& db, const std::string& block) {
    // Collects MText contents and Text strings in the block's entity order and skips other
    // entities. The index in the result is the text number that stattribute.handle refers to. The
    // block must exist, since its pointer is used unchecked.
    std::vector<std::string> out;
    for (cad::Handle h : db.block(block)->entities) {
        auto* o = db.object(h);
        if (auto* m = dynamic_cast<cad::MText*>(o)) out.push_back(m->contents);
        else if (auto* t = dynamic_cast<cad::Text*>(o)) out.push_back(t->text);
    }
    return out;
}

class FrameEditing : public tt::TesselTest {
protected:
    void SetUp() override {
        TesselTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The templates below belong to two different projects, 21 and 22, so a ticked value that
        // reaches template 9 also crosses from one project to another.
        sql("INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (21, 'P21', 'N', 'C', 0)");
        sql("INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (22, 'P22', 'N', 'C', 0)");
        // Template 3: designer on text 0, drawing number on text 2; template 9
        // shows the designer on its text 1 and has no drawing number.
        sql("INSERT INTO stemplates (sid, sname, pid, tag) VALUES (3, 'T3', 21, 1)");
        sql("INSERT INTO stemplates (sid, sname, pid, tag) VALUES (9, 'T9', 22, 1)");
        // Attribute 5 is the designer and 7 the drawing number; the third column is the text's
        // position in the title block. A designer set on a frame of template 9 therefore replaces
        // T1, giving T0, value, T2.
        sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (3, 5, 0, ''), (3, 7, 2, ''), (9, 5, 1, '')");
        module = installModule(tt::Beside::Vaultdb);
    }
    // MSTAMP on the one frame picked, its dialog's handler queued before.
    void mstamp(cad::ObjectId frame) {
        // The queue is consumed in order: the command name, the selection it asks for, then the
        // enter that ends the selection. run() gets an empty script because the input is already
        // queued.
        ed().input().pushScript("MSTAMP\n");
        ed().input().push(cad::InputItem::selection({frame}));
        ed().input().push(cad::InputItem::enter());
        ASSERT_EQ(run("", module), cad::RTNORM);
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(driver->Faults().empty()) << driver->Faults().front();
    }
    std::string module;
};

// One edit and its expected outcome. The picks and switches drive the dialog, while message and
// texts say what must follow.
struct EditCase {
    const char* name;
    std::vector<int> picked;  // frame numbers in pick order; -1 a line
    // True presses the button for the selected frames; otherwise the scope stays as the dialog
    // opens with it. The scope matters for ticked rows.
    bool selectedScope;
    // An unticked value goes to the current frame alone; a ticked one goes to the other frames in
    // scope too.
    bool tick;
    const char* value;
    // Empty means that the dialog is expected to open; otherwise the pick is refused with this
    // text and no dialog appears.
    std::vector<std::string> message;
    // texts of frames 0, 1 (template 3) and 2 (template 9) after the edit
    std::vector<std::vector<std::string>> texts;
};

TEST_P(FrameEditing, TextsGoToTheCurrentFrameAndTickedOnesFurther) {
    const std::vector<std::string> untouched = {"T0", "T1", "T2"};
    // The first two cases pick the same frame and line in opposite order. With the line last the
    // pick is refused, with the frame last it is accepted.
    const EditCase cases[] = {
        {"frame then line", {0, -1}, false, false, "Wang", {"您所选择的实体不是系统图框，请重新选择！"},
         {untouched, untouched, untouched}},
        {"line then frame, untouched texts stay", {-1, 0}, false, false, "Wang", {},
         {{"Wang", "T1", "T2"}, untouched, untouched}},
        // A frame of another template gets the value where its own designer stands.
        {"ticked, every frame", {1}, false, true, "Zhao", {},
         {{"Zhao", "T1", "T2"}, {"Zhao", "T1", "T2"}, {"T0", "Zhao", "T2"}}},
        {"ticked, the selected frames", {0, 2, 1}, true, true, "Sun", {},
         {{"Sun", "T1", "T2"}, {"Sun", "T1", "T2"}, {"T0", "Sun", "T2"}}},
        {"ticked, selected scope, one frame", {1}, true, true, "Qian", {},
         {untouched, {"Qian", "T1", "T2"}, untouched}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new host for each case gives a fresh drawing, so the frames start again with T0, T1
        // and T2 and no edit carries over.
        newHost();
        driver->ClearMessages();
        cad::Database& db = *ed().database();
        std::vector<cad::ObjectId> frames;
        for (int k = 0; k < 3; ++k) {
            // Frames 0 and 1 use template 3 and frame 2 uses template 9, the same split as in the
            // expected texts and in the block names below.
            tt::AddFrame(db, k, 1000.0 * k, "0", k < 2 ? 3 : 9);
            // The id has to be read right after the frame is added, because lastEntity() moves on
            // with the next one.
            frames.push_back(ed().lastEntity()->id());
        }
        auto line = std::make_unique<cad::Line>();
        line->end = {5, 5, 0};
        const cad::ObjectId lineId = db.appendEntity(std::move(line))->id();
        std::vector<cad::ObjectId> picked;
        // A pick of -1 stands for the line; other numbers index the frames, so {-1, 0} becomes the
        // line followed by frame 0.
        for (int k : c.picked) picked.push_back(k < 0 ? lineId : frames[static_cast<size_t>(k)]);
        // Set inside the handler, so a refusal that still opened the dialog would be noticed after
        // the run.
        bool shown = false;
        driver->OnDialog("CModifyFrameAttrDlg", [&](ui::Dialog& d) {
            shown = true;
            auto* list = d.Item<ui::ListCtrl>(tessel::IDC_MODIFY_LIST);
            // In the cases that get this far the current frame is of template 3, which has two
            // attributes, so two rows are expected. Row 0 is the designer on text 0.
            ASSERT_EQ(list->GetItemCount(), 2);
            EXPECT_EQ(list->GetItemText(0, 1), "T0");
            if (c.selectedScope) d.PressButton(tessel::IDC_MODIFY_SELECTED);
            // Clicking the row ties the value box to it; the name and the box are read and changed
            // after that.
            list->UserClick(0);
            EXPECT_EQ(d.GetDlgItemText(tessel::IDC_MODIFY_NAME), "设计人：");
            // The box holds T0 at this point and is emptied first, so that the typed value
            // replaces the old text instead of joining it.
            d.Item<ui::Edit>(tessel::IDC_MODIFY_TEXT)->SetWindowText("");
            d.Item<ui::Edit>(tessel::IDC_MODIFY_TEXT)->UserType(c.value);
            if (c.tick) list->UserCheck(0, true);
            // The spacing box is wide enough for its values.
            auto* spacing = qobject_cast<QComboBox*>(d.Item<ui::ComboBox>(tessel::IDC_MODIFY_SPACING)->widget());
            // The cast gives null if the control is not backed by a QComboBox, and the loop below
            // would then use a null pointer.
            ASSERT_TRUE(spacing);
            // Each item's text width is compared with the smallest width the box asks for; a
            // narrower box would cut the value off.
            for (int i = 0; i < spacing->count(); ++i)
                EXPECT_GE(spacing->minimumSizeHint().width(), spacing->fontMetrics().horizontalAdvance(spacing->itemText(i)))
                    << spacing->itemText(i).toStdString();
            EXPECT_FALSE(ed().highlighted().empty()) << "the picked frames stand out while the dialog is open";
            d.PressButton(ui::IDOK);
        });
        ed().input().pushScript("MSTAMP\n");
        ed().input().push(cad::InputItem::selection(picked));
        ed().input().push(cad::InputItem::enter());
        ASSERT_EQ(run("", module), cad::RTNORM);
        EXPECT_EQ(driver->MessageTexts(), c.message);
        // For the case with the line picked last, the message is not empty and the dialog must not
        // have been shown; for the others it is the other way round.
        EXPECT_EQ(shown, c.message.empty()) << ed().history();
        EXPECT_TRUE(ed().highlighted().empty()) << "nothing stays highlighted after the dialog";
        // All three frames are compared, including those the edit should leave alone, so a value
        // that spreads too far fails as well.
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(titleTexts(db, tt::TitleBlockName(k, k < 2 ? 3 : 9)), c.texts[static_cast<size_t>(k)]) << k;
    }
}

// ">>" hands the pick to the host: the dialog steps aside, the texts picked
// come back in the value box, and 确定 writes them into the frame.
TEST_P(FrameEditing, TakeTextComesBackWithTheTextsPickedAndStoresThem) {
    newHost();
    cad::Database& db = *ed().database();
    tt::AddFrame(db, 0, 0, "0", 3);
    const cad::ObjectId frame = ed().lastEntity()->id();
    auto text = std::make_unique<cad::Text>();
    text->text = "钱工";
    const cad::ObjectId name = db.appendEntity(std::move(text))->id();
    auto mtext = std::make_unique<cad::MText>();
    mtext->contents = "\\A1;孙工";  // formatting up to its last ";" is dropped
    const cad::ObjectId second = db.appendEntity(std::move(mtext))->id();
    std::string taken;
    bool asked = false;
    driver->OnDialog("CModifyFrameAttrDlg", [&](ui::Dialog& d) {
        // A row is clicked first so that the value box and the picked texts belong to the
        // designer.
        d.Item<ui::ListCtrl>(tessel::IDC_MODIFY_LIST)->UserClick(0);
        // The pick, as the host asks for it while the dialog is out of the way.
        ed().input().push(cad::InputItem::selection({name, second}));
        ed().input().push(cad::InputItem::enter());
        // The number of prompts before the button is pressed. A higher number afterwards shows
        // that the host was asked for a selection.
        const int before = ed().prompts().size();
        d.PressButton(tessel::IDC_MODIFY_TAKE_TEXT);
        asked = static_cast<int>(ed().prompts().size()) > before;
        EXPECT_TRUE(d.dialogWidget()->isVisible()) << "back after the pick";
        // The two texts are joined with a comma in pick order, and the MText loses its leading
        // format code: 钱工 and \A1;孙工 become 钱工,孙工.
        taken = d.GetDlgItemText(tessel::IDC_MODIFY_TEXT);
        d.PressButton(ui::IDOK);
    });
    mstamp(frame);
    EXPECT_TRUE(asked) << "the pick was asked of the host";
    EXPECT_EQ(taken, "钱工,孙工");
    EXPECT_EQ(titleTexts(db, tt::TitleBlockName(0, 3)), (std::vector<std::string>{"钱工,孙工", "T1", "T2"}));
}

// A row whose attribute has no text in the title block (校对人 of template
// 4 stands on text 5 of three) shows an empty value box, not the box of the
// row clicked before it, and takes no value it could not write; the
// designer's text stays as it was.
TEST_P(FrameEditing, ARowWithoutATitleBlockTextShowsAnEmptyBox) {
    sql("INSERT INTO projects (id, name, prjnumber, prjchildnumber, pstatus) VALUES (23, 'P23', 'N', 'C', 0)");
    sql("INSERT INTO stemplates (sid, sname, pid, tag) VALUES (4, 'T4', 23, 1)");
    // Attribute 9 points at text 5, while the title block has texts 0 to 2, so its row has nothing
    // to show or write.
    sql("INSERT INTO stattribute (sid, aid, handle, dvalue) VALUES (4, 5, 0, ''), (4, 9, 5, '')");
    newHost();
    cad::Database& db = *ed().database();
    tt::AddFrame(db, 0, 0, "0", 4);
    const cad::ObjectId frame = ed().lastEntity()->id();
    std::vector<std::string> boxes;
    std::vector<bool> typable, pickable;
    driver->OnDialog("CModifyFrameAttrDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(tessel::IDC_MODIFY_LIST);
        ASSERT_EQ(list->GetItemCount(), 2);
        // Row 0 is visited again after row 1 to show that the box and the button come back to life
        // and that the designer's text returns.
        for (int row : {0, 1, 0}) {
            list->UserClick(row);
            boxes.push_back(d.GetDlgItemText(tessel::IDC_MODIFY_TEXT));
            typable.push_back(d.GetDlgItem(tessel::IDC_MODIFY_TEXT)->IsWindowEnabled());
            pickable.push_back(d.GetDlgItem(tessel::IDC_MODIFY_TAKE_TEXT)->IsWindowEnabled());
        }
        d.PressButton(ui::IDOK);
    });
    mstamp(frame);
    EXPECT_EQ(boxes, (std::vector<std::string>{"T0", "", "T0"}));
    EXPECT_EQ(typable, (std::vector<bool>{true, false, true})) << "no value for a row without a text";
    EXPECT_EQ(pickable, (std::vector<bool>{true, false, true}));
    // OK with the unplaced attribute in the list must neither fail nor write its empty value over
    // one of the three texts.
    EXPECT_EQ(titleTexts(db, tt::TitleBlockName(0, 4)), (std::vector<std::string>{"T0", "T1", "T2"}));
}

ZT_INSTANTIATE_ENGINES(FrameEditing);

}  // namespace

namespace {

class Owner : public tessel::FrameEntryOwner {
public:
    std::vector<tessel::FrameEntry> entries;
    int refreshed = 0;
    std::vector<tessel::FrameEntry>& FrameEntries() override { return entries; }
    void RefreshFrameList() override { ++refreshed; }
    // The dialog runs without a parent window in this test.
    ui::Wnd* OwnerWindow() override { return nullptr; }
};

TEST(FrameAttributeGrid, EditsGoStraightIntoTheCallersEntry) {
    zt::TempDir config("zunro-tessel-grid");
    // The Qt widgets behind the dialog need an application object, so this comes before the dialog
    // is made.
    ui::EnsureApplication();
    ui::TestDriver driver;
    Owner owner;
    // The dialog is opened on entry 1; entry 0 stays empty to show that the index is respected.
    owner.entries.resize(2);
    owner.entries[1].text3 = "T";
    owner.entries[1].attributes = {{5, 0, 5, "设计人", "Li"}, {15, 2, 90, "条形码", "*01*"}, {1, 3, 1, "项目名称", "P"}};
    struct Step {
        int row;
        const char* typed;
        // The result expected from UserEdit: true if the cell accepts typing, false if it refuses
        // it.
        bool editable;
    } steps[] = {{1, "  Wang  ", true}, {2, "x", false}, {3, "y", false}};
    // DoModal() does not return until the dialog ends, so its handler has to be queued beforehand.
    driver.QueueDialog("CFrameAttrEditDlg", [&](ui::Dialog& d) {
        auto* grid = d.Item<ui::GridCtrl>(tessel::IDC_ATTR_EDIT_GRID);
        // Three attributes plus the header row. Attribute i is therefore on grid row i + 1, and
        // the bar code, attribute 1, is on row 2.
        ASSERT_EQ(grid->GetRowCount(), 4);
        EXPECT_EQ(grid->GetItemText(0, 1), "属性值");
        d.PressButton(tessel::IDC_ATTR_EDIT_TAKE_TEXT);  // no row clicked yet
        // Row 1 takes the typed text and stores it without the outer blanks, as Wang. Rows 2 and
        // 3, the bar code and the project name, refuse it and keep their values.
        for (const auto& s : steps) EXPECT_EQ(grid->UserEdit(s.row, 1, s.typed), s.editable) << s.row;
        grid->UserClick(2, 1);
        EXPECT_FALSE(d.Item<ui::Button>(tessel::IDC_ATTR_EDIT_TAKE_TEXT)->IsWindowEnabled()) << "a bar code row";
        d.PressButton(ui::IDOK);
    });
    tessel::CFrameAttrEditDlg dlg(owner, 1, 40, 50);
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_EQ(driver.MessageTexts(), (std::vector<std::string>{"请先选中左边要修改的属性！"}));
    EXPECT_EQ(owner.entries[1].attributes[0].value, "Wang");
    EXPECT_EQ(owner.entries[1].attributes[1].value, "*01*");
    EXPECT_EQ(owner.entries[1].text3, "T");
    EXPECT_TRUE(owner.entries[0].attributes.empty());
    // One refresh for the whole dialog and not one per edited cell.
    EXPECT_EQ(owner.refreshed, 1);
}

}  // namespace
