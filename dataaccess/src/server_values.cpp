/*
 * Checks and rewrites the server and catalog settings that connect strings are built from. A value
 * that starts with "sqlite:" names a folder, any other a database server, and most of the
 * branching hangs on that seven-character prefix. DistributedDataSource calls MainDataSource, so a
 * storage folder lies below the resolved main folder. Nothing is kept between calls, and a refusal
 * comes back as a sentence part, as false or as an empty string.
 */
#include "dataaccess/server_values.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "win/gbk.h"

namespace dataaccess {

namespace {

bool hasControl(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

}  // namespace

std::string QuoteConnectValue(const std::string& value) {
    bool quote = !value.empty() && (std::isspace(static_cast<unsigned char>(value.front())) ||
                                    std::isspace(static_cast<unsigned char>(value.back())));
    for (char c : value)
        if (c == ';' || c == '"' || c == '\'') quote = true;
    if (!quote) return value;
    std::string out = "\"";
    for (char c : value) {
        // A quote inside the value is doubled: a;b"c comes out as "a;b""c".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string ServerValueProblem(const std::string& server) {
    if (server.empty()) return "names no server";
    // A longer value would be cut on reading and name another place.
    if (server.size() >= kServerSettingSize)
        return "is longer than the " + std::to_string(kServerSettingSize - 1) +
               " bytes the modules read";
    if (hasControl(server)) return "holds a control character";
    if (server.rfind("sqlite:", 0) == 0 && server.size() == 7) return "names no folder";
    return {};
}

bool ValidCatalogName(const std::string& name) {
    // With a leading dot refused here and slashes refused below, neither ".." nor a path can pass
    // as a catalog name.
    if (name.empty() || name.size() > 63 || name[0] == '.' || name[0] == '-') return false;
    return std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '_' || c == '-' || c == '.';
    });
}

std::string MainDataSource(const std::string& server, const std::string& configDir) {
    if (server.rfind("sqlite:", 0) != 0) return server;
    std::string folder = server.substr(7);
    if (folder.empty() || folder[0] == '/') return server;
    // configDir is joined without a separator, so it has to end in a slash: "/etc/z/" and "../db/"
    // normalise to "/etc/db/", and the loop then drops the last slash.
    std::string abs = std::filesystem::path(configDir + folder).lexically_normal().string();
    while (abs.size() > 1 && abs.back() == '/') abs.pop_back();
    return "sqlite:" + abs;
}

std::string DistributedDataSource(const std::string& name, const std::string& mainServer,
                                  const std::string& configDir) {
    // No longer than the server setting itself.
    const std::string n = win::gbkTruncate(name, kServerSettingSize - 1);
    if (n.empty() || hasControl(n)) return {};
    if (mainServer.rfind("sqlite:", 0) == 0) {
        // An embedded installation keeps its storage servers as folders below its own.
        if (n == "." || n == ".." || n.find_first_of("/\\") != std::string::npos ||
            n.find("..") != std::string::npos)
            return {};
        return MainDataSource(mainServer, configDir) + "/servers/" + n;
    }
    // Compared in lower case, so "SQLite:x" is refused as well.
    std::string lower = n.substr(0, 7);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "sqlite:") return {};  // a database server name never names a local file
    return n;
}

}  // namespace dataaccess
