#include "dataaccess/freeze.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "adodb/adodb.h"
#include "adodb/error.h"

namespace dataaccess {

const char kMovedOutText[] = "该项目已移出,只能查看;请先导入该项目!";
const char kFreezePassTable[] = "zunro_freeze_pass";

namespace {

// The setting that marks the pass on a server.
constexpr const char* kPassSetting = "zunro.freeze_pass";

// Each table that holds a project's rows, with the ids of the projects a
// row of it belongs to (R stands for the row: NEW or OLD).
struct Owned {
    const char* table;
    const char* owners;
};
const Owned kOwned[] = {
    {"project_levels", "R.ccode, R.pcode"},
    {"assign", "R.pid"},
    {"project_departments", "R.pid"},
    {"project_rights", "R.pid"},
    {"project_account", "R.pid"},
    {"plan_summary", "R.id"},
    {"plan_details", "R.id"},
    {"drfiles", "R.pid"},
    {"drattributes", "R.pid"},
    {"drtempfiles", "R.pid"},
    {"doccatalogs", "R.pid"},
    {"stemplates", "R.pid"},
    {"intermsg", "R.pid"},
    {"xr_cadxref", "R.pid"},
    {"xr_region", "R.pid"},
    {"drfilehistory", "SELECT d.pid FROM drfiles d WHERE d.fid = R.fid"},
    {"drxrefoptimize", "SELECT d.pid FROM drfiles d WHERE d.fid = R.fid"},
    {"security", "SELECT d.pid FROM drfiles d WHERE d.fid = R.fid"},
    {"lenddwgfiles", "SELECT d.pid FROM drfiles d WHERE d.fid = R.fid"},
    {"auditxref", "SELECT d.pid FROM drfiles d WHERE d.fid = R.fid"},
    {"doc4dwg", "SELECT d.pid FROM drfiles d WHERE d.fid = R.dwg_fid"},
    {"drsrcfiles", "SELECT d.pid FROM drfiles d WHERE d.srcfid = R.id"},
    // A reference row names a drawing (flag 0) or a source drawing (flag 1).
    {"drfilexref",
     "SELECT d.pid FROM drfiles d WHERE (R.flag = 1 AND d.srcfid = R.fid) OR (COALESCE(R.flag, 0) <> 1 AND d.fid = "
     "R.fid)"},
    {"docfiles", "SELECT c.pid FROM doccatalogs c WHERE c.cid = R.cid"},
    {"intermsg_dests", "SELECT m.pid FROM intermsg m WHERE m.id = R.msgid"},
    {"intermsg_files", "SELECT m.pid FROM intermsg m WHERE m.id = R.msgid"},
    {"stattribute", "SELECT t.pid FROM stemplates t WHERE t.sid = R.sid"},
    {"stfiles", "SELECT t.pid FROM stemplates t WHERE t.sfid = R.id"},
    {"stconfig", "SELECT t.pid FROM stemplates t WHERE t.sfid = R.sfid"},
    {"auditrecord", "SELECT d.pid FROM auditxref a JOIN drfiles d ON d.fid = a.fid WHERE a.id = R.auditxrefid"},
};

std::string replaced(const std::string& text, const std::string& row) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool own = text[i] == 'R' && i + 1 < text.size() && text[i + 1] == '.' &&
                         (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'));
        out += own ? row : std::string(1, text[i]);
    }
    return out;
}

// Whether the row (NEW or OLD) belongs to a moved-out project.
std::string frozen(const Owned& o, const std::string& row) {
    return "EXISTS (SELECT 1 FROM projects p WHERE p.md_status = 1 AND p.id IN (" + replaced(o.owners, row) + "))";
}

std::string quoted(const std::string& text) { return "'" + text + "'"; }

void sqliteTriggers(std::vector<std::string>& out, const std::string& table, const std::string& onInsert,
                    const std::string& onUpdate, const std::string& onDelete) {
    const std::string pass = std::string("NOT EXISTS (SELECT 1 FROM ") + kFreezePassTable + ")";
    const std::string raise = " BEGIN SELECT RAISE(ABORT, " + quoted(kMovedOutText) + "); END";
    const std::pair<const char*, const std::string*> ops[] = {
        {"INSERT", &onInsert}, {"UPDATE", &onUpdate}, {"DELETE", &onDelete}};
    for (const auto& [op, when] : ops) {
        if (when->empty()) continue;
        std::string name = "zunro_frozen_" + table + "_" + op;
        for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        out.push_back("CREATE TRIGGER IF NOT EXISTS " + name + " BEFORE " + op + " ON " + table + " WHEN " + pass +
                      " AND (" + *when + ")" + raise);
    }
}

void postgresTrigger(std::vector<std::string>& out, const std::string& table, const std::string& oldRow,
                     const std::string& newRow) {
    const std::string fn = "zunro_frozen_" + table;
    const std::string raise = " THEN RAISE EXCEPTION USING MESSAGE = " + quoted(kMovedOutText) + "; END IF;";
    out.push_back("CREATE OR REPLACE FUNCTION " + fn +
                  "() RETURNS trigger LANGUAGE plpgsql AS $zf$ BEGIN "
                  "IF COALESCE(current_setting(" + quoted(kPassSetting) + ", true), '') <> 'on' THEN "
                  "IF TG_OP <> 'INSERT' THEN IF " + oldRow + raise + " END IF; "
                  "IF TG_OP <> 'DELETE' THEN IF " + newRow + raise + " END IF; "
                  "END IF; "
                  "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $zf$");
    out.push_back("CREATE OR REPLACE TRIGGER zunro_frozen BEFORE INSERT OR UPDATE OR DELETE ON " + table +
                  " FOR EACH ROW EXECUTE FUNCTION " + fn + "()");
}

}  // namespace

std::vector<std::string> FreezeStatements(adodb::Engine e) {
    std::vector<std::string> out;
    const bool sqlite = e == adodb::Engine::Sqlite;
    if (sqlite)
        out.push_back(std::string("CREATE TABLE IF NOT EXISTS ") + kFreezePassTable + " (id INT NOT NULL PRIMARY KEY)");
    // The project's own row: a moved-out one is neither changed nor removed;
    // the move-out's own mark changes a row that is not moved out yet. A new
    // row holds nothing of a moved-out project yet.
    if (sqlite) {
        sqliteTriggers(out, "projects", "", "OLD.md_status = 1", "OLD.md_status = 1");
    } else {
        postgresTrigger(out, "projects", "OLD.md_status = 1", "FALSE");
    }
    for (const Owned& o : kOwned) {
        const std::string oldRow = frozen(o, "OLD"), newRow = frozen(o, "NEW");
        if (sqlite) sqliteTriggers(out, o.table, newRow, oldRow + " OR " + newRow, oldRow);
        else postgresTrigger(out, o.table, oldRow, newRow);
    }
    return out;
}

bool ContentOfMovedOutProject(adodb::Connection& c, const std::string& table,
                          const std::vector<std::pair<std::string, int>>& keys) {
    std::string name = table;
    for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // The contents a move-out empties; the rest (title blocks) stay here.
    static const char* const kEmptied[] = {"drfilehistory", "drsrcfiles", "drfilexref",
                                           "docfiles",      "intermsg_files", "drtempfiles"};
    if (std::find(std::begin(kEmptied), std::end(kEmptied), name) == std::end(kEmptied)) return false;
    const Owned* owned = nullptr;
    for (const Owned& o : kOwned)
        if (name == o.table) owned = &o;
    if (!owned || keys.empty()) return false;
    std::string where;
    adodb::Params params;
    for (const auto& [column, value] : keys) {
        // Key columns are the callers' own names, never a user's text.
        for (char ch : column)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_') return false;
        where += (where.empty() ? "" : " AND ") + ("zr." + column + " = ?");
        params.emplace_back(value);
    }
    try {
        auto rs = adodb::Recordset::Create();
        rs->Open("SELECT 1 FROM " + name + " zr WHERE " + where + " AND " + frozen(*owned, "zr"),
                 c.shared_from_this(), adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, params);
        const bool any = !rs->adoEOF();
        rs->Close();
        return any;
    } catch (const adodb::ComError&) {
        return false;  // no projects here: a storage server's catalog
    }
}

namespace {
thread_local uint64_t t_contentRefused = 0;  // its failure mark, 0 for none
}  // namespace

bool ContentRefusedAsMovedOut() { return t_contentRefused != 0; }

uint64_t ContentRefusalMark() { return t_contentRefused; }

void NoteContentRefusal(bool movedOut) { t_contentRefused = movedOut ? adodb::NoteRefusal() : 0; }

bool IsMovedOutRefusal(const std::string& description) {
    return description.find(kMovedOutText) != std::string::npos;
}

FreezePass::FreezePass(adodb::Connection& c) : c_(c) {
    if (c_.GetEngine() == adodb::Engine::Sqlite)
        c_.Execute(std::string("INSERT OR IGNORE INTO ") + kFreezePassTable + " (id) VALUES (1)");
    else
        c_.Execute(std::string("SELECT set_config('") + kPassSetting + "', 'on', true)");
    on_ = true;
}

FreezePass::~FreezePass() {
    // Also after a commit that kept it: on the embedded engine the row would
    // stay for every later writer.
    try {
        end();
    } catch (const adodb::ComError&) {
        // A transaction that is lost takes the pass with it.
    }
}

void FreezePass::end() {
    if (!on_) return;
    on_ = false;
    if (c_.GetEngine() == adodb::Engine::Sqlite)
        c_.Execute(std::string("DELETE FROM ") + kFreezePassTable);
    else
        c_.Execute(std::string("SELECT set_config('") + kPassSetting + "', '', true)");
}

}  // namespace dataaccess
