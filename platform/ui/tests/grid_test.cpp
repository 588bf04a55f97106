// The grid's behaviours that its owners rely on.
#include <gtest/gtest.h>

#include <algorithm>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include "testing/user_click.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "ui_fixture.h"

namespace {

class GridHost : public ui::Dialog {
public:
    GridHost() : Dialog("GridHost", "grid") {}
    ui::GridCtrl grid;
    std::vector<std::string> events;
    bool rejectEdits = false;
    // Ends heard while the cell's editor still showed.
    int endsInsideEditor = 0;

protected:
    void CreateControls() override {
        widget()->resize(400, 200);
        grid.Create(*this, 1002);
        grid.widget()->setGeometry(0, 0, 400, 200);
        OnNotify(1002, ui::GVN_ENDLABELEDIT, [this](ui::NotifyInfo& n) {
            events.push_back("end " + std::to_string(n.row) + "," + std::to_string(n.column) + "=" +
                             grid.GetItemText(n.row, n.column));
            if (rejectEdits) n.result = -1;
            for (const QLineEdit* e : grid.view()->findChildren<QLineEdit*>())
                if (!e->isHidden()) ++endsInsideEditor;
        });
        for (int code : {ui::NM_CLICK, ui::NM_DBLCLK, ui::NM_RCLICK, ui::GVN_SELCHANGING, ui::GVN_SELCHANGED})
            OnNotify(1002, code, [this, code](ui::NotifyInfo& n) {
                events.push_back(std::to_string(code) + " " + std::to_string(n.row) + "," + std::to_string(n.column));
            });
    }
    bool OnInitDialog() override {
        grid.SetColumnCount(3);
        grid.SetRowCount(6);
        grid.SetFixedRowCount(1);
        grid.SetFixedColumnCount(1);
        for (int r = 1; r < 6; ++r)
            for (int c = 0; c < 3; ++c) grid.SetItemText(r, c, std::to_string(r) + "/" + std::to_string(c));
        return true;
    }
};

using GridTest = UiTest;

template <class F>
void drive(ui::TestDriver& driver, GridHost& host, F body) {
    driver.OnDialog("GridHost", [&](ui::Dialog& d) {
        body();
        d.EndDialog(ui::IDOK);
    });
    host.DoModal();
}

// The cell's in-place editor as the view opens it, or null.
QLineEdit* openEditor(ui::GridCtrl& grid, int row, int col) {
    QTableView* v = grid.view();
    v->setCurrentIndex(grid.indexOf(row, col));
    v->edit(grid.indexOf(row, col));
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : v->findChildren<QLineEdit*>())
        if (!e->isHidden()) editor = e;
    return editor;
}

}  // namespace

TEST_F(GridTest, EndEditFiresOnlyForAChangedTextAfterItIsInTheCell) {
    GridHost h;
    drive(driver, h, [&] {
        EXPECT_TRUE(h.grid.UserEdit(2, 1, "2/1"));  // unchanged
        EXPECT_TRUE(h.grid.UserEdit(2, 1, "新值"));
        EXPECT_FALSE(h.grid.UserEdit(0, 1, "x"));  // fixed cells are not edited
        h.grid.SetItemState(3, 1, ui::GVIS_READONLY);
        EXPECT_FALSE(h.grid.UserEdit(3, 1, "x"));
        h.rejectEdits = true;
        EXPECT_TRUE(h.grid.UserEdit(4, 1, "拒绝"));
        EXPECT_EQ(h.grid.GetItemText(4, 1), "4/1");  // a negative result puts the old text back
        h.grid.SetEditable(false);
        EXPECT_FALSE(h.grid.UserEdit(5, 1, "x"));
    });
    std::vector<std::string> ends;
    for (const auto& e : h.events)
        if (e.rfind("end", 0) == 0) ends.push_back(e);
    EXPECT_EQ(ends, (std::vector<std::string>{"end 2,1=新值", "end 4,1=拒绝"}));
}

// The fixed corner cell's text ("属性名" over a column of names) is drawn on
// the view's corner, where neither header reaches.
TEST_F(GridTest, TheCornerCellShowsItsText) {
    GridHost h;
    drive(driver, h, [&] {
        auto* view = qobject_cast<QTableView*>(h.grid.widget());
        ASSERT_NE(view, nullptr);
        auto* corner = view->findChild<QAbstractButton*>();
        ASSERT_NE(corner, nullptr);
        h.grid.SetColumnWidth(0, 80);
        h.grid.SetRowHeight(0, 24);
        h.grid.widget()->show();
        const QImage blank = corner->grab().toImage();
        h.grid.SetItemText(0, 0, "属性名");
        const QImage named = corner->grab().toImage();
        ASSERT_FALSE(blank.isNull());
        EXPECT_GE(corner->width(), 40);
        EXPECT_NE(blank, named) << "the corner's text is not drawn";
        // In the colour of the other titles, not greyed as a disabled
        // button's: the darkest pixel of each text is as dark.
        h.grid.SetItemText(0, 1, "属性值");
        auto darkest = [](const QImage& image, const QRect& r) {
            int least = 255;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x) least = std::min(least, qGray(image.pixel(x, y)));
            return least;
        };
        const QImage title = view->horizontalHeader()->grab().toImage();
        const int section = view->horizontalHeader()->sectionSize(0);
        const QImage corner2 = corner->grab().toImage();
        EXPECT_LE(darkest(corner2, corner2.rect().adjusted(2, 2, -2, -2)),
                  darkest(title, QRect(2, 2, section - 4, title.height() - 4)) + 16);
    });
}

TEST_F(GridTest, ListModeSelectsWholeRows) {
    GridHost h;
    drive(driver, h, [&] {
        h.grid.SetListMode(true);
        h.grid.SetSingleRowSelection(true);
        EXPECT_TRUE(h.grid.UserClick(3, 2));
        EXPECT_EQ(h.grid.GetSelectedRows(), std::vector<int>{3});
        EXPECT_TRUE(h.grid.IsCellSelected(3, 1));
        EXPECT_TRUE(h.grid.IsCellSelected(3, 2));
        EXPECT_EQ(h.grid.GetFocusCell(), (ui::CellID{3, 2}));
        h.grid.UserClick(4, 1);
        EXPECT_EQ(h.grid.GetSelectedRows(), std::vector<int>{4});
        // Without fixed-column selection a click there selects nothing new.
        h.grid.SetFixedColumnSelection(false);
        h.grid.UserClick(2, 0);
        EXPECT_EQ(h.grid.GetSelectedRows(), std::vector<int>{4});
    });
    EXPECT_EQ(h.events, (std::vector<std::string>{"-1003 3,2", "-1004 3,2", "-2 3,2", "-1003 4,1", "-1004 4,1",
                                                  "-2 4,1", "-2 2,0"}));
}

TEST_F(GridTest, ComboCellsOfferTheirOptions) {
    GridHost h;
    drive(driver, h, [&] {
        h.grid.SetCellType(2, 2, ui::GridCellType::Combo);
        h.grid.SetCellOptions(2, 2, {"True", "False"});
        EXPECT_FALSE(h.grid.UserEdit(2, 2, "Maybe"));  // a drop-down list takes only its options
        EXPECT_TRUE(h.grid.UserEdit(2, 2, "False"));
        // The in-place editor the user sees is a combo with those options.
        QTableView* v = h.grid.view();
        v->setCurrentIndex(h.grid.indexOf(2, 2));
        v->edit(h.grid.indexOf(2, 2));
        auto* cb = v->findChild<QComboBox*>();
        ASSERT_NE(cb, nullptr);
        ASSERT_EQ(cb->count(), 2);
        EXPECT_EQ(cb->itemText(0).toStdString(), "True");
        EXPECT_FALSE(cb->isEditable());
        EXPECT_EQ(cb->currentText().toStdString(), "False");
    });
}

// The in-place editor ended with Enter: the owner hears of the new text once
// the view has closed the editor, so what it asks the user runs outside the
// view's close; Escape tells nothing.
TEST_F(GridTest, AnEditsEndIsToldOnceTheEditorIsClosed) {
    GridHost h;
    drive(driver, h, [&] {
        h.grid.SetEditable(true);
        for (auto [key, text] : {std::pair{Qt::Key_Escape, "乙"}, {Qt::Key_Return, "甲"}}) {
            QLineEdit* editor = openEditor(h.grid, 2, 2);
            ASSERT_NE(editor, nullptr);
            editor->setText(text);
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(editor, &press);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        }
        EXPECT_EQ(h.grid.GetItemText(2, 2), "甲");
    });
    std::erase_if(h.events, [](const std::string& e) { return e.rfind("end ", 0) != 0; });
    EXPECT_EQ(h.events, std::vector<std::string>{"end 2,2=甲"});
    EXPECT_EQ(h.endsInsideEditor, 0);
}

// A button pressed while a cell's editor shows: the editor loses the focus
// first, so the button's handler reads the typed text (or, when the owner
// refused it, the old one), and the owner has heard of the edit once.
TEST_F(GridTest, AButtonPressedWhileTheEditorShowsReadsTheTypedText) {
    for (const bool reject : {false, true}) {
        SCOPED_TRACE(reject ? "refused" : "taken");
        GridHost h;
        std::vector<std::string> read;
        drive(driver, h, [&] {
            h.rejectEdits = reject;
            auto* button = new QPushButton("保存", h.widget());
            button->setGeometry(0, 170, 80, 25);
            button->show();
            QObject::connect(button, &QPushButton::clicked, [&] { read.push_back(h.grid.GetItemText(2, 2)); });
            h.widget()->activateWindow();
            QCoreApplication::processEvents();
            QLineEdit* editor = openEditor(h.grid, 2, 2);
            ASSERT_NE(editor, nullptr);
            editor->setFocus();
            editor->setText("丙");
            zt::UserClick(*button);
            QCoreApplication::processEvents();
        });
        EXPECT_EQ(read, std::vector<std::string>{reject ? "2/2" : "丙"});
        std::erase_if(h.events, [](const std::string& e) { return e.rfind("end ", 0) != 0; });
        EXPECT_EQ(h.events, std::vector<std::string>{"end 2,2=丙"});
        EXPECT_EQ(h.endsInsideEditor, 0);
    }
}

TEST_F(GridTest, RowsInsertDeleteAndSwapCarryTheirCells) {
    GridHost h;
    drive(driver, h, [&] {
        h.grid.SetItemData(2, 0, 42);
        h.grid.SetItemFgColour(2, 1, ui::RGB(255, 0, 0));
        h.grid.SetRowHeight(2, 33);
        EXPECT_EQ(h.grid.InsertRow("新", 1), 1);
        EXPECT_EQ(h.grid.GetItemData(3, 0), 42);
        EXPECT_EQ(h.grid.GetItemFgColour(3, 1), ui::RGB(255, 0, 0));
        EXPECT_EQ(h.grid.GetRowHeight(3), 33);
        EXPECT_TRUE(h.grid.SwapRows(1, 3));
        EXPECT_EQ(h.grid.GetItemText(1, 0), "2/0");
        EXPECT_EQ(h.grid.GetItemText(3, 0), "新");
        EXPECT_TRUE(h.grid.DeleteRow(1));
        EXPECT_EQ(h.grid.GetRowCount(), 6);
        EXPECT_EQ(h.grid.GetItemText(1, 1), "1/1");
        EXPECT_EQ(h.grid.InsertRow("末"), 6);
        EXPECT_FALSE(h.grid.DeleteRow(99));
    });
}

TEST_F(GridTest, ColumnsExpandToFillTheClientAreaAndScrollIsInPixels) {
    GridHost h;
    drive(driver, h, [&] {
        h.grid.SetColumnWidth(0, 38);
        h.grid.SetColumnWidth(1, 50);
        h.grid.SetColumnWidth(2, 50);
        int client = h.grid.GetClientRect().Width();
        h.grid.ExpandColumnsToFit();
        int total = 0;
        for (int c = 0; c < 3; ++c) total += h.grid.GetColumnWidth(c);
        EXPECT_EQ(total, client);
        EXPECT_GE(h.grid.GetColumnWidth(1), 50);
        h.grid.ExpandColumnsToFit();  // already fits: nothing changes
        int again = 0;
        for (int c = 0; c < 3; ++c) again += h.grid.GetColumnWidth(c);
        EXPECT_EQ(again, total);

        h.grid.SetRowCount(40);
        for (int r = 1; r < 40; ++r) h.grid.SetRowHeight(r, 20);
        h.grid.SetScrollPos(60);
        EXPECT_EQ(h.grid.GetScrollPos(), 60);
    });
}

TEST_F(GridTest, RightClickAndDoubleClickReportTheCell) {
    GridHost h;
    drive(driver, h, [&] {
        h.grid.UserRightClick(2, 1);
        h.grid.UserDoubleClick(1, 2);
    });
    // The right button's press moves the focus to the cell first, as the left one's does.
    EXPECT_NE(std::find(h.events.begin(), h.events.end(), "-5 2,1"), h.events.end());
    EXPECT_EQ(h.events.back(), "-3 1,2");
}
