#include "base_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <ctime>

#include "adodb/adodb.h"
#include "dataaccess/profile.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/generic.h"
#include "testing/fixtures.h"

namespace bt {

void CatalogTest::SetUp() {
    catalog_ = std::make_unique<zt::SystemCatalog>(GetParam());
    if (!catalog_->available()) GTEST_SKIP() << "engine not available";
    catalog_->isolate();
    // Several cases may run in one process: forget the previous catalog's
    // cached connection string and pooled sessions.
    dataaccess::test_hooks::ResetModuleState();
    adodb::DrainPool();
    conn_ = std::make_unique<dbops::Conn>(dbops::Conn::PerCall());
    ASSERT_TRUE(conn_->ok());
}

void CatalogTest::TearDown() {
    conn_.reset();
    adodb::DrainPool();
}

void CatalogTest::exec(const std::string& sql, const adodb::Params& params) {
    std::string error;
    ASSERT_TRUE(conn_->db().Execute(sql, &error, params)) << sql << ": " << error;
}

std::vector<std::string> CatalogTest::column(const std::string& sql, const adodb::Params& params) {
    std::vector<std::string> values;
    EXPECT_TRUE(dbops::GetAFieldValue(*conn_, sql, values, params)) << sql;
    return values;
}

int CatalogTest::count(const std::string& table, const std::string& where,
                       const adodb::Params& params) {
    auto v = column("SELECT count(*) FROM " + table + " WHERE " + where, params);
    return v.size() == 1 ? std::stoi(v[0]) : -1;
}

std::vector<int> InProcesses(int n, const std::function<int(int)>& work) {
    adodb::DrainPool();  // no pooled session may be shared across the fork
    std::vector<pid_t> pids;
    for (int k = 0; k < n; ++k) {
        const pid_t pid = fork();
        if (pid == 0) _exit(work(k));
        pids.push_back(pid);
    }
    std::vector<int> codes;
    for (pid_t pid : pids) {
        int status = 0;
        const bool exited = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status);
        codes.push_back(exited ? WEXITSTATUS(status) : -1);
    }
    return codes;
}

win::DateTime DaysFrom(const win::DateTime& t, int days) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day + days;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    std::mktime(&tm);
    return win::DateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                         tm.tm_sec, 0};
}

std::string EngineParamName(const ::testing::TestParamInfo<zt::EngineKind>& info) {
    return zt::EngineName(info.param);
}

}  // namespace bt
