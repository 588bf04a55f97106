#pragma once
// An exchange message as another workstation sends it through Vaultdb.so.
#include <filesystem>
#include <string>
#include <vector>

#include "testing/runtime_library.h"
#include "vaultdb_exports.h"

namespace ht {

// From user 1 to user 1 about project pid, with file as its drawing: the
// export's answer.
inline int SendExchangeMessage(zt::RuntimeLibrary& lib, const std::string& file, int pid) {
    const std::string name = std::filesystem::path(file).filename().string();
    std::vector<vaultdb::MessageFileItem> files{{name, file, "dxf", 1}};
    std::vector<std::string> xrefs;
    std::vector<unsigned> receivers{1};
    vaultdb::MessageRecord m;
    m.senderId = 1;
    m.subject = "exchange";
    m.kind = 2;
    m.text = "about the project";
    return lib.bind<InsertMessageToDB_t>("InsertMessageToDB")(files, xrefs, m, receivers, "", pid, 1);
}

}  // namespace ht
