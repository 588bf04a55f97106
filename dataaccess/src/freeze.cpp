#include "dataaccess/freeze.h"

#include <algorithm>
#include <cctype>

#include "adodb/adodb.h"
#include "adodb/error.h"
#include "adodb/sql.h"

namespace dataaccess {

const char kMovedOutText[] = "该项目已移出,只能查看;请先导入该项目!";
const char kFreezePassTable[] = "zunro_freeze_pass";

namespace {

// The setting that marks the pass: a setting of the transaction on either
// engine, which no other session sees and no commit keeps.
constexpr const char* kPassSetting = "zunro.freeze_pass";

// The ids of the projects whose catalogues hold the catalogue `start` or
// lie above it (a sub-catalogue keeps pid 0 and names its parent by pcid);
// UNION ends a walk that meets a catalogue twice.
std::string catalogueOwners(const std::string& start, const std::string& more = {}) {
    return "WITH RECURSIVE zc(cid) AS (" + start +
           " UNION SELECT c.pcid FROM doccatalogs c JOIN zc ON c.cid = zc.cid WHERE c.pcid IS NOT NULL) " + more +
           "SELECT c.pid FROM doccatalogs c JOIN zc ON c.cid = zc.cid";
}

constexpr const char kByDrawing[] = "SELECT d.pid FROM drfiles d WHERE d.fid = R.fid";

std::vector<ProjectTable> tables() {
    return {
        {"project_levels", "R.ccode, R.pcode", "", {}},
        {"assign", "R.pid", "", {}},
        {"project_departments", "R.pid", "", {}},
        {"project_rights", "R.pid", "", {}},
        {"project_account", "R.pid", "", {}},
        {"plan_summary", "R.id", "", {}},
        {"plan_details", "R.id", "", {}},
        {"drfiles", "R.pid", "", {}},
        // A drawing's title-block row may carry pid 0: its drawing says whose it is.
        {"drattributes", std::string("SELECT R.pid UNION ALL ") + kByDrawing, "", {}},
        {"drtempfiles", "R.pid", "srcfblob", {"id"}},
        {"doccatalogs", catalogueOwners("SELECT R.pcid", "SELECT R.pid UNION ALL "), "", {}},
        {"stemplates", "R.pid", "", {}},
        {"intermsg", "R.pid", "", {}},
        {"xr_cadxref", "R.pid", "", {}},
        {"xr_region", "R.pid", "", {}},
        {"xr_xreflayermanager", "SELECT x.pid FROM xr_cadxref x WHERE x.id = R.xrefid", "", {}},
        {"xr_xrefdelgistid", "SELECT x.pid FROM xr_cadxref x WHERE x.id = R.xrefid", "", {}},
        {"drfilehistory", kByDrawing, "fblob", {"fid", "version"}},
        {"drxrefoptimize", kByDrawing, "", {}},
        {"security", kByDrawing, "", {}},
        {"lenddwgfiles", kByDrawing, "", {}},
        {"auditxref", kByDrawing, "", {}},
        // A link joins a drawing to a document of a catalogue: either side's project.
        {"doc4dwg",
         catalogueOwners("SELECT f.cid FROM docfiles f WHERE f.fid = R.doc_fid") +
             " UNION ALL SELECT d.pid FROM drfiles d WHERE d.fid = R.dwg_fid",
         "", {}},
        {"drsrcfiles", "SELECT d.pid FROM drfiles d WHERE d.srcfid = R.id", "srcfblob", {"id"}},
        // A reference row names a drawing (flag 0) or a source drawing (flag 1).
        {"drfilexref",
         "SELECT d.pid FROM drfiles d WHERE (R.flag = 1 AND d.srcfid = R.fid) OR (COALESCE(R.flag, 0) <> 1 AND d.fid = "
         "R.fid)",
         "fblob", {"id"}},
        {"docfiles", catalogueOwners("SELECT R.cid"), "fblob", {"fid"}},
        {"intermsg_dests", "SELECT m.pid FROM intermsg m WHERE m.id = R.msgid", "", {}},
        {"intermsg_files", "SELECT m.pid FROM intermsg m WHERE m.id = R.msgid", "fblob", {"id"}},
        {"stattribute", "SELECT t.pid FROM stemplates t WHERE t.sid = R.sid", "", {}},
        {"stfiles", "SELECT t.pid FROM stemplates t WHERE t.sfid = R.id", "", {}},
        {"stconfig", "SELECT t.pid FROM stemplates t WHERE t.sfid = R.sfid", "", {}},
        {"auditrecord", "SELECT d.pid FROM auditxref a JOIN drfiles d ON d.fid = a.fid WHERE a.id = R.auditxrefid", "",
         {}},
    };
}

std::string lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

std::string replaced(const std::string& text, const std::string& row) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool own = text[i] == 'R' && i + 1 < text.size() && text[i + 1] == '.' &&
                         (i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_'));
        out += own ? row : std::string(1, text[i]);
    }
    return out;
}

constexpr const char* kMovedOut = "p.md_status = 1";

std::string quoted(const std::string& text) { return "'" + text + "'"; }

std::string passOff() {
    return std::string("COALESCE(current_setting(") + quoted(kPassSetting) + ", true), '') <> 'on'";
}

// Whether a row that the keys of `row` would replace (on the embedded engine
// INSERT OR REPLACE and UPDATE OR REPLACE delete it without its delete
// trigger) is frozen: by rowid or by any unique key.
std::string replacesFrozen(adodb::Connection& c, const std::string& table, const std::string& frozenOfZo,
                           const std::string& row) {
    std::vector<std::vector<std::string>> keys;
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT name FROM pragma_index_list(?) WHERE \"unique\" = 1", c.shared_from_this(),
             adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, {table});
    std::vector<std::string> indexes;
    for (; !rs->adoEOF(); rs->MoveNext()) indexes.push_back(rs->Fields(0L).Value().AsStr());
    rs->Close();
    for (const std::string& index : indexes) {
        auto cols = adodb::Recordset::Create();
        cols->Open("SELECT name FROM pragma_index_info(?) ORDER BY seqno", c.shared_from_this(),
                   adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, {index});
        std::vector<std::string> key;
        for (; !cols->adoEOF(); cols->MoveNext()) key.push_back(cols->Fields(0L).Value().AsStr());
        cols->Close();
        if (!key.empty()) keys.push_back(std::move(key));
    }
    std::string same = "zo.rowid = " + row + ".rowid";
    for (const auto& key : keys) {
        std::string all;
        for (const std::string& column : key) {
            // Names from the catalog's own schema, checked all the same.
            if (!adodb::sql::IsPlainName(column)) throw adodb::ComError(adodb::hr::E_FAIL_, "FreezeStatements", column);
            all += (all.empty() ? "" : " AND ") + ("zo." + column + " = " + row + "." + column);
        }
        same += " OR (" + all + ")";
    }
    return "EXISTS (SELECT 1 FROM " + table + " zo WHERE (" + same + ") AND " + frozenOfZo + ")";
}

void sqliteTriggers(std::vector<std::string>& out, const std::string& table, const std::string& onInsert,
                    const std::string& onUpdate, const std::string& onDelete) {
    const std::string raise = " BEGIN SELECT RAISE(ABORT, " + quoted(kMovedOutText) + "); END";
    const std::pair<const char*, const std::string*> ops[] = {
        {"INSERT", &onInsert}, {"UPDATE", &onUpdate}, {"DELETE", &onDelete}};
    for (const auto& [op, when] : ops) {
        const std::string name = lower("zunro_frozen_" + table + "_" + op);
        // Replaced whole: a later release may change what it checks.
        out.push_back("DROP TRIGGER IF EXISTS " + name);
        out.push_back("CREATE TRIGGER " + name + " BEFORE " + op + " ON " + table + " WHEN " + passOff() + " AND (" +
                      *when + ")" + raise);
    }
}

void postgresTrigger(std::vector<std::string>& out, const std::string& table, const std::string& oldRow,
                     const std::string& newRow, const std::string& anyRow) {
    const std::string fn = "zunro_frozen_" + table;
    const std::string raise = " THEN RAISE EXCEPTION USING MESSAGE = " + quoted(kMovedOutText) + "; END IF;";
    out.push_back("CREATE OR REPLACE FUNCTION " + fn +
                  "() RETURNS trigger LANGUAGE plpgsql AS $zf$ BEGIN "
                  "IF " + passOff() + " THEN "
                  "IF TG_OP = 'TRUNCATE' THEN IF " + anyRow + raise + " RETURN NULL; END IF; "
                  "IF TG_OP <> 'INSERT' THEN IF " + oldRow + raise + " END IF; "
                  "IF TG_OP <> 'DELETE' THEN IF " + newRow + raise + " END IF; "
                  "END IF; "
                  "IF TG_OP = 'TRUNCATE' THEN RETURN NULL; END IF; "
                  "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $zf$");
    // Dropped and made again (no CREATE OR REPLACE TRIGGER before release 14).
    for (const char* trigger : {"zunro_frozen", "zunro_frozen_truncate"})
        out.push_back(std::string("DROP TRIGGER IF EXISTS ") + trigger + " ON " + table);
    out.push_back("CREATE TRIGGER zunro_frozen BEFORE INSERT OR UPDATE OR DELETE ON " + table +
                  " FOR EACH ROW EXECUTE FUNCTION " + fn + "()");
    // TRUNCATE passes by every row trigger.
    out.push_back("CREATE TRIGGER zunro_frozen_truncate BEFORE TRUNCATE ON " + table +
                  " FOR EACH STATEMENT EXECUTE FUNCTION " + fn + "()");
}

}  // namespace

const std::vector<ProjectTable>& ProjectTables() {
    static const std::vector<ProjectTable> all = tables();
    return all;
}

const ProjectTable* FindProjectTable(const std::string& table) {
    const std::string name = lower(table);
    for (const ProjectTable& t : ProjectTables())
        if (t.table == name) return &t;
    return nullptr;
}

std::string OwnedBy(const ProjectTable& t, const std::string& row, const std::string& projects) {
    return "EXISTS (SELECT 1 FROM projects p WHERE (" + projects + ") AND p.id IN (" + replaced(t.owners, row) + "))";
}

std::string MovedOutContent(const std::string& table) {
    const ProjectTable* t = FindProjectTable(table);
    return t && !t->content.empty() ? OwnedBy(*t, t->table, kMovedOut) : std::string();
}

std::vector<std::string> FreezeStatements(adodb::Connection& c) {
    std::vector<std::string> out;
    const bool sqlite = c.GetEngine() == adodb::Engine::Sqlite;
    // An older release's pass was a table any session could fill.
    if (sqlite) out.push_back(std::string("DROP TABLE IF EXISTS ") + kFreezePassTable);
    // The project's own row: a moved-out one is neither changed nor removed
    // nor replaced; the move-out's own mark changes a row that is not moved
    // out yet. A new row holds nothing of a moved-out project yet.
    const std::string projectOut = "zo.md_status = 1";
    if (sqlite) {
        const std::string replaces = replacesFrozen(c, "projects", projectOut, "NEW");
        sqliteTriggers(out, "projects", replaces, "OLD.md_status = 1 OR " + replaces, "OLD.md_status = 1");
    } else {
        postgresTrigger(out, "projects", "OLD.md_status = 1", "FALSE",
                        "EXISTS (SELECT 1 FROM projects zo WHERE " + projectOut + ")");
    }
    for (const ProjectTable& t : ProjectTables()) {
        const std::string oldRow = OwnedBy(t, "OLD", kMovedOut), newRow = OwnedBy(t, "NEW", kMovedOut);
        const std::string frozenOfZo = OwnedBy(t, "zo", kMovedOut);
        if (sqlite) {
            const std::string replaces = replacesFrozen(c, t.table, frozenOfZo, "NEW");
            sqliteTriggers(out, t.table, newRow + " OR " + replaces, oldRow + " OR " + newRow + " OR " + replaces,
                           oldRow);
        } else {
            postgresTrigger(out, t.table, oldRow, newRow,
                            "EXISTS (SELECT 1 FROM " + t.table + " zo WHERE " + frozenOfZo + ")");
        }
    }
    return out;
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
    c_.Execute(std::string("SELECT set_config('") + kPassSetting + "', 'on', true)");
    on_ = true;
}

FreezePass::~FreezePass() {
    try {
        end();
    } catch (const adodb::ComError&) {
        // A transaction that is lost takes the pass with it.
    }
}

void FreezePass::end() {
    if (!on_) return;
    on_ = false;
    c_.Execute(std::string("SELECT set_config('") + kPassSetting + "', '', true)");
}

}  // namespace dataaccess
