// Clicks in drafthost's window on a drawing framed by STAMP: MSTAMP's ">>"
// takes the value of the text clicked inside the frame, ERASE with one click
// on such a text erases the text alone, and after the frame was erased and
// taken back by U and the drawing saved, MSTAMP still finds the frame. On
// both engines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QWindow>
#include <map>
#include <memory>
#include <string>

#include "cad/editor.h"
#include "cad/operations.h"
#include "frame_edit.h"
#include "host_window.h"
#include "testing/window_walk.h"
#include "title_block_road.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace {

using namespace sigiltest;

class FramePicks : public TitleBlockRoad {
protected:
    void SetUp() override {
        TitleBlockRoad::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        frameTheDrawing();
        if (HasFatalFailure()) return;
        cad::BlockReference* frame = onlyFrame();
        ASSERT_NE(frame, nullptr) << host.editor().history();
        frameId = frame->id();
        const auto ext = cad::geometricExtents(*host.editor().database(), frameId);
        ASSERT_TRUE(ext);
        // The sheet's right border, a line of the frame's block.
        border = {ext->max.x, (ext->min.y + ext->max.y) / 2, 0};
        window = std::make_unique<cad::HostWindow>(host);
        walk = std::make_unique<zt::WindowWalk>(*window);
        walk->then([this] { walk->type("ZOOM"); });
        walk->then([this] { walk->type("E"); });
    }
    void TearDown() override {
        walk.reset();
        window.reset();
        TitleBlockRoad::TearDown();
    }

    // A selection of one click.
    void pick(const cad::Point3d& at) {
        walk->then([this, at] { walk->click(at); });
        walk->then([this] { walk->type(""); });
    }
    // The texts of the working drawing's model space that read text.
    int textsReading(const std::string& text) {
        cad::Database& db = *host.editor().database();
        int n = 0;
        for (cad::Handle h : db.modelSpace()->entities)
            if (auto* t = db.get<cad::Text>(h); t && !t->erased && t->text == text) ++n;
        return n;
    }

    cad::ObjectId frameId;
    cad::Point3d border;
    // The middle of the plan's text 客厅, which the frame was placed over.
    const cad::Point3d livingRoom{20500, 45250, 0};
    std::unique_ptr<cad::HostWindow> window;
    std::unique_ptr<zt::WindowWalk> walk;
};

TEST_P(FramePicks, MstampTakesTheValueOfTheTextClickedInsideTheFrame) {
    walk->then([this] { walk->type("MSTAMP"); });
    pick(border);
    QRect stood, back;
    std::string spacing;
    int spacingWidth = 0, spacingNeeds = 0;
    driver.QueueDialog("CFrameEditDlg", [&](ui::Dialog& d) {
        auto* list = d.Item<ui::ListCtrl>(sigil::CFrameEditDlg::IDC_LIST);
        list->UserClick(RowNamed(*list, "图名"));
        // The line spacing of the row shows, whole.
        auto* box = static_cast<QComboBox*>(d.GetDlgItem(sigil::CFrameEditDlg::IDC_SPACING)->widget());
        spacing = box->currentText().toStdString();
        spacingWidth = box->width();
        spacingNeeds = box->fontMetrics().horizontalAdvance("2.0");
        // Moved aside by the user before the pick, as the window manager moves a window.
        QWidget* w = d.dialogWidget();
        QApplication::processEvents();
        w->windowHandle()->setPosition(w->geometry().topLeft() + QPoint(37, 23));
        QApplication::processEvents();
        stood = w->geometry();
        d.PressButton(sigil::CFrameEditDlg::IDC_PICK);
    });
    pick(livingRoom);
    std::string shown = "none";
    driver.QueueDialog("CFrameEditDlg", [&](ui::Dialog& d) {
        QApplication::processEvents();
        back = d.dialogWidget()->geometry();
        auto* list = d.Item<ui::ListCtrl>(sigil::CFrameEditDlg::IDC_LIST);
        shown = list->GetItemText(RowNamed(*list, "图名"), 1);
        d.PressButton(ui::IDOK);
    });
    walk->run();
    EXPECT_TRUE(walk->done()) << host.editor().history();
    EXPECT_TRUE(driver.Faults().empty()) << driver.Faults().front();
    EXPECT_TRUE(driver.Messages().empty()) << driver.MessageTexts().front();
    EXPECT_EQ(shown, "客厅") << host.editor().history();
    EXPECT_EQ(back, stood) << "opened again where and as large as the user had it";
    EXPECT_FALSE(spacing.empty()) << "the line spacing shows";
    EXPECT_GT(spacingWidth, spacingNeeds + 16) << "the line spacing's box shows its text and its arrow";
    // The value went into the frame.
    auto* frame = host.editor().database()->get<cad::BlockReference>(frameId);
    ASSERT_NE(frame, nullptr);
    const auto state = FrameState(*host.editor().database(), *frame);
    EXPECT_NE(std::find(state.begin(), state.end(), "text 客厅"), state.end()) << ::testing::PrintToString(state);
}

TEST_P(FramePicks, EraseOfOneClickOnATextInsideTheFrameErasesTheTextAlone) {
    ASSERT_EQ(textsReading("客厅"), 1);
    walk->then([this] { walk->type("ERASE"); });
    pick(livingRoom);
    walk->run();
    EXPECT_TRUE(walk->done()) << host.editor().history();
    EXPECT_EQ(textsReading("客厅"), 0) << host.editor().history();
    EXPECT_NE(host.editor().database()->get<cad::BlockReference>(frameId), nullptr) << "the frame stays";
}

TEST_P(FramePicks, AfterTheFrameWasErasedTakenBackAndSavedMstampFindsIt) {
    walk->then([this] { walk->type("ERASE"); });
    pick(border);
    walk->then([this] { walk->type("U"); });
    walk->then([this] { walk->type("QSAVE"); });
    walk->then([this] { walk->type("MSTAMP"); });
    pick(border);
    bool opened = false;
    driver.QueueDialog("CFrameEditDlg", [&opened](ui::Dialog& d) {
        opened = true;
        d.PressButton(ui::IDOK);
    });
    walk->run();
    EXPECT_TRUE(walk->done()) << host.editor().history();
    EXPECT_TRUE(driver.Messages().empty()) << driver.MessageTexts().front();
    EXPECT_TRUE(opened) << host.editor().history();
    EXPECT_NE(host.editor().database()->get<cad::BlockReference>(frameId), nullptr) << "the frame under its id";
}

ZT_INSTANTIATE_ENGINES(FramePicks);

}  // namespace
