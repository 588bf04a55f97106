// Tessel.so in drafthost as IntelliCAD, headless through the input queue:
// the load and its refusals, the function codes, the binding of Vaultdb.so
// from the module's folder, and the checks every command makes first.
#include <gtest/gtest.h>

#include <filesystem>

#include "cad/commands.h"
#include "cad/modules.h"
#include "tessel_support.h"
#include "ui/message_box.h"

namespace {

using tt::Beside;

// The blanks at the end belong to the message, because the tests compare the whole text.
constexpr const char* kLoginText = "在使用此命令之前,需先登陆系统   ";
// When the library cannot be loaded, this message comes first and kBindFailed follows. When the
// library loads but lacks a function, kBindFailed can appear alone.
constexpr const char* kLoadFailed = "加载 Vaultdb.so 动态库失败！";
constexpr const char* kBindFailed = "加载公共函数库失败！";

// Counts the occurrences of what in text. The search resumes one character after each hit, so
// overlapping matches count too: "aa" occurs twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

class TesselModule : public tt::TesselTest {};

TEST_P(TesselModule, LoadsUnderIntelliCadAndRefusesAutoCadModules) {
    const std::string module = installModule(Beside::Nothing);
    newHost();
    // The module must be refused with an error, and the lookup of its command SHOWA below shows
    // that nothing of it was registered.
    EXPECT_EQ(host_->modules().load(zt::BuildDir() + "test-modules/cadtest_setting_a.so"), cad::RTERROR);
    EXPECT_NE(ed().history().find("is an AutoCAD application and is not loaded by IntelliCAD"), std::string::npos);
    EXPECT_EQ(ed().commands().lookup("SHOWA"), nullptr);

    // The two empty commands need neither a login nor the library.
    login("");
    // With no user and no Vaultdb.so beside the module, a command that ran the usual checks would
    // show a message here, so the empty message list proves that these two skip them.
    EXPECT_EQ(run("ZINTER\nZDOC\n", module), cad::RTNORM);
    EXPECT_NE(ed().history().find("\nTessel loaded.\n"), std::string::npos) << ed().history();
    EXPECT_EQ(ed().failedCommands(), 0) << ed().history();
    EXPECT_TRUE(driver->Messages().empty());
    // Unloaded when the input is used up: its commands go with it.
    EXPECT_EQ(ed().commands().lookup("ZINTER"), nullptr);
}

TEST_P(TesselModule, ARefusedNameStopsTheRegistrationButNotTheLoad) {
    const std::string module = installModule(Beside::Nothing);
    newHost();
    // The host refuses "ZADD" (code 9): the group holds that name already.
    ASSERT_TRUE(ed().commands().addCommand("Tessel.so", "ZADD", "ZADD", cad::ACRX_CMD_MODAL, [] { return cad::RTNORM; }));
    // Names are registered in code order. ZINTER (7) is in place before ZADD (9) is refused, and
    // ZDOC (10) is not reached, so the first command runs and the second is unknown.
    run("ZINTER\nZDOC\n", module);
    const std::string& h = ed().history();
    EXPECT_NE(h.find("\nTessel loaded.\n"), std::string::npos) << h;
    // The load reports the error and the module still stays loaded, so both texts must appear in
    // the history.
    EXPECT_NE(h.find("reported an error while loading"), std::string::npos) << h;
    EXPECT_NE(h.find("Unknown command \"ZDOC\""), std::string::npos) << "code 10 comes after the refused one";
    EXPECT_EQ(ed().failedCommands(), 1) << "ZINTER (code 7) was defined and ran" << h;
}

TEST_P(TesselModule, FunctionCodesOutOfRangeFail) {
    const std::string module = installModule(Beside::Nothing);
    newHost();
    // A command of the test's own that reads an integer from the input and calls the module's
    // function with that code, which makes codes reachable that no command name maps to.
    ASSERT_TRUE(ed().commands().addCommand("TEST", "CALLCODE", "CALLCODE", cad::ACRX_CMD_MODAL, [this] {
        int code = 0;
        if (ed().getInt("Code:", code) != cad::RTNORM) return cad::RTERROR;
        return host_->modules().callSdsFunction("Tessel.so", code, "CALLCODE");
    }));
    // 20 and -1 lie outside the codes and fail; 7 is valid and runs. That gives two error texts
    // and two failed commands out of three.
    run("CALLCODE\n20\nCALLCODE\n-1\nCALLCODE\n7\n", module);
    EXPECT_EQ(count(ed().history(), "Received nonexistent function code.\n"), 2u) << ed().history();
    EXPECT_EQ(ed().failedCommands(), 2) << "code 7 is c:ZINTER";
}

// What a command of the login shows and whether it fails, by what lies in the
// module's folder; each case loads the module afresh and runs two commands.
TEST_P(TesselModule, BindingFromTheModulesFolderOnly) {
    struct Case {
        const char* name;
        // What installModule puts beside the module: no library, the full one, or one that lacks a
        // function.
        Beside beside;
        std::vector<std::string> messages;  // of both commands, in order
        // How many of the two commands fail. It is 2 even for the case that shows no message, so a
        // missing function in the second group fails silently.
        int failed;
    } cases[] = {
        // Vaultdb.so lies in the host's folder (bin/) only.
        {"absent", Beside::Nothing, {kLoadFailed, kBindFailed, kLoadFailed, kBindFailed}, 2},
        {"first group short", Beside::NoIsDatabaseConnect, {kBindFailed, kBindFailed}, 2},
        {"second group short", Beside::NoSendZmsg, {}, 2},
        // Bound: the prologue goes on to the login, nobody is logged in.
        {"bound", Beside::Vaultdb, {kLoginText, kLoginText}, 2},
    };
    // With nobody logged in, a command that gets past the binding stops at the login message,
    // which marks the bound case without any dialog having to open.
    login("");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string module = installModule(c.beside);
        newHost();
        driver->ClearMessages();
        // Two commands run in one load. With the library absent both show the same pair of
        // messages, so the failed attempt is repeated for the second command.
        run("ZMSG\nMKLAYERS\n", module);
        EXPECT_EQ(driver->MessageTexts(), c.messages);
        for (const auto& m : driver->Messages())
            if (m.text != kLoginText) {
                // This caption and icon belong to the binding failures. The login message is
                // skipped here because it carries a caption of its own.
                EXPECT_EQ(m.caption, "错误信息");
                EXPECT_EQ(m.icon(), ui::MB_ICONINFORMATION);
            }
        EXPECT_EQ(ed().failedCommands(), c.failed);
    }
}

TEST_P(TesselModule, TheLibraryStaysBoundWhenItsFileGoes) {
    const std::string module = installModule(Beside::Vaultdb);
    newHost();
    // The module path is captured by value, so the command holds its own copy of the path when it
    // runs later.
    ASSERT_TRUE(ed().commands().addCommand("TEST", "DROPLIB", "DROPLIB", cad::ACRX_CMD_MODAL, [module] {
        std::filesystem::remove(std::filesystem::path(module).replace_filename("Vaultdb.so"));
        return cad::RTNORM;
    }));
    // The first ZMSG binds the library, then DROPLIB deletes the file. The two commands after it
    // must work with the copy already loaded, since a fresh load from the folder would fail.
    run("ZMSG\nDROPLIB\nZMSG\nZADD\n", module);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(module).replace_filename("Vaultdb.so")));
    EXPECT_EQ(driver->MessageTexts(), std::vector<std::string>{}) << ed().history();
    EXPECT_EQ(ed().failedCommands(), 0) << ed().history();
}

// The checks before a command's work: login, speciality, current layer, and
// the commands that need neither.
constexpr const char* kNoProjectText = "您没有参与任何项目，不能盖图框！";

TEST_P(TesselModule, PrologueAndChecks) {
    sql("insert into users (userid, firstname, specialty) values (17, 'Li', 0)");
    // A row sets the user, the speciality and the current layer, then runs one command. The rows
    // also fix the order of the checks: with neither user nor speciality, the login message is the
    // one shown.
    struct Case {
        const char* name;
        const char* uid;
        // A null pointer is the case of no speciality, as opposed to one made of blanks.
        const char* speciality;
        int layerFlags;  // of the current layer L1; -1: layer 0 is current
        // Whether a line is drawn on L1. The test sets just the lock flag, 4; the line puts the
        // layer in use, which adds 64 and gives 68. STAMP is refused when both hold, not for 4 or
        // 64 alone.
        bool lineOnLayer;
        const char* command;
        Beside beside;
        std::vector<std::string> messages;
        // Separate from the messages, because a command can end without failing although it showed
        // one, as STAMP does for a user in no project.
        bool fails;
    } cases[] = {
        {"no user", "", "1", -1, false, "STAMP", Beside::Vaultdb, {kLoginText}, true},
        {"a user of no row", "99", "1", -1, false, "MSTAMP", Beside::Vaultdb, {kLoginText}, true},
        {"speciality of blanks", "17", "   ", -1, false, "STAMP", Beside::Vaultdb, {"您不属于任何专业不能盖图框！"}, true},
        {"no speciality, no user", "", nullptr, -1, false, "STAMP", Beside::Vaultdb, {kLoginText}, true},
        {"locked layer in use (68)", "17", "1", 4, true, "STAMP", Beside::Vaultdb, {"当前图层被锁定无法使用此命令！"}, true},
        // The checks passed: the placement dialog opens and finds the user in no project.
        {"locked layer unused (4)", "17", "1", 4, false, "STAMP", Beside::Vaultdb, {kNoProjectText}, false},
        {"layer in use, not locked (64)", "17", "1", 0, true, "STAMP", Beside::Vaultdb, {kNoProjectText}, false},
        {"viewer program missing", "17", "1", -1, false, "ZUNROER", Beside::Vaultdb, {}, false},
        {"bookshelf program missing", "17", "1", -1, false, "FOLIO", Beside::Vaultdb, {}, false},
        {"empty command without the library", "", "1", -1, false, "ZINTER", Beside::Nothing, {}, false},
        {"template command without the library", "", "1", -1, false, "CSTAMP", Beside::Nothing, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login(c.uid);
        speciality(c.speciality);
        const std::string module = installModule(c.beside);
        newHost();
        if (c.layerFlags >= 0) {
            cad::LayerTableRecord* l = ed().database()->addLayer("L1");
            l->flags = c.layerFlags;
            if (c.lineOnLayer) {
                auto line = std::make_unique<cad::Line>();
                line->layer = "L1";
                line->end = {10, 0, 0};
                ed().database()->appendEntity(std::move(line));
            }
            // The layer is made current after it has been added, so that CLAYER names an existing
            // layer.
            ed().sysvars().set("CLAYER", std::string("L1"));
        }
        driver->ClearMessages();
        run(std::string(c.command) + "\n", module);
        EXPECT_EQ(driver->MessageTexts(), c.messages);
        EXPECT_EQ(ed().failedCommands(), c.fails ? 1 : 0) << ed().history();
    }
    // The refusals' captions and icons.
    login("17");
    // The speciality refusal carries the caption 提示 and a question icon, while the login refusal
    // below has 提示信息 and an information icon.
    speciality(" ");
    newHost();
    driver->ClearMessages();
    run("STAMP\n", installModule(Beside::Vaultdb));
    ASSERT_EQ(driver->Messages().size(), 1u);
    EXPECT_EQ(driver->Messages()[0].caption, "提示");
    EXPECT_EQ(driver->Messages()[0].icon(), ui::MB_ICONQUESTION);
    login("");
    newHost();
    driver->ClearMessages();
    run("ZADD\n", installModule(Beside::Vaultdb));
    ASSERT_EQ(driver->Messages().size(), 1u);
    EXPECT_EQ(driver->Messages()[0].caption, "提示信息");
    EXPECT_EQ(driver->Messages()[0].icon(), ui::MB_ICONINFORMATION);
}

TEST_P(TesselModule, AStoredLoginWithoutItsCatalogSaysTheCatalogCannotBeReached) {
    constexpr const char* kNoCatalog = "无法连接到数据库,请检查数据库设置或网络连接!";
    sql("insert into users (userid, firstname, specialty) values (17, 'Li', 0)");
    speciality("1");
    const std::string ini = catalog().configDir() + "/config.ini";
    // The working settings are kept because the cases overwrite the file; they are written back
    // for the reachable case and at the end.
    const std::string reachable = zt::ReadFile(ini);
    struct Case {
        const char* name;
        const char* uid;
        bool catalogThere;
        const char* message;
    };
    // The second case shows that the login is looked at before the catalog: with nobody logged in,
    // the missing catalog is not mentioned. The third has a catalog but no row for user 99, which
    // counts as not logged in.
    const Case cases[] = {
        {"logged in, catalog missing", "17", false, kNoCatalog},
        {"nobody logged in, catalog missing", "", false, kLoginText},
        {"a user of no row, catalog there", "99", true, kLoginText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login(c.uid);
        // The file is written anew for each case, so no case depends on the one before it. The
        // unreachable setting points at a path inside the test's own folder.
        zt::WriteFile(ini, c.catalogThere ? reachable
                                          : "[DATABASE]\nserver=sqlite:" + dir.file("nowhere") + "\ndbname=Missing\n");
        newHost();
        driver->ClearMessages();
        run("ZMSG\nSTAMP\n", installModule(Beside::Vaultdb));
        // Both commands must give the message, so the result of the first is not taken over
        // silently by the second.
        EXPECT_EQ(driver->MessageTexts(), (std::vector<std::string>{c.message, c.message}));
        EXPECT_EQ(ed().failedCommands(), 2) << ed().history();
    }
    // Puts the working settings back, so that whatever uses this configuration afterwards finds
    // its catalog again.
    zt::WriteFile(ini, reachable);
}

ZT_INSTANTIATE_ENGINES(TesselModule);

}  // namespace
