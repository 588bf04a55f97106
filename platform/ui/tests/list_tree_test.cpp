// Report list and tree behaviours.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QTreeWidget>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "ui/tree_ctrl.h"
#include "ui_fixture.h"

namespace {
// The owner dialog shared by the tests below. Its handlers write what they hear into events as
// short strings, which a test compares in order after the dialog has ended, and they answer the
// control through n.result. Controls are told apart by id: 1039 list, 1040 checks, 1041 labels,
// 1043 texts, 1386 tree.
class ListTreeHost : public ui::Dialog {
public:
    ListTreeHost() : Dialog("Host") {}
    ui::ListCtrl list;
    ui::ListCtrl labels;
    ui::ListBox texts;
    ui::CheckTreeCtrl checks;
    ui::TreeCtrl tree;
    std::vector<std::string> events;
    // Ends heard while the control's label editor still showed.
    int endsInsideEditor = 0;

protected:
    // Called from the end-of-edit handlers. It counts line editors under the control that are not
    // hidden at that moment, so a total of 0 after a test means that each end was told with the
    // editor already closed.
    void noteEditorAtEnd(ui::Wnd& control) {
        for (const QLineEdit* e : control.widget()->findChildren<QLineEdit*>())
            if (!e->isHidden()) ++endsInsideEditor;
    }
    void CreateControls() override {
        list.Create(*this, 1039);
        checks.Create(*this, 1040);
        labels.Create(*this, 1041, ui::LVS_SINGLESEL | ui::LVS_EDITLABELS);
        texts.Create(*this, 1043);
        // Drags: the list's rows and the box's items, told by row under the
        // cursor on the list.
        auto rowAt = [this](ui::Point p) {
            // The screen point travels as an empty rectangle because ScreenToClient is handed a
            // Rect here. The row is looked up in labels whichever control the drag began in, as
            // labels is the drop target for both.
            ui::Rect r{p.x, p.y, p.x, p.y};
            labels.ScreenToClient(r);
            return labels.HitTest({r.left, r.top}).item;
        };
        OnNotify(1041, ui::LVN_BEGINDRAG, [this](ui::NotifyInfo& n) {
            events.push_back("drag " + std::to_string(n.item));
            // A nonzero result lets the drag start. For row 1 the comparison gives 0, so that row
            // refuses to be dragged, though the attempt is still recorded.
            n.result = n.item != 1;
        });
        OnNotify(1043, ui::DL_BEGINDRAG, [this](ui::NotifyInfo& n) {
            events.push_back("drag text " + std::to_string(n.item));
            n.result = 1;
        });
        // Rows of labels and items of texts share these two handlers, since both are dropped on
        // the rows of labels.
        for (int id : {1041, 1043}) {
            OnNotify(id, ui::DL_DRAGGING, [rowAt](ui::NotifyInfo& n) {
                // Row 2 answers with the stop cursor, any other place with the arrow. This sets
                // the cursor and nothing more: a release over row 2 is still reported as a drop.
                n.result = rowAt(n.point) == 2 ? ui::DL_STOPCURSOR : ui::DL_UPARROWCURSOR;
            });
            OnNotify(id, ui::DL_DROPPED, [this, rowAt](ui::NotifyInfo& n) {
                events.push_back("drop " + std::to_string(n.item) + " on " + std::to_string(rowAt(n.point)));
            });
        }
        OnNotify(1041, ui::LVN_BEGINLABELEDIT, [this](ui::NotifyInfo& n) {
            events.push_back("begin " + std::to_string(n.item) + " " + n.text);
            // Here a nonzero result refuses the edit, the reverse of the drag handler above and of
            // the end handler below. Only the label "固定" is refused.
            n.result = n.text == "固定";
        });
        OnNotify(1041, ui::LVN_ENDLABELEDIT, [this](ui::NotifyInfo& n) {
            events.push_back("end " + std::to_string(n.item) + " " + n.text + (n.cancelled ? " cancelled" : ""));
            noteEditorAtEnd(labels);
            // Nonzero takes the new text and 0 puts the old one back. A cancelled edit arrives
            // with an empty text and so also yields nonzero, yet the label keeps its old text,
            // because the cancel decides.
            n.result = n.text != "拒绝";
        });
        tree.Create(*this, 1386, ui::TVS_HASLINES | ui::TVS_EDITLABELS);
        OnNotify(1039, ui::LVN_ITEMCHANGED, [this](ui::NotifyInfo& n) {
            // Both states are written as plain numbers, so a test can see which bits a change
            // touched.
            events.push_back("changed " + std::to_string(n.item) + " " + std::to_string(n.oldState) + "->" +
                             std::to_string(n.newState));
        });
        OnNotify(1386, ui::TVN_ENDLABELEDIT, [this](ui::NotifyInfo& n) {
            events.push_back("label " + n.text + (n.cancelled ? " cancelled" : ""));
            noteEditorAtEnd(tree);
            n.result = n.text != "拒绝";
        });
    }
};
using ListTreeTest = UiTest;

// Runs body while the host is open. The callback must be registered before DoModal, which returns
// only once the dialog has ended. An ASSERT that fails inside body leaves just that lambda, so
// EndDialog is still reached and the test does not hang in the modal loop.
template <class F>
void drive(ui::TestDriver& driver, ListTreeHost& h, F body) {
    driver.OnDialog("Host", [&](ui::Dialog& d) {
        body();
        d.EndDialog(ui::IDOK);
    });
    h.DoModal();
}
}  // namespace

TEST_F(ListTreeTest, ListRowsKeepDataChecksImagesAndColoursThroughASort) {
    ListTreeHost h;
    drive(driver, h, [&] {
        auto& l = h.list;
        l.SetExtendedStyle(ui::LVS_EX_CHECKBOXES | ui::LVS_EX_GRIDLINES | ui::LVS_EX_FULLROWSELECT |
                           ui::LVS_EX_SUBITEMIMAGES);
        l.InsertColumn(0, "操作人", ui::LVCFMT_LEFT, 100);
        l.InsertColumn(1, "时间", ui::LVCFMT_CENTER, 122);
        // The names are out of order on purpose. Sorting c, a, b moves old row 1 to 0, old row 2
        // to 1 and old row 0 to 2, so data, image or colour left behind would show up at the wrong
        // row.
        const char* names[] = {"c", "a", "b"};
        for (int i = 0; i < 3; ++i) {
            l.InsertItem(i, names[i]);
            l.SetItemText(i, 1, std::to_string(i));
            l.SetItemData(i, 100 + i);
            l.SetItemImage(i, 1, i);
        }
        // Drops whatever the inserts reported, so that events[0] below is the change made by
        // SetCheck.
        h.events.clear();
        l.SetCheck(1, true);
        l.SetCellColors(2, 1, ui::RGB(255, 0, 0), ui::RGB(0, 0, 255));
        l.UserClick(2);
        // The comparator receives row numbers, not item data: it passes them straight to
        // GetItemText. With item data it would be asking for rows 100 to 102.
        l.SortItems([&](int a, int b) { return l.GetItemText(a, 0) < l.GetItemText(b, 0); });
        l.SetSortArrow(0, true);
        EXPECT_EQ(l.GetItemText(0, 0), "a");
        // Row 0 now holds "a", inserted as row 1, hence data 100 + 1, its tick and image 1.
        EXPECT_EQ(l.GetItemData(0), 101);
        EXPECT_TRUE(l.GetCheck(0));
        EXPECT_EQ(l.GetItemImage(0, 1), 1);
        EXPECT_EQ(l.GetItemText(1, 0), "b");
        EXPECT_EQ(l.GetCellTextColor(1, 1), ui::RGB(255, 0, 0));
        // Row 2 was clicked before the sort; its entry "b" is now row 1 and the selection went
        // along with it.
        EXPECT_EQ(l.GetSelectedItems(), std::vector<int>{1});
        EXPECT_EQ(l.FindItemByData(100), 2);
        EXPECT_EQ(l.GetSortArrowColumn(), 0);
        // Hit test in the middle of the second column of row 1.
        ui::Rect rc = l.GetSubItemRect(1, 1);
        // Five pixels right and three down from the cell's corner, which keeps the point off the
        // border with the first column.
        ui::LvHitTest hit = l.HitTest({rc.left + 5, rc.top + 3});
        EXPECT_EQ(hit.item, 1);
        EXPECT_EQ(hit.subItem, 1);
    });
    // Only the first two events are compared, since the click may report more than one change.
    ASSERT_GE(h.events.size(), 2u);
    // The box is kept in the state bits from 12 up: 1 << 12 = 4096 is an empty box and 2 << 12 =
    // 8192 a ticked one. Selecting row 2 adds 2 to its 4096, which gives 4098.
    EXPECT_EQ(h.events[0], "changed 1 4096->8192");  // unchecked -> checked
    EXPECT_EQ(h.events[1], "changed 2 4096->4098");  // selected
}

TEST_F(ListTreeTest, ClickingTheCurrentRowAgainKeepsItSelected) {
    ListTreeHost h;
    drive(driver, h, [&] {
        auto& l = h.list;
        l.InsertColumn(0, "姓名", ui::LVCFMT_LEFT, 100);
        l.InsertColumn(1, "角色", ui::LVCFMT_LEFT, 100);
        for (int i = 0; i < 3; ++i) l.InsertItem(i, "row" + std::to_string(i));
        l.UserClick(1);
        l.UserClick(1);
        EXPECT_EQ(l.GetSelectedItems(), std::vector<int>{1});
        // The third click lands in the second column; a click on any cell of the current row must
        // leave the row selected too.
        l.UserClick(1, 1);
        EXPECT_EQ(l.GetSelectedItems(), std::vector<int>{1});
    });
}

// The editor is the list's own: F2 on the current row opens it, Return
// confirms, Escape cancels; the owner may refuse the start or the text.
TEST_F(ListTreeTest, ListLabelEditsGoThroughTheListsEditor) {
    ListTreeHost h;
    drive(driver, h, [&] {
        auto& l = h.labels;
        l.InsertColumn(0, "属性名", ui::LVCFMT_LEFT, 120);
        l.InsertColumn(1, "属性值", ui::LVCFMT_LEFT, 200);
        for (const char* name : {"设计", "固定", "审核"}) l.InsertItem(l.GetItemCount(), name);
        l.SetItemText(0, 1, "值");
        QTreeWidget* view = l.tree();
        l.UserClick(0);
        view->setFocus();
        QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
        // The key goes to the view itself, so the list's own handling of F2 is tested and not a
        // call to EditLabel. Row 0 was clicked before, as F2 edits the current row.
        QApplication::sendEvent(view, &f2);
        ASSERT_TRUE(l.IsEditing());
        auto* editor = view->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text().toStdString(), "设计");
        editor->setText(QString::fromUtf8("设计人"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(editor, &enter);
        // The end of the edit is handed on as a queued call. Delivering the pending MetaCall
        // events runs it here; without this the checks below could look at the list before the
        // edit was finished.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        EXPECT_FALSE(l.IsEditing());
        EXPECT_EQ(l.GetItemText(0, 0), "设计人");
        EXPECT_EQ(l.GetItemText(0, 1), "值");

        // True means that the edit was carried through, not that its text was taken: the owner
        // refuses "拒绝" and the row keeps "审核". Passing true as the third argument ends the edit as
        // Escape would.
        EXPECT_TRUE(l.UserEditLabel(2, "拒绝"));
        EXPECT_EQ(l.GetItemText(2, 0), "审核");
        EXPECT_TRUE(l.UserEditLabel(2, "x", true));
        EXPECT_EQ(l.GetItemText(2, 0), "审核");
        EXPECT_FALSE(l.UserEditLabel(1, "y"));  // the owner refuses to start
        EXPECT_EQ(l.GetItemText(1, 0), "固定");
        EXPECT_FALSE(l.IsEditing());
    });
    // The refused start leaves a begin without an end. In "end 2  cancelled" the two spaces
    // enclose the empty text that a cancelled edit reports.
    EXPECT_EQ(h.events, (std::vector<std::string>{"begin 0 设计", "end 0 设计人", "begin 2 审核", "end 2 拒绝",
                                                  "begin 2 审核", "end 2  cancelled", "begin 1 固定"}));
}

// A drag holds the mouse from the press to the release: the owner hears of
// the start, may refuse it, answers each move with the cursor and learns
// where the release was.
TEST_F(ListTreeTest, DraggedRowsAndItemsReportWhereTheyAreDropped) {
    ListTreeHost h;
    drive(driver, h, [&] {
        auto& l = h.labels;
        l.InsertColumn(0, "属性名", ui::LVCFMT_LEFT, 120);
        for (const char* name : {"设计", "审核", "校对", "批准"}) l.InsertItem(l.GetItemCount(), name);
        for (const char* text : {"图名", "比例"}) h.texts.AddString(text);
        // Fixed places keep the two controls apart, the list at x 0 to 300 and the box at x 400 to
        // 600, so a drag from the box has to cross to another window.
        h.MoveWindow({0, 0, 800, 600});
        l.MoveWindow({0, 0, 300, 300});
        h.texts.MoveWindow({400, 0, 600, 200});
        // The point is in the list's client coordinates. UserDrag gets the list along with it, and
        // the drag handlers receive a screen point, which rowAt turns back into a row.
        const auto centre = [&](int row) {
            ui::Rect r = l.GetSubItemRect(row, 0);
            return ui::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        };
        EXPECT_TRUE(l.UserDrag(0, l, centre(3)));
        // The cursor is the answer to the last move: row 3 gives the arrow, and the next drag,
        // over row 2, gives the stop cursor.
        EXPECT_EQ(l.GetDragCursor(), ui::DL_UPARROWCURSOR);
        EXPECT_TRUE(l.UserDrag(3, l, centre(2)));
        EXPECT_EQ(l.GetDragCursor(), ui::DL_STOPCURSOR);
        EXPECT_FALSE(l.UserDrag(1, l, centre(3)));  // refused at the start
        // Only a drag list drags.
        EXPECT_FALSE(h.texts.UserDrag(1, l, centre(0)));
        // The attempt made before this call leaves no event, so the expected list holds a single
        // "drag text 1".
        h.texts.MakeDragList();
        EXPECT_TRUE(h.texts.UserDrag(1, l, centre(0)));
        EXPECT_EQ(h.texts.GetDragCursor(), ui::DL_UPARROWCURSOR);
    });
    // "drag 1" has no drop after it: the owner was asked, answered 0, and the drag went no
    // further.
    EXPECT_EQ(h.events, (std::vector<std::string>{"drag 0", "drop 0 on 3", "drag 3", "drop 3 on 2", "drag 1",
                                                  "drag text 1", "drop 1 on 0"}));
}

// A drag that loses the mouse before the release (the grab taken, the focus
// gone, the list hidden, the button let go elsewhere) ends with no drop: the
// cursor is given back and later moves and releases are the list's again.
TEST_F(ListTreeTest, ADragThatLosesTheMouseEndsWithoutADrop) {
    // One way for a drag to lose the mouse. interrupt is run on the list's view once the drag is
    // under way.
    struct Case {
        const char* name;
        std::function<void(QTreeWidget*)> interrupt;
    };
    // Qt carries two button values in a mouse event: the button that caused it, which is none for
    // a move, and the buttons held during it. The held value alone tells a drag from a move with
    // the button already let go.
    const auto move = [](QWidget* vp, QPoint at, Qt::MouseButtons held) {
        QMouseEvent me(QEvent::MouseMove, QPointF(at), QPointF(vp->mapToGlobal(at)), Qt::NoButton, held,
                       Qt::NoModifier);
        QApplication::sendEvent(vp, &me);
    };
    const std::vector<Case> cases = {
        {"ungrab", [](QTreeWidget* t) {
             // Sent to the viewport, the widget that receives the mouse events here, whereas the
             // loss of focus in the next case goes to the tree itself.
             QEvent e(QEvent::UngrabMouse);
             QApplication::sendEvent(t->viewport(), &e);
         }},
        {"focus out", [](QTreeWidget* t) {
             QFocusEvent e(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
             QApplication::sendEvent(t, &e);
         }},
        {"hide", [](QTreeWidget* t) { t->hide(); }},
        {"move without button", [move](QTreeWidget* t) { move(t->viewport(), QPoint(5, 5), Qt::NoButton); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListTreeHost h;
        drive(driver, h, [&] {
            auto& l = h.labels;
            l.InsertColumn(0, "属性名", ui::LVCFMT_LEFT, 120);
            for (const char* name : {"设计", "审核", "校对", "批准"}) l.InsertItem(l.GetItemCount(), name);
            h.MoveWindow({0, 0, 800, 600});
            l.MoveWindow({0, 0, 300, 300});
            auto* t = qobject_cast<QTreeWidget*>(l.widget());
            QWidget* vp = t->viewport();
            // visualItemRect answers in viewport coordinates, the ones the mouse events below need
            // for their local position.
            const QPoint start = t->visualItemRect(t->topLevelItem(0)).center();
            // The drag is built from single events and not with UserDrag, because the interruption
            // has to fall between the press and the release.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(start), QPointF(vp->mapToGlobal(start)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &press);
            // One pixel beyond the distance at which Qt counts a move as a drag. With a distance
            // of 10 the pointer goes 11 pixels to the right and stays on the level of row 0.
            const QPoint away = start + QPoint(QApplication::startDragDistance() + 1, 0);
            move(vp, away, Qt::LeftButton);
            move(vp, away + QPoint(0, 1), Qt::LeftButton);
            // Qt sets this attribute while a widget has a cursor of its own and clears it when the
            // cursor is unset, so it shows whether the drag still holds the cursor. The ASSERT
            // makes sure that there is a drag to interrupt.
            ASSERT_TRUE(vp->testAttribute(Qt::WA_SetCursor));
            c.interrupt(t);
            EXPECT_FALSE(vp->testAttribute(Qt::WA_SetCursor));
            // A move that still claims the left button must not revive the ended drag, and the
            // release below must not turn into a drop.
            move(vp, away + QPoint(0, 2), Qt::LeftButton);
            EXPECT_FALSE(vp->testAttribute(Qt::WA_SetCursor));
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(away), QPointF(vp->mapToGlobal(away)),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(vp, &release);
            // Needed after the "hide" case, since the next drag wants a visible list; in the other
            // cases the list is already showing.
            t->show();
            // The next drag is a whole one again.
            const ui::Rect first = l.GetSubItemRect(0, 0);
            EXPECT_TRUE(l.UserDrag(3, l, {(first.left + first.right) / 2, (first.top + first.bottom) / 2}));
        });
        // The interrupted drag leaves "drag 0" without a drop. The pair after it shows that no
        // state of that drag is left to disturb the next one.
        EXPECT_EQ(h.events, (std::vector<std::string>{"drag 0", "drag 3", "drop 3 on 0"}));
    }
}

// A list without editable labels opens no editor.
TEST_F(ListTreeTest, AListWithoutEditableLabelsOpensNoEditor) {
    ListTreeHost h;
    drive(driver, h, [&] {
        h.list.InsertColumn(0, "姓名", ui::LVCFMT_LEFT, 100);
        h.list.InsertItem(0, "张三");
        // The list was created without LVS_EDITLABELS, so both the owner's call and the user's
        // edit are refused, and no begin is asked for.
        EXPECT_FALSE(h.list.EditLabel(0));
        EXPECT_FALSE(h.list.UserEditLabel(0, "李四"));
        EXPECT_EQ(h.list.GetItemText(0, 0), "张三");
    });
}

TEST_F(ListTreeTest, CheckingAnItemChecksItsWholeSubtree) {
    ListTreeHost h;
    drive(driver, h, [&] {
        auto& t = h.checks;
        ui::HTREEITEM root = t.InsertItem("部门根目录");
        ui::HTREEITEM a = t.InsertItem("设计所", root);
        ui::HTREEITEM a1 = t.InsertItem("张三", a);
        ui::HTREEITEM a2 = t.InsertItem("李四", a);
        ui::HTREEITEM b = t.InsertItem("档案室", root);
        // The tick travels down from a to a1 and a2, but neither sideways to b nor up to root.
        EXPECT_TRUE(t.UserCheck(a, true));
        EXPECT_TRUE(t.GetCheck(a1));
        EXPECT_TRUE(t.GetCheck(a2));
        EXPECT_FALSE(t.GetCheck(b));
        EXPECT_FALSE(t.GetCheck(root));
        t.UserCheck(root, true);
        // Clearing works the same way: a1 goes with a, while b and the root above keep the ticks
        // they got from the root.
        t.UserCheck(a, false);
        EXPECT_FALSE(t.GetCheck(a1));
        EXPECT_TRUE(t.GetCheck(b));
        EXPECT_TRUE(t.GetCheck(root));
    });
}

TEST_F(ListTreeTest, CheckTreeSelectsTheTickedItemAndFindsCheckedSiblings) {
    ListTreeHost h;
    drive(driver, h, [&] {
        auto& t = h.checks;
        ui::HTREEITEM a = t.InsertItem("a");
        ui::HTREEITEM a1 = t.InsertItem("a1", a);
        ui::HTREEITEM a11 = t.InsertItem("a11", a1);
        ui::HTREEITEM b = t.InsertItem("b");
        ui::HTREEITEM c = t.InsertItem("c");
        // The space bar with nothing selected changes nothing.
        EXPECT_FALSE(t.UserPressSpace());
        EXPECT_EQ(t.GetFirstCheckedItem(), nullptr);
        // A collapsed parent: its hidden subtree follows; ticking selects it.
        ASSERT_FALSE(t.IsExpanded(a1));
        EXPECT_TRUE(t.UserCheck(a1, true));
        EXPECT_EQ(t.GetSelectedItem(), a1);
        EXPECT_TRUE(t.IsItemChecked(a11));
        EXPECT_FALSE(t.IsItemChecked(a));
        // Checked below the top level only: none among the top items.
        EXPECT_EQ(t.GetFirstCheckedItem(), nullptr);
        // Selecting an item does not tick it; it only says which item the space bar will act on.
        t.SelectItem(c);
        EXPECT_TRUE(t.UserPressSpace());
        EXPECT_TRUE(t.IsItemChecked(c));
        t.SetCheck(a, true);
        EXPECT_EQ(t.GetFirstCheckedItem(), a);
        // From a the search passes over b, which has no tick, and stops at c.
        EXPECT_EQ(t.GetNextCheckedItem(a), c);
        EXPECT_EQ(t.GetPrevCheckedItem(c), a);
        EXPECT_EQ(t.GetNextCheckedItem(c), nullptr);
        // The starting item need not be ticked itself: b is not, and the search back from it still
        // finds a.
        EXPECT_EQ(t.GetPrevCheckedItem(b), a);
        // Clears what lies below a at both depths and leaves a's own box as it was.
        t.SetChildrenCheck(a, false);
        EXPECT_TRUE(t.IsItemChecked(a));
        EXPECT_FALSE(t.IsItemChecked(a1));
        EXPECT_FALSE(t.IsItemChecked(a11));
        EXPECT_TRUE(t.UserPressSpace());  // c is still selected
        EXPECT_FALSE(t.IsItemChecked(c));
    });
}

// The mouse's road: the owner hears of a new selection once the click has
// selected the item, a tick selects its item first (an owner that ticks the
// ancestors of the selection then keeps them ticked), and a click below a
// list's rows is a click on no item.
TEST_F(ListTreeTest, MouseClicksSelectBeforeTheOwnerHearsAndReachTheEmptyPartOfAList) {
    ListTreeHost h;
    drive(driver, h, [&] {
        std::vector<std::string> seen;
        // Builds a handler bound to one control, so the same code can serve both trees and still
        // ask the right one for its selection.
        auto selected = [&](ui::TreeCtrl& t) {
            return [&](ui::NotifyInfo& n) {
                // The selection is read at the moment of the notification. Were the owner told too
                // early, seen would hold the previous item or "none".
                ui::HTREEITEM s = t.GetSelectedItem();
                seen.push_back(s ? t.GetItemText(s) : "none");
                // On the check tree only, each ancestor of the newly selected item is ticked, from
                // its parent up to the top. For leaf that means mid and then top.
                for (ui::HTREEITEM p = t.GetParentItem(n.hItem); p && &t == &h.checks; p = t.GetParentItem(p))
                    t.SetCheck(p, true);
            };
        };
        h.OnNotify(1386, ui::TVN_SELCHANGED, selected(h.tree));
        h.OnNotify(1040, ui::TVN_SELCHANGED, selected(h.checks));
        ui::HTREEITEM a = h.tree.InsertItem("a");
        ui::HTREEITEM a1 = h.tree.InsertItem("a1", a);
        EXPECT_TRUE(h.tree.UserClick(a1));  // a's branch opened first, as a user would
        EXPECT_TRUE(h.tree.UserClick(a));
        EXPECT_EQ(seen, (std::vector<std::string>{"a1", "a"}));

        // Forgets the plain tree's selections, so that the check tree's list starts empty.
        seen.clear();
        auto& t = h.checks;
        ui::HTREEITEM top = t.InsertItem("用户管理");
        ui::HTREEITEM mid = t.InsertItem("部门", top);
        ui::HTREEITEM leaf = t.InsertItem("新增部门", mid);
        ui::HTREEITEM other = t.InsertItem("档案");
        EXPECT_TRUE(t.UserCheck(leaf, true));
        EXPECT_EQ(t.GetSelectedItem(), leaf);
        // UserCheck ticks downwards only, so mid and top can have their ticks from nowhere but the
        // handler. They prove that the selection was reported and that the click did not undo the
        // handler's work.
        EXPECT_TRUE(t.GetCheck(mid));
        EXPECT_TRUE(t.GetCheck(top));
        EXPECT_FALSE(t.GetCheck(other));
        // Exactly one entry: ticking the ancestors with SetCheck does not select them, which would
        // have called the handler again.
        EXPECT_EQ(seen, std::vector<std::string>{"新增部门"});

        std::vector<int> clicks;
        h.OnNotify(1039, ui::NM_CLICK, [&](ui::NotifyInfo& n) { clicks.push_back(n.item); });
        h.list.InsertColumn(0, "名称", ui::LVCFMT_LEFT, 100);
        h.list.InsertItem(0, "一");
        EXPECT_TRUE(h.list.UserClick(0));
        // Row -1 stands for the empty part below the rows. The click is carried out, and the owner
        // is told of item -1.
        EXPECT_TRUE(h.list.UserClick(-1));
        EXPECT_EQ(clicks, (std::vector<int>{0, -1}));
    });
}

TEST_F(ListTreeTest, TreeNavigationDataAndLabelEdit) {
    ListTreeHost h;
    drive(driver, h, [&] {
        auto& t = h.tree;
        ui::HTREEITEM root = t.InsertItem("部门根目录");
        t.SetItemData(root, -1);
        ui::HTREEITEM b = t.InsertItem("b", root);
        // TVI_FIRST puts a before b although it is made later, and c names b as the item to
        // follow, so the order becomes a, b, c.
        ui::HTREEITEM a = t.InsertItem("a", root, ui::TVI_FIRST);
        ui::HTREEITEM c = t.InsertItem("c", root, b);
        t.SetItemData(c, 7);
        EXPECT_EQ(t.GetChildItem(root), a);
        EXPECT_EQ(t.GetNextSiblingItem(a), b);
        EXPECT_EQ(t.GetNextSiblingItem(b), c);
        EXPECT_EQ(t.GetParentItem(c), root);
        EXPECT_EQ(t.GetParentItem(root), nullptr);
        EXPECT_EQ(t.FindItemByData(7), c);
        // The count covers the whole tree: the root and its three children.
        EXPECT_EQ(t.GetCount(), 4u);
        t.SetItemColor(b, ui::RGB(255, 0, 0));
        EXPECT_EQ(t.GetItemColor(b), ui::RGB(255, 0, 0));
        t.SelectItem(b);
        EXPECT_EQ(t.GetSelectedItem(), b);

        // The editor is already open when UserEditLabel is called for the same item; the call has
        // to work with that one and still report a single end.
        t.EditLabel(c);
        EXPECT_TRUE(t.UserEditLabel(c, "新部门"));
        EXPECT_EQ(t.GetItemText(c), "新部门");
        EXPECT_TRUE(t.UserEditLabel(c, "拒绝"));
        EXPECT_EQ(t.GetItemText(c), "新部门");
        EXPECT_TRUE(t.UserEditLabel(c, "x", true));
        EXPECT_EQ(t.GetItemText(c), "新部门");
        EXPECT_TRUE(t.DeleteItem(b));
        // With b gone, a and c become direct neighbours.
        EXPECT_EQ(t.GetNextSiblingItem(a), c);
    });
    // Each edit reports one end, in order, including the text that is refused; the cancelled one
    // carries an empty text.
    EXPECT_EQ(h.events, (std::vector<std::string>{"label 新部门", "label 拒绝", "label  cancelled"}));
}

// The owner hears of the end of a label edit, by Enter or by Escape, once the
// view has closed the editor: what it asks the user then (a modal box) runs
// outside the view's close.
TEST_F(ListTreeTest, ALabelEditsEndIsToldOnceTheEditorIsClosed) {
    ListTreeHost h;
    drive(driver, h, [&] {
        ui::HTREEITEM item = h.tree.InsertItem("一所");
        h.labels.InsertColumn(0, "属性名", ui::LVCFMT_LEFT, 120);
        h.labels.InsertItem(0, "设计");
        // The first pass confirms and the second cancels, so both ways of closing the editor are
        // covered for the tree and the list.
        for (bool cancel : {false, true}) {
            h.tree.EditLabel(item);
            ASSERT_TRUE(h.tree.IsEditing());
            EXPECT_TRUE(h.tree.UserEditLabel(item, "二所", cancel));
            // The editor is opened before the user's part, and UserEditLabel goes on with it: each
            // pass shows one "begin 0" and not two.
            ASSERT_TRUE(h.labels.EditLabel(0));
            EXPECT_TRUE(h.labels.UserEditLabel(0, "校对", cancel));
        }
        // These are the texts confirmed in the first pass; the cancelled second pass gave the same
        // words and changed nothing.
        EXPECT_EQ(h.tree.GetItemText(item), "二所");
        EXPECT_EQ(h.labels.GetItemText(0, 0), "校对");
    });
    // The second begin carries "校对", the label taken in the first pass, so that text was in the
    // row before the next edit started.
    EXPECT_EQ(h.events, (std::vector<std::string>{"label 二所", "begin 0 设计", "end 0 校对", "label  cancelled",
                                                  "begin 0 校对", "end 0  cancelled"}));
    // The handlers of both controls add to this one counter, so 0 covers the four ends, confirmed
    // and cancelled.
    EXPECT_EQ(h.endsInsideEditor, 0);
}

TEST_F(ListTreeTest, TheColumnOrderIsReadAndSetByDisplayPlace) {
    ListTreeHost h;
    drive(driver, h, [&] {
        auto& l = h.list;
        for (int c = 0; c < 3; ++c) l.InsertColumn(c, std::to_string(c));
        EXPECT_EQ(l.GetColumnOrderArray(), (std::vector<int>{0, 1, 2}));
        EXPECT_TRUE(l.UserMoveColumn(0, 2));
        // Entry i is the column shown at place i. Moving place 0 to place 2 turns 0, 1, 2 into 1,
        // 2, 0.
        EXPECT_EQ(l.GetColumnOrderArray(), (std::vector<int>{1, 2, 0}));
        // Not a permutation of the columns: nothing moves.
        EXPECT_FALSE(l.SetColumnOrderArray({0, 0, 1}));
        // Too short, as it leaves out column 2; the array before it names column 0 twice. Both are
        // turned down whole, so the order checked next is still the one made by the user's move.
        EXPECT_FALSE(l.SetColumnOrderArray({0, 1}));
        EXPECT_EQ(l.GetColumnOrderArray(), (std::vector<int>{1, 2, 0}));
        EXPECT_TRUE(l.SetColumnOrderArray({2, 0, 1}));
        EXPECT_EQ(l.GetColumnOrderArray(), (std::vector<int>{2, 0, 1}));
        // Texts stay with their columns.
        EXPECT_EQ(l.GetColumnText(2), "2");
    });
}

// Items made in a batch are the items InsertItem makes, in the batch's order,
// with their data, images, colour and boxes, and open where the batch asked.
TEST_F(ListTreeTest, ABatchOfItemsJoinsTheTreeAsInsertedItemsWould) {
    ListTreeHost h;
    drive(driver, h, [&] {
        // The check tree goes through the same steps through its base class, so a batch must suit
        // the derived control as well.
        for (ui::TreeCtrl* t : {static_cast<ui::TreeCtrl*>(&h.tree), static_cast<ui::TreeCtrl*>(&h.checks)}) {
            SCOPED_TRACE(t == &h.tree ? "tree" : "check tree");
            ui::ImageList images;
            // Empty icons are enough, because the test compares the image numbers and not what is
            // drawn.
            images.Add(QIcon());
            images.Add(QIcon());
            t->SetImageList(&images);
            t->SetTextColor(ui::RGB(0, 0, 255));
            // The one item made the usual way. The whole batch is hung below it, so the batch's
            // top items "一" and "二" get it as their parent.
            ui::HTREEITEM before = t->InsertItem("已有", 0, 0);
            // Declared outside the block because they are used after the batch is destroyed: the
            // items belong to the tree by then, and their handles stay good.
            ui::HTREEITEM one = nullptr, deep = nullptr;
            {
                // Add returns a handle at once, which serves as the parent of later items while
                // none of them is in the tree yet.
                ui::TreeItemBatch batch(*t);
                one = batch.Add("一", 1, 0, nullptr, 11);
                ui::HTREEITEM oneA = batch.Add("一甲", 0, 1, one, 12);
                deep = batch.Add("一甲子", 1, 1, oneA, 13);
                batch.Add("一乙", 0, 0, one, 14);
                ui::HTREEITEM two = batch.Add("二", 0, 0, nullptr, 21);
                batch.Add("二甲", 0, 0, two, 22);
                // The child is marked open before its parent, and both before they are in the
                // tree. The batch has to remember the wish and apply it on insertion.
                batch.Expand(oneA);
                batch.Expand(one);
                EXPECT_EQ(t->GetCount(), 1u);  // nothing shows before the batch goes in
                ASSERT_TRUE(batch.InsertInto(before));
                EXPECT_TRUE(batch.InsertInto(before));  // an emptied batch adds nothing
            }
            std::vector<std::string> order;
            // The walk goes parent first, then its children, then the next sibling, so order
            // checks depth and sequence together.
            for (ui::HTREEITEM i = t->GetRootItem(); i; i = t->GetNextItemInOrder(i)) {
                int image = -1, selected = -1;
                t->GetItemImage(i, image, selected);
                const ui::HTREEITEM up = t->GetParentItem(i);
                // Text, data, image and selected image, parent, open or shut. "一|11|10|已有|open"
                // reads as data 11, image 1, selected image 0, below "已有", opened.
                order.push_back(t->GetItemText(i) + "|" + std::to_string(t->GetItemData(i)) + "|" +
                                std::to_string(image) + std::to_string(selected) + "|" +
                                (up ? t->GetItemText(up) : "-") + "|" + (t->IsExpanded(i) ? "open" : "shut"));
                EXPECT_EQ(t->GetItemColor(i), ui::RGB(0, 0, 255));
                // Items from a batch start with their boxes empty, as the subtree check further
                // down needs.
                EXPECT_FALSE(t->GetCheck(i));
            }
            // "已有" stays shut although it gained children: only the two items named to Expand are
            // open.
            EXPECT_EQ(order, (std::vector<std::string>{
                                 "已有|0|00|-|shut", "一|11|10|已有|open", "一甲|12|01|一|open",
                                 "一甲子|13|11|一甲|shut", "一乙|14|00|一|shut", "二|21|00|已有|shut",
                                 "二甲|22|00|二|shut"}));
            // The batch's items behave as any other: a box ticked follows to the subtree.
            if (t == &h.checks) {
                // deep lies two levels below one, so the tick has to pass through "一甲" to reach
                // it.
                EXPECT_TRUE(h.checks.UserCheck(one, true));
                EXPECT_TRUE(h.checks.GetCheck(deep));
            }
            // images lives for one pass of the loop and the control was given its address, so the
            // items go and the list is detached before it is destroyed.
            t->DeleteAllItems();
            t->SetImageList(nullptr);
        }
    });
}

// The items show the image list and text colour the control has now, also
// those set after the items were made; an item's own colour stays.
TEST_F(ListTreeTest, ItemsShowTheControlsCurrentImagesAndColour) {
    ListTreeHost h;
    drive(driver, h, [&] {
        auto& t = h.tree;
        QPixmap red(16, 16), green(16, 16);
        red.fill(Qt::red);
        green.fill(Qt::green);
        // The two lists hold the same icons in opposite order, so number 0 is red in the first and
        // green in the second, and a change of list shows in the items.
        ui::ImageList first, second;
        first.Add(QIcon(red));
        first.Add(QIcon(green));
        second.Add(QIcon(green));
        second.Add(QIcon(red));
        ui::HTREEITEM a = t.InsertItem("甲", 0, 0);
        ui::HTREEITEM b = t.InsertItem("乙", 1, 1);
        ui::HTREEITEM none = t.InsertItem("丙", -1, -1);
        // QIcon has no equality operator; copies of one icon share a cache key, so equal keys mean
        // that the item shows the very icon of the list.
        auto iconKey = [&](ui::HTREEITEM i) { return ui::TreeCtrl::item(i)->icon(0).cacheKey(); };
        auto colourOf = [&](ui::HTREEITEM i) { return ui::TreeCtrl::item(i)->foreground(0).color(); };
        EXPECT_TRUE(ui::TreeCtrl::item(a)->icon(0).isNull());  // no list yet
        t.SetImageList(&first);
        // The items were made before any list was set and kept their numbers, so they take their
        // icons now; the item with -1 still has none.
        EXPECT_EQ(iconKey(a), first.icon(0).cacheKey());
        EXPECT_EQ(iconKey(b), first.icon(1).cacheKey());
        EXPECT_TRUE(ui::TreeCtrl::item(none)->icon(0).isNull());
        t.SetImageList(&second);
        EXPECT_EQ(iconKey(a), second.icon(0).cacheKey());
        EXPECT_TRUE(t.SetItemImage(a, 1, 0));
        // The item is not selected, so it shows image 1 and not its selected image 0.
        EXPECT_EQ(iconKey(a), second.icon(1).cacheKey());
        int image = -1, selected = -1;
        EXPECT_TRUE(t.GetItemImage(a, image, selected));
        // Both numbers in one check: image 1 and selected image 0 give 1 * 10 + 0 = 10.
        EXPECT_EQ(image * 10 + selected, 10);

        // b gets its own colour before the control's colour is set twice. Each time a follows the
        // control and b stays red.
        t.SetItemColor(b, ui::RGB(255, 0, 0));
        t.SetTextColor(ui::RGB(0, 0, 255));
        EXPECT_EQ(colourOf(a), QColor(0, 0, 255));
        EXPECT_EQ(colourOf(b), QColor(255, 0, 0));
        t.SetTextColor(ui::RGB(0, 128, 0));
        EXPECT_EQ(colourOf(a), QColor(0, 128, 0));
        EXPECT_EQ(t.GetItemColor(a), ui::RGB(0, 128, 0));
        EXPECT_EQ(t.GetItemColor(b), ui::RGB(255, 0, 0));
        // Data set later is read back, and found.
        EXPECT_TRUE(t.SetItemData(none, 42));
        EXPECT_EQ(t.GetItemData(none), 42);
        EXPECT_EQ(t.FindItemByData(42), none);
        // The image lists are local to this body, so the items are removed and the list detached
        // before they are destroyed.
        t.DeleteAllItems();
        t.SetImageList(nullptr);
    });
}

// Typed text selects the entry typed, in a list box and a report list alike:
// key by key or as one word from an input method, a Chinese text, the whole
// name of an entry that also begins another, and a key pressed again stepping
// on through the entries it begins.
TEST_F(ListTreeTest, TypingIntoAListSelectsTheEntryTyped) {
    // The order matters. "图别" and "图号" each stand just before an entry that begins with them,
    // which would catch a search that steps on too early, and "Alpha" comes before "alpine", so
    // "ALP" must stop at the first.
    const char* entries[] = {"1:100", "图别", "图别:", "图号", "图号:", "项目编号", "项目名称", "Alpha", "alpine"};
    // asWords sends each string of typed as one word of an input method, otherwise key by key. The
    // repeated key "图" goes from "1:100" to "图别", then "图别:", then "图号". Typing "图号" key by key on
    // the selected "图号" must stay there, as the second key narrows the text instead of stepping
    // on.
    struct Case {
        const char* what;
        const char* from;  // the entry clicked before
        std::vector<std::string> typed;
        bool asWords;
        const char* selected;
    } cases[] = {
        {"a Chinese name key by key", "图别", {"项目编号"}, false, "项目编号"},
        {"a Chinese name as one word", "图别", {"项目名称"}, true, "项目名称"},
        {"the name of the entry selected, key by key", "图号", {"图号"}, false, "图号"},
        {"the name of the entry selected, as one word", "图别", {"图别"}, true, "图别"},
        {"a name that another entry begins with", "1:100", {"图号"}, false, "图号"},
        {"the words of an input method one at a time", "1:100", {"项", "目", "编", "号"}, true, "项目编号"},
        {"one key again steps on", "1:100", {"图", "图", "图"}, false, "图号"},
        {"letters of either case", "1:100", {"ALP"}, false, "Alpha"},
        {"a text no entry begins with keeps the selection", "图别", {"乙"}, false, "图别"},
    };
    ListTreeHost h;
    drive(driver, h, [&] {
        h.list.InsertColumn(0, "文字", ui::LVCFMT_LEFT, 120);
        for (const char* e : entries) {
            // Both controls get the same entries in the same order, so one row number serves for
            // both.
            h.texts.AddString(e);
            h.list.InsertItem(h.list.GetItemCount(), e);
        }
        for (const Case& c : cases) {
            // Compares whole texts, since a search by beginning could not tell "图号" from "图号:".
            const auto row = [&](const char* text) {
                for (int r = 0; r < h.texts.GetCount(); ++r)
                    if (h.texts.GetText(r) == text) return r;
                return -1;
            };
            // The click starts afresh: what was typed before belongs to another case.
            ASSERT_TRUE(h.texts.UserSelect(row(c.from))) << c.what;
            ASSERT_TRUE(h.list.UserClick(row(c.from))) << c.what;
            for (const std::string& t : c.typed) {
                // Both controls get the same input piece by piece, so a difference between them
                // shows as one of the two checks below failing with the case's name.
                h.texts.UserType(t, c.asWords);
                h.list.UserType(t, c.asWords);
            }
            EXPECT_EQ(h.texts.GetText(h.texts.GetCurSel()), c.selected) << "list box: " << c.what;
            EXPECT_EQ(h.list.GetItemText(h.list.GetNextSelectedItem(), 0), c.selected) << "report list: " << c.what;
        }
    });
}

// A list whose last column stretches shows no blank strip at its right: the
// column takes what the list has beyond the others as the dialog widens,
// and the other columns keep their widths; a list that does not stretch
// keeps every width.
TEST_F(ListTreeTest, AStretchedLastColumnFillsTheListAsItWidens) {
    for (const bool stretch : {true, false}) {
        ListTreeHost h;
        drive(driver, h, [&] {
            auto& l = h.list;
            l.InsertColumn(0, "属性名", ui::LVCFMT_LEFT, 100);
            // The columns take 100 + 200 = 300 pixels, less than either width tried below, so
            // there is spare room for the last one to fill.
            l.InsertColumn(1, "属性值", ui::LVCFMT_LEFT, 200);
            // Switched on before there are any rows or a resize, so the column has to follow each
            // later change of width by itself.
            if (stretch) l.StretchLastColumn();
            l.InsertItem(0, "图号");
            auto* t = static_cast<QTreeWidget*>(l.widget());
            for (const int width : {420, 640}) {
                t->resize(width, 200);
                // Lets Qt deal with the events the resize left pending before the widths are read.
                QApplication::processEvents();
                // The columns fill the viewport, which can be narrower than the widget because of
                // its frame, so the sum is compared with this width and not with 420 or 640.
                const int port = t->viewport()->width();
                EXPECT_EQ(l.GetColumnWidth(0), 100) << width;
                if (stretch) {
                    // The first column is fixed at 100, so the second must have taken the
                    // viewport's width less 100, and must do so again at 640.
                    EXPECT_EQ(l.GetColumnWidth(0) + l.GetColumnWidth(1), port) << width;
                } else {
                    // Without stretching the second column stays at 200 at both widths, and the
                    // room to its right stays blank.
                    EXPECT_EQ(l.GetColumnWidth(1), 200) << width;
                }
            }
        });
    }
}
