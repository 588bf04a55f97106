// Backup and restore of the catalog and the stored drawing files: the log's
// layout byte for byte, the percentages from 0 to 100 over a library of a few
// hundred drawings, keep-existing restores, a crafted log that points outside
// the backup's roots, and a catalog that others have open.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "adodb/adodb.h"
#include "helm/catalogs.h"
#include "helm/system_settings.h"
#include "helm_support.h"

namespace fs = std::filesystem;

namespace ht {
namespace {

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

    const helm::RestoreResult r = helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {});
    EXPECT_EQ(r.copied, 1);
    EXPECT_EQ(r.refused.size(), 7u);
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_EQ(zt::ReadFile(store_ + "/Files/F1_1.dxf"), "from backup");
    EXPECT_EQ(zt::ReadFile(dir_.path() + "/secret"), "secret");
}

TEST_P(BackupRestore, TheCatalogIsNotReplacedWhileAnotherSessionHasItOpen) {
    library(1);
    ASSERT_TRUE(helm::g_sysSettings.Backup(backup_.c_str(), true, nullptr, {}).ok());
    exec("DELETE FROM drfiles");
    {
        auto other = helm::OpenCatalog(server_, server_.catalog);  // another workstation
        const helm::RestoreResult r = helm::g_sysSettings.Restore(backup_.c_str(), false, nullptr, {});
        EXPECT_EQ(r.copied, 0);
        EXPECT_FALSE(r.catalogRefusal.empty());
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

ZT_INSTANTIATE_ENGINES(BackupRestore);

}  // namespace
}  // namespace ht
