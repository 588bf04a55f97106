// The row file, its fields, the sortable list, the two row dialogs and the
// layout dialog, without a database.
#include <gtest/gtest.h>

#include "cad/database.h"
#include "catalogue/dwg_list_style_dlg.h"
#include "catalogue/layouts.h"
#include "catalogue/row_dialogs.h"
#include "catalogue/row_file.h"
#include "catalogue_support.h"
#include "folio_support.h"
#include "query/sortable_list.h"
#include "testing/fixtures.h"
#include "ui/app.h"
#include "ui/test_driver.h"
#include "win/gbk.h"

namespace {

// Points the program's folders at a temporary one before each test. GoogleTest builds a new
// fixture for every test, so no row file is carried from one to the next.
class RowFileTest : public ::testing::Test {
protected:
    void SetUp() override { foliotest::UseFolders(dir.path()); }
    zt::TempDir dir{"folio-rowfile"};
};

TEST_F(RowFileTest, ALongLineComesBackAsOneRow) {
    // Twenty header lines come before the rows, which puts the first row at index 20 when the file
    // is read back.
    std::vector<std::string> lines(20, "h");
    // Long enough to overrun a reader with a line buffer of about a thousand bytes; a row cut in
    // two would give 23 lines and shift the second row.
    const std::string longName(1500, 'x');
    lines.push_back("1$建施$01$" + longName + "$ $1$ $ $ $ ");
    lines.push_back("2$建施$02$短$ $1$ $ $ $ ");
    ASSERT_TRUE(folio::WriteRowFile(lines));
    std::vector<std::string> back;
    ASSERT_EQ(folio::ReadRowFile(back), 1);
    ASSERT_EQ(back.size(), 22u);
    EXPECT_EQ(folio::ParseRowFields(back[20]).drawingName, longName);
    EXPECT_EQ(folio::ParseRowFields(back[21]).seqNo, "2");
}

TEST_F(RowFileTest, LinesAreTrimmedAndOlderFilesRead) {
    // Blanks and carriage returns at a line's ends go, blanks inside stay, and a last line without
    // a line end still counts. "\r\r\n" is one line end, not an empty line in between. Bytes in
    // GBK come back as UTF-8.
    struct Case {
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"  a b  \r\n c\n", {"a b", "c"}},
        {"x\r\r\ny", {"x", "y"}},
        {win::utf8ToGbk("建施\n图纸\n"), {"建施", "图纸"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        zt::WriteFile(folio::RowFilePath(), c.content);
        std::vector<std::string> back;
        ASSERT_EQ(folio::ReadRowFile(back), 1);
        EXPECT_EQ(back, c.lines);
    }
    // Writing the file and removing it makes sure that none is there. Reading then returns 0,
    // whereas the empty file above returned 1 with no lines, so a caller can tell the two apart.
    zt::WriteFile(folio::RowFilePath(), "x");
    std::filesystem::remove(folio::RowFilePath());
    std::vector<std::string> none;
    EXPECT_EQ(folio::ReadRowFile(none), 0);
}

TEST_F(RowFileTest, TheFileIsUtf8WithLineFeeds) {
    // A line feed inside a value is written as a blank, so one value stays one line in the file.
    ASSERT_TRUE(folio::WriteRowFile({"甲", "乙\n丙"}));
    EXPECT_EQ(zt::ReadFile(folio::RowFilePath()), "甲\n乙 丙\n") << "a value's line end would shift the lines";
}

TEST(RowFields, FieldsAreTakenFromTheFrontAndTheRemarkKeepsTheRest) {
    // A field ends at its $; what is left without one becomes the remark. That is why "1$a" has no
    // drawing type and the remark "a", and why "备$注$" keeps its own signs. The size comes from the
    // last of the five sheet fields that is filled: the second line marks A0 and A3 and is an A3.
    struct Case {
        std::string line;
        std::string drawingType, drawingNumber, a1, remark, size;
    } cases[] = {
        {"3$建施$01$总平面图$ $1$ $ $ $", "建施", "01", "1", "", "A1"},
        {"1$a$b$c$1$ $ $2$ $备$注$", "a", "b", " ", "备$注$", "A3"},
        {"1$a", "", "", "", "a", ""},
        {"1$a$b$c$ $ $ $ $ $ ", "a", "b", " ", " ", ""},
        {"1$a$b$c$$$$$3$x", "a", "b", "", "x", "A4"},
    };
    for (const auto& c : cases) {
        const auto f = folio::ParseRowFields(c.line);
        EXPECT_EQ(f.drawingType, c.drawingType) << c.line;
        EXPECT_EQ(f.drawingNumber, c.drawingNumber) << c.line;
        EXPECT_EQ(f.sheets[1], c.a1) << c.line;
        EXPECT_EQ(f.remark, c.remark) << c.line;
        EXPECT_EQ(folio::SizeName(f), c.size) << c.line;
    }
}

TEST(SortableList, TextsCompareAsNumbersDatesOrTexts) {
    // Numbers compare by value, so 9 comes before 10, and an empty text counts as 0. Dates are
    // understood in both orders: 05/01/2004 is later than 31/12/2003 although its text sorts
    // first. The fourteen-digit number is beyond 32 bits and must still come out larger than 1.
    struct Case {
        const char *a, *b;
        int order;
    } cases[] = {{"9", "10", -1},          {"100", "10", 1},   {"", "0", 0},        {"", "3", -1},
                 {"05/01/2004", "31/12/2003", 1}, {"31/12/2003", "31/12/2003", 0}, {"2004-01-05", "2003-12-31", 1},
                 {"1.5", "2", -1},         {"99999999999999", "1", 1}};
    for (const auto& c : cases) {
        const int r = folio::CompareSortTexts(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so that a comparison function may return values of
        // other sizes.
        EXPECT_EQ((r > 0) - (r < 0), c.order) << c.a << " " << c.b;
    }
}

class SortableListDialog : public ::testing::Test {
protected:
    void SetUp() override { ui::EnsureApplication(); }
};

TEST_F(SortableListDialog, HeaderClicksSortAndReverseWithTheRowsValues) {
    ui::TestDriver driver;
    ui::Dialog dlg("ListHost", "list");
    // Filled in by the handler, since the list exists only once the dialog does; the notification
    // lambda below reaches it through this variable.
    folio::CSortableListCtrl* list = nullptr;
    driver.OnDialog("ListHost", [&](ui::Dialog& d) {
        list = &d.Add<folio::CSortableListCtrl>(7);
        // Made after the window opened: shown, so that its titles can be clicked.
        list->ShowWindow(ui::SW_SHOW);
        list->InsertColumn(0, "序号");
        list->InsertColumn(1, "图号");
        // A click on a title arrives at the dialog as a notification. The list sorts because the
        // dialog hands it the column, so without this link the clicks would change nothing.
        d.OnNotify(7, ui::LVN_COLUMNCLICK, [&](ui::NotifyInfo& n) { list->OnColumnClick(n.subItem); });
        const char* numbers[] = {"10", "9", "100"};
        for (int i = 0; i < 3; ++i) {
            list->AddItem(i, std::to_string(i + 1));
            list->SetItemText(i, 1, numbers[i]);
            // The values 50 to 52 mark the rows independently of their texts, which shows whether
            // a sort moves a row's value along with it.
            list->SetItemData(i, 50u + static_cast<unsigned>(i));
        }
        // The list has rows 0 to 2, so index 3 is refused.
        EXPECT_FALSE(list->SetItemData(3, 1u));
        auto order = [&] {
            std::vector<std::string> out;
            for (int r = 0; r < list->GetItemCount(); ++r)
                out.push_back(list->GetItemText(r, 1) + "/" + std::to_string(list->GetItemData(r)));
            return out;
        };
        ASSERT_TRUE(list->UserClickHeader(1));
        EXPECT_EQ(order(), (std::vector<std::string>{"9/51", "10/50", "100/52"}));
        EXPECT_EQ(list->GetSortArrowColumn(), 1);
        EXPECT_TRUE(list->GetSortArrowAscending());
        // A second click on the same column turns the order around, and the arrow with it.
        ASSERT_TRUE(list->UserClickHeader(1));
        EXPECT_EQ(order(), (std::vector<std::string>{"100/52", "10/50", "9/51"}));
        EXPECT_FALSE(list->GetSortArrowAscending());
        // Takes out "100/52", now the top row, and leaves "10/50" and "9/51". The click on the
        // other column must start ascending again; if the reversed order were kept, 9/51 with
        // number 2 would come first.
        list->DeleteItem(0);
        ASSERT_TRUE(list->UserClickHeader(0));
        EXPECT_EQ(order(), (std::vector<std::string>{"10/50", "9/51"})) << "rows 1 and 2 by their numbers";
        d.EndDialog(ui::IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), ui::IDOK);
    EXPECT_TRUE(driver.Faults().empty());
}

// The number a row dialog hands back, or the message it shows.
class RowDialogs : public ::testing::Test {
protected:
    void SetUp() override { ui::EnsureApplication(); }
    ui::TestDriver driver;
};

TEST_F(RowDialogs, RowNumbersAreDigitsWithinTheRange) {
    // With ten rows in the list, the row dialog accepts 1 to 11 and the move dialog 1 to 10. A
    // sign or a blank is refused as no integer, leading zeros are accepted, and an empty field
    // gets the message about the range, not the one about integers.
    struct Case {
        const char* typed;
        bool moveDialog;
        const char* message;  // "" when taken
        int value;
    } cases[] = {
        {" 3", false, "请输入整数值!", 0},
        {"+3", false, "请输入整数值!", 0},
        {"03", false, "", 3},
        {"1", false, "", 1},
        {"11", false, "", 11},
        {"12", false, "您输入的行数超出了移动范围（1 至 11 ），请重新输入！", 0},
        {"", false, "您输入的行数超出了移动范围（1 至 11 ），请重新输入！", 0},
        {"0", false, "您输入的行数超出了移动范围（1 至 11 ），请重新输入！", 0},
        {"10", true, "", 10},
        {"11", true, "您输入的行数超出了移动范围（1 至 10 ），请重新输入！", 0},
        {"1", true, "", 1},
        {"a", true, "请输入整数值!", 0},
    };
    for (const auto& c : cases) {
        // The driver serves all cases, so messages from the case before would be counted again.
        driver.ClearMessages();
        int result = 0;
        int value = 0;
        if (c.moveDialog) {
            folio::CMoveRowDlg dlg;
            dlg.listRowCount = 10;
            driver.QueueDialog("CMoveRowDlg", [&](ui::Dialog& d) {
                EXPECT_EQ(d.GetDlgItemText(folio::CMoveRowDlg::IDC_TARGET), "1");
                d.SetDlgItemText(folio::CMoveRowDlg::IDC_TARGET, c.typed);
                d.PressButton(ui::IDOK);
                // A refused number leaves the dialog open. Cancel then ends it, as DoModal would
                // otherwise not return.
                if (!d.isEnded()) d.PressButton(ui::IDCANCEL);
            });
            result = dlg.DoModal();
            value = dlg.targetRow;
        } else {
            folio::CDwgListRowDlg dlg;
            dlg.listRowCount = 10;
            dlg.rowValues = {"1", "建施", "01", "图", " ", "1", " ", " ", " ", " "};
            driver.QueueDialog("CDwgListRowDlg", [&](ui::Dialog& d) {
                d.SetDlgItemText(folio::CDwgListRowDlg::IDC_SEQ, c.typed);
                d.PressButton(ui::IDOK);
                if (!d.isEnded()) d.PressButton(ui::IDCANCEL);
            });
            result = dlg.DoModal();
            // The number is read after OK alone; a cancelled dialog may still hold values that are
            // not meant to be used.
            if (result == ui::IDOK) value = std::stoi(dlg.rowValues[0]);
        }
        if (*c.message) {
            EXPECT_EQ(result, ui::IDCANCEL) << c.typed;
            ASSERT_EQ(driver.MessageTexts(), std::vector<std::string>{c.message}) << c.typed;
            EXPECT_EQ(driver.Messages()[0].caption, "提示信息");
        } else {
            EXPECT_EQ(result, ui::IDOK) << c.typed;
            EXPECT_EQ(value, c.value) << c.typed;
            EXPECT_TRUE(driver.Messages().empty()) << c.typed;
        }
    }
}

TEST_F(RowDialogs, TheRowDialogShowsTheLastSizeAndHandsBackSixValues) {
    // The cells are sequence number, type, number, name, five sheet counts from A0 to A4, and the
    // remark. In the second case both A0 and A3 are filled and the later one wins, giving index 3
    // with 3 sheets. Without a filled size the index is -1 and the sheets field is empty.
    struct Case {
        std::vector<std::string> cells;
        int sizeIndex;
        const char* sheets;
    } cases[] = {
        {{"2", " 建施 ", "01", "图", " ", "1", " ", " ", " ", " 备注 "}, 1, "1"},
        {{"2", "建施", "01", "图", "1", " ", " ", "3", " ", ""}, 3, "3"},
        {{"2", "建施", "01", "图", " ", " ", " ", " ", " ", ""}, -1, ""},
    };
    for (const auto& c : cases) {
        folio::CDwgListRowDlg dlg;
        dlg.addMode = true;
        dlg.listRowCount = 4;
        dlg.rowValues = c.cells;
        std::string caption, sheets, type;
        driver.QueueDialog("CDwgListRowDlg", [&](ui::Dialog& d) {
            caption = d.GetWindowText();
            sheets = d.GetDlgItemText(folio::CDwgListRowDlg::IDC_SHEETS);
            type = d.GetDlgItemText(folio::CDwgListRowDlg::IDC_TYPE);
            // The five size buttons have consecutive ids from IDC_A0. At index -1 the comparison
            // is false for all five, so none may be checked.
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(d.IsDlgButtonChecked(folio::CDwgListRowDlg::IDC_A0 + i) != 0, i == c.sizeIndex);
            d.PressButton(ui::IDOK);
        });
        ASSERT_EQ(dlg.DoModal(), ui::IDOK);
        EXPECT_EQ(caption, "新增一条图纸信息");
        EXPECT_EQ(sheets, c.sheets);
        EXPECT_EQ(type, "建施");
        EXPECT_EQ(dlg.sizeIndex, c.sizeIndex);
        // Ten cells go in and six come out: the five sheet counts shrink to one value at index 4,
        // the remark moves from 9 to 5 with its outer blanks cut, and the size itself is handed
        // back in sizeIndex.
        ASSERT_EQ(dlg.rowValues.size(), 6u);
        EXPECT_EQ(dlg.rowValues[4], c.sheets);
        EXPECT_EQ(dlg.rowValues[5], folio::TrimBlanks(c.cells[9]));
    }
}

TEST_F(RowDialogs, TheLayoutDialogOffersTabledLayoutsPreviewsThemAndWantsAScaleAboveZero) {
    ASSERT_EQ(folio::DrawSamplePage(18), nullptr);
    const auto page0 = foliotest::TextsOf(*folio::DrawSamplePage(0));
    const auto page1 = foliotest::TextsOf(*folio::DrawSamplePage(1));
    // The preview is compared with these texts further on, which proves something only if the two
    // pages differ.
    ASSERT_NE(page0, page1);

    struct Case {
        const char* typed;
        const char* message;  // "" when taken
        double scale;
    } cases[] = {{"0", "请输入大于零的数值！", 0}, {"-5", "请输入大于零的数值！", 0}, {"0.5", "", 0.5}};
    for (const auto& c : cases) {
        driver.ClearMessages();
        folio::CDwgListStyleDlg dlg;
        // There is no table for layout 18, so the dialog must fall back to layout 0: its button is
        // checked and its sample page is the first preview.
        dlg.layoutNo = 18;  // saved for a layout without a table
        dlg.scale = 80;
        driver.QueueDialog("CDwgListStyleDlg", [&](ui::Dialog& d) {
            for (int i = 0; i < 18; ++i)
                EXPECT_EQ(d.Item<ui::Button>(folio::CDwgListStyleDlg::kLayoutIds[i])->IsWindowEnabled(),
                          folio::layout::BuiltIn(i) != nullptr)
                    << i;
            EXPECT_TRUE(d.IsDlgButtonChecked(folio::CDwgListStyleDlg::kLayoutIds[0]));
            ASSERT_NE(dlg.previewDrawing(), nullptr);
            EXPECT_EQ(foliotest::TextsOf(*dlg.previewDrawing()), page0);
            ASSERT_TRUE(d.PressButton(folio::CDwgListStyleDlg::kLayoutIds[17]));
            EXPECT_EQ(foliotest::TextsOf(*dlg.previewDrawing()), foliotest::TextsOf(*folio::DrawSamplePage(17)));
            // Chosen last, so layout 1 is what the dialog returns after OK.
            ASSERT_TRUE(d.PressButton(folio::CDwgListStyleDlg::kLayoutIds[1]));
            EXPECT_EQ(foliotest::TextsOf(*dlg.previewDrawing()), page1);

            d.SetDlgItemText(folio::CDwgListStyleDlg::IDC_SCALE, c.typed);
            d.PressButton(ui::IDOK);
            if (*c.message) {
                // A scale of zero or less keeps the dialog open with one message and sets the
                // field to 100, not back to the 80 it was opened with. Cancel is then needed to
                // end the dialog.
                EXPECT_FALSE(d.isEnded()) << c.typed;
                EXPECT_EQ(driver.MessageTexts(), std::vector<std::string>{c.message}) << c.typed;
                EXPECT_EQ(std::stod(d.GetDlgItemText(folio::CDwgListStyleDlg::IDC_SCALE)), 100) << c.typed;
                d.PressButton(ui::IDCANCEL);
            }
        });
        const int result = dlg.DoModal();
        if (*c.message) {
            EXPECT_EQ(result, ui::IDCANCEL) << c.typed;
        } else {
            EXPECT_EQ(result, ui::IDOK) << c.typed;
            EXPECT_EQ(dlg.layoutNo, 1);
            EXPECT_DOUBLE_EQ(dlg.scale, c.scale);
            EXPECT_TRUE(driver.Messages().empty());
        }
    }
}

}  // namespace
