// Windows as wide as their titles, drop-downs as their items, placed labels
// as their texts: the layout rules every dialog gets without its own code.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QVBoxLayout>

#include <memory>

#include "testing/widget_fit.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/fit.h"
#include "ui/message_box.h"
#include "ui/tree_ctrl.h"
#include "ui_fixture.h"

namespace {

class FitTest : public UiTest {};

TEST_F(FitTest, AMessageBoxIsAtLeastAsWideAsItsCaption) {
    struct Case {
        const char* text;
        const char* caption;
        unsigned flags;
    } cases[] = {
        {"1 图框入库", "图框入库——入库结果汇总", ui::MB_OK},
        {"Done", "Drawing check-in finished with warnings", ui::MB_OK | ui::MB_ICONINFORMATION},
        {"是否删除？", "删除图纸目录模板", ui::MB_YESNO | ui::MB_ICONQUESTION},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QMessageBox> box = ui::MakeMessageBox(c.text, c.caption, c.flags);
        box->show();
        QApplication::processEvents();
        EXPECT_GE(box->width(), ui::TitleBarWidth(std::string_view(c.caption))) << c.caption;
        // A box stays a box: no wider than its title and a margin ask.
        EXPECT_LT(box->width(), ui::TitleBarWidth(std::string_view(c.caption)) + 200) << c.caption;
        EXPECT_TRUE(zt::FitProblems(*box).empty()) << c.caption;
        // Its buttons still answer for the button set.
        EXPECT_EQ(box->buttons().size(), (c.flags & ui::MB_TYPEMASK) == ui::MB_YESNO ? 2 : 1);
    }
    // The check does see a bare box that cuts its title.
    QMessageBox bare(QMessageBox::NoIcon, "图框入库——入库结果汇总，共计十二张图纸", "1");
    bare.show();
    QApplication::processEvents();
    EXPECT_FALSE(zt::FitProblems(bare).empty());
}

class TinyDialog : public ui::Dialog {
public:
    TinyDialog() : Dialog("TinyDialog", "用户登录(欢迎使用Zunro系统)") {}
    QComboBox* combo = nullptr;
    QLabel* placed = nullptr;

protected:
    void CreateControls() override {
        auto* lay = new QVBoxLayout(widget());
        auto& box = Add<ui::ComboBox>(10);
        lay->addWidget(box.widget());
        combo = static_cast<QComboBox*>(box.widget());
        auto& label = Add<ui::Static>(11, "短");
        // Placed by a rectangle a Windows font would have filled.
        label.MoveWindow({4, 60, 24, 76});
        placed = static_cast<QLabel*>(label.widget());
    }
    bool OnInitDialog() override {
        Item<ui::ComboBox>(10)->AddString("框架剪力墙结构");
        SetDlgItemText(11, "提前提醒天数：");
        return Dialog::OnInitDialog();
    }
};

TEST_F(FitTest, ADialogFitsItsTitleItsDropDownAndItsPlacedLabel) {
    TinyDialog d;
    bool ran = false;
    driver.QueueDialog("TinyDialog", [&](ui::Dialog& shown) {
        ran = true;
        QApplication::processEvents();
        EXPECT_TRUE(zt::FitProblems(*shown.widget()).empty());
        EXPECT_EQ(zt::ComboShortfall(*d.combo), 0);
        EXPECT_GE(d.placed->width(), d.placed->sizeHint().width());
        EXPECT_EQ(d.placed->x(), 4);  // it grows past its end, not from its start
        shown.EndDialog(ui::IDCANCEL);
    });
    d.DoModal();
    EXPECT_TRUE(ran);
}

}  // namespace

namespace {

class TreeDialog : public ui::Dialog {
public:
    explicit TreeDialog(bool fitted) : Dialog("TreeDialog", "目录"), m_fitted(fitted) {}
    ui::TreeCtrl* tree = nullptr;

protected:
    void CreateControls() override {
        auto* lay = new QVBoxLayout(widget());
        tree = &Add<ui::TreeCtrl>(20, ui::TVS_HASBUTTONS | ui::TVS_LINESATROOT);
        lay->addWidget(tree->widget());
        widget()->resize(160, 200);
    }
    bool OnInitDialog() override {
        // The long name two levels down, where only an expanded tree shows it.
        ui::HTREEITEM root = tree->InsertItem("公共目录");
        ui::HTREEITEM shelf = tree->InsertItem("标准图", root);
        tree->InsertItem("楼梯、坡道及栏杆扶手节点详图", shelf);
        for (ui::HTREEITEM h = root; h; h = tree->GetNextItemInOrder(h)) tree->Expand(h, ui::TVE_EXPAND);
        if (m_fitted) tree->FitWidthToItems();
        return Dialog::OnInitDialog();
    }

private:
    bool m_fitted;
};

TEST_F(FitTest, ATreeWidensToItsExpandedItemsAndTheCheckSeesThemCut) {
    for (bool fitted : {false, true}) {
        SCOPED_TRACE(fitted);
        TreeDialog d(fitted);
        std::vector<std::string> problems;
        driver.QueueDialog("TreeDialog", [&](ui::Dialog& shown) {
            QApplication::processEvents();
            problems = zt::FitProblems(*shown.widget());
            shown.EndDialog(ui::IDCANCEL);
        });
        d.DoModal();
        if (fitted) {
            EXPECT_TRUE(problems.empty()) << problems.front();
        } else {
            ASSERT_EQ(problems.size(), 1u);
            EXPECT_NE(problems[0].find("楼梯、坡道及栏杆扶手节点详图"), std::string::npos) << problems[0];
        }
    }
}

}  // namespace
