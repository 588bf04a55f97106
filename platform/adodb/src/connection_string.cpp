/*
 * Turns a connection string of key=value parts into ConnectParams and tells the engine from the
 * server name. The parser walks the text once from left to right, with i at the start of the next
 * part. Keys ignore case and surrounding blanks, and unknown keys are skipped.
 */
#include <cctype>
#include <cstdlib>

#include "common.h"
#include "driver.h"

namespace adodb {

namespace {

std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

[[noreturn]] void malformed() {
    throw ComError(hr::E_FAIL_, "Microsoft OLE DB Service Components",
                   "Format of the initialization string is not valid.");
}

}  // namespace

ConnectParams ParseConnectionString(const std::string& cs) {
    ConnectParams p;
    size_t i = 0;
    const size_t n = cs.size();
    while (i < n) {
        size_t eq = cs.find('=', i);
        size_t semi = cs.find(';', i);
        // No '=' comes before the next ';': in "a;b=1" the part "a" is refused, while the empty
        // parts of ";;" pass.
        if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
            // A part without a value: only blanks are tolerated there.
            size_t end = semi == std::string::npos ? n : semi;
            if (!trim(std::string_view(cs).substr(i, end - i)).empty()) malformed();
            i = end + 1;
            continue;
        }
        std::string key = detail::lowerAscii(trim(std::string_view(cs).substr(i, eq - i)));
        size_t j = eq + 1;
        while (j < n && (cs[j] == ' ' || cs[j] == '\t')) ++j;
        std::string value;
        if (j < n && (cs[j] == '"' || cs[j] == '\'')) {
            // Quoted value; a doubled quote stands for the quote itself.
            char q = cs[j++];
            bool closed = false;
            while (j < n) {
                if (cs[j] == q) {
                    // So "a""b" in double quotes gives a"b, and a ';' inside quotes belongs to the
                    // value.
                    if (j + 1 < n && cs[j + 1] == q) {
                        value += q;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += cs[j++];
            }
            if (!closed) malformed();
            while (j < n && (cs[j] == ' ' || cs[j] == '\t')) ++j;
            // Only blanks may stand between the closing quote and the ';' or the end.
            if (j < n && cs[j] != ';') malformed();
            // At the end of the text this gives n + 1, which simply ends the loop.
            i = j + 1;
        } else {
            size_t end = cs.find(';', j);
            if (end == std::string::npos) end = n;
            value = trim(std::string_view(cs).substr(j, end - j));
            i = end + 1;
        }
        // Of repeated keys, aliases included, the last one wins.
        if (key == "provider") p.provider = value;
        else if (key == "data source" || key == "server" || key == "address" || key == "addr")
            p.server = value;
        else if (key == "initial catalog" || key == "database") p.catalog = value;
        else if (key == "user id" || key == "uid") p.user = value;
        else if (key == "password" || key == "pwd") p.password = value;
        else if (key == "connect timeout" || key == "connection timeout") {
            long t = std::strtol(value.c_str(), nullptr, 10);
            // Zero, a negative number or text without leading digits keeps the default.
            if (t > 0) p.connectTimeout = t;
        }
    }
    return p;
}

Engine EngineOf(const ConnectParams& p) {
    // Matches the start only and minds case: "sqlite:/data" is Sqlite; "db1:5432" and an empty
    // server are Postgres.
    return p.server.rfind("sqlite:", 0) == 0 ? Engine::Sqlite : Engine::Postgres;
}

}  // namespace adodb
