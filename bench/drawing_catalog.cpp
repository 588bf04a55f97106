/*
 * Loads a SQLite catalog in a single transaction through two prepared inserts that are reused for
 * each drawing, one for its file row and one for its version 1 content. A single flag, ok, carries
 * the first failure past the remaining inserts to the cleanup, so a partial fill is never
 * committed. The benchmark runner is separate and shares no state with the fill.
 */
#include "drawing_catalog.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <vector>

#include "admin/catalogs.h"
#include "adodb/sqlite_functions.h"
#include "testing/fixtures.h"

namespace benchdata {

bool FillDrawings(const std::string& file, int drawings, size_t drawingBytes) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return false;
    adodb::AddSqliteFunctions(db);
    bool ok = sqlite3_exec(db,
                           "BEGIN; INSERT INTO projects (id, name, pstatus) VALUES (1, 'bench', 1);"
                           "INSERT INTO project_levels (ccode, pcode, name) VALUES (1, 0, 'bench');",
                           nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* file_ = nullptr;
    sqlite3_stmt* version = nullptr;
    ok = ok &&
         sqlite3_prepare_v2(db, "INSERT INTO drfiles (fid, name, pid, srcfid, lastversion) VALUES (?, ?, 1, 0, 1)", -1,
                            &file_, nullptr) == SQLITE_OK &&
         sqlite3_prepare_v2(db, "INSERT INTO drfilehistory (fid, version, filesize, fblob) VALUES (?, 1, ?, ?)", -1,
                            &version, nullptr) == SQLITE_OK;
    std::vector<unsigned char> bytes(drawingBytes);
    // The fixed nonzero seed gives the same bytes on every run; from zero this xorshift would
    // yield only zeros. x is not reseeded per drawing, so each continues the sequence.
    uint64_t x = 88172645463325252ull;
    for (int fid = 1; ok && fid <= drawings; ++fid) {
        for (auto& b : bytes) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            b = static_cast<unsigned char>(x);
        }
        const std::string name = "D" + std::to_string(fid);
        sqlite3_bind_int(file_, 1, fid);
        sqlite3_bind_text(file_, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(version, 1, fid);
        sqlite3_bind_int(version, 2, static_cast<int>(bytes.size()));
        sqlite3_bind_blob(version, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        ok = sqlite3_step(file_) == SQLITE_DONE && sqlite3_step(version) == SQLITE_DONE;
        // A stepped statement must be reset before the next round can bind to it again.
        sqlite3_reset(file_);
        sqlite3_reset(version);
    }
    // Finalizing a null statement does nothing, so this also serves a failed prepare.
    sqlite3_finalize(file_);
    sqlite3_finalize(version);
    // After a failure COMMIT is skipped, and closing the connection rolls the open transaction
    // back.
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

void RunHelmBenchmarks(int* argc, char** argv) {
    helm::SetSchemaDir(zt::BinDir() + "schema");
    benchmark::Initialize(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

}  // namespace benchdata
