/*
 * Prepares what the module's tests run against and reads back what the module leaves. Folders are
 * set through the process environment and the login through the registry, so both outlast the call
 * that made them and affect the calls after it. The temporary folder is asked of the module's own
 * function, so tests look where the module writes. Drawings are built in a memory database and
 * then written as DXF, which the line count reads back.
 */
#include "folio_support.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/entities/curves.h"
#include "cad/entities/text.h"
#include "dbops/settings/registry.h"
#include "query/query_pattern.h"
#include "testing/fixtures.h"
#include "testing/python.h"
#include "testing/system_catalog.h"
#include "win/registry.h"

namespace foliotest {

namespace fs = std::filesystem;

std::string PluginPath(const char* fileName) { return zt::BinDir() + fileName; }

std::string TestModulePath(const char* fileName) { return zt::BuildDir() + "test-modules/" + fileName; }

void UseFolders(const std::string& folder) {
    for (const char* name : {"ZUNRO_REGISTRY_DIR", "ZUNRO_TEMP_DIR", "ZUNRO_CONFIG_DIR"}) ::setenv(name, folder.c_str(), 1);
}

std::string TempFolder() {
    std::string folder;
    folio::GetZTempPath(1024, folder);
    return folder;
}

std::string MakeBackupFolder() {
    const std::string folder = TempFolder() + "autoSave/";
    fs::create_directories(folder);
    return folder;
}

// The key goes first in both cases, so null leaves no user behind from an earlier login.
void LogIn(const char* uid) {
    win::reg::DeleteKey(win::reg::Hive::LocalMachine, dbops::kUidKey);
    if (uid) win::reg::SetString(win::reg::Hive::LocalMachine, dbops::kUidKey, "", uid);
}

void LogIn(int userId) { LogIn(std::to_string(userId).c_str()); }

std::string Install(const std::string& folder, const char* plugin,
                    const std::vector<std::pair<std::string, std::string>>& beside) {
    fs::create_directories(folder);
    const std::string target = folder + "/" + plugin;
    fs::copy_file(PluginPath(plugin), target, fs::copy_options::overwrite_existing);
    for (const auto& [source, name] : beside)
        fs::copy_file(source, folder + "/" + name, fs::copy_options::overwrite_existing);
    return target;
}

void AddText(cad::Database& db, const std::string& text, double x, double y) {
    auto t = std::make_unique<cad::Text>();
    t->text = text;
    t->position = {x, y, 0};
    t->height = 3;
    db.appendEntity(std::move(t));
}

void WriteDrawing(const std::string& path, int lines) {
    cad::Database db;
    for (int i = 0; i < lines; ++i) {
        auto line = std::make_unique<cad::Line>();
        // Only the end point is set, and it moves with i so that no two lines coincide: (10, 10),
        // (11, 10), (12, 10).
        line->end = {10.0 + i, 10, 0};
        db.appendEntity(std::move(line));
    }
    cad::writeDxfFile(db, path);
}

int LineCount(const std::string& path) {
    auto db = cad::readDxfFile(path);
    int n = 0;
    for (cad::Handle h : db->modelSpace()->entities)
        if (db->get<cad::Line>(h)) ++n;
    return n;
}

// Two digits make a byte: "4A" gives 4 << 4 | 10 = 74. Setting bit 0x20 lets capital and small
// letters share one formula. Reading stops at the line end a client prints after the digits, and a
// single last digit is dropped.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i + 1 < hex.size() && std::isxdigit(static_cast<unsigned char>(hex[i])); i += 2)
        bytes.push_back(static_cast<char>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return bytes;
}

std::string EzdxfCheck(const std::string& path) {
    std::string out;
    zt::RunPython({zt::SourcePath("platform/cad/tests") + "/ezdxf_check.py", path}, &out);
    return out;
}

}  // namespace foliotest
