// The template entries' attribute lists, the module's template list and the
// drawing-file open dialog.
#include <gtest/gtest.h>

#include <cstdlib>

#include "module.h"
#include "template_list.h"
#include "testing/fixtures.h"
#include "ui/app.h"
#include "ui/choosers.h"
#include "ui/dialog.h"
#include "ui/test_driver.h"
#include "utilities.h"

namespace {

// Three attributes whose every field names its attribute, so a misaligned
// list shows at once.
sigil::StampTemplateEntry threeAttributes() {
    // The label, id and three attributes are what the later tests compare against, so a change
    // here shifts their expected rows.
    sigil::StampTemplateEntry e;
    e.templateId = 7;
    e.label = "图签";
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        // For i = 2 this adds id 12 with "name2", "value2", "grab2" and "req2", which rows() below
        // renders as "12 name2 value2 grab2 req2".
        sigil::AddTemplateAttr(e, "name" + n, 10 + i, "", "value" + n, "grab" + n, "req" + n);
    }
    return e;
}

// Each attribute as "id name value grab required".
std::vector<std::string> rows(const sigil::StampTemplateEntry& e) {
    std::vector<std::string> out;
    // One count drives the reading of all five lists, so they must be equally long; a surplus item
    // at the end of one list would not show in the result.
    for (int i = 0; i < e.attributeCount(); ++i)
        out.push_back(std::to_string(e.attributeIds[i]) + ' ' + e.attributeNames[i] + ' ' + e.attributeValues[i] + ' ' +
                      e.handleTexts[i] + ' ' + e.requiredTexts[i]);
    return out;
}

// Removing index 1 from 11, 12, 13 must leave 11 and 13 with their own texts. The indexes -1 and 3
// lie just outside 0..2 and must change nothing.
TEST(TemplateEntry, RemoveAttrClosesTheGapInEveryListAndIgnoresIndexesOutOfRange) {
    const std::string a = "11 name1 value1 grab1 req1", b = "12 name2 value2 grab2 req2", c = "13 name3 value3 grab3 req3";
    struct Case {
        int index;
        std::vector<std::string> left;
    };
    for (const Case& k : {Case{0, {b, c}}, Case{1, {a, c}}, Case{2, {a, b}}, Case{-1, {a, b, c}}, Case{3, {a, b, c}}}) {
        auto e = threeAttributes();
        sigil::RemoveTemplateAttr(e, k.index);
        EXPECT_EQ(rows(e), k.left) << "index " << k.index;
        // Checked apart from rows(), which stops at the attribute count and would miss a required
        // text left over at the end.
        EXPECT_EQ(e.requiredTexts.size(), e.attributeIds.size()) << "index " << k.index;
    }
    auto e = threeAttributes();
    // Index 0 is removed each time because the rest move down: 11 goes first, then 12, then 13.
    // The further removal from the empty entry must do nothing.
    for (int i = 0; i < 3; ++i) sigil::RemoveTemplateAttr(e, 0);
    EXPECT_EQ(e.attributeCount(), 0);
    sigil::RemoveTemplateAttr(e, 0);
    EXPECT_EQ(e.attributeCount(), 0);
}

TEST(TemplateEntry, SetAttrFieldReplacesOneFieldAndAnEmptyTextClearsIt) {
    const std::string a = "11 name1 value1 grab1 req1", c = "13 name3 value3 grab3 req3";
    struct Case {
        int index, field;
        const char* text;
        std::string second;  // the middle attribute afterwards
    };
    // The first five cases each change one text of attribute 12. Fields 3 and -1 name no field, so
    // "x" must not land anywhere.
    for (const Case& k : {Case{1, sigil::kAttrName, "设计人", "12 设计人 value2 grab2 req2"},
                          Case{1, sigil::kAttrGrabList, "3,7", "12 name2 value2 3,7 req2"},
                          Case{1, sigil::kAttrValue, "张三", "12 name2 张三 grab2 req2"},
                          Case{1, sigil::kAttrValue, "", "12 name2  grab2 req2"},
                          Case{1, sigil::kAttrGrabList, "", "12 name2 value2  req2"},
                          Case{1, 3, "x", "12 name2 value2 grab2 req2"},
                          Case{1, -1, "x", "12 name2 value2 grab2 req2"}}) {
        auto e = threeAttributes();
        sigil::SetTemplateAttrField(e, k.index, k.field, k.text);
        // The whole entry is compared, so a write that also touched attribute 11 or 13 would fail
        // here.
        EXPECT_EQ(rows(e), (std::vector<std::string>{a, k.second, c})) << "field " << k.field << " '" << k.text << "'";
    }
    // A valid field with an index just below and just above the range: neither may write or add an
    // attribute.
    for (int index : {-1, 3}) {
        auto e = threeAttributes();
        const auto before = rows(e);
        sigil::SetTemplateAttrField(e, index, sigil::kAttrName, "x");
        EXPECT_EQ(rows(e), before) << "index " << index;
    }
}

TEST(TemplateEntry, MaxGrabLabelIsTheLargestLabelOfAllGrabLists) {
    struct Case {
        std::vector<const char*> grabLists;
        int most;
    };
    // Labels compare as numbers: "10,2" gives 10, though "2" sorts after "10" as text. Empty
    // pieces as in ",9," and blanks around a number are passed over, and the result never drops
    // below 0, so "-4" gives 0 just as no list at all does.
    for (const Case& k : {Case{{}, 0}, Case{{"", ""}, 0}, Case{{"0"}, 0}, Case{{"3,7", "12", ""}, 12},
                          Case{{"5", ",9,"}, 9}, Case{{"10,2"}, 10}, Case{{"-4"}, 0}, Case{{" 6 , 8"}, 8}}) {
        sigil::StampTemplateEntry e;
        for (const char* g : k.grabLists) sigil::AddTemplateAttr(e, "n", 1, "", "", g, "");
        // The brackets keep empty grab lists visible in the failure message, for example
        // "[3,7][12][]".
        std::string shown;
        for (const char* g : k.grabLists) shown += std::string("[") + g + "]";
        EXPECT_EQ(sigil::MaxGrabLabel(e), k.most) << shown;
    }
}

// The module's list is shared by the whole process, so it is emptied before and after every test;
// otherwise entries would leak from one test into the next.
class ModuleTemplateList : public ::testing::Test {
protected:
    void SetUp() override { sigil::FreeTemplateList(); }
    void TearDown() override { sigil::FreeTemplateList(); }
};

TEST_F(ModuleTemplateList, AppendingToAnEmptyListFreesTheEntryAndLeavesTheListEmpty) {
    auto created = threeAttributes();
    // The entry is passed by reference and emptied by the call in either case. With nothing in the
    // list it is dropped, so its id 7 cannot be found afterwards.
    sigil::AppendTemplateEntry(created);
    EXPECT_TRUE(sigil::ModuleTemplateList().empty());
    EXPECT_EQ(created.attributeCount(), 0);
    EXPECT_TRUE(created.label.empty());
    EXPECT_EQ(sigil::FindTemplateIndexById(7), -1);
}

TEST_F(ModuleTemplateList, AppendingToALoadedListAddsTheEntryAtTheEndAndFindsEntriesById) {
    // A reference to the shared list itself, not a copy, so the append and the later freeing are
    // seen through it.
    auto& list = sigil::ModuleTemplateList();
    // Two entries make the list count as loaded; on an empty list the append would drop the new
    // entry, as the test above shows.
    list.resize(2);
    list[0].templateId = 3;
    list[1].templateId = 5;
    // A template just created reaches the list without its id.
    auto created = threeAttributes();
    created.templateId = 0;
    created.description = " ";
    sigil::AppendTemplateEntry(created);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[2].label, "图签");
    EXPECT_EQ(list[2].description, " ");
    EXPECT_EQ(rows(list[2]), rows(threeAttributes()));
    EXPECT_EQ(created.attributeCount(), 0) << "the list holds the entry's attributes now";

    EXPECT_EQ(sigil::FindTemplateIndexById(3), 0);
    EXPECT_EQ(sigil::FindTemplateIndexById(5), 1);
    // The search treats 0 as an ordinary id: it finds the appended entry at index 2. Id 7 is not
    // found because it was cleared before the append.
    EXPECT_EQ(sigil::FindTemplateIndexById(0), 2);
    EXPECT_EQ(sigil::FindTemplateIndexById(7), -1);

    sigil::FreeTemplateList();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(sigil::FindTemplateIndexById(3), -1);
    sigil::FreeTemplateList();  // an empty list may be freed again
    EXPECT_TRUE(list.empty());
}

TEST_F(ModuleTemplateList, UnloadingTheModuleEmptiesIt) {
    sigil::ModuleTemplateList().resize(1);
    sigil::ModuleTemplateList()[0].templateId = 4;
    // Unloading must free the list by itself; the assertion runs before TearDown would empty it.
    sigil::UnloadStampModule();
    EXPECT_TRUE(sigil::ModuleTemplateList().empty());
}

class BrowseDwgFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Comes after the platform variable is set, since Qt reads it when the application object
        // is created. The 0 passed to setenv keeps a value that is already there.
        ui::EnsureApplication();
        zt::WriteFile(dir_.file("a1.dxf"), "0\nEOF\n");
    }
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty fault list.
    void TearDown() override { EXPECT_TRUE(driver_.Faults().empty()) << driver_.Faults().front(); }
    zt::TempDir dir_{"sigil-browse"};
    ui::TestDriver driver_;
};

TEST_F(BrowseDwgFileTest, OffersDrawingFilesAndGivesTheChosenExistingFile) {
    struct Case {
        std::string typed;  // what the user names; empty: the dialog is cancelled
        bool cancelled;
        std::string path;
    };
    const std::string a1 = dir_.file("a1.dxf");
    // "a1" without an extension must come back as the full a1.dxf. A missing file and a folder do
    // not end the dialog on OK, so they finish as cancelled with an empty path.
    for (const Case& c : {Case{a1, false, a1}, Case{dir_.file("a1"), false, a1}, Case{dir_.file("a2.dxf"), true, ""},
                          Case{dir_.path(), true, ""}, Case{"", true, ""}}) {
        bool okTaken = false;
        // Queued before BrowseDwgFile is called, because the handler has to be waiting when the
        // dialog opens inside that call.
        driver_.QueueDialog("CFileDialog", [&](ui::Dialog& d) {
            EXPECT_EQ(d.GetWindowText(), "Stamp file for A1");
            if (!c.typed.empty()) {
                static_cast<ui::FileOpenDialog&>(d).Choose(c.typed);
                d.PressButton(ui::IDOK);
                // Records whether OK alone closed the dialog, before the cancel below can end it.
                okTaken = d.isEnded();
            }
            // A file that does not exist keeps the dialog open.
            if (!d.isEnded()) d.PressButton(ui::IDCANCEL);
        });
        // The path starts filled so that a cancelled dialog is seen to clear it instead of leaving
        // the old text.
        std::string path = "left from before";
        // The return value is true when the user cancelled, not when a file was chosen.
        EXPECT_EQ(sigil::BrowseDwgFile(nullptr, "Stamp file for A1", path), c.cancelled) << c.typed;
        EXPECT_EQ(path, c.path) << c.typed;
        EXPECT_EQ(okTaken, !c.cancelled) << c.typed;
    }
}

TEST_F(BrowseDwgFileTest, TheDialogFiltersDrawingFiles) {
    driver_.QueueDialog("CFileDialog", [](ui::Dialog& d) {
        auto& f = static_cast<ui::FileOpenDialog&>(d);
        EXPECT_EQ(f.filter, ".dxf file|*.dxf||");
        EXPECT_EQ(f.defaultExt, ".dxf");
        d.PressButton(ui::IDCANCEL);
    });
    std::string path;
    EXPECT_TRUE(sigil::BrowseDwgFile(nullptr, "Seal file for A0", path));
    // Exactly one dialog may have been shown, and its caption is the title handed to
    // BrowseDwgFile.
    ASSERT_EQ(driver_.Dialogs().size(), 1u);
    EXPECT_EQ(driver_.Dialogs()[0].caption, "Seal file for A0");
}

}  // namespace
