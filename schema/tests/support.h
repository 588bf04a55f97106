#pragma once
// Catalogs made by zunro-initdb itself, on each engine, removed afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adodb/adodb.h"
#include "testing/engine_test.h"
#include "testing/fixtures.h"

namespace st {

struct ToolResult {
    int rc = -1;
    std::string output;  // stdout and stderr together
};

// Runs bin/zunro-initdb with the arguments (no shell); an administrator's
// password goes to it in the environment.
ToolResult RunInitdb(const std::vector<std::string>& args, const std::string& adminPassword = "");

// The folder of the installed SQL files (bin/schema).
std::string InstalledSchemaDir();

// One place for catalogs of one engine: a config.ini and dblogin.ini in a
// private folder naming a unique catalog that does not exist yet.
class Place {
public:
    explicit Place(zt::EngineKind kind);
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    bool available() const { return available_; }
    zt::EngineKind kind() const { return kind_; }
    const std::string& catalog() const { return catalog_; }
    const std::string& distributedCatalog() const { return distributed_; }
    std::string configIni() const { return dir_.path() + "/config.ini"; }
    const zt::TempDir& dir() const { return dir_; }
    // The embedded server's folder (SQLite only).
    std::string sqliteFolder() const { return dir_.path() + "/db"; }

    // zunro-initdb --config <config.ini> plus the arguments.
    ToolResult initdb(const std::vector<std::string>& extra = {}, const std::string& adminPassword = "") const;
    // The same for the distributed catalog of this place.
    ToolResult initdbDistributed(const std::vector<std::string>& extra = {}) const;

    bool exists(const std::string& catalog) const;
    adodb::ConnectionPtr open(const std::string& catalog) const;

private:
    zt::EngineKind kind_;
    bool available_ = true;
    zt::TempDir dir_;
    std::string catalog_, distributed_;
    zt::ServerLogin at_;
};

// Parameterised over both engines; PostgreSQL cases skip without the cluster.
class EngineTest : public zt::EngineTest {
protected:
    void SetUp() override;
    std::unique_ptr<Place> place_;
};

// One value of the first row, or Empty when there is no row.
adodb::Variant Scalar(const adodb::ConnectionPtr& c, const std::string& sql,
                      const adodb::Params& params = {});
// The value as text for comparisons ("12", "12.5", "2004-03-05 00:00:00", the text).
std::string AsText(const adodb::Variant& v);

}  // namespace st
