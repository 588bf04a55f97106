// Connection settings on the embedded engine: where config.ini is found, what
// the strings look like, the per-deliverable defaults and caches.
#include <sys/stat.h>

#include <filesystem>

#include "dataaccess/connection_settings.h"
#include "support.h"
#include "win/paths.h"

namespace {

namespace fs = std::filesystem;
using dataaccess::CAdoDatabase;
namespace profiles = dataaccess::profiles;

// Writes config.ini and dblogin.ini into an isolated environment and checks which connection
// strings, catalogs and failures follow. A ProfileScope selects the deliverable for a block, a
// Server provides a folder of catalogs, and catalogOf() tells which one a connection really
// reached. Strings are often preset to "stale", because a failed build must return 0 and also
// empty its output. Files have to be written before the open that should see them, as some
// profiles keep an earlier string.
const dataaccess::Profile* const kAllProfiles[] = {
    &profiles::Helmdesk, &profiles::Vaultdb,     &profiles::Sheetguard,   &profiles::Sigil,
    &profiles::FolioArx, &profiles::FolioArx2000, &profiles::FolioArx2004, &profiles::Setupdesk};

// An embedded server folder holding the named catalogs.
struct Server {
    zt::TempDir dir{"zunro-srv"};
    // An empty list is allowed and leaves an existing folder without catalogs.
    explicit Server(std::initializer_list<const char*> catalogs) {
        for (const char* c : catalogs) zt::CreateSqliteCatalog(dir.path(), c);
    }
    // The form that the server key takes for the embedded engine.
    std::string value() const { return "sqlite:" + dir.path(); }
};

// Asks the live connection, not the remembered settings, so the database must be open.
std::string catalogOf(CAdoDatabase& db) { return db.GetConnection()->Catalog(); }

// The strings are only built and never opened, so the server path need not exist.
TEST(ConnectionSettings, TemplatesAreFilledInOrder) {
    dt::Isolated env;
    env.writeConfig("[DATABASE]\nserver=sqlite:/srv/z\ndbname=Cat\n");
    env.writeLogin("u", "p");
    std::string cs;
    {
        dt::ProfileScope p(profiles::Helmdesk);
        ASSERT_EQ(dataaccess::BuildConnectString(cs), 1);
        // This profile's template puts login and password first and the server last, while the
        // Sigil one below starts with the server. Values filled in the wrong order would end up
        // under the wrong key.
        EXPECT_EQ(cs, "Provider=SQLOLEDB.1;Persist Security Info=False;User ID=u;Password=p;"
                      "Initial Catalog=Cat;Data Source=sqlite:/srv/z");
        // A storage server of an embedded installation is the folder servers/<name> below the main
        // one. The dbname from config.ini is not used here: the catalog is Zunro_distributed, not
        // Cat.
        ASSERT_EQ(dataaccess::BuildDistributedConnectString(cs, "s1"), 1);
        EXPECT_EQ(cs, "PROVIDER=SQLOLEDB;SERVER=sqlite:/srv/z/servers/s1;UID=u;PWD=p;"
                      "DATABASE=Zunro_distributed");
    }
    {
        dt::ProfileScope p(profiles::Sigil);
        ASSERT_EQ(dataaccess::BuildConnectString(cs), 1);
        EXPECT_EQ(cs, "PROVIDER=SQLOLEDB;SERVER=sqlite:/srv/z;UID=u;PWD=p;DATABASE=Cat");
    }
}

// Processes that share their storage servers (the tests on one cluster)
// may each name a catalog of their own there; only a plain name counts, any
// other leaves the system's own.
TEST(ConnectionSettings, TheStorageServersCatalogIsRenamedOnlyByAPlainName) {
    dt::Isolated env;
    Server server{"Zunro21"};
    // Both names exist on s1, so opening the wrong one would succeed and be noticed by its catalog
    // name.
    for (const char* c : {"Zunro_distributed", "zd_own_1"})
        zt::CreateSqliteCatalog(server.dir.path() + "/servers/s1", c);
    env.writeConfig("[DATABASE]\nserver=" + server.value() + "\n");
    // The limit from both sides: 63 characters are accepted as a name, 64 fall back to the
    // system's own.
    const std::string longest(63, 'a'), tooLong(64, 'a');
    struct Case {
        const char* value;  // nullptr: not set
        std::string catalog;
        // False only for the 63-character name, which is accepted into the string but has no
        // catalog to open.
        bool there;  // the server holds it
    } cases[] = {
        {nullptr, "Zunro_distributed", true}, {"zd_own_1", "zd_own_1", true},
        {"", "Zunro_distributed", true},      {longest.c_str(), longest, false},
        {tooLong.c_str(), "Zunro_distributed", true}, {"zd;Data Source=x", "Zunro_distributed", true},
        {"zd own", "Zunro_distributed", true}, {"../zd", "Zunro_distributed", true},
        {"图档", "Zunro_distributed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(not set)");
        if (c.value) setenv("ZUNRO_DISTRIBUTED_CATALOG", c.value, 1);
        else unsetenv("ZUNRO_DISTRIBUTED_CATALOG");
        EXPECT_EQ(dataaccess::DistributedCatalog(), c.catalog);
        std::string cs;
        ASSERT_EQ(dataaccess::BuildDistributedConnectString(cs, "s1"), 1);
        // DATABASE is the last key, so the text after the last semicolon is the whole pair. Had
        // "zd;Data Source=x" been accepted, this would read "Data Source=x".
        EXPECT_EQ(cs.substr(cs.rfind(';') + 1), "DATABASE=" + c.catalog);
        if (!c.there) continue;
        // New objects for each case, since a database that is already open keeps its catalog.
        CAdoDatabase rw, checked;
        ASSERT_TRUE(rw.OpenDistributedServer("s1"));
        EXPECT_EQ(catalogOf(rw), c.catalog);
        ASSERT_TRUE(checked.OpenDistributedCatalog("s1"));
        EXPECT_EQ(catalogOf(checked), c.catalog);
    }
    // The variable belongs to the whole process and would otherwise reach later tests.
    unsetenv("ZUNRO_DISTRIBUTED_CATALOG");
}

TEST(ConnectionSettings, DefaultCatalogPerDeliverable) {
    dt::Isolated env;
    // Both default catalogs exist and config.ini names none, so the catalog reached depends on the
    // profile alone.
    Server server{"Zunro21", "Zunro1.6"};
    env.writeConfig("[DATABASE]\nserver=" + server.value() + "\n");
    struct Row {
        const dataaccess::Profile* profile;
        const char* catalog;  // nullptr: the open fails
    } rows[] = {{&profiles::Helmdesk, "Zunro21"},  {&profiles::FolioArx, "Zunro21"},
                {&profiles::FolioArx2004, "Zunro21"}, {&profiles::Sigil, "Zunro1.6"},
                {&profiles::Vaultdb, nullptr},     {&profiles::Sheetguard, nullptr}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.profile->name);
        dt::ProfileScope p(*r.profile);
        CAdoDatabase db;
        std::string cs = "stale";
        if (!r.catalog) {
            // The server is configured here; the build fails because the profile has no default
            // catalog and dbname is absent.
            EXPECT_EQ(dataaccess::BuildConnectString(cs), 0);
            EXPECT_EQ(cs, "");
            EXPECT_FALSE(db.Open());
            continue;
        }
        ASSERT_TRUE(db.Open());
        EXPECT_EQ(catalogOf(db), r.catalog);
        std::string name;
        // A successful open also records the catalog name, including one that came from the
        // default.
        dataaccess::GetDbCatalogName(name);
        EXPECT_EQ(name, r.catalog);
    }
}

TEST(ConnectionSettings, WithoutServerEveryOpenFailsSilently) {
    dt::Isolated env;
    Server server{"Zunro21"};
    // In turn: no file at all, no server key, an empty server, and a server in the wrong section.
    const std::string configs[] = {"", "[DATABASE]\ndbname=Zunro21\n",
                                   "[DATABASE]\nserver=\ndbname=Zunro21\n", "[OTHER]\nserver=x\n"};
    for (const auto& ini : configs) {
        for (const auto* profile : kAllProfiles) {
            SCOPED_TRACE(std::string(profile->name) + " with config: " + ini);
            dt::ProfileScope p(*profile);
            // The empty entry stands for a missing file, not for an empty one.
            if (ini.empty()) fs::remove(env.configIni());
            else env.writeConfig(ini);
            ::testing::internal::CaptureStdout();
            ::testing::internal::CaptureStderr();
            CAdoDatabase db;
            // The installer profile is given its install folder by the caller. This test creates
            // no config.ini there, so that open has no server either.
            bool opened = profile->configLookup == dataaccess::ConfigLookup::InstallFolder
                              ? db.Open(dataaccess::InstallFolder{env.root().path() + "/inst"})
                              : db.Open();
            EXPECT_FALSE(opened);
            EXPECT_FALSE(db.IsOpen());
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
            std::string cs = "stale";
            EXPECT_EQ(dataaccess::BuildConnectString(cs), 0);
            EXPECT_EQ(cs, "");
        }
    }
}

TEST(ConnectionSettings, ServerNameIsEmptyBeforeAnyBuildAndAsReadAfter) {
    dt::Isolated env;
    std::string server = "stale";
    // Before any build the getter must overwrite the caller's text with an empty string, not leave
    // it alone.
    dataaccess::GetDbServerName(server);
    EXPECT_EQ(server, "");
    dataaccess::GetDbCatalogName(server);
    EXPECT_EQ(server, "");

    // A relative embedded folder is taken from config.ini's folder, yet reported as read.
    zt::CreateSqliteCatalog(env.configDir() + "/data", "Zunro21");
    env.writeConfig("[DATABASE]\nserver=sqlite:data\n");
    CAdoDatabase db;
    ASSERT_TRUE(db.Open());
    dataaccess::GetDbServerName(server);
    // The value as written in the file comes back, without the folder it was resolved against.
    EXPECT_EQ(server, "sqlite:data");
}

TEST(ConnectionSettings, LoginValuesCannotAddKeys) {
    dt::Isolated env;
    // The catalog "evil" really exists, so a key smuggled in through the login would open without
    // error and be seen in the catalog name.
    Server server{"Real", "evil"};
    env.writeConfig("[DATABASE]\nserver=" + server.value() + "\ndbname=Real\n");
    // The password mixes a semicolon with both kinds of quote, so quoting with either one alone is
    // not enough.
    env.writeLogin("who;Initial Catalog=evil", "pw\";Initial Catalog=evil;x='");
    // These two profiles use different templates, with the login placed differently in each.
    for (const auto* profile : {&profiles::Helmdesk, &profiles::Sigil}) {
        dt::ProfileScope p(*profile);
        CAdoDatabase db;
        ASSERT_TRUE(db.Open()) << profile->name;
        EXPECT_EQ(catalogOf(db), "Real");
    }
    // The getters return the values exactly as written; any quoting belongs to the connection
    // string.
    EXPECT_EQ(dataaccess::GetDbLoginName(), "who;Initial Catalog=evil");
    EXPECT_EQ(dataaccess::GetDbPassword(), "pw\";Initial Catalog=evil;x='");
}

TEST(ConnectionSettings, LoginFileHonouredOnlyWhenPrivate) {
    dt::Isolated env;
    env.writeConfig("[DATABASE]\nserver=sqlite:/nowhere\n");
    EXPECT_EQ(dataaccess::GetDbLoginName(), "dalvecer");  // no file
    EXPECT_EQ(dataaccess::GetDbPassword(), "");
    env.writeLogin("alice", "s3cret", 0600);
    EXPECT_EQ(dataaccess::GetDbLoginName(), "alice");
    EXPECT_EQ(dataaccess::GetDbPassword(), "s3cret");
    // Group read, read by others, and group read with write. Any of them rejects the whole file,
    // so the login falls back together with the password.
    for (int mode : {0640, 0604, 0660}) {
        env.writeLogin("alice", "s3cret", mode);
        EXPECT_EQ(dataaccess::GetDbLoginName(), "dalvecer") << std::oct << mode;
        EXPECT_EQ(dataaccess::GetDbPassword(), "") << std::oct << mode;
    }
    // A link to a private file is not the file.
    const std::string real = env.root().path() + "/real.ini";
    zt::WriteFile(real, "[DATABASE]\nlogin=bob\npassword=x\n");
    // The target gets a mode that would be accepted, which leaves the link as the only reason for
    // refusal.
    chmod(real.c_str(), 0600);
    // The symlink cannot be created while the earlier file is still there.
    fs::remove(env.configDir() + "/dblogin.ini");
    fs::create_symlink(real, env.configDir() + "/dblogin.ini");
    EXPECT_EQ(dataaccess::GetDbLoginName(), "dalvecer");
    // An empty login keeps the default name.
    fs::remove(env.configDir() + "/dblogin.ini");
    env.writeLogin("", "pw");
    EXPECT_EQ(dataaccess::GetDbLoginName(), "dalvecer");
    // Login and password are taken separately: an empty login falls back to the default name while
    // the password from the file still counts.
    EXPECT_EQ(dataaccess::GetDbPassword(), "pw");
}

TEST(ConnectionSettings, ConfigFolderPerLookup) {
    dt::Isolated env;
    std::string dir;
    ASSERT_GT(dataaccess::GetConfigDir(dir), 0);
    EXPECT_EQ(dir, env.configDir() + "/");  // ZUNRO_CONFIG_DIR moves config.ini
    // Needed before the loop, because the variable takes precedence over the folder lookup.
    unsetenv("ZUNRO_CONFIG_DIR");
    const std::string exeDir = win::FolderOf(win::ExecutablePath());
    for (const auto* profile : kAllProfiles) {
        dt::ProfileScope p(*profile);
        // No deliverable module is loaded here: the named lookups fall back to
        // the program, and the own-module lookup finds this program too.
        ASSERT_GT(dataaccess::GetConfigDir(dir), 0);
        EXPECT_EQ(dir, exeDir) << profile->name;
    }
    // The trailing slash of the install folder is not doubled: "/opt/zunro/" gives
    // "/opt/zunro/bin/".
    ASSERT_GT(dataaccess::GetConfigDir(dir, dataaccess::InstallFolder{"/opt/zunro/"}), 0);
    EXPECT_EQ(dir, "/opt/zunro/bin/");
}

TEST(ConnectionSettings, OpenConnectionIgnoresChangedConfig) {
    dt::Isolated env;
    Server server{"Zunro21"};
    env.writeConfig("[DATABASE]\nserver=" + server.value() + "\n");
    for (const auto* profile : kAllProfiles) {
        SCOPED_TRACE(profile->name);
        dt::ProfileScope p(*profile);
        // This one profile finds config.ini through a folder passed to Open, so both the file's
        // place and the call differ for it.
        const bool installer = profile->configLookup == dataaccess::ConfigLookup::InstallFolder;
        const dataaccess::InstallFolder inst{env.root().path() + "/inst"};
        // The installer reads <install>/bin/config.ini itself.
        const std::string ini = installer ? inst.path + "/bin/config.ini" : env.configIni();
        if (installer) {
            fs::create_directories(inst.path + "/bin");
            // While set, the variable would move config.ini away from the install folder.
            unsetenv("ZUNRO_CONFIG_DIR");
        }
        // Written again for each profile, since the pass before left a server that does not exist.
        zt::WriteFile(ini, "[DATABASE]\nserver=" + server.value() + "\ndbname=Zunro21\n");
        CAdoDatabase db;
        auto openDefault = [&] { return installer ? db.Open(inst) : db.Open(); };
        ASSERT_TRUE(openDefault());
        // Points the file at nothing while the connection is open; a second open that read it
        // again could not reach Zunro21.
        zt::WriteFile(ini, "[DATABASE]\nserver=sqlite:/nowhere\ndbname=none\n");
        // Profiles with this flag answer a repeated open with success. The others report failure,
        // but the existing connection survives in both cases, as checked below.
        if (profile->openTestsIsOpen) {
            EXPECT_TRUE(openDefault());
        } else {
            EXPECT_FALSE(openDefault());  // an open connection cannot be opened again
        }
        EXPECT_TRUE(db.IsOpen());
        EXPECT_EQ(catalogOf(db), "Zunro21");
        // Set again for the next profile, which finds config.ini through it unless it is the
        // installer.
        setenv("ZUNRO_CONFIG_DIR", env.configDir().c_str(), 1);
    }
}

TEST(ConnectionSettings, CachedStringsPerDeliverable) {
    dt::Isolated env;
    // Neither failure below comes from a missing catalog A, which exists on both servers; the
    // broken file lacks a server instead.
    Server first{"Zunro21", "A"};
    Server second{"A"};
    const std::string good = "[DATABASE]\nserver=" + first.value() + "\ndbname=A\n";
    const std::string moved = "[DATABASE]\nserver=" + second.value() + "\ndbname=A\n";
    const std::string broken = "[DATABASE]\nserver=\ndbname=A\n";

    {  // The library fills its cache once and rebuilds only when asked.
        dt::ProfileScope p(profiles::Vaultdb);
        env.writeConfig(broken);
        CAdoDatabase db;
        EXPECT_FALSE(db.Open());  // an empty cache stays empty and is tried again
        env.writeConfig(good);
        ASSERT_TRUE(db.Open());
        db.Close();
        env.writeConfig(broken);
        // Config.ini has no server by now, so this can succeed only with the string kept from the
        // open before.
        ASSERT_TRUE(db.Open());  // the cached string
        db.Close();
        // Passing true forces a rebuild from config.ini, which shows that the cached string is not
        // used as a fallback.
        EXPECT_FALSE(db.Open(true));
        env.writeConfig(moved);
        ASSERT_TRUE(db.Open(true));
        EXPECT_EQ(db.GetConnection()->Catalog(), "A");
    }
    {  // Sheetguard keeps the string of its first successful open.
        dt::ProfileScope p(profiles::Sheetguard);
        // The string can be built here but the catalog is missing. That failed open must not fix
        // the string, or the next one would fail as well.
        env.writeConfig("[DATABASE]\nserver=" + first.value() + "\ndbname=nosuch\n");
        CAdoDatabase db;
        EXPECT_FALSE(db.Open());
        env.writeConfig(good);
        ASSERT_TRUE(db.Open());
        db.Close();
        env.writeConfig(broken);
        // The first success has fixed the string, so the missing server in config.ini no longer
        // matters.
        EXPECT_TRUE(db.Open());
    }
    {  // Without a cache every open reads config.ini afresh.
        dt::ProfileScope p(profiles::Helmdesk);
        env.writeConfig(good);
        CAdoDatabase db;
        ASSERT_TRUE(db.Open());
        db.Close();
        env.writeConfig(broken);
        // The same object opened moments ago; the failure shows that nothing was kept from that
        // open.
        EXPECT_FALSE(db.Open());
    }
}

TEST(ConnectionSettings, DistributedServersOfAnEmbeddedInstallation) {
    dt::Isolated env;
    Server server{"Zunro21"};
    zt::CreateSqliteCatalog(server.dir.path() + "/servers/s1", "Zunro_distributed");
    env.writeConfig("[DATABASE]\nserver=" + server.value() + "\n");
    {
        CAdoDatabase db;
        // The connection made here is reused by the two opens below, even for "../x", which is
        // refused on a closed database further down.
        ASSERT_TRUE(db.OpenDistributedServer("s1"));
        EXPECT_EQ(catalogOf(db), "Zunro_distributed");
        // Kept while open, whatever server is named.
        EXPECT_TRUE(db.OpenDistributedServer("other"));
        EXPECT_TRUE(db.OpenDistributedServer("../x"));
        EXPECT_EQ(catalogOf(db), "Zunro_distributed");
    }
    {
        CAdoDatabase db;
        ASSERT_TRUE(db.OpenDistributedCatalog("s1"));
        EXPECT_EQ(catalogOf(db), "Zunro_distributed");
    }
    {
        CAdoDatabase main;
        ASSERT_TRUE(main.Open());
        // Returns true because the database is open, yet it stays on the main catalog. To reach a
        // storage server a caller needs a CAdoDatabase that is not already open.
        EXPECT_TRUE(main.OpenDistributedServer("s1"));
        EXPECT_EQ(catalogOf(main), "Zunro21");
    }
    // Only a plain folder name is accepted. "../servers/s1" would lead to the s1 folder that does
    // exist, so it is the check of the name that has to refuse it.
    for (const char* bad : {"", "..", ".", "a/b", "a\\b", "../servers/s1", "s\n1", "s\x01", "sqlite:/tmp"}) {
        SCOPED_TRACE(bad);
        CAdoDatabase db;
        EXPECT_FALSE(db.OpenDistributedServer(bad));
        EXPECT_FALSE(db.OpenDistributedCatalog(bad));
        std::string cs = "stale";
        EXPECT_EQ(dataaccess::BuildDistributedConnectString(cs, bad), 0);
        EXPECT_EQ(cs, "");
    }
    // A server without the catalog fails, and no catalog appears.
    CAdoDatabase db;
    EXPECT_FALSE(db.OpenDistributedCatalog("s2"));
    EXPECT_FALSE(db.OpenDistributedServer("s2"));
    // SQLite creates a missing database file on a plain open, so a failed open must also be shown
    // to leave no file behind.
    EXPECT_FALSE(fs::exists(server.dir.path() + "/servers/s2/Zunro_distributed.sqlite"));
}

TEST(ConnectionSettings, MissingCatalogIsNotCreated) {
    dt::Isolated env;
    // Starts as an empty folder, so anything found in it later was put there by the open.
    Server server{};
    env.writeConfig("[DATABASE]\nserver=" + server.value() + "\ndbname=Nosuch\n");
    CAdoDatabase db;
    EXPECT_FALSE(db.Open());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_TRUE(fs::is_empty(server.dir.path()));
    // The object stays usable.
    zt::CreateSqliteCatalog(server.dir.path(), "Nosuch");
    // Neither the object nor config.ini has changed since the failure; only the catalog is new.
    EXPECT_TRUE(db.Open());
}

}  // namespace
