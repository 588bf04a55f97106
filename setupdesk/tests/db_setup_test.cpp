// The database settings file, set-up statements, data sources, the
// working-path table and the two wizard pages, on each engine.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities/text.h"
#include "odbc/installer.h"
#include "support.h"
#include "testing/fit_watch.h"
#include "testing/engine_test.h"
#include "ui/choosers.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "win/profile.h"

namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// Gives each test a temporary installation folder with its own copies of the settings, ODBC files
// that lie in the same temporary folder, and a driver that plays the user. Tests call the library
// through x and check the result from outside, through query and the files.
class SetupData : public zt::SystemCatalogTest {
protected:
    void SetUp() override {
        zt::SystemCatalogTest::SetUp();
        // A skip in the base class only ends the base's SetUp, so it has to be asked for here
        // before the library and the catalog are used.
        if (IsSkipped()) return;
        ASSERT_TRUE(sdtest::Library().loaded()) << sdtest::Library().error();
        catalog().isolate();
        // The installation folder's own settings: the library reads them from there.
        install = dir.file("inst");
        fs::create_directories(install + "/bin");
        fs::create_directories(install + "/database");
        for (const char* f : {"config.ini", "dblogin.ini"})
            fs::copy_file(catalog().configDir() + "/" + f, install + "/bin/" + f);
        ::chmod((install + "/bin/dblogin.ini").c_str(), 0600);
        ::setenv("ODBCSYSINI", dir.path().c_str(), 1);
        ::setenv("ODBCINI", dir.file("user-odbc.ini").c_str(), 1);
        // Registers the one driver that CreateAccessDSN needs here. A test that overwrites this
        // file with nothing takes the driver away again.
        zt::WriteFile(dir.file("odbcinst.ini"),
                      "[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\n");
        // An empty list of system data sources, so a test starts with none until it adds one, by
        // addTolvar or by the call it tests.
        zt::WriteFile(dir.file("odbc.ini"), "");
    }
    void TearDown() override {
        ::unsetenv("ODBCSYSINI");
        ::unsetenv("ODBCINI");
    }
    // The data source TOLVAR on the catalog, as the installer sets it up.
    void addTolvar() {
        const std::string server = catalog().server();
        if (server.starts_with("sqlite:")) {
            // Skips the 7 characters of "sqlite:" and names the catalog's file in that folder:
            // "sqlite:/srv/db" with catalog Zunro21 gives "/srv/db/Zunro21.sqlite".
            const std::string file = server.substr(7) + "/" + catalog().catalog() + ".sqlite";
            ASSERT_EQ(x.CreateAccessDSN("TOLVAR", "Zunro", file.c_str()), 1);
        } else {
            // The last colon parts host and port, "db.example:5432" into "db.example" and "5432";
            // the server text must therefore carry a port.
            auto colon = server.rfind(':');
            ASSERT_TRUE(odbc::AddSystemDataSource(
                "PostgreSQL", {"DSN=TOLVAR", "Servername=" + server.substr(0, colon),
                               "Port=" + server.substr(colon + 1), "Database=" + catalog().catalog()}));
        }
    }
    // Reads the catalog apart from the library under test. Rows come back as text, columns parted
    // by "|" and each row ended by a line break, which is the form the expected values use.
    std::string query(const std::string& sql) const { return catalog().clientQuery(sql); }

    // Declared before the other members, so it is destroyed after them and the folder outlives the
    // driver and the exports.
    zt::TempDir dir{"zunro-setupdata"};
    std::string install;
    ui::TestDriver driver;
    sdtest::Exports x{sdtest::Library()};
};

TEST_P(SetupData, SetConfigWritesBothKeysIntoAnExistingFileOnly) {
    const std::string bare = dir.file("bare");
    fs::create_directories(bare + "/bin");
    // The folder bin exists but holds no config.ini: the call must fail with its message and must
    // not create the file.
    EXPECT_EQ(x.setConfig(bare.c_str(), "sqlite:/srv/db", "Zunro21"), 0);
    EXPECT_FALSE(fs::exists(bare + "/bin/config.ini"));
    EXPECT_EQ(driver.MessageTexts(), Strings{"找不到系统配置文件,请检查安装过程是否正确!"});

    // A file with nothing but the section is enough; both keys are added to it.
    zt::WriteFile(bare + "/bin/config.ini", "[DATABASE]\n");
    EXPECT_EQ(x.setConfig(bare.c_str(), "db.example:5432", "ZunroX"), 1);
    EXPECT_EQ(win::GetPrivateProfileString("DATABASE", "server", "", bare + "/bin/config.ini"), "db.example:5432");
    EXPECT_EQ(win::GetPrivateProfileString("DATABASE", "dbname", "", bare + "/bin/config.ini"), "ZunroX");
    // Root may write into a folder whatever its mode says, so the refused write can only be
    // provoked as an ordinary user.
    if (::geteuid() != 0) {
        // A folder where the file cannot be replaced: the failure is reported.
        ::chmod((bare + "/bin").c_str(), 0555);
        // Drops the message of the first call, so the comparison below sees only the one about the
        // failed write.
        driver.ClearMessages();
        EXPECT_EQ(x.setConfig(bare.c_str(), "other", "Other"), 0);
        EXPECT_EQ(driver.MessageTexts(), Strings{"配置 config.ini 文件失败,请安装完成后再手动配置!"});
        ::chmod((bare + "/bin").c_str(), 0755);
    }
}

TEST_P(SetupData, SetConfigRefusingEitherValueLeavesTheFileAsItWas) {
    const std::string ini = install + "/bin/config.ini";
    // The whole file is compared rather than the two keys, so a line smuggled in or a half-done
    // change shows as well.
    const std::string before = zt::ReadFile(ini);
    struct Case {
        const char* what;
        std::string server, dbname;
    };
    // In each row one value is refused while the other would pass, which shows that the good one
    // is not written alone. The 256 characters of the long server are one more than the 255 bytes
    // that are read.
    const Case cases[] = {
        {"a catalog with a line break", "db.example:5432", "Zunro21\nserver=elsewhere"},
        {"a server with a line break", "db.example\n[DATABASE]", "Zunro21"},
        {"a carriage return in the catalog", "db.example", "Zunro\r"},
        // The modules read 255 bytes of it: a longer server would be cut to another.
        {"a server longer than the modules read", std::string(256, 's'), "Zunro21"},
        // The catalog's name becomes a file name and a quoted database name.
        {"a catalog of 128 KB", "db.example", std::string(128 * 1024, 'z')},
        {"a catalog outside its folder", "sqlite:/srv/db", "../../../etc/x"},
        {"a catalog with a quote", "db.example", "Zunro\"21"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        driver.ClearMessages();
        EXPECT_EQ(x.setConfig(install.c_str(), c.server.c_str(), c.dbname.c_str()), 0);
        EXPECT_EQ(driver.MessageTexts(), Strings{"配置 config.ini 文件失败,请安装完成后再手动配置!"});
        EXPECT_EQ(zt::ReadFile(ini), before);
    }
    // The catalog the file names is still reached.
    EXPECT_EQ(x.ExecuteDBSQL("update Setupdesk set zusys_value = zusys_value where 1 = 0", install.c_str()), 1);
}

TEST_P(SetupData, ExecuteDbSqlRunsOnTheDatabaseOfTheFolderNamed) {
    // The row written here is the probe for the rest of the test: the later calls fail, and each
    // time it must still be there with value 1.
    EXPECT_EQ(x.ExecuteDBSQL("insert into Setupdesk(zusys_name,zusys_value) values('Probe','1')", install.c_str()), 1);
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'Probe'"), "1\n");
    EXPECT_EQ(x.ExecuteDBSQL("insert into NoSuchTable(a) values(1)", install.c_str()), 0);
    // No statement at all runs nothing and says so.
    for (const char* none : {static_cast<const char*>(nullptr), "", " \n"}) {
        // Null, empty and blank text all answer 0, the same as a statement that fails, and not 1
        // for having nothing to do.
        EXPECT_EQ(x.ExecuteDBSQL(none, install.c_str()), 0);
    }
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'Probe'"), "1\n");
    // A second folder whose settings name no database: the string of the
    // first is not reused for it.
    const std::string other = dir.file("other");
    fs::create_directories(other + "/bin");
    // The settings are well formed but point at a database that was not made, so the call has to
    // fail at connecting and not at reading the file.
    zt::WriteFile(other + "/bin/config.ini", "[DATABASE]\nserver=sqlite:" + dir.file("none") + "\ndbname=Missing\n");
    ::unsetenv("ZUNRO_CONFIG_DIR");
    // This statement would succeed on the first folder's database. The answer 0 together with the
    // surviving row shows that it was not sent there.
    EXPECT_EQ(x.ExecuteDBSQL("delete from Setupdesk where zusys_name='Probe'", other.c_str()), 0);
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'Probe'"), "1\n");
}

// A set-up script is one transaction: a statement that fails takes the ones
// before it back, and the script answers that it failed.
TEST_P(SetupData, ASetUpScriptWhoseLaterStatementFailsLeavesNothingApplied) {
    // Sorted by name, because without an order the two readings could differ in sequence although
    // the rows are the same.
    const std::string before = query("SELECT zusys_name, zusys_value FROM Setupdesk ORDER BY zusys_name");
    EXPECT_EQ(x.ExecuteDBSQL("insert into Setupdesk(zusys_name,zusys_value) values('ScriptA','1');\n"
                             "insert into NoSuchTable(a) values(1);\n"
                             "insert into Setupdesk(zusys_name,zusys_value) values('ScriptB','2');",
                             install.c_str()),
              0);
    // ScriptA was inserted before the failing statement, so an equal listing means that insert was
    // taken back, and that ScriptB was not run after it.
    EXPECT_EQ(query("SELECT zusys_name, zusys_value FROM Setupdesk ORDER BY zusys_name"), before);
    // The same script mended runs whole.
    EXPECT_EQ(x.ExecuteDBSQL("insert into Setupdesk(zusys_name,zusys_value) values('ScriptA','1');\n"
                             "update Setupdesk set zusys_value='3' where zusys_name='ScriptA';\n"
                             "insert into Setupdesk(zusys_name,zusys_value) values('ScriptB','2');",
                             install.c_str()),
              1);
    // ScriptA reads 3 and not 1, so the update saw the insert before it in the same script;
    // ScriptB follows with 2.
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name IN ('ScriptA', 'ScriptB') ORDER BY zusys_name"),
              "3\n2\n");
}

TEST_P(SetupData, UpdatePathtabKeepsOneCurrentRowPerPath) {
    // Has to come before addTolvar, as the data source is reached by its name and the call must
    // answer 0 while it is missing.
    EXPECT_EQ(x.UpdatePathtab("/home/a/work"), 0);  // no data source yet
    addTolvar();
    struct Step {
        const char* path;
        std::string rows;  // pathid|cwdpath|zu_type after the call
    };
    // In the rows zu_type 0 marks the current path and 1 a former one. Repeating a path changes
    // nothing, a new one gets id 2 and turns row 1 into a former one, and going back takes up row
    // 1 again instead of adding a third. The apostrophe checks that the path is quoted in the SQL.
    const Step steps[] = {
        {"/home/a/work", "1|/home/a/work|0\n"},
        {"/home/a/work", "1|/home/a/work|0\n"},
        {"/srv/zunro it's", "1|/home/a/work|1\n2|/srv/zunro it's|0\n"},
        {"/home/a/work", "1|/home/a/work|0\n2|/srv/zunro it's|1\n"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.path);
        EXPECT_EQ(x.UpdatePathtab(s.path), 1);
        EXPECT_EQ(query("SELECT pathid, cwdpath, zu_type FROM pathtab ORDER BY pathid"), s.rows);
    }
    // A path its column cannot hold (more than 512 characters) changes
    // nothing; one that fills it is kept whole.
    std::string path = "/";
    // The slash and 511 of these characters make 512 characters but 1,534 bytes in UTF-8, so a
    // limit counted in bytes would refuse a path that fits.
    for (int i = 0; i < 511; ++i) path += "工";
    const std::string before = query("SELECT pathid, cwdpath, zu_type FROM pathtab ORDER BY pathid");
    // One more character makes 513. The refusal must come before any row is changed, or the
    // current path would already have been turned into a former one.
    EXPECT_EQ(x.UpdatePathtab((path + "x").c_str()), 0);
    EXPECT_EQ(query("SELECT pathid, cwdpath, zu_type FROM pathtab ORDER BY pathid"), before);
    EXPECT_EQ(x.UpdatePathtab(path.c_str()), 1);
    // Compares with the full path, so a stored value that had been cut would count 0.
    EXPECT_EQ(query("SELECT count(*) FROM pathtab WHERE zu_type = 0 AND cwdpath = '" + path + "'"), "1\n");
    // Every workstation reads the path as it stands: no relative one, none
    // that breaks a line.
    const std::string kept = query("SELECT pathid, cwdpath, zu_type FROM pathtab ORDER BY pathid");
    for (const char* bad : {"work/zunro", "", "/srv/zunro\nwork", "/srv/zunro\r", "/srv/\tzunro"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(x.UpdatePathtab(bad), 0);
        // Compared after each bad path and not once at the end, so the trace names the path that
        // changed something.
        EXPECT_EQ(query("SELECT pathid, cwdpath, zu_type FROM pathtab ORDER BY pathid"), kept);
    }
}

TEST_P(SetupData, CreateAccessDsnReplacesADataSourceOfThatName) {
    const std::string a = dir.file("a.sqlite"), b = dir.file("b.sqlite");
    ASSERT_EQ(x.CreateAccessDSN("Drawings", "first", a.c_str()), 1);
    // The name differs from the first only in case and still counts as the same data source: the
    // list below holds one name, in the newer spelling.
    ASSERT_EQ(x.CreateAccessDSN("DRAWINGS", "second", b.c_str()), 1);
    EXPECT_EQ(*odbc::SystemDataSources(), Strings{"DRAWINGS"});
    // Looked up by the older spelling on purpose; it must find the second database, so nothing of
    // the first entry is left to answer.
    EXPECT_EQ(odbc::DataSourceEntry("Drawings", "Database"), b);
    EXPECT_EQ(odbc::DataSourceEntry("Drawings", "Description"), "second");
    // Without the driver nothing is added, and the call says so.
    zt::WriteFile(dir.file("odbcinst.ini"), "");
    EXPECT_EQ(x.CreateAccessDSN("Other", "x", a.c_str()), 0);
    EXPECT_EQ(*odbc::SystemDataSources(), Strings{"DRAWINGS"});
}

TEST_P(SetupData, CreateAccessDsnRefusesTextsThatWouldWriteLinesOfTheirOwn) {
    const std::string good = dir.file("a.sqlite");
    ASSERT_EQ(x.CreateAccessDSN("TOLVAR", "Zunro", good.c_str()), 1);
    // Taken after the good data source is in, so the comparison shows both that nothing was added
    // and that the entry was not removed by a call that then failed.
    const std::string before = zt::ReadFile(dir.file("odbc.ini"));
    struct Case {
        const char* what;
        std::string dsn, description, file;
    };
    // All but one of the rows use the name TOLVAR or a text built around it, so a call that
    // removed the old entry before checking its texts would lose the good one.
    const Case cases[] = {
        {"a section in the description", "TOLVAR", "Zunro\n[Evil]\nDriver=/some/lib.so\n", good},
        {"a key in the database path", "TOLVAR", "Zunro", good + "\nTrace=Yes"},
        {"a carriage return", "TOLVAR", "Zunro\r", good},
        {"a section in the name", "TOLVAR]\n[Evil", "Zunro", good},
        {"brackets in the name", "[TOLVAR]", "Zunro", good},
        {"an equals sign in the name", "TOL=VAR", "Zunro", good},
        // The installer's attribute list holds 1,024 bytes, and unixODBC
        // would break a longer line into a key of its own.
        {"a description of 5,000 characters", "TOLVAR", std::string(5000, 'd'), good},
        {"a line longer than unixODBC keeps", "T", std::string(990, 'd'), "/x"},
        // A relative file is taken from whichever folder a program runs in.
        {"a relative database file", "TOLVAR", "Zunro", "../../etc/passwd"},
        {"a database file in the working folder", "TOLVAR", "Zunro", "a.sqlite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(x.CreateAccessDSN(c.dsn.c_str(), c.description.c_str(), c.file.c_str()), 0);
        // The data source of that name is still there, as it was.
        EXPECT_EQ(zt::ReadFile(dir.file("odbc.ini")), before);
        // Also asks the ODBC side for its names, since an added section would show up there as a
        // second data source.
        EXPECT_EQ(*odbc::SystemDataSources(), Strings{"TOLVAR"});
    }
    // After all the refusals the entry still leads to the database it was made with.
    EXPECT_EQ(odbc::DataSourceEntry("TOLVAR", "Database"), good);
}

// Visits the page five times on one catalog, so each visit starts from what the earlier ones
// stored.
TEST_P(SetupData, TheCompanyPageStoresTheNameAndTheDistributedChoiceOnce) {
    struct Visit {
        const char* typed;
        bool check;
        Strings messages;
        std::string shownBefore;
        bool linkEnabled;
    };
    // With both settings missing the page opens with an empty name and reports that it could not
    // read dbLink; that message is the first one of visits 0 to 2.
    sql("DELETE FROM Setupdesk WHERE zusys_name IN ('CompanyName', 'dbLink')");
    const Visit visits[] = {
        {"", false, {"从数据库获取分布式标志值失败", "单位全称不能为空！"}, "", true},
        {"  ", true, {"从数据库获取分布式标志值失败", "单位全称不能为空！"}, "", true},
        {" Tolvar ", true, {"从数据库获取分布式标志值失败"}, "", true},
        {"Tolvar", false, {}, "Tolvar", false},
        {"Tolvar 设计院", false, {}, "Tolvar", false},
    };
    // The first two visits are refused (blanks are no name) and closed by the
    // title bar; the third stores the name as typed with distributed storage;
    // the fourth sees the blanks trimmed and the choice greyed, and leaves the
    // name as shown, which writes nothing; the fifth stores the new name only.
    int visit = 0;
    // Control 2018 is the name and 2019 the tick box for distributed storage. The state is read
    // before typing, as the page showed it on opening.
    for (const auto& v : visits) {
        SCOPED_TRACE(visit);
        driver.ClearMessages();
        std::string shown;
        bool enabled = false;
        driver.QueueDialog("CDBConfigDlg", [&](ui::Dialog& dlg) {
            shown = dlg.GetDlgItemText(2018);
            enabled = dlg.GetDlgItem(2019)->IsWindowEnabled();
            dlg.SetDlgItemText(2018, v.typed);
            // Once the choice is stored the box is greyed, and a user could not tick it either.
            if (enabled) dlg.CheckDlgButton(2019, v.check ? 1 : 0);
            dlg.PressButton(ui::IDOK);
            // A refused name leaves the page open, and without the close the call to
            // ShowDBConfigDlg would not come back.
            if (!dlg.isEnded()) dlg.dialogWidget()->close();
            EXPECT_TRUE(dlg.isEnded());
        });
        // One answer for each message box the visit is expected to bring up.
        for (size_t i = 0; i < v.messages.size(); ++i) driver.Answer(ui::IDOK);
        x.ShowDBConfigDlg(install.c_str());
        EXPECT_EQ(shown, v.shownBefore);
        EXPECT_EQ(enabled, v.linkEnabled);
        EXPECT_EQ(driver.MessageTexts(), v.messages);
        if (visit == 1) {
            EXPECT_EQ(query("SELECT count(*) FROM Setupdesk WHERE zusys_name = 'CompanyName'"), "0\n");
        } else if (visit == 2 || visit == 3) {
            // Visit 2 stores the blanks as typed. Visit 3 confirms the trimmed text it was shown,
            // and the blanks are still stored afterwards, which shows that nothing was written.
            EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'CompanyName'"), " Tolvar \n");
        }
        ++visit;
    }
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'CompanyName'"), "Tolvar 设计院\n");
    // Still the choice of visit 2: the later visits went through with the box unticked and did not
    // change it.
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'dbLink'"), "1\n");
}

// Cancel and Escape stay disabled on the page, but its title bar's close box
// leaves it, and nothing typed or ticked is written.
TEST_P(SetupData, TheCloseBoxLeavesTheDatabasePageWritingNothing) {
    sql("DELETE FROM Setupdesk WHERE zusys_name IN ('CompanyName', 'dbLink')");
    sql("INSERT INTO Setupdesk (zusys_name, zusys_value) VALUES ('CompanyName', 'Old')");
    bool stayedOnEscape = false, ended = false;
    int result = 0;
    // Everything is recorded inside the handler, because the dialog is gone once ShowDBConfigDlg
    // has returned.
    driver.QueueDialog("CDBConfigDlg", [&](ui::Dialog& dlg) {
        dlg.SetDlgItemText(2018, "New");
        dlg.CheckDlgButton(2019, 1);
        // A false answer means that the button did not take the press, as it is disabled.
        EXPECT_FALSE(dlg.PressButton(ui::IDCANCEL));
        dlg.PressEscape();
        stayedOnEscape = !dlg.isEnded();
        dlg.dialogWidget()->close();
        ended = dlg.isEnded();
        result = dlg.result();
    });
    driver.Answers({ui::IDOK});
    x.ShowDBConfigDlg(install.c_str());
    EXPECT_TRUE(stayedOnEscape);
    EXPECT_TRUE(ended);
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_EQ(driver.MessageTexts(), Strings{"从数据库获取分布式标志值失败"});
    // One line for two names asked: the old name is unchanged, and no dbLink row was added for the
    // ticked box.
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name IN ('CompanyName', 'dbLink')"), "Old\n");
}

TEST_P(SetupData, AFreshCatalogOffersDistributedStorageOnce) {
    // The catalog as zunro-initdb made it: nothing chosen yet.
    EXPECT_EQ(query("SELECT count(*) FROM Setupdesk WHERE zusys_name = 'dbLink'"), "0\n");
    struct Visit {
        bool enabledBefore, checkedBefore;
    };
    // On the first visit the box is free and empty. The second finds it greyed but ticked, so the
    // stored choice is shown and cannot be made again.
    const Visit visits[] = {{true, false}, {false, true}};
    for (const auto& v : visits) {
        SCOPED_TRACE(v.enabledBefore ? "first visit" : "second visit");
        driver.ClearMessages();
        bool enabled = false, checked = false;
        driver.QueueDialog("CDBConfigDlg", [&](ui::Dialog& dlg) {
            enabled = dlg.GetDlgItem(2019)->IsWindowEnabled();
            checked = dlg.IsDlgButtonChecked(2019) != 0;
            dlg.SetDlgItemText(2018, "Tolvar 设计院");
            if (enabled) dlg.CheckDlgButton(2019, 1);
            dlg.PressButton(ui::IDOK);
        });
        driver.Answers({ui::IDOK, ui::IDOK});
        x.ShowDBConfigDlg(install.c_str());
        EXPECT_EQ(enabled, v.enabledBefore);
        EXPECT_EQ(checked, v.checkedBefore);
        // Checked after both visits, so confirming the page with the greyed box must leave the
        // value at 1.
        EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'dbLink'"), "1\n");
    }
}

// A refused name keeps the page open with its once-only choice still to
// make: nothing of the page is written, the distributed choice included.
TEST_P(SetupData, AFailedNameWriteKeepsTheOldNameAndIsReported) {
    sql("DELETE FROM Setupdesk WHERE zusys_name IN ('CompanyName', 'dbLink')");
    sql("INSERT INTO Setupdesk (zusys_name, zusys_value) VALUES ('CompanyName', 'Old')");
    // The refusal covers only INSERT, and the table already has a name row. The expected message
    // shows that replacing an existing name meets it as well.
    catalog().refuse("no_new_names", "INSERT", "Setupdesk");
    bool stayed = false, stillOffered = false;
    driver.QueueDialog("CDBConfigDlg", [&](ui::Dialog& dlg) {
        dlg.SetDlgItemText(2018, "New");
        dlg.CheckDlgButton(2019, 1);
        dlg.PressButton(ui::IDOK);
        stayed = !dlg.isEnded();
        // The box must still be free: had dbLink been taken as stored, the choice could not be
        // made again.
        stillOffered = dlg.GetDlgItem(2019)->IsWindowEnabled();
    });
    driver.Answers({ui::IDOK, ui::IDOK, ui::IDOK});
    x.ShowDBConfigDlg(install.c_str());
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(stillOffered);
    EXPECT_EQ(query("SELECT count(*) FROM Setupdesk WHERE zusys_name = 'dbLink'"), "0\n");
    const Strings texts = driver.MessageTexts();
    // Searched for and not compared as a whole list, because the message about the missing dbLink
    // comes up on the same page.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "记录单位全称失败！\nsetting CompanyName: the catalog refused the write"),
              texts.end());
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'CompanyName'"), "Old\n");
    // Takes the refusal off the catalog again, so that it does not outlast this test.
    catalog().dropTrigger("no_new_names", "Setupdesk");
}

// The page writes its two settings together; a write the catalog refuses is
// said in the words of its own setting, and neither is stored.
TEST_P(SetupData, EachRefusedWriteOfThePageIsSaidInItsOwnWords) {
    struct Case {
        const char* refused;
        std::string said;
    };
    const Case cases[] = {
        {"CompanyName", "记录单位全称失败！\nsetting CompanyName: the catalog refused the write"},
        {"dbLink", "分布式配置失败！\nsetting dbLink: the catalog refused the write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        sql("DELETE FROM Setupdesk WHERE zusys_name IN ('CompanyName', 'dbLink')");
        sql("INSERT INTO Setupdesk (zusys_name, zusys_value) VALUES ('CompanyName', 'Old')");
        // The condition limits the refusal to one setting, so the other write of the same page
        // would go through by itself.
        catalog().refuse("no_such_setting", "INSERT", "Setupdesk", std::string("new.zusys_name = '") + c.refused + "'");
        driver.ClearMessages();
        bool stayed = false;
        driver.QueueDialog("CDBConfigDlg", [&](ui::Dialog& dlg) {
            dlg.SetDlgItemText(2018, "New");
            dlg.CheckDlgButton(2019, 1);
            dlg.PressButton(ui::IDOK);
            stayed = !dlg.isEnded();
            // The refused save left the page open; closing it by the title bar ends it without
            // another attempt.
            dlg.dialogWidget()->close();
        });
        driver.Answers({ui::IDOK, ui::IDOK});
        x.ShowDBConfigDlg(install.c_str());
        catalog().dropTrigger("no_such_setting", "Setupdesk");
        EXPECT_TRUE(stayed);
        // The exact list: the note from opening the page, then one message for the refused setting
        // and none for the other.
        EXPECT_EQ(driver.MessageTexts(), (Strings{"从数据库获取分布式标志值失败", c.said}));
        // In the dbLink case the new name had no obstacle of its own, yet the old one must remain,
        // which is what shows that the two are stored together.
        EXPECT_EQ(query("SELECT zusys_name, zusys_value FROM Setupdesk WHERE zusys_name IN ('CompanyName', 'dbLink')"),
                  "CompanyName|Old\n");
    }
}

TEST_P(SetupData, ANameWiderThanItsColumnIsRefusedAndTheOldOneKept) {
    sql("DELETE FROM Setupdesk WHERE zusys_name = 'CompanyName'");
    sql("INSERT INTO Setupdesk (zusys_name, zusys_value) VALUES ('CompanyName', 'Old')");
    sql("DELETE FROM Setupdesk WHERE zusys_name = 'dbLink'");
    std::string wide;
    // 1,001 characters take 3,003 bytes in UTF-8. The message has to give 1001, so the length is
    // counted in characters.
    for (int i = 0; i < 1001; ++i) wide += "院";
    bool stayed = false;
    driver.QueueDialog("CDBConfigDlg", [&](ui::Dialog& dlg) {
        dlg.SetDlgItemText(2018, wide);
        dlg.CheckDlgButton(2019, 1);
        dlg.PressButton(ui::IDOK);
        stayed = !dlg.isEnded();
    });
    driver.Answers({ui::IDOK, ui::IDOK, ui::IDOK});
    x.ShowDBConfigDlg(install.c_str());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(query("SELECT count(*) FROM Setupdesk WHERE zusys_name = 'dbLink'"), "0\n");
    // The box names the value by its start and the limit.
    const Strings texts = driver.MessageTexts();
    // Matches the start of the value and the counted length, and leaves open where the quoted text
    // is cut and which limit is named.
    const auto said = std::find_if(texts.begin(), texts.end(), [](const std::string& t) {
        return t.starts_with("记录单位全称失败！\nsetting CompanyName: the value \"院院") &&
               t.find("(1001 characters) is longer than the") != std::string::npos;
    });
    // On a miss the last message is printed, or nothing when there was none, since back() must not
    // be called on an empty list.
    EXPECT_NE(said, texts.end()) << (texts.empty() ? "" : texts.back());
    EXPECT_EQ(query("SELECT zusys_value FROM Setupdesk WHERE zusys_name = 'CompanyName'"), "Old\n");
}

// The attribute page with the template file of the installation.
class AttributePage : public SetupData {
protected:
    void SetUp() override {
        SetupData::SetUp();
        // Needed again although the base asks the same: its return ends only its own SetUp, and
        // without a catalog addTolvar has nothing to connect.
        if (IsSkipped()) return;
        templates = install + "/database/templates.ini";
        // The two templates share their first four fields, and the second adds a fifth, so
        // changing from one to the other adds exactly one attribute.
        zt::WriteFile(templates,
                      "[template]\ntemplate_count=2\ntemplate1=建筑\ntemplate2=结构\n"
                      "[建筑]\nfield_count=4\nfield1=工程名称\nfield2=项目号\nfield3=设计人\nfield4=图号\n"
                      "[结构]\nfield_count=5\nfield1=工程名称\nfield2=项目号\nfield3=设计人\nfield4=图号\nfield5=审核\n");
        addTolvar();
        fs::copy_file(zt::BinDir() + "SigilFnd.so", install + "/bin/SigilFnd.so");
    }
    // Runs the page with fn as the user's hand.
    void page(const std::function<void(ui::Dialog&, ui::GridCtrl&)>& fn) {
        // The handler holds fn by reference, so the dialog has to open and end within the call
        // below, while the caller's function still lives.
        driver.QueueDialog("CAttributeDlg", [&](ui::Dialog& dlg) { fn(dlg, *dlg.Item<ui::GridCtrl>(2008)); });
        x.ShowAttributeDlg(install.c_str(), "templates.ini");
    }
    // A title-block drawing of four texts.
    std::string titleDrawing() {
        const std::string drawing = dir.file("title.dxf");
        cad::Database db;
        double y = 0;
        for (const char* t : {"工程名称", "项目号", "设计人", "校对"}) {
            auto text = std::make_unique<cad::Text>();
            text->text = t;
            // The texts stand one below the other, at y of -10, -20, -30 and -40. The fourth word
            // is in neither template, so it shows that a name came from the drawing.
            text->position = {0, y -= 10, 0};
            text->height = 3;
            db.appendEntity(std::move(text));
        }
        cad::writeDxfFile(db, drawing);
        return drawing;
    }
    std::string templates;
};

// Both pages of the installer, opened as it opens them, show their texts
// whole: the company page and the attribute page with its template rows.
TEST_P(AttributePage, BothPagesShowTheirTextsWhole) {
    zt::FitWatch watch(driver, false);
    driver.QueueDialog("CDBConfigDlg", [&](ui::Dialog& dlg) {
        // A long company name with Latin and Chinese characters, so that the name field is
        // measured with a text that needs room.
        dlg.SetDlgItemText(2018, "Tolvar 建筑设计研究院有限公司");
        watch.check(dlg, "named");
        dlg.PressEscape();
        // Escape does not leave the company page, so the dialog is ended directly; the check
        // before it keeps a page that did end from being ended twice.
        if (!dlg.isEnded()) dlg.EndDialog(ui::IDCANCEL);
    });
    for (int i = 0; i < 4; ++i) driver.Answer(ui::IDOK);
    x.ShowDBConfigDlg(install.c_str());
    page([](ui::Dialog& dlg, ui::GridCtrl&) {
        dlg.PressEscape();
        if (!dlg.isEnded()) dlg.EndDialog(ui::IDCANCEL);
    });
    watch.Report();
    // Makes sure that both dialogs were really opened, as a page that never came up would have no
    // text to complain about.
    EXPECT_EQ(watch.seen(), (std::set<std::string>{"CAttributeDlg", "CDBConfigDlg"}));
}

TEST_P(AttributePage, SavingRewritesTheAttributesAndTheirColumns) {
    sql("UPDATE DrAttributes SET A1 = 'kept nowhere'");
    struct Case {
        int templateIndex;
        std::string rows;  // id|name|required after the save
        Strings columns;
    };
    // The required codes are 2, 1, 3 and 4 for the first four attributes, and the fifth, which
    // only the second template has, gets 0. The columns follow the ids, one for each attribute.
    const Case cases[] = {
        {0, "1|工程名称|2\n2|项目号|1\n3|设计人|3\n4|图号|4\n", {"A1", "A2", "A3", "A4"}},
        {1, "1|工程名称|2\n2|项目号|1\n3|设计人|3\n4|图号|4\n5|审核|0\n", {"A1", "A2", "A3", "A4", "A5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.templateIndex);
        driver.Answers({ui::IDOK});
        page([&](ui::Dialog& dlg, ui::GridCtrl&) {
            auto* combo = dlg.Item<ui::ComboBox>(2013);
            combo->SetCurSel(c.templateIndex);
            // Choosing an entry in the list is not enough; this button fills the grid from it, and
            // OK then saves the grid.
            dlg.PressButton(2009);  // fills from the selected template
            dlg.PressButton(ui::IDOK);
        });
        EXPECT_EQ(query("SELECT id, name, required FROM Attributes ORDER BY id"), c.rows);
        EXPECT_EQ(query("SELECT dvalue, atype, length FROM Attributes WHERE id = 1"), "未定义|3|50\n");
        // Each engine is asked in its own way, and the names are compared in lower case because
        // the engines may report them in different case.
        std::string cols = catalog().kind() == zt::EngineKind::Sqlite
                               ? query("SELECT lower(name) FROM pragma_table_info('drattributes') WHERE name LIKE 'A%' ORDER BY cid")
                               : query("SELECT column_name FROM information_schema.columns WHERE table_name = 'drattributes' "
                                       "AND column_name LIKE 'a%' ORDER BY ordinal_position");
        std::string want;
        // Turns "A5" into "a5" and a line break, the form in which query returns a row.
        for (const auto& col : c.columns) want += "a" + col.substr(1) + "\n";
        EXPECT_EQ(cols, want);
    }
    // The template file is unchanged by saves from its templates.
    EXPECT_EQ(win::GetPrivateProfileInt("template", "template_count", 0, templates), 2);
}

// Saved again with the attributes as stored, the page writes nothing: the
// drawings keep their values of them.
TEST_P(AttributePage, SavingTheStoredAttributesAgainKeepsTheDrawingsValues) {
    auto save = [&] {
        driver.Answers({ui::IDOK});
        page([&](ui::Dialog& dlg, ui::GridCtrl&) {
            dlg.Item<ui::ComboBox>(2013)->SetCurSel(0);
            dlg.PressButton(2009);
            dlg.PressButton(ui::IDOK);
        });
    };
    // The first save brings the catalog to the template's attributes, so that the second one finds
    // nothing to change.
    save();
    const std::string rows = query("SELECT id, name, required FROM Attributes ORDER BY id");
    ASSERT_EQ(rows, "1|工程名称|2\n2|项目号|1\n3|设计人|3\n4|图号|4\n");
    // The values go in between the two saves: a second save that made the columns anew would lose
    // them.
    sql("INSERT INTO DrAttributes (fid, sid, pid, A1, A4) VALUES (900, 1, 1, 'Tolvar 大厦', 'J-01')");
    save();
    EXPECT_EQ(query("SELECT id, name, required FROM Attributes ORDER BY id"), rows);
    // The first and the last of the four columns are read, so a rebuilt table would show at either
    // end.
    EXPECT_EQ(query("SELECT A1, A4 FROM DrAttributes WHERE fid = 900"), "Tolvar 大厦|J-01\n");
}

TEST_P(AttributePage, RefusesEmptyAndDuplicateNamesAndKeyRows) {
    const std::string before = query("SELECT id, name, required FROM Attributes ORDER BY id");
    struct Case {
        const char* what;
        int row;
        std::string text;
        Strings messages;
    };
    // The text goes into row 4 after row 3 has been given the name "project", so "PROJECT" is
    // refused as a repeat although the case differs.
    const Case cases[] = {
        {"blanks only", 4, "   ", {"属性名称不能为空（属性名称前后空格为无效字符）！"}},
        {"case only differs", 4, "PROJECT", {"属性名称不能重复！"}},
        // The catalog keeps a name of 100 characters.
        {"8,000 characters", 4, std::string(8000, 'n'), {"属性名称过长，不能超过100个字符!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        driver.ClearMessages();
        // One answer for the refused save and one for the refused deletion, in the order in which
        // the messages are read below.
        driver.Answers({ui::IDOK, ui::IDOK});
        page([&](ui::Dialog& dlg, ui::GridCtrl& grid) {
            grid.SetItemText(3, 1, "project");
            grid.SetItemText(c.row, 1, c.text.c_str());
            dlg.PressButton(ui::IDOK);
            EXPECT_FALSE(dlg.isEnded());
            // A key row cannot go.
            grid.SetFocusCell(2, 1);
            dlg.PressButton(2005);
            // The heading row and four attributes: button 2005 has left row 2 in place.
            EXPECT_EQ(grid.GetRowCount(), 5);
            dlg.PressEscape();
        });
        EXPECT_EQ(driver.MessageTexts()[0], c.messages[0]);
        EXPECT_EQ(driver.MessageTexts()[1], "该属性不能删除！");
    }
    // The renamed rows were only in the grid, and leaving by Escape must not carry them into the
    // catalog.
    EXPECT_EQ(query("SELECT id, name, required FROM Attributes ORDER BY id"), before);
}

TEST_P(AttributePage, WordsOfADrawingBecomeANewExampleTemplate) {
    const std::string drawing = titleDrawing();
    driver.Answers({ui::IDOK});
    page([&](ui::Dialog& dlg, ui::GridCtrl& grid) {
        // Queued from inside the page's handler, because the file dialog opens while the page is
        // still up, at the press of button 2014.
        driver.QueueDialog("CFileDialog", [&](ui::Dialog& f) {
            static_cast<ui::PathChooser&>(f).Choose(drawing);
            f.EndDialog(ui::IDOK);
        });
        dlg.PressButton(2014);
        // The heading row and the four texts of the drawing, the last of them in row 4.
        EXPECT_EQ(grid.GetRowCount(), 5);
        EXPECT_EQ(grid.GetItemText(4, 1), "校对");
        dlg.PressButton(ui::IDOK);
    });
    EXPECT_EQ(query("SELECT name FROM Attributes ORDER BY id"), "工程名称\n项目号\n设计人\n校对\n");
    EXPECT_EQ(win::GetPrivateProfileInt("template", "template_count", 0, templates), 3);
    // The new template is named after its number: the file had 2, so this one is number 3 in the
    // count, the key and the name.
    EXPECT_EQ(win::GetPrivateProfileString("template", "template3", "", templates), "模板3");
    EXPECT_EQ(win::GetPrivateProfileString("模板3", "field4", "", templates), "校对");
}

// Counts of the template file are outside input: one out of range is
// refused when the page reads it, before it drives a loop, and a count at
// the top of int is never grown past it.
TEST_P(AttributePage, CountsOutOfRangeAreRefusedAndChangeNothing) {
    const std::string before = query("SELECT id, name, required FROM Attributes ORDER BY id");
    const std::string bad = "示例模板文件有误：模板或属性的个数超出范围（0到1000）！";
    struct Case {
        const char* what;
        std::string file;
        int templates;  // in the drop-down
    };
    // The first three rows spoil the number of templates, which leaves the list empty. In the last
    // one that number is good and only the number of fields is not, so the template is listed but
    // fills no rows.
    const Case cases[] = {
        {"template_count at the top of int", "[template]\ntemplate_count=2147483647\ntemplate1=建筑\n", 0},
        {"template_count below 0", "[template]\ntemplate_count=-5\ntemplate1=建筑\n", 0},
        {"template_count just past the bound", "[template]\ntemplate_count=1001\ntemplate1=建筑\n", 0},
        {"field_count at the top of int",
         "[template]\ntemplate_count=1\ntemplate1=建筑\n[建筑]\nfield_count=2147483647\nfield1=工程名称\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zt::WriteFile(templates, c.file);
        driver.ClearMessages();
        page([&](ui::Dialog& dlg, ui::GridCtrl& grid) {
            EXPECT_EQ(dlg.Item<ui::ComboBox>(2013)->GetCount(), c.templates);
            // Only the heading row is left.
            EXPECT_EQ(grid.GetRowCount(), 1) << "no attribute rows from a refused count";
            dlg.PressEscape();
        });
        EXPECT_EQ(driver.MessageTexts(), Strings{bad});
        // Reading a bad file must not mend or rewrite it; the count stays as it was found.
        EXPECT_EQ(zt::ReadFile(templates), c.file);
    }
    EXPECT_EQ(query("SELECT id, name, required FROM Attributes ORDER BY id"), before);

    // Words of a drawing are not appended after a count at the top of int:
    // the file stays as it was.
    const std::string file = cases[0].file;
    zt::WriteFile(templates, file);
    const std::string drawing = titleDrawing();
    driver.Answers({ui::IDOK, ui::IDOK});
    page([&](ui::Dialog& dlg, ui::GridCtrl&) {
        driver.QueueDialog("CFileDialog", [&](ui::Dialog& f) {
            static_cast<ui::PathChooser&>(f).Choose(drawing);
            f.EndDialog(ui::IDOK);
        });
        dlg.PressButton(2014);
        dlg.PressButton(ui::IDOK);
    });
    // Compares the whole file, so neither the count nor a section for the drawing's words may have
    // been written.
    EXPECT_EQ(zt::ReadFile(templates), file);
}

TEST_P(AttributePage, AFailedSaveChangesNothing) {
    const std::string before = query("SELECT id, name, required FROM Attributes ORDER BY id");
    // Refuses the new attribute rows, so the save fails at the catalog although the names in the
    // grid are acceptable.
    catalog().refuse("no_attributes", "INSERT", "Attributes");
    driver.Answers({ui::IDOK, ui::IDOK});
    page([&](ui::Dialog& dlg, ui::GridCtrl&) {
        dlg.PressButton(ui::IDOK);
        EXPECT_FALSE(dlg.isEnded());
        dlg.PressEscape();
    });
    // The last message is compared, which leaves room for others before it.
    EXPECT_EQ(driver.MessageTexts().back(), "保存属性设置失败！");
    EXPECT_EQ(query("SELECT id, name, required FROM Attributes ORDER BY id"), before);
    // Column a12 belongs to the table as it was before the save. It must still be there, so a
    // failed save may not have cut the columns down to the new attributes.
    EXPECT_NE(catalog().kind() == zt::EngineKind::Sqlite
                  ? query("SELECT name FROM pragma_table_info('drattributes') WHERE lower(name) = 'a12'")
                  : query("SELECT column_name FROM information_schema.columns WHERE table_name = 'drattributes' AND column_name = 'a12'"),
              "");
    catalog().dropTrigger("no_attributes", "Attributes");
}

// A TEST_P suite needs an instantiation under its own name, so AttributePage has its own line
// although it derives from SetupData.
ZT_INSTANTIATE_ENGINES(SetupData);
ZT_INSTANTIATE_ENGINES(AttributePage);

}  // namespace

namespace {

// The attribute page's grid, as the installer shows it: its two columns fill
// the grid's width, whether the rows fit it or need a scroll bar.
using AttributeGrid = sdtest::Machine;

// Runs all the steps on one open dialog, each starting from the rows the one before it left, and
// measures the columns after each.
TEST_F(AttributeGrid, TheColumnsFillTheGridAsItsRowsComeAndGo) {
    fs::create_directories(install + "/database");
    zt::WriteFile(install + "/database/templates.ini",
                  "[template]\ntemplate_count=1\ntemplate1=建筑\n"
                  "[建筑]\nfield_count=4\nfield1=工程名称\nfield2=项目号\nfield3=设计人\nfield4=图号\n");
    struct Step {
        const char* what;
        std::function<void(ui::Dialog&, ui::GridCtrl&)> act;
    };
    const Step steps[] = {
        {"as opened", [](ui::Dialog&, ui::GridCtrl&) {}},
        {"rows added past the grid's height",
         [](ui::Dialog& dlg, ui::GridCtrl&) {
             // Each press of 2006 adds a row; thirty are meant to exceed the height of the grid,
             // so that it needs a scroll bar.
             for (int i = 0; i < 30; ++i) dlg.PressButton(2006);
         }},
        {"rows deleted again",
         [](ui::Dialog& dlg, ui::GridCtrl& grid) {
             // Deletes from the bottom until the heading and the first four attributes are left,
             // which is where the page refuses to delete.
             while (grid.GetRowCount() > 5) {
                 grid.SetFocusCell(grid.GetRowCount() - 1, 1);
                 dlg.PressButton(2005);
             }
         }},
        {"filled again from the template", [](ui::Dialog& dlg, ui::GridCtrl&) { dlg.PressButton(2009); }},
    };
    // The checks stand inside the handler, so without this flag the test would pass if the dialog
    // never opened.
    bool ran = false;
    driver.QueueDialog("CAttributeDlg", [&](ui::Dialog& dlg) {
        auto& grid = *dlg.Item<ui::GridCtrl>(2008);
        for (const auto& s : steps) {
            SCOPED_TRACE(s.what);
            s.act(dlg, grid);
            // Read again at each step, because a scroll bar that comes or goes changes the width
            // the columns have to fill.
            const int client = grid.GetClientRect().Width();
            EXPECT_GT(client, 225);
            // Exact equality: a smaller sum leaves a bare strip at the edge, and a larger one
            // needs sideways scrolling.
            EXPECT_EQ(grid.GetColumnWidth(0) + grid.GetColumnWidth(1), client);
            // Guards against a sum that is right only because the first column took the room; the
            // names need the second one wide.
            EXPECT_GT(grid.GetColumnWidth(1), 220);
            EXPECT_EQ(grid.GetItemText(0, 1), "属性名称");
        }
        ran = true;
        dlg.PressEscape();
        if (!dlg.isEnded()) dlg.EndDialog(ui::IDCANCEL);
    });
    x.ShowAttributeDlg(install.c_str(), "templates.ini");
    EXPECT_TRUE(ran);
}

}  // namespace
