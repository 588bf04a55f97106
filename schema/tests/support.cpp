/*
 * Gives the schema tests disposable catalogs: it runs the installed zunro-initdb as a separate
 * program, then inspects the result through ordinary connections. A Place picks two unique catalog
 * names, finds a server for its engine and writes the configuration the tool is pointed at. The
 * tool and the checks reach the same server because both use the login kept in the Place. Scalar
 * and AsText then reduce a query to one text that a test can compare.
 */
#include "support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <sstream>

#include "dataaccess/profile.h"
#include "initdb.h"
#include "testing/system_catalog.h"
#include "win/paths.h"
#include "testing/fixtures.h"


// The schema tests read the catalogs as the administration program does.
const dataaccess::Profile& dataaccess::DeliverableProfile() { return profiles::Helmdesk; }

namespace fs = std::filesystem;

namespace st {

std::string InstalledSchemaDir() { return zt::BinDir() + "schema"; }

ToolResult RunInitdb(const std::vector<std::string>& args, const std::string& adminPassword) {
    std::vector<std::string> argv{zt::BinDir() + "zunro-initdb"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    // An empty password adds no variable at all, rather than one with an empty value.
    if (!adminPassword.empty()) env.push_back(std::string(initdb::kAdminPasswordVariable) + "=" + adminPassword);
    ToolResult r;
    r.rc = zt::RunProgram(argv, &r.output, env);
    return r;
}

Place::Place(zt::EngineKind kind) : kind_(kind), dir_("zunro-schema") {
    catalog_ = zt::UniqueName("zs");
    distributed_ = zt::UniqueName("zsd");
    if (auto at = zt::TestServer(kind, sqliteFolder())) at_ = *at;
    else available_ = false;
    // Without a server there is no login to write down, so no configuration is made and the
    // destructor drops nothing.
    if (!available_) return;
    zt::WriteDatabaseConfig(dir_.path(), at_.server, catalog_, at_.login, at_.password);
}

Place::~Place() {
    if (!available_) return;
    // PostgreSQL refuses to drop a database that still has sessions, so pooled connections must go
    // first.
    adodb::DrainPool();
    if (kind_ == zt::EngineKind::Postgres) {
        auto pg = zt::TestPg();
        zt::DropPgCatalog(*pg, catalog_);
        zt::DropPgCatalog(*pg, distributed_);
    }
}

ToolResult Place::initdb(const std::vector<std::string>& extra, const std::string& adminPassword) const {
    std::vector<std::string> args{"--config", configIni()};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunInitdb(args, adminPassword);
}

ToolResult Place::initdbDistributed(const std::vector<std::string>& extra) const {
    std::vector<std::string> args{"--config", configIni(), "--distributed", "--catalog", distributed_};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunInitdb(args);
}

bool Place::exists(const std::string& catalog) const {
    // A SQLite catalog is a file in the place's folder; PostgreSQL is asked through its postgres
    // database, since the catalog itself may not exist to connect to.
    if (kind_ == zt::EngineKind::Sqlite) return fs::exists(sqliteFolder() + "/" + catalog + ".sqlite");
    auto c = open("postgres");
    bool found = !Scalar(c, "SELECT datname FROM pg_database WHERE datname = ?", {catalog}).IsEmpty();
    c->Close();
    return found;
}

adodb::ConnectionPtr Place::open(const std::string& catalog) const {
    auto c = adodb::Connection::Create();
    c->Open(zt::ConnectionString(at_.server, at_.login, at_.password, catalog));
    return c;
}

void EngineTest::SetUp() {
    zt::EngineTest::SetUp();
    // A skip in the base SetUp returns only from that function, so it is tested again before a
    // Place is built.
    if (IsSkipped()) return;
    place_ = std::make_unique<Place>(GetParam());
}

adodb::Variant Scalar(const adodb::ConnectionPtr& c, const std::string& sql, const adodb::Params& params) {
    auto rs = adodb::Recordset::Create();
    rs->Open(sql, c, adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, params);
    adodb::Variant v;
    if (!rs->adoEOF()) v = rs->Fields(0L).Value();
    rs->Close();
    return v;
}

std::string AsText(const adodb::Variant& v) {
    char buf[64];
    switch (v.vt()) {
        case adodb::VT_EMPTY: return "<empty>";
        case adodb::VT_NULL: return "<null>";
        case adodb::VT_I2: return std::to_string(v.AsI2());
        case adodb::VT_I4: return std::to_string(v.AsI4());
        case adodb::VT_R8:
            // Six significant digits are kept: 12.5 stays 12.5, but 1234567.0 becomes 1.23457e+06,
            // so close values can compare equal.
            std::snprintf(buf, sizeof buf, "%g", v.AsR8());
            return buf;
        case adodb::VT_BOOL: return v.AsBool() ? "true" : "false";
        case adodb::VT_DECIMAL: return v.AsDec().text;
        case adodb::VT_BSTR: return v.AsStr();
        case adodb::VT_DATE: {
            const auto& d = v.AsDate();
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day,
                          d.hour, d.minute, d.second);
            return buf;
        }
        // Only the length is shown; different arrays of equal size give the same text.
        case adodb::VT_ARRAY_UI1: return "<" + std::to_string(v.AsBytes().size()) + " bytes>";
        default: return "<other>";
    }
}

}  // namespace st
