// The redline annotation texts from the full menu: proposed names, the length
// limit, duplicates per category, no text without a category, failed writes
// reported with the lists as the tables are, and the category delete taking
// its texts along.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include "reference/redline_text_dlg.h"
#include "shell/resource.h"
#include "shell_fixture.h"
#include "ui/list_ctrl.h"
#include "win/gbk.h"

namespace ht {
namespace {

using helmapp::CRedlineTextDlg;

class RedlineTextsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (IsSkipped()) return;
        exec("DELETE FROM modifycontent");
        exec("DELETE FROM mcontenttype");
        exec("INSERT INTO mcontenttype (id, typename, remark) VALUES (1, '批注类别1', ''), (3, '批注类别3', ''), "
             "(5, '尺寸', '')");
        exec("INSERT INTO modifycontent (id, contents, contenttype, remark) VALUES (1, '标注不清', 5, ''), "
             "(2, '批注名称1', 5, ''), (3, '标注不清', 1, '')");
        setSetting("AuditCenter", "1");
        addUser(10, "boss", "pw", "管理员", {1, 212});
        CRedlineTextDlg::s_nCurContentType = 1;
    }

    static int rowOf(ui::ListCtrl& l, const std::string& name) {
        for (int r = 0; r < l.GetItemCount(); ++r)
            if (l.GetItemText(r, 1) == name) return r;
        return -1;
    }
    static void choose(ui::ListCtrl& l, int row) {
        for (int r = 0; r < l.GetItemCount(); ++r) l.SetItemSelected(r, r == row);
    }
    static std::vector<std::string> names(ui::ListCtrl& l) {
        std::vector<std::string> out;
        for (int r = 0; r < l.GetItemCount(); ++r) out.push_back(l.GetItemText(r, 1));
        return out;
    }
};

TEST_P(RedlineTextsTest, CategoriesAndTextsEditedInPlace) {
    startAs(10);
    withDialog(helmapp::ID_REDLINE_TEXT, "CRedlineTextDlg", [&](ui::Dialog& base) {
        auto& d = dynamic_cast<CRedlineTextDlg&>(base);
        auto& cats = *d.Item<ui::ListCtrl>(CRedlineTextDlg::IDC_CATEGORIES);
        auto& texts = *d.Item<ui::ListCtrl>(CRedlineTextDlg::IDC_TEXTS);
        ASSERT_EQ(cats.GetItemCount(), 3);
        EXPECT_EQ(cats.GetItemText(0, 0), "  1");
        // The lists open by name, descending; the first click on the name header sorts
        // ascending, the next one back.
        const auto gbkSorted = [](std::vector<std::string> v, bool ascending) {
            std::sort(v.begin(), v.end(), [&](const std::string& a, const std::string& b) {
                return ascending ? win::gbkCompare(a, b) < 0 : win::gbkCompare(a, b) > 0;
            });
            return v;
        };
        EXPECT_EQ(names(cats), gbkSorted(names(cats), false));
        for (bool ascending : {true, false}) {
            cats.UserClickHeader(1);
            EXPECT_EQ(names(cats), gbkSorted(names(cats), ascending)) << ascending;
            EXPECT_EQ(cats.GetSortArrowAscending(), ascending);
        }
        cats.UserClickHeader(0);  // the number column sorts nothing
        EXPECT_EQ(names(cats), gbkSorted(names(cats), false));

        // The category list's context menu: the category popup, its delete asking first.
        driver_->ChooseMenuCommand(helmapp::ID_NOTE_CATEGORY_DELETE);
        driver_->Answer(ui::IDNO);
        cats.UserRightClick(0, 1);
        ASSERT_FALSE(driver_->Menus().empty());
        EXPECT_EQ(driver_->Menus().back().items, (std::vector<std::string>{"添加类别", "修改类别", "删除类别"}));
        EXPECT_EQ(driver_->MessageTexts().back(), "您确实要删除批注类别吗?");
        EXPECT_EQ(cats.GetItemCount(), 3);

        // The proposal takes the smallest free number; Enter commits it.
        d.PressButton(CRedlineTextDlg::IDC_ADD_CATEGORY);
        EXPECT_EQ(d.Editor(true).GetWindowText(), "批注类别2");
        EXPECT_FALSE(d.GetDlgItem(CRedlineTextDlg::IDC_ADD_TEXT)->IsWindowEnabled());
        d.PressEnter();
        EXPECT_FALSE(d.EditPending(true));
        EXPECT_EQ(row("SELECT typename, remark FROM mcontenttype WHERE id = 6", 2),
                  (std::vector<std::string>{"批注类别2", "无备注"}));
        d.PressButton(CRedlineTextDlg::IDC_ADD_CATEGORY);
        EXPECT_EQ(d.Editor(true).GetWindowText(), "批注类别4");

        // Refusals keep the edit open with the refused text.
        struct Typed {
            std::string text;
            const char* message;  // nullptr: stored
        } typed[] = {
            {"", "超过最大长度250"},  // 250 bytes, filled in below
            {"", "批注类别不能为空，请重新输入!"},
            {"尺寸", "批注类别已经存在，请重新输入!"},
        };
        typed[0].text = "";
        for (int i = 0; i < 125; ++i) typed[0].text += "批";  // 250 bytes
        for (const Typed& t : typed) {
            driver_->ClearMessages();
            driver_->Answer(ui::IDOK);
            d.Editor(true).SetWindowText(t.text);
            d.PressEnter();
            EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{t.message});
            EXPECT_TRUE(d.EditPending(true));
            EXPECT_EQ(d.Editor(true).GetWindowText(), t.text);
        }
        std::string longest;
        for (int i = 0; i < 124; ++i) longest += "批";
        longest += " ";  // 249 bytes, kept as typed
        d.Editor(true).SetWindowText(longest);
        d.PressEnter();
        EXPECT_FALSE(d.EditPending(true));
        EXPECT_EQ(count("mcontenttype", "id = 7 AND typename = ?", {longest}), 1);

        // Texts: unique within their category only.
        choose(cats, rowOf(cats, "尺寸"));
        EXPECT_EQ(names(texts).size(), 2u);
        EXPECT_TRUE(d.GetDlgItem(CRedlineTextDlg::IDC_ADD_TEXT)->IsWindowEnabled());
        d.PressButton(CRedlineTextDlg::IDC_ADD_TEXT);
        EXPECT_EQ(d.Editor(false).GetWindowText(), "批注名称2");
        driver_->Answer(ui::IDOK);
        d.Editor(false).SetWindowText("标注不清");
        d.PressEnter();
        EXPECT_TRUE(d.EditPending(false));
        d.Editor(false).SetWindowText("尺寸缺");
        d.PressEnter();
        EXPECT_EQ(count("modifycontent", "contents = '尺寸缺' AND contenttype = 5"), 1);
        choose(cats, rowOf(cats, "批注类别1"));
        d.PressButton(CRedlineTextDlg::IDC_ADD_TEXT);
        d.Editor(false).SetWindowText("尺寸缺");
        d.PressEnter();
        EXPECT_EQ(count("modifycontent", "contents = '尺寸缺'"), 2);

        // No category chosen: no text can be added.
        choose(cats, -1);
        EXPECT_FALSE(d.GetDlgItem(CRedlineTextDlg::IDC_ADD_TEXT)->IsWindowEnabled());
        EXPECT_EQ(texts.GetItemCount(), 0);

        // A write the database refuses is reported and the list shows the table.
        catalog().refuse("noadd", "INSERT", "mcontenttype");
        const auto before = names(cats);
        driver_->ClearMessages();
        driver_->Answer(ui::IDOK);
        d.PressButton(CRedlineTextDlg::IDC_ADD_CATEGORY);
        d.PressEnter();
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"保存失败！"});
        EXPECT_EQ(cats.GetItemCount(), int(before.size()));
        catalog().dropTrigger("noadd", "mcontenttype");

        // The Delete key in the text list deletes the chosen texts after the question.
        choose(cats, {rowOf(cats, "批注类别1")});
        ASSERT_GT(texts.GetItemCount(), 0);
        const int textsBefore = texts.GetItemCount();
        for (int r = 0; r < texts.GetItemCount(); ++r) texts.SetItemSelected(r, r == 0);
        driver_->ClearMessages();
        driver_->Answer(ui::IDYES);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(texts.widget(), &del);
        EXPECT_EQ(driver_->MessageTexts(), std::vector<std::string>{"您确实要删除批注名称吗?"});
        EXPECT_EQ(texts.GetItemCount(), textsBefore - 1);
        EXPECT_EQ(count("modifycontent", "contenttype = 1"), textsBefore - 1);

        // A category delete the database refuses leaves the row; one it takes removes the texts too.
        catalog().refuse("nodel", "DELETE", "mcontenttype");
        choose(cats, rowOf(cats, "尺寸"));
        driver_->ClearMessages();
        driver_->Answers({ui::IDYES, ui::IDOK});
        d.PressButton(CRedlineTextDlg::IDC_DELETE_CATEGORY);
        EXPECT_EQ(driver_->MessageTexts(), (std::vector<std::string>{"您确实要删除批注类别吗?", "删除失败!"}));
        EXPECT_GE(rowOf(cats, "尺寸"), 0);
        EXPECT_EQ(count("modifycontent", "contenttype = 5"), 3);
        catalog().dropTrigger("nodel", "mcontenttype");
        choose(cats, rowOf(cats, "尺寸"));
        driver_->Answer(ui::IDYES);
        d.PressButton(CRedlineTextDlg::IDC_DELETE_CATEGORY);
        EXPECT_EQ(rowOf(cats, "尺寸"), -1);
        EXPECT_EQ(count("modifycontent", "contenttype = 5"), 0);
        EXPECT_EQ(count("mcontenttype", "id = 5"), 0);
        for (int r = 0; r < cats.GetItemCount(); ++r) EXPECT_EQ(cats.GetItemText(r, 0), "  " + std::to_string(r + 1));
    });
    EXPECT_EQ(count("modifycontent", "contenttype = 1"), 1);
}

ZT_INSTANTIATE_ENGINES(RedlineTextsTest);

}  // namespace
}  // namespace ht
