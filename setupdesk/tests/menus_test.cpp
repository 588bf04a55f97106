// The menu group, pull-down and toolbar entries of the profile, the host's
// own pull-down 16, and the customisation file of the 2006 release.
#include <algorithm>
#include <filesystem>

#include "support.h"
#include "win/registry.h"

namespace {

namespace reg = win::reg;
namespace fs = std::filesystem;
using reg::Hive;
using Strings = std::vector<std::string>;

using Menus = sdtest::Machine;

// Gives name=data pairs in the order the registry lists them, so a comparison also pins the order
// of writing. A value that QueryString gives no text for appears as "name=#" and makes the
// comparison fail visibly.
Strings valuesOf(const std::string& key) {
    Strings out;
    for (const auto& n : reg::EnumValueNames(Hive::CurrentUser, key))
        out.push_back(n + "=" + reg::QueryString(Hive::CurrentUser, key, n).value_or("#"));
    return out;
}

TEST_F(Menus, EntriesTakeTheFirstFreeSlot) {
    struct Case {
        const char* what;
        Strings groups;  // GROUP1.. before the installation ("" leaves a gap)
        std::string slot;
    };
    // A slot counts as free when its value is missing, is "0" or holds just blanks. The search
    // goes by number from GROUP1, so a gap is filled before the end of the list is extended.
    const Case cases[] = {
        {"empty profile", {}, "GROUP1"},
        {"value 3 is 0", {"ACAD acad", "EXPRESS express", "0"}, "GROUP3"},
        {"value 2 is blanks", {"ACAD acad", "  ", "EXPRESS express"}, "GROUP2"},
        {"value 2 is missing", {"ACAD acad", "", "EXPRESS express"}, "GROUP2"},
    };
    presentRelease(16);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The key is deleted and made anew for each case. Otherwise the entry written for the
        // previous case would be found and reused, and the slot would not depend on c.groups
        // alone.
        reg::DeleteKey(Hive::CurrentUser, menusKey(16));
        reg::CreateKey(Hive::CurrentUser, menusKey(16));
        // Index i becomes value GROUP(i+1), and an empty string writes nothing. {"ACAD acad", "",
        // "EXPRESS express"} thus stores GROUP1 and GROUP3, and the installation must land in
        // GROUP2.
        for (size_t i = 0; i < c.groups.size(); ++i)
            if (!c.groups[i].empty())
                reg::SetString(Hive::CurrentUser, menusKey(16), "GROUP" + std::to_string(i + 1), c.groups[i]);
        ASSERT_EQ(x.ConfigAutoCAD(install.c_str(), 16), 1);
        EXPECT_EQ(reg::QueryString(Hive::CurrentUser, menusKey(16), c.slot), "ZUNRO " + acad + "/Support/Zunro");
        EXPECT_EQ(reg::QueryString(Hive::CurrentUser, menusKey(16), "Pop1"), "ZUNRO POP16");
        EXPECT_EQ(reg::QueryString(Hive::CurrentUser, toolbarsKey(16), "ZUNRO.Zunro"), "show float 658 87 1");
    }
    // Another installation replaces the entries an earlier one left where
    // they stand, copies of them included; the removal takes them all.
    reg::SetString(Hive::CurrentUser, menusKey(16), "GROUP4", "ZUNRO /elsewhere/Support/Zunro");
    // The last case left ACAD, ZUNRO and EXPRESS in GROUP1 to GROUP3 and one Pop1. This copy is in
    // lower case, so its disappearance below shows that the system's entries are recognised
    // regardless of case.
    reg::SetString(Hive::CurrentUser, menusKey(16), "Pop2", "zunro pop16");
    ASSERT_EQ(x.ConfigAutoCAD(install.c_str(), 16), 1);
    Strings after = valuesOf(menusKey(16));
    // Sorted because this check is about which values remain, not about the order they were stored
    // in.
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, (Strings{"GROUP1=ACAD acad", "GROUP2=ZUNRO " + acad + "/Support/Zunro", "GROUP3=EXPRESS express",
                              "Pop1=ZUNRO POP16"}));
    ASSERT_EQ(x.UnConfigAutoCAD(install.c_str()), 1);
    for (const auto& v : valuesOf(menusKey(16))) EXPECT_EQ(v.find("ZUNRO"), std::string::npos) << v;
}

// "acad POP16" already stands for the host's pull-down, so no second ACAD entry may follow it. The
// system's own entry takes the next free number, Pop2.
TEST_F(Menus, TheHostsPullDownIsAddedOnceInAnyCase) {
    presentRelease(15);
    reg::SetString(Hive::CurrentUser, menusKey(15), "Pop1", "acad POP16");
    ASSERT_EQ(x.ConfigAutoCAD(install.c_str(), 15), 1);
    // Unsorted on purpose: Pop1 was there first, then the group is written, then the pull-down.
    EXPECT_EQ(valuesOf(menusKey(15)), (Strings{"Pop1=acad POP16", "GROUP1=ZUNRO " + acad + "/Support/Zunro",
                                                "Pop2=ZUNRO POP16"}));
    // Without a current profile the pull-down cannot be added, and the
    // registration says so.
    reg::DeleteValue(Hive::CurrentUser, versionKey(15) + "\\Profiles", "");
    EXPECT_EQ(x.ConfigAutoCAD(install.c_str(), 15), 0);
}

// The eight leading blanks are part of the bytes compared. The line ending is left out because
// each case adds the one it expects.
const char* const kCuiLine = "        <PartialMenuFile>zunro.cui</PartialMenuFile>";

TEST_F(Menus, TheCustomisationFileHoldsThePartialMenuOnceAfterCommonItems) {
    struct Case {
        const char* what;
        std::string before;
        std::string installed;  // after the installation
        // Kept apart from the text before, since removal does not restore it in every case:
        // "<CommonItems>" without a line end comes back as "<CommonItems>\n".
        std::string removed;    // after the removal
    };
    const std::string head = "<CustSection>\n  <CommonItems>\n";
    const std::string tail = "    <MenuGroup>ACAD</MenuGroup>\n  </CommonItems>\n</CustSection>\n";
    // Installing first drops every existing copy of the entry, wherever it stands, then writes one
    // directly after the CommonItems line. Two copies therefore become one, and a file without
    // CommonItems loses its copy, gains none, and still counts as a success.
    const Case cases[] = {
        {"fresh", head + tail, head + kCuiLine + "\n" + tail, head + tail},
        {"entry already there", head + kCuiLine + "\n" + tail + kCuiLine + "\n", head + kCuiLine + "\n" + tail,
         head + tail},
        {"no CommonItems", std::string("<CustSection>\n") + kCuiLine + "\n</CustSection>\n",
         "<CustSection>\n</CustSection>\n", "<CustSection>\n</CustSection>\n"},
        // Each line keeps its own ending; the entry takes that of its line.
        {"CRLF and a last line without an end", "<CustSection>\r\n  <CommonItems>\r\n  </CommonItems>\n</CustSection>",
         std::string("<CustSection>\r\n  <CommonItems>\r\n") + kCuiLine + "\r\n  </CommonItems>\n</CustSection>",
         "<CustSection>\r\n  <CommonItems>\r\n  </CommonItems>\n</CustSection>"},
        {"CommonItems on the last line", "<CommonItems>", std::string("<CommonItems>\n") + kCuiLine, "<CommonItems>\n"},
    };
    presentRelease(162);
    const std::string a = acad + "/UserDataCache/Support";
    const std::string b = userData + "/Autodesk/AutoCAD 2006/R16.2/enu/Support";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both support folders start with the same file, and both must be edited, given the menu
        // files and cleaned again.
        for (const auto& folder : {a, b}) {
            fs::create_directories(folder);
            zt::WriteFile(folder + "/acad.CUI", c.before);
        }
        ASSERT_EQ(x.ConfigAutoCAD(install.c_str(), 162), 1);
        for (const auto& folder : {a, b}) {
            EXPECT_EQ(zt::ReadFile(folder + "/acad.CUI"), c.installed) << folder;
            EXPECT_TRUE(fs::exists(folder + "/Zunro.cui"));
            EXPECT_TRUE(fs::exists(folder + "/tol_stamps.bmp"));
            // No acad.tem may be left beside the customisation file once the edit is done.
            EXPECT_FALSE(fs::exists(folder + "/acad.tem"));
        }
        // Two folders are served but one group is registered, and its path is the one in folder a.
        EXPECT_EQ(reg::QueryString(Hive::CurrentUser, menusKey(162), "GROUP1"), "ZUNRO " + a + "/Zunro");
        EXPECT_EQ(reg::QueryString(Hive::CurrentUser, menusKey(162), "Pop1"), "ZUNRO POP16");
        ASSERT_EQ(x.UnConfigAutoCAD(install.c_str()), 1);
        for (const auto& folder : {a, b}) {
            EXPECT_EQ(zt::ReadFile(folder + "/acad.CUI"), c.removed) << folder;
            EXPECT_FALSE(fs::exists(folder + "/Zunro.cui"));
        }
        // An empty menu key here is also what lets the next case expect GROUP1 and Pop1 again.
        EXPECT_TRUE(valuesOf(menusKey(162)).empty());
        EXPECT_TRUE(messages().empty());
    }
}

// Folder A is complete and folder B is absent, so the run fails halfway, after A has been edited.
TEST_F(Menus, AMissingCustomisationFileFailsTheRelease) {
    presentRelease(162);
    fs::create_directories(acad + "/UserDataCache/Support");
    zt::WriteFile(acad + "/UserDataCache/Support/acad.CUI", "<CommonItems>\n");
    // Folder B has none.
    EXPECT_EQ(x.ConfigAutoCAD(install.c_str(), 162), 0);
    EXPECT_EQ(messages(), Strings{"AutoCAD 2006 命令集加载失败！"});
    // What was done before stays done; nothing was registered.
    EXPECT_EQ(zt::ReadFile(acad + "/UserDataCache/Support/acad.CUI"), std::string("<CommonItems>\n") + kCuiLine + "\n");
    EXPECT_FALSE(reg::KeyExists(Hive::LocalMachine, versionKey(162) + "\\Applications"));
    // Cleared so that the removal's message is compared by itself.
    driver.ClearMessages();
    // The removal reports the missing file in a message but still returns 1, so the return value
    // alone does not tell that something failed.
    EXPECT_EQ(x.UnConfigAutoCAD(install.c_str()), 1);
    EXPECT_EQ(messages(), Strings{"AutoCAD 2006 命令集卸载失败！"});
}

}  // namespace
