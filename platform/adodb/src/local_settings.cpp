// set_config and current_setting on the embedded engine, for settings of the
// transaction as the server keeps them (set_config(name, value, true)): seen
// by this session alone, gone at its commit or rollback.
#include <sqlite3.h>

#include <map>
#include <string>

#include "adodb/sqlite_functions.h"

namespace adodb {

namespace {

struct LocalSettings {
    sqlite3* db;
    std::map<std::string, std::string> values;
};

std::string textArg(sqlite3_value* v) {
    const unsigned char* t = sqlite3_value_text(v);
    return t ? reinterpret_cast<const char*>(t) : std::string();
}

void setConfig(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* s = static_cast<LocalSettings*>(sqlite3_user_data(ctx));
    if (!sqlite3_value_int(argv[2])) {
        sqlite3_result_error(ctx, "only settings of the transaction are kept", -1);
        return;
    }
    // Kept only inside a write transaction, whose end always clears them: a
    // read transaction's commit reaches no hook.
    if (sqlite3_txn_state(s->db, nullptr) != SQLITE_TXN_WRITE) {
        sqlite3_result_error(ctx, "a setting of the transaction needs a write transaction", -1);
        return;
    }
    const std::string value = textArg(argv[1]);
    s->values[textArg(argv[0])] = value;
    sqlite3_result_text(ctx, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

void currentSetting(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    auto* s = static_cast<LocalSettings*>(sqlite3_user_data(ctx));
    const auto it = sqlite3_get_autocommit(s->db) ? s->values.end() : s->values.find(textArg(argv[0]));
    if (it != s->values.end()) {
        sqlite3_result_text(ctx, it->second.c_str(), static_cast<int>(it->second.size()), SQLITE_TRANSIENT);
    } else if (argc > 1 && sqlite3_value_int(argv[1])) {
        sqlite3_result_null(ctx);
    } else {
        sqlite3_result_error(ctx, "unrecognized configuration parameter", -1);
    }
}

int cleared(void* p) {
    static_cast<LocalSettings*>(p)->values.clear();
    return 0;  // the commit goes on
}

void clearedOnRollback(void* p) { cleared(p); }

void destroy(void* p) { delete static_cast<LocalSettings*>(p); }

}  // namespace

void AddSqliteFunctions(sqlite3* db) {
    auto* s = new LocalSettings{db, {}};
    // set_config is never run by a trigger or a view: only a statement of
    // the session itself sets a setting.
    sqlite3_create_function_v2(db, "set_config", 3, SQLITE_UTF8 | SQLITE_DIRECTONLY, s, &setConfig, nullptr, nullptr,
                               &destroy);
    for (int argc : {1, 2})
        sqlite3_create_function_v2(db, "current_setting", argc, SQLITE_UTF8 | SQLITE_INNOCUOUS, s, &currentSetting,
                                   nullptr, nullptr, nullptr);
    sqlite3_commit_hook(db, &cleared, s);
    sqlite3_rollback_hook(db, &clearedOnRollback, s);
    AddSqliteCollations(db);
}

}  // namespace adodb
