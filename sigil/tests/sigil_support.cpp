#include "sigil_support.h"

#include "dbops/settings/registry.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "win/paths.h"
#include "win/registry.h"
#include "workstation.h"
#include "testing/fixtures.h"

namespace sigiltest {

std::vector<std::string> CatalogTest::row(const std::string& query, int columns,
                                          const adodb::Params& params) {
    auto c = dbops::Conn::PerCall();
    const auto rows = dbops::stmt::Rows(c, query, params, columns);
    if (!rows || rows->size() != 1) return {};
    std::vector<std::string> out;
    for (const auto& v : (*rows)[0]) out.push_back(v.IsNull() ? "NULL" : dbops::stmt::Text(v));
    return out;
}

std::string EngineName(const ::testing::TestParamInfo<zt::EngineKind>& info) { return zt::EngineName(info.param); }

std::string PluginPath(const char* fileName) { return zt::BinDir() + fileName; }

std::string TempFolder() {
    std::string folder;
    sigil::GetZTempPath(1024, folder);
    return folder;
}

void LogIn(int userId) {
    win::reg::SetString(win::reg::Hive::LocalMachine, dbops::kUidKey, "", std::to_string(userId));
}

void SetSpecialty(const std::string& id) {
    win::reg::SetString(win::reg::Hive::LocalMachine, dbops::kSpecialtyKey, "", id);
}

}  // namespace sigiltest
