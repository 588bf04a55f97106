#pragma once
// What every session of a catalog on the embedded engine has besides the
// engine's own: the settings of the transaction (set_config(name, value,
// true) and current_setting(name[, missing_ok]), as the server has them)
// that the catalog's triggers read. Each session of this library has them;
// a program that opens a catalog file with the engine itself adds them.
struct sqlite3;

namespace adodb {

void AddSqliteFunctions(sqlite3* db);

// The collations the catalog's columns and orders name (NOCASE, which folds
// every letter as PostgreSQL's citext does, and GBK), so that a connection
// compares and keeps the indexes as every program's connection does; part of
// AddSqliteFunctions, and alone for a connection that only reads or copies.
void AddSqliteCollations(sqlite3* db);

}  // namespace adodb
