#include "testing/system_catalog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace fs = std::filesystem;

namespace zt {

namespace {


std::string exeFolder() {
    return fs::read_symlink("/proc/self/exe").parent_path().string();
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, std::string* out) {
    TempDir tmp("zunro-run");
    const std::string outFile = tmp.file("out.txt");
    std::vector<std::string> argv = args;
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, cargv[0], &fa, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (out) *out = ReadFile(outFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

SystemCatalog::SystemCatalog(EngineKind kind) : kind_(kind), dir_("zunro-syscat") {
    catalog_ = UniqueName("zs");
    configDir_ = dir_.path() + "/config";
    fs::create_directories(configDir_);
    if (kind == EngineKind::Sqlite) {
        server_ = "sqlite:" + dir_.path() + "/db";
        login_ = "dalvecer";
    } else {
        auto pg = TestPg();
        if (!pg) {
            available_ = false;
            return;
        }
        server_ = pg->serverValue();
        login_ = pg->user;
        password_ = pg->password;
    }
    WriteFile(configDir_ + "/config.ini",
              "[DATABASE]\nserver=" + server_ + "\ndbname=" + catalog_ + "\n");
    const std::string login = configDir_ + "/dblogin.ini";
    WriteFile(login, "[DATABASE]\nlogin=" + login_ + "\npassword=" + password_ + "\n");
    chmod(login.c_str(), 0600);
    std::string out;
    int rc = RunProgram({exeFolder() + "/zunro-initdb", "--config", configDir_ + "/config.ini",
                         "--admin-password", kTestAdminPassword},
                        &out);
    if (rc != 0) throw std::runtime_error("zunro-initdb failed: " + out);
}

SystemCatalog::~SystemCatalog() {
    if (kind_ == EngineKind::Postgres && available_) {
        auto pg = TestPg();
        if (pg) {
            DropPgCatalog(*pg, catalog_);
            for (auto& c : extraPgCatalogs_) DropPgCatalog(*pg, c);
        }
    }
    if (distributedLock_ >= 0) close(distributedLock_);
}

std::string SystemCatalog::distributedCatalog(const std::string&) const {
    return "Zunro_distributed";
}

std::string SystemCatalog::distributedServerName(const std::string& name, bool otherSpelling) const {
    if (kind_ == EngineKind::Sqlite) return name;
    std::string server = server_;
    if (const auto at = server.find("127.0.0.1"); otherSpelling && at != std::string::npos)
        server.replace(at, 9, "localhost");
    return server;
}

bool SystemCatalog::addDistributedServer(const std::string& name) {
    std::vector<std::string> args{exeFolder() + "/zunro-initdb", "--config",
                                  configDir_ + "/config.ini", "--distributed"};
    if (kind_ == EngineKind::Sqlite) {
        args.insert(args.end(), {"--server-name", name});
    } else {
        // The catalog name is fixed and the cluster is shared by parallel
        // tests, so its users take turns under a lock held until the end.
        if (distributedLock_ < 0) {
            distributedLock_ = open("/tmp/zunro-test-pg-distributed.lock", O_CREAT | O_RDWR, 0600);
            if (distributedLock_ >= 0) flock(distributedLock_, LOCK_EX);
        }
        auto pg = TestPg();
        DropPgCatalog(*pg, "Zunro_distributed");
        extraPgCatalogs_.push_back("Zunro_distributed");
    }
    std::string out;
    return RunProgram(args, &out) == 0;
}

void SystemCatalog::isolate() const {
    for (const char* sub : {"registry", "temp"}) fs::create_directories(dir_.path() + "/" + sub);
    setenv("ZUNRO_CONFIG_DIR", configDir_.c_str(), 1);
    setenv("ZUNRO_REGISTRY_DIR", (dir_.path() + "/registry").c_str(), 1);
    setenv("ZUNRO_TEMP_DIR", (dir_.path() + "/temp").c_str(), 1);
}

void SystemCatalog::execRaw(const std::string& sql) const {
    if (kind_ == EngineKind::Postgres) {
        // Through a throwaway Catalog-like path: reuse the libpq helper.
        auto pg = TestPg();
        Catalog::ExecOn(*pg, catalog_, sql);
        return;
    }
    sqlite3* db = nullptr;
    std::string path = dir_.path() + "/db/" + catalog_ + ".sqlite";
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err);
    std::string e = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    if (rc != SQLITE_OK) throw std::runtime_error("sqlite: " + e + " in " + sql);
}

}  // namespace zt
