#include "sigil_support.h"

#include <fstream>
#include <iterator>

#include "dbops/base.h"
#include "dbops/conn.h"
#include "win/paths.h"
#include "workstation.h"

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

std::string PluginPath(const char* fileName) { return win::FolderOf(win::ExecutablePath()) + fileName; }

std::string TempFolder() {
    std::string folder;
    sigil::GetZTempPath(1024, folder);
    return folder;
}

void WriteFile(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace sigiltest
