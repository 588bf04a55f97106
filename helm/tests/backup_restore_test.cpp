// Backup and restore of the catalog and the stored drawing files: the log's
// layout byte for byte, the percentages from 0 to 100 over a library of a few
// hundred drawings, keep-existing restores, a crafted log that points outside
// the backup's roots, a catalog that others have open, backed-up catalogs
// that cannot serve, and a backup into a folder that is full.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "admin/catalogs.h"
#include "admin/content_list.h"
#include "admin/digest.h"
#include "admin/system_settings.h"
#include "adodb/adodb.h"
#include "helm_support.h"
#include "win/files.h"

namespace fs = std::filesystem;

namespace ht {
namespace {

using Dump = CatalogDump;

constexpr const char* kHeader = "原系统文件名(包括系统路径)\t现文件名(包括相对路径)\t备份时间\n";
constexpr int kDrawings = 300;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        out.push_back(text.substr(at, nl - at));
    return out;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    for (size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
        out.push_back(line.substr(at, tab - at));
    out.push_back(line.substr(at));
    return out;
}

class BackupRestore : public HelmTest {
protected:
    void SetUp() override {
        HelmTest::SetUp();
        if (IsSkipped()) return;
        helm::SetSchemaDir(zt::BinDir() + "schema");
        ASSERT_TRUE(helm::ReadMainServer(server_));
        store_ = dir_.path() + "/store";
        backup_ = dir_.path() + "/backup";
        fs::create_directories(store_ + "/Files");
        fs::create_directories(backup_);
        exec("INSERT INTO pathtab (pathid, cwdpath, zu_type) VALUES (?, ?, 0)", {7, store_});
        exec("INSERT INTO pathtab (pathid, cwdpath, zu_type) VALUES (?, ?, 2)", {8, dir_.path() + "/other"});
    }
    // Drawings 1..n of version fid % 3 (0 leaves the underscore out), each a file.
    void library(int n) {
        std::string rows;
        for (int fid = 1; fid <= n; ++fid) {
            rows += (rows.empty() ? "" : ", ") + ("(" + std::to_string(fid) + ", 1, " + std::to_string(fid % 3) + ", 'dxf')");
            zt::WriteFile(store_ + "/Files/" + storedName(fid), "drawing " + std::to_string(fid));
        }
        exec("INSERT INTO drfiles (fid, pid, lastversion, fileext) VALUES " + rows);
    }
    static std::string storedName(int fid) {
        return fid % 3 == 0 ? "F" + std::to_string(fid) + ".dxf"
                            : "F" + std::to_string(fid) + "_" + std::to_string(fid % 3) + ".dxf";
    }
    helm::StatusText recorder() {
        return [this](const std::string& t) { shown_.push_back(t); };
    }
    // The percentages shown, in order; every one is "已完成%d%%".
    std::vector<int> percents() const {
        std::vector<int> out;
        for (const auto& t : shown_) {
            int p = -1;
            EXPECT_EQ(std::sscanf(t.c_str(), "已完成%d%%", &p), 1) << t;
            out.push_back(p);
        }
        return out;
    }
    static void expectClimbing(const std::vector<int>& p) {
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(p.front(), 0);
        EXPECT_EQ(p.back(), 100);
        for (size_t i = 1; i < p.size(); ++i) EXPECT_LE(p[i - 1], p[i]) << i;
    }

    zt::TempDir dir_;
    helm::MainServer server_;
    std::string store_, backup_;
    std::vector<std::string> shown_;
};

TEST_P(BackupRestore, DatabaseOnlyBackupWritesTheLogAndACatalogCopy) {
    library(2);
    const helm::BackupResult r = helm::g_sysSettings.Backup(backup_.c_str(), true, nullptr, recorder());
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(percents(), (std::vector<int>{0, 100}));
    const std::string log = zt::ReadFile(backup_ + "/Backup.dat");
    ASSERT_EQ(log.rfind(kHeader, 0), 0u);
    const auto ls = lines(log);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(log.back(), '\n');
    // The log and the list name every file of the system: the owner's alone.
    for (const char* file : {"/Backup.dat", "/Backup.list"})
        EXPECT_EQ(fs::status(backup_ + file).permissions(), fs::perms::owner_read | fs::perms::owner_write) << file;
    const auto f = fields(ls[1]);
    ASSERT_EQ(f.size(), 3u);
    EXPECT_EQ(f[1], "Database/" + server_.catalog + ".sqlite");
    EXPECT_FALSE(f[2].empty());
    // The copy is a catalog of its own with the same rows.
    helm::MainServer copy = server_;
    copy.source = "sqlite:" + backup_ + "/Database";
    auto c = helm::OpenCatalog(copy, server_.catalog);
    EXPECT_EQ(helm::CountRows(*c, "drfiles").rows, 2);
    EXPECT_EQ(helm::CountRows(*c, "users").rows, helm::CountRows(*helm::OpenCatalog(server_, server_.catalog), "users").rows);
    c->Close();
}

// Bytes changed inside the drawings' pages of a backed-up catalog (which the
// engine's own checks do not see) and a changed drawing file are found
// against the backup's list: the restore copies nothing and names them; the
// intact backup restores, and one made without a list restores unchecked.
TEST_P(BackupRestore, ADamagedBackupIsRefusedNamingTheAlteredDrawings) {
    library(3);
    exec("UPDATE drfiles SET name = 'L2' WHERE fid = 2");
    constexpr size_t kSize = 40000;
    for (int i = 1; i <= 20; ++i) {
        const auto bytes = DrawingBytes(i, kSize);
        exec("INSERT INTO drfiles (fid, name, pid, lastversion, fileext) VALUES (?, ?, 1, 1, 'dwg')",
             {100 + i, "D" + std::to_string(i)});
        exec("INSERT INTO drfilehistory (fid, version, fblob) VALUES (?, 1, ?)",
             {100 + i, adodb::Variant::Blob(adodb::Bytes(bytes.begin(), bytes.end()))});
    }
    ASSERT_TRUE(helm::g_sysSettings.Backup(backup_.c_str(), false, nullptr, {}).ok());
    ASSERT_TRUE(fs::exists(backup_ + "/Backup.list"));
    const std::string dbLine = "Database/" + server_.catalog + ".sqlite";
    const std::string catalogFile = backup_ + "/" + dbLine;
    const std::string intact = zt::ReadFile(catalogFile);
    for (int i : {4, 9}) ASSERT_TRUE(DamageInFile(catalogFile, DrawingBytes(i, kSize), kSize / 2)) << i;
    EXPECT_EQ(helm::BackupCatalogProblem(catalogFile).find("完整性"), std::string::npos);
    zt::WriteFile(backup_ + "/7/Files/F2_2.dxf", "drawing 2, altered");

    // The live system changed since; a refused restore leaves it so.
    exec("DELETE FROM drfiles WHERE fid = 3");
    fs::remove(store_ + "/Files/F3.dxf");
    const Dump live = DumpCatalog(server_, server_.catalog);
    helm::RestoreResult r = helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {});
    EXPECT_EQ(r.copied, 0);
    EXPECT_FALSE(r.whole());
    EXPECT_EQ(r.altered, (std::vector<std::string>{"D4 (1)", "D9 (1)", "L2 (7/Files/F2_2.dxf)", dbLine}));
    EXPECT_EQ(DumpCatalog(server_, server_.catalog), live);
    EXPECT_FALSE(fs::exists(store_ + "/Files/F3.dxf"));

    // The backup as it was written restores, checked.
    zt::WriteFile(catalogFile, intact);
    zt::WriteFile(backup_ + "/7/Files/F2_2.dxf", "drawing 2");
    r = helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {});
    EXPECT_TRUE(r.whole());
    EXPECT_FALSE(r.unchecked);
    EXPECT_TRUE(r.altered.empty());
    EXPECT_EQ(r.copied, 4);
    EXPECT_EQ(count("drfiles", "fid = 3"), 1);
    EXPECT_EQ(zt::ReadFile(store_ + "/Files/F3.dxf"), "drawing 3");

    // Without its list the backup cannot be checked: restored only when the
    // question, asked before anything is copied, is answered yes.
    fs::remove(backup_ + "/Backup.list");
    exec("DELETE FROM drfiles WHERE fid = 3");
    fs::remove(store_ + "/Files/F3.dxf");
    const Dump changed = DumpCatalog(server_, server_.catalog);
    int asked = 0;
    for (const auto& confirm : std::vector<std::function<bool()>>{{}, [&] { return ++asked, false; }}) {
        r = helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {}, confirm);
        EXPECT_TRUE(r.declined);
        EXPECT_EQ(r.copied, 0);
        EXPECT_EQ(DumpCatalog(server_, server_.catalog), changed);
        EXPECT_FALSE(fs::exists(store_ + "/Files/F3.dxf"));
    }
    EXPECT_EQ(asked, 1);
    r = helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {}, [&] { return ++asked, true; });
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(r.declined);
    EXPECT_TRUE(r.whole());
    EXPECT_TRUE(r.unchecked);
    EXPECT_EQ(count("drfiles", "fid = 3"), 1);
    EXPECT_EQ(zt::ReadFile(store_ + "/Files/F3.dxf"), "drawing 3");
    // A list that is no list is damage too.
    zt::WriteFile(backup_ + "/Backup.list", "zunro-contents 1\nfile\tx\t\tnot a length\n");
    r = helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {});
    EXPECT_EQ(r.copied, 0);
    EXPECT_EQ(r.altered.size(), 1u);
}

TEST_P(BackupRestore, FullBackupAndRestoreOfALibraryClimbToAHundred) {
    library(kDrawings);
    ASSERT_TRUE(helm::g_sysSettings.Backup(backup_.c_str(), false, nullptr, recorder()).ok());
    expectClimbing(percents());
    EXPECT_EQ(shown_.size(), size_t(kDrawings) + 1);

    const std::string log = zt::ReadFile(backup_ + "/Backup.dat");
    const auto ls = lines(log);
    ASSERT_EQ(ls.size(), size_t(kDrawings) + 2);
    const std::string time = fields(ls[1])[2];
    for (size_t i = 2; i < ls.size(); ++i) {
        const auto f = fields(ls[i]);
        ASSERT_EQ(f.size(), 3u) << ls[i];
        EXPECT_EQ(f[2], time);  // one time text on every line
        EXPECT_EQ(f[0], store_ + "/Files/" + f[1].substr(8));
        EXPECT_EQ(f[1].rfind("7/Files/F", 0), 0u) << f[1];
        EXPECT_EQ(f[1].find("_0"), std::string::npos);
    }
    EXPECT_EQ(zt::ReadFile(backup_ + "/7/Files/F3.dxf"), "drawing 3");
    EXPECT_EQ(zt::ReadFile(backup_ + "/7/Files/F4_1.dxf"), "drawing 4");
    EXPECT_FALSE(fs::exists(backup_ + "/8"));  // a path of another kind is not backed up

    // Keep-existing: the catalog and the missing drawings only.
    fs::remove(store_ + "/Files/F3.dxf");
    zt::WriteFile(store_ + "/Files/F4_1.dxf", "changed");
    exec("DELETE FROM drfiles WHERE fid = 1");
    shown_.clear();
    helm::RestoreResult r = helm::g_sysSettings.Restore(backup_.c_str(), true, nullptr, recorder());
    EXPECT_EQ(r.copied, 2);
    EXPECT_TRUE(r.refused.empty());
    EXPECT_TRUE(r.catalogRefusal.empty());
    expectClimbing(percents());
    EXPECT_EQ(zt::ReadFile(store_ + "/Files/F3.dxf"), "drawing 3");
    EXPECT_EQ(zt::ReadFile(store_ + "/Files/F4_1.dxf"), "changed");
    EXPECT_EQ(count("drfiles", "fid = 1"), 1);  // the catalog came back
    // Over an intact system a keep-existing restore copies the catalog only.
    EXPECT_EQ(helm::g_sysSettings.Restore(backup_.c_str(), true, nullptr, {}).copied, 1);
    EXPECT_EQ(zt::ReadFile(store_ + "/Files/F4_1.dxf"), "changed");

    // Replace-all: every file.
    shown_.clear();
    r = helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, recorder());
    EXPECT_EQ(r.copied, kDrawings + 1);
    expectClimbing(percents());
    EXPECT_EQ(zt::ReadFile(store_ + "/Files/F4_1.dxf"), "drawing 4");
}

TEST_P(BackupRestore, ACraftedLogChangesNothingOutsideItsRoots) {
    library(1);
    const std::string outside = dir_.path() + "/outside";
    fs::create_directories(outside);
    fs::create_directories(backup_ + "/7/Files");
    zt::WriteFile(backup_ + "/7/Files/F1_1.dxf", "from backup");
    zt::WriteFile(dir_.path() + "/secret", "secret");
    const std::string t = "\t2026-1-2 3:04:05\n";
    std::string log = kHeader;
    for (const std::string& relative : {std::string("../secret"), dir_.path() + "/secret", std::string("7/Files/../../secret"),
                                        std::string("9/Files/F1_1.dxf"), std::string("7/F1_1.dxf"),
                                        std::string("Database/other.sqlite"), std::string("7/Files/")})
        log += outside + "/planted" + "\t" + relative + t;
    // The logged system path is not where a file goes.
    log += outside + "/planted\t7/Files/F1_1.dxf" + t;
    zt::WriteFile(backup_ + "/Backup.dat", log);

    const helm::RestoreResult r =
        helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {}, [] { return true; });
    EXPECT_EQ(r.copied, 1);
    EXPECT_EQ(r.refused.size(), 7u);
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(zt::ReadFile(store_ + "/Files/F1_1.dxf"), "from backup");
    EXPECT_EQ(zt::ReadFile(dir_.path() + "/secret"), "secret");
}

// On a server the other session may be of another login, which shows this
// program only that it is a user's: it is seen all the same, and named.
TEST_P(BackupRestore, TheCatalogIsNotReplacedWhileAnotherSessionHasItOpen) {
    library(1);
    ASSERT_TRUE(helm::g_sysSettings.Backup(backup_.c_str(), true, nullptr, {}).ok());
    exec("DELETE FROM drfiles");
    {
        adodb::ConnectionPtr other;  // another workstation
        std::string named;
        if (server_.sqlite()) {
            other = helm::OpenCatalog(server_, server_.catalog);
        } else {
            const auto pg = zt::TestPg();
            ASSERT_TRUE(pg);
            exec("GRANT CONNECT ON DATABASE \"" + server_.catalog + "\" TO zunro_test_other");
            other = adodb::Connection::Create();
            other->Open(zt::ConnectionString(pg->serverValue(), "zunro_test_other", pg->password, server_.catalog));
            auto rs = adodb::Recordset::Create();
            rs->Open("SELECT pg_backend_pid()", other);
            named = "(pid " + std::to_string(rs->Fields(0L).Value().AsI4()) + " of zunro_test_other)";
            rs->Close();
        }
        const helm::RestoreResult r = helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {});
        EXPECT_EQ(r.copied, 0);
        EXPECT_EQ(r.catalogRefusal, "其他工作站正在使用数据库" + named + ",无法还原数据库文件!");
        EXPECT_EQ(count("drfiles"), 0);
        other->Close();
    }
    adodb::DrainPool();
    const helm::RestoreResult r = helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {});
    EXPECT_EQ(r.copied, 1);
    EXPECT_TRUE(r.catalogRefusal.empty());
    EXPECT_EQ(count("drfiles"), 1);
}

TEST_P(BackupRestore, ALogWithAnEmptySecondLineOrNoLogRestoresNothing) {
    EXPECT_EQ(helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {}).copied, 0);
    zt::WriteFile(backup_ + "/Backup.dat", std::string(kHeader) + "\nx\t7/Files/F1.dxf\tt\n");
    EXPECT_EQ(helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {}).copied, 0);
}

// Opens the catalog copy of a backup folder.
adodb::ConnectionPtr openBackup(const helm::MainServer& server, const std::string& folder) {
    helm::MainServer copy = server;
    copy.source = "sqlite:" + folder + "/Database";
    return helm::OpenCatalog(copy, server.catalog);
}

// Overwrites the root pages of seven tables of an embedded catalog file.
void damagePages(const helm::MainServer& server, const std::string& folder) {
    std::vector<long> pages;
    {
        auto c = openBackup(server, folder);
        auto rs = adodb::Recordset::Create();
        rs->Open("SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name IN ('users', 'projects', "
                 "'drfiles', 'setupdesk', 'rights', 'roles', 'pathtab')",
                 c);
        for (; !rs->adoEOF(); rs->MoveNext()) pages.push_back(rs->Fields(0L).Value().AsI4());
        rs->Close();
        c->Close();
    }
    adodb::DrainPool();
    ASSERT_EQ(pages.size(), 7u);
    const std::string file = folder + "/Database/" + server.catalog + ".sqlite";
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    unsigned char header[18] = {};
    f.read(reinterpret_cast<char*>(header), sizeof header);
    // The header writes 65536 as 1.
    const long stored = header[16] << 8 | header[17];
    const long pageSize = stored == 1 ? 65536 : stored;
    ASSERT_GE(pageSize, 512);
    const std::string junk(static_cast<size_t>(pageSize), '\xA5');
    for (long page : pages) {
        f.seekp((page - 1) * pageSize);
        f.write(junk.data(), pageSize);
    }
    ASSERT_TRUE(f.good());
}

void inBackup(const helm::MainServer& server, const std::string& folder, const std::string& sql) {
    auto c = openBackup(server, folder);
    c->Execute(sql);
    c->Close();
    adodb::DrainPool();
}

// A backed-up catalog that cannot take the live one's place is refused with
// its reason before the live catalog is touched; a good one restores.
TEST_P(BackupRestore, ABackedUpCatalogThatCannotServeIsRefusedAndTheLiveOneKept) {
    library(3);
    struct Case {
        std::string what;
        std::function<void(const std::string& folder)> spoil;
        std::string reason;  // what the refusal begins with
    };
    const std::string noManager = "备份的数据库文件中没有系统管理员用户,还原后将无人能够登录,没有还原数据库!";
    const std::vector<Case> cases = {
        {"damaged pages", [&](const std::string& folder) { damagePages(server_, folder); },
         "备份的数据库文件已损坏(完整性检查未通过),没有还原数据库!"},
        {"an empty catalog file",
         [&](const std::string& folder) { fs::resize_file(folder + "/Database/" + server_.catalog + ".sqlite", 0); },
         "备份的数据库文件缺少"},
        {"no users", [&](const std::string& folder) { inBackup(server_, folder, "DELETE FROM users"); }, noManager},
        {"no system manager",
         [&](const std::string& folder) { inBackup(server_, folder, "UPDATE users SET priority = 2"); }, noManager},
        {"a table missing", [&](const std::string& folder) { inBackup(server_, folder, "DROP TABLE drfiles"); },
         "备份的数据库文件缺少1个数据表(drfiles),没有还原数据库!"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const std::string folder = backup_ + "/" + std::to_string(i);
        fs::create_directories(folder);
        ASSERT_TRUE(helm::g_sysSettings.Backup(folder.c_str(), true, nullptr, {}).ok()) << c.what;
        c.spoil(folder);
        exec("INSERT INTO drfiles (fid, pid, lastversion, fileext) VALUES (?, 1, 1, 'dxf')", {int(100 + i)});
        const CatalogDump before = DumpCatalog(server_, server_.catalog);
        // The backup's list finds each first; without it (a backup of an
        // earlier build) the catalog's own checks refuse it.
        const helm::RestoreResult listed = helm::g_sysSettings.Restore(folder.c_str(), false, nullptr, {});
        EXPECT_EQ(listed.copied, 0) << c.what;
        EXPECT_EQ(listed.altered.empty() ? "" : listed.altered.back(), "Database/" + server_.catalog + ".sqlite")
            << c.what;
        fs::remove(folder + "/Backup.list");
        const helm::RestoreResult r =
            helm::g_sysSettings.Restore(folder.c_str(), false, nullptr, {}, [] { return true; });
        EXPECT_TRUE(r.unchecked) << c.what;
        EXPECT_EQ(r.copied, 0) << c.what;
        EXPECT_EQ(r.catalogRefusal.rfind(c.reason, 0), 0u) << c.what << ": " << r.catalogRefusal;
        EXPECT_FALSE(r.whole()) << c.what;
        EXPECT_EQ(DumpCatalog(server_, server_.catalog), before) << c.what;
        if (GetParam() == zt::EngineKind::Sqlite) {
            EXPECT_EQ(row("PRAGMA integrity_check", 1), (std::vector<std::string>{"ok"})) << c.what;
        }
        EXPECT_GE(count("users", "priority = 1"), 1) << c.what;  // one can still log in
    }

    const std::string good = backup_ + "/good";
    fs::create_directories(good);
    ASSERT_TRUE(helm::g_sysSettings.Backup(good.c_str(), true, nullptr, {}).ok());
    exec("DELETE FROM drfiles");
    const helm::RestoreResult r = helm::g_sysSettings.Restore(good.c_str(), false, nullptr, {});
    EXPECT_TRUE(r.whole()) << r.catalogRefusal;
    EXPECT_EQ(r.copied, 1);
    EXPECT_EQ(count("drfiles"), 3 + int(cases.size()));
}

// A folder that fills up while the catalog is copied into it holds no
// marker afterwards: it never passes for a backup.
TEST_P(BackupRestore, ADatabaseOnlyBackupIntoAFullFolderLeavesNoMarker) {
    library(2);
    const int status = RunInChild([&] {
        // Files grow no further than a few blocks, as on a full disk.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64 * 1024, 64 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 9;
        const helm::BackupResult r = helm::g_sysSettings.Backup(backup_.c_str(), true, nullptr, {});
        return (r.databaseCopied ? 1 : 0) | (r.logWritten ? 2 : 0) | (r.abandoned ? 4 : 0);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(helm::IsExistedFile(backup_ + "/Backup.dat"));
    EXPECT_FALSE(fs::exists(backup_ + "/Backup.dat.part"));
    EXPECT_EQ(helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {}).copied, 0);
    // With room again the same folder takes a backup.
    EXPECT_TRUE(helm::g_sysSettings.Backup(backup_.c_str(), true, nullptr, {}).ok());
    EXPECT_TRUE(helm::IsExistedFile(backup_ + "/Backup.dat"));
}

// A backup killed while it copies the drawings leaves neither a marker nor
// the part of one in its folder, and the folder takes the next backup.
TEST_P(BackupRestore, ABackupKilledMidwayLeavesNoPartOfItsMarker) {
    library(3);
    const int status = RunInChild([&] {
        helm::g_sysSettings.Backup(backup_.c_str(), false, nullptr, [](const std::string& shown) {
            // Killed at the first drawing copied.
            if (shown != "已完成0%") std::_Exit(7);
        });
        return 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 7);
    EXPECT_FALSE(fs::exists(backup_ + "/Backup.dat.part"));
    EXPECT_FALSE(fs::exists(backup_ + "/Backup.dat"));
    EXPECT_TRUE(helm::g_sysSettings.Backup(backup_.c_str(), false, nullptr, {}).ok());
    EXPECT_TRUE(helm::IsExistedFile(backup_ + "/Backup.dat"));
    EXPECT_FALSE(fs::exists(backup_ + "/Backup.dat.part"));
}

// A backup's note names this machine by its id beside its host name: where
// the copy's folder cannot be seen from here, a note of another workstation
// of the same name is left to it, and only this machine's own is settled.
TEST_P(BackupRestore, AKilledBackupsNoteIsThisMachinesOnlyByItsIdBesideItsName) {
    const auto id = win::ReadRegularFile("/etc/machine-id");
    if (!id || id->size() < 32) GTEST_SKIP() << "this system keeps no machine id";
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string me = std::string(host) + "#" + id->substr(0, 16);
    // What this process's own note says of it.
    const std::string folder = dir_.path() + "/noted";
    fs::create_directories(folder);
    ASSERT_TRUE(helm::NoteBackupCopy(folder, server_.catalog + "_part"));
    EXPECT_EQ(column("SELECT zusys_name FROM setupdesk WHERE zusys_name LIKE 'zunro_backup %'"),
              std::vector<std::string>{"zunro_backup " + me + " " + std::to_string(::getpid())});
    ASSERT_TRUE(helm::NoteBackupCopy("", ""));
    exec("DELETE FROM setupdesk WHERE zusys_name LIKE 'zunro_backup %'");

    struct Case {
        const char* what;
        std::string machine;
        bool settled;
    };
    std::string otherId = id->substr(0, 16);
    otherId[0] = otherId[0] == '0' ? '1' : '0';
    const Case cases[] = {
        {"this machine's", me, true},
        {"another workstation of the same name", std::string(host) + "#" + otherId, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string note = "zunro_backup " + c.machine + " 4242";
        exec("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES (?, ?)",
             {note, "/nonexistent-zunro-backup/Database/" + server_.catalog + "_part.sqlite"});
        helm::RemoveKilledBackupCopy();
        EXPECT_EQ(count("setupdesk", "zusys_name = ?", {note}), c.settled ? 0 : 1);
        exec("DELETE FROM setupdesk WHERE zusys_name = ?", {note});
    }
}

// A catalog whose drawing contents are many times what the backup may hold
// is backed up, listed, checked and restored one drawing at a time: the
// process's peak memory grows by a few drawings' worth, not by the catalog's
// contents, and the drawings deleted since come back whole.
TEST_P(BackupRestore, ABackupHoldsOneDrawingAtATimeWhateverTheCatalogsSize) {
    constexpr int kCount = 40;
    constexpr size_t kSize = 3u << 20;  // 120 MB of contents in all
    for (int i = 1; i <= kCount; ++i) {
        const auto bytes = DrawingBytes(i, kSize);
        exec("INSERT INTO drfiles (fid, name, pid, lastversion, fileext) VALUES (?, ?, 1, 1, 'dwg')",
             {100 + i, "D" + std::to_string(i)});
        exec("INSERT INTO drfilehistory (fid, version, fblob) VALUES (?, 1, ?)",
             {100 + i, adodb::Variant::Blob(adodb::Bytes(bytes.begin(), bytes.end()))});
    }
    adodb::DrainPool();
    const int status = RunInChild([&] {
        const long before = zt::ProcessStatusKb("VmHWM");
        if (!helm::g_sysSettings.Backup(backup_.c_str(), true, nullptr, {}).ok()) return 2;
        const long backedUp = zt::ProcessStatusKb("VmHWM") - before;
        {
            auto c = helm::OpenCatalog(server_, server_.catalog);
            c->Execute("DELETE FROM drfilehistory WHERE fid > 120");
            c->Close();
            adodb::DrainPool();
        }
        // The restore checks every content against the list, then copies the catalog back.
        const helm::RestoreResult r = helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {});
        const long restored = zt::ProcessStatusKb("VmHWM") - before;
        std::fprintf(stderr, "peak memory grew by %ld kB in the backup, %ld kB with the restore\n", backedUp,
                     restored);
        if (!r.whole()) return 4;
        // Well under the 120 MB a whole table would take.
        return before < 0 || restored > 40 * 1024 ? 3 : 0;
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(count("drfilehistory"), kCount);
    const auto bytes = DrawingBytes(37, kSize);
    EXPECT_EQ(count("drfilehistory", "fid = 137 AND fblob = ?", {adodb::Variant::Blob(adodb::Bytes(bytes.begin(), bytes.end()))}), 1);
}

// The catalog's rows travel in batches: three times the drawings cost a
// backup and a restore of the catalog hardly a statement more.
TEST_P(BackupRestore, TheStatementsOfABackupAndRestoreDoNotGrowWithTheRows) {
    auto statements = [&] {
        adodb::DrainPool();
        const uint64_t before = adodb::StatementsSent();
        EXPECT_TRUE(helm::g_sysSettings.Backup(backup_.c_str(), true, nullptr, {}).ok());
        EXPECT_TRUE(helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {}).whole());
        return adodb::StatementsSent() - before;
    };
    library(kDrawings);
    const uint64_t few = statements();
    std::string rows;
    for (int fid = kDrawings + 1; fid <= 3 * kDrawings; ++fid)
        rows += (rows.empty() ? "" : ", ") + ("(" + std::to_string(fid) + ", 1, 0, 'dxf')");
    exec("INSERT INTO drfiles (fid, pid, lastversion, fileext) VALUES " + rows);
    const uint64_t many = statements();
    EXPECT_EQ(count("drfiles"), 3 * kDrawings);
    EXPECT_LT(many, few + 20) << few << " statements for " << kDrawings << " drawings";
}

// The copy between the live catalog and a backup's file moves a BLOB longer
// than its part in parts, both ways: every value arrives whole and byte for
// byte, those of a part's length or less, the empty one and the NULL as well.
TEST_P(BackupRestore, BlobsLongerThanTheCopysPartArriveWholeBothWays) {
    constexpr size_t kPart = 64 << 10;
    const std::vector<std::pair<int, long>> sizes{
        {1, (1 << 20) + 3}, {2, 1000}, {3, kPart}, {4, kPart + 1}, {5, 0}, {6, -1}, {7, 3 * kPart}};
    auto value = [](int fid, long size) {
        const auto bytes = DrawingBytes(fid, static_cast<size_t>(size));
        return adodb::Variant::Blob(adodb::Bytes(bytes.begin(), bytes.end()));
    };
    for (const auto& [fid, size] : sizes)
        exec("INSERT INTO drfilehistory (fid, version, fblob) VALUES (?, 1, ?)",
             {fid, size < 0 ? adodb::Variant::Null() : value(fid, size)});
    helm::MainServer local = server_;
    local.source = "sqlite:" + backup_;
    ASSERT_EQ(helm::CreateEmptyCatalog(local, "parts"), "");
    auto live = helm::OpenCatalog(server_, server_.catalog);
    auto file = helm::OpenCatalog(local, "parts");
    auto copy = [&](adodb::Connection& from, adodb::Connection& to) {
        to.BeginTrans();
        const helm::CopyCount n = helm::CopyRows(from, to, "drfilehistory", "", {}, kPart);
        to.CommitTrans();
        EXPECT_EQ(n.rows, 7);
        EXPECT_EQ(n.blobs, 6);
        const helm::CopyCount there = helm::CountRows(to, "drfilehistory");
        EXPECT_EQ(there.rows, 7);
        EXPECT_EQ(there.blobs, 6);
        for (const auto& [fid, size] : sizes) {
            auto rs = adodb::Recordset::Create();
            rs->Open("SELECT fblob FROM drfilehistory WHERE fid = ?", to.shared_from_this(), adodb::adOpenForwardOnly,
                     adodb::adLockReadOnly, adodb::adCmdText, {fid});
            ASSERT_FALSE(rs->adoEOF()) << fid;
            const adodb::Variant v = rs->Fields(0L).Value();
            if (size < 0)
                EXPECT_EQ(v.vt(), adodb::VT_NULL) << fid;
            else
                EXPECT_TRUE(v.vt() == adodb::VT_ARRAY_UI1 && v.AsBytes() == value(fid, size).AsBytes()) << fid;
            rs->Close();
        }
    };
    copy(*live, *file);
    live->Execute("DELETE FROM drfilehistory");
    copy(*file, *live);
    file->Close();
    live->Close();
}

// A drawing longer than a copy's part is listed by its digest read in parts:
// the list holds its length and the SHA-256 of its whole bytes, and a byte
// changed in its last part is found.
TEST_P(BackupRestore, TheListDigestsADrawingLongerThanAPartWhole) {
    const size_t size = 2 * helm::kBlobCopyChunk + 5;
    const auto drawing = DrawingBytes(3, size);
    adodb::Bytes bytes(drawing.begin(), drawing.end());
    exec("INSERT INTO drfilehistory (fid, version, fblob) VALUES (3, 1, ?)", {adodb::Variant::Blob(bytes)});
    auto c = helm::OpenCatalog(server_, server_.catalog);
    helm::ContentList before;
    before.AddRows(*c, "drfilehistory");
    helm::Digest whole;
    whole.add(bytes.data(), bytes.size());
    EXPECT_NE(before.Text().find("\t" + std::to_string(size) + "\t" + whole.hex() + "\t"), std::string::npos)
        << before.Text();
    bytes[size - 2] ^= 1;
    c->Execute("UPDATE drfilehistory SET fblob = ? WHERE fid = 3", {adodb::Variant::Blob(bytes)});
    helm::ContentList after;
    after.AddRows(*c, "drfilehistory");
    EXPECT_EQ(before.AlteredContents(after).size(), 1u);
    c->Close();
}

ZT_INSTANTIATE_ENGINES(BackupRestore);

}  // namespace
}  // namespace ht
