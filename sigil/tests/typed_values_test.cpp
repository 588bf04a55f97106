// The typed-value history, the dialog profile, the drawing's attribute
// dictionary and the private character font switch.
#include <gtest/gtest.h>

#include "host.h"
#include "sigil_support.h"
#include "testing/fixtures.h"
#include "typed_values.h"
#include "ui/wnd.h"
#include "win/registry.h"

namespace {

namespace reg = win::reg;

// An edit control as the history reads it: its text.
class TextField : public ui::Wnd {
public:
    // Tests set this directly in place of keystrokes, and the override hands it to the history.
    std::string text;
    std::string GetWindowText() const override { return text; }
};

// Reads the registry itself and not the module's list, and keeps a missing value apart from one
// stored empty.
std::optional<std::string> stored(const std::string& name) {
    return reg::QueryString(reg::Hive::CurrentUser, sigil::kTypedValuesKey, name);
}

class TypedValuesTest : public ::testing::Test {
protected:
    void SetUp() override { sigiltest::UseFolders(dir.path()); }
    // The history's state lives in the module and not in the fixture, so the session is ended here
    // to keep entries from the next test.
    void TearDown() override { sigil::BeginTypedValues(nullptr, nullptr); }
    // Puts a raw value in place as an earlier session would have left it, entries joined by bars.
    void store(const std::string& name, const std::string& data) {
        reg::SetString(reg::Hive::CurrentUser, sigil::kTypedValuesKey, name, data);
    }
    zt::TempDir dir{"sigil-typed"};
};

TEST_F(TypedValuesTest, TheHistoryKeepsTheNewestValueFirstAndAtMostTwentyEarlierOnes) {
    // The loop makes twentyOne v1|v2 and so on to v21, and twentyAfterNew new|v1 and so on to v20.
    // Both hold 21 entries, the newest and twenty earlier ones, so v21 is the one that falls out.
    std::string twentyOne, twentyAfterNew = "new";
    for (int i = 1; i <= 21; ++i) {
        twentyOne += (i > 1 ? "|v" : "v") + std::to_string(i);
        if (i <= 20) twentyAfterNew += "|v" + std::to_string(i);
    }
    struct Case {
        const char* what;
        std::string before;  // "-": no value stored
        int pick;            // entry taken from the list first, -1 none
        std::string typed;
        bool changed;
        std::string after;
    } cases[] = {
        {"a value already there stores nothing", "a|b|c", -1, "b", true, "a|b|c"},
        {"picked c, then typed d", "a|b|c", 2, "d", true, "d|c|a|b"},
        {"a picked entry alone is kept for the next value", "a|b|c", 1, "b", true, "a|b|c"},
        {"the 22nd value drops the oldest", twentyOne, -1, "new", true, twentyAfterNew},
        {"unchanged fields store nothing", "a", -1, "x", false, "a"},
        {"an empty field stores nothing", "a", -1, "", true, "a"},
        {"the first value", "-", -1, "first", true, "first"},
        {"empty pieces are no entries", "a||b|", -1, "c", true, "c|a|b"},
    };
    for (const Case& c : cases) {
        const std::string name = "设计";
        // The cases share one name, so the previous result must go first; a case marked "-" needs
        // the value to be really absent.
        reg::DeleteValue(reg::Hive::CurrentUser, sigil::kTypedValuesKey, name);
        if (c.before != "-") store(name, c.before);
        TextField field;
        sigil::BeginTypedValues(&name, &field);
        // The index counts from 0. Picking 2 in a|b|c makes the list c|a|b, and typing d
        // afterwards puts d ahead of it: d|c|a|b.
        if (c.pick >= 0) sigil::MoveTypedValueToFront(c.pick);
        field.text = c.typed;
        // Without this mark the typed text is ignored: x typed over a leaves a stored.
        if (c.changed) sigil::MarkTypedValueChanged();
        // Beginning a session with null pointers ends the current one, so the registry is checked
        // only after this call.
        sigil::BeginTypedValues(nullptr, nullptr);  // the dialog closes
        EXPECT_EQ(stored(name).value_or("-"), c.after) << c.what;
        EXPECT_TRUE(sigil::TypedValueEntries().empty());
    }
}

TEST_F(TypedValuesTest, LoadingGivesTheStoredEntriesInOrder) {
    // The doubled bar encloses an empty piece, which loading drops.
    store("图号", "S-3|S-2||S-1");
    store("空", "");
    struct Case {
        const char* name;
        std::vector<std::string> entries;
    } cases[] = {{"图号", {"S-3", "S-2", "S-1"}}, {"空", {}}, {"没有", {}}};
    // 空 is stored but empty and 没有 was not stored at all. Both must give no entries, although the
    // case before them left three in the list.
    for (const Case& c : cases) {
        sigil::LoadTypedValues(c.name);
        EXPECT_EQ(sigil::TypedValueEntries(), c.entries) << c.name;
    }
    // Moving an entry that is first already, or none at all, changes nothing.
    sigil::LoadTypedValues("图号");
    sigil::MoveTypedValueToFront(0);
    // Three entries have the indexes 0 to 2, so 3 is the first one past the end.
    sigil::MoveTypedValueToFront(3);
    sigil::MoveTypedValueToFront(-1);
    EXPECT_EQ(sigil::TypedValueEntries(), (std::vector<std::string>{"S-3", "S-2", "S-1"}));
}

TEST_F(TypedValuesTest, ProfileNumbersFallBackToTheirDefault) {
    EXPECT_EQ(sigil::GetProfileNumber("file_header_width", "header0", 50), 50);
    EXPECT_TRUE(sigil::WriteProfileNumber("file_header_width", "header0", 120));
    // The same name under another section: the two reads below must give 120 and 3, each its own
    // number.
    EXPECT_TRUE(sigil::WriteProfileNumber("file_header_order", "header0", 3));
    EXPECT_EQ(sigil::GetProfileNumber("file_header_width", "header0", 50), 120);
    EXPECT_EQ(sigil::GetProfileNumber("file_header_order", "header0", 0), 3);
    EXPECT_EQ(sigil::GetProfileNumber("file_header_width", "header1", 50), 50);
    // A value that is no number reads as the default.
    reg::SetString(reg::Hive::CurrentUser,
                   "software\\Local AppWizard-Generated Applications\\sigil2000\\file_header_width", "header2", "77");
    // The data looks like 77 but is stored as a string, so the reader still gives the default of
    // 50.
    EXPECT_EQ(sigil::GetProfileNumber("file_header_width", "header2", 50), 50);
}

TEST_F(TypedValuesTest, PrivateCharacterFontsAreNotSwitchedHere) {
    reg::SetString(reg::Hive::CurrentUser, "EUDC\\936", "SystemDefaultEUDCFont", "EUDC.TTE");
    EXPECT_FALSE(sigil::SwitchEudcFont());
    EXPECT_FALSE(sigil::RestoreEudcFont());
    EXPECT_EQ(reg::QueryString(reg::Hive::CurrentUser, "EUDC\\936", "SystemDefaultEUDCFont"), "EUDC.TTE");
    // Neither call may leave a trace: the font value is as it was set and no Zunro value has been
    // added beside it.
    EXPECT_FALSE(reg::QueryString(reg::Hive::CurrentUser, "EUDC\\936", "Zunro"));
}

TEST_F(TypedValuesTest, TheAttributeDictionaryKeepsOneLastValuePerName) {
    cad::Host host({});
    ASSERT_EQ(host.editor().newDocument(), cad::RTNORM);
    auto& db = *host.editor().database();
    // Starts with a known text to show that a failed lookup leaves the caller's string alone.
    std::string value = "old";
    EXPECT_FALSE(sigil::GetAttrDictValue("设计", value, 300));
    EXPECT_EQ(value, "old");
    EXPECT_FALSE(db.namedObjects()->find(sigil::kAttrDictName));  // asking makes nothing
    EXPECT_FALSE(sigil::SetAttrDictValue("", "x"));
    ASSERT_TRUE(sigil::SetAttrDictValue("设计", "张三"));
    // Replaces 张三 under the same name, which is why three successful stores end in two entries.
    ASSERT_TRUE(sigil::SetAttrDictValue("设计", "李四"));
    ASSERT_TRUE(sigil::SetAttrDictValue("图号", "S-01"));
    auto* dict = db.get<cad::Dictionary>(db.namedObjects()->find(sigil::kAttrDictName));
    ASSERT_TRUE(dict);
    EXPECT_EQ(dict->entries.size(), 2u);
    ASSERT_TRUE(sigil::GetAttrDictValue("设计", value, 300));
    EXPECT_EQ(value, "李四");
    // A size of 4 leaves three bytes for text beside the terminator, so S-01 is cut to S-0.
    ASSERT_TRUE(sigil::GetAttrDictValue("图号", value, 4));
    EXPECT_EQ(value, "S-0");  // cut to the buffer
    // In UTF-8 each of these characters takes three bytes, so the same size holds 李 and nothing of
    // 四.
    ASSERT_TRUE(sigil::GetAttrDictValue("设计", value, 4));
    EXPECT_EQ(value, "李");  // never half a character
}

}  // namespace
