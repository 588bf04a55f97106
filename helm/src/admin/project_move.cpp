#include "admin/project_move.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "admin/catalogs.h"
#include "admin/digest.h"
#include "dataaccess/freeze.h"
#include "dataaccess/server_values.h"
#include "dataaccess/variant_text.h"
#include "win/files.h"

namespace helm {

namespace {

bool g_running = false;

// Blocks a second run while one is under way (the dialogs let window
// messages through between tables).
class RunGuard {
public:
    RunGuard() : ok_(!g_running) { g_running = true; }
    ~RunGuard() {
        if (ok_) g_running = false;
    }
    bool ok() const { return ok_; }

private:
    bool ok_;
};

// "?, ?, ?" for the ids, with the ids appended to params.
std::string idMarks(const std::vector<int>& ids, adodb::Params& params) {
    std::string marks;
    for (int id : ids) {
        marks += marks.empty() ? "?" : ", ?";
        params.emplace_back(id);
    }
    return marks;
}

// Each %s of the pattern takes the id list (its marks and its values).
RowPick pick(const std::string& pattern, const std::vector<int>& ids) {
    RowPick p;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            p.where += "(" + idMarks(ids, p.params) + ")";
            ++i;
        } else {
            p.where += pattern[i];
        }
    }
    return p;
}

const char* const kDrawings = "SELECT fid FROM drfiles WHERE pid IN %s";
const char* const kSources = "SELECT srcfid FROM drfiles WHERE pid IN %s";
const char* const kMessages = "SELECT id FROM intermsg WHERE pid IN %s";
const char* const kTemplateFiles = "SELECT sfid FROM stemplates WHERE pid IN %s";

std::string in(const char* column, const char* sub) { return std::string(column) + " IN (" + sub + ")"; }

// The drawing contents a move-out empties in the working catalog (and an
// import fills again), with the columns that name a row of each table: those
// of the freeze's list of a project's rows.
struct ContentColumn {
    std::string table, column;
    std::vector<std::string> key;
};
std::vector<ContentColumn> contentColumns() {
    std::vector<ContentColumn> out;
    for (const dataaccess::ProjectTable& t : dataaccess::ProjectTables())
        if (!t.content.empty()) out.push_back({t.table, t.content, t.key});
    return out;
}
const std::vector<ContentColumn> kContents = contentColumns();

struct Tx {
    adodb::ConnectionPtr c;
    ~Tx() {
        if (!c) return;
        try {
            if (c->InTransaction()) c->RollbackTrans();
            if (c->State() == adodb::adStateOpen) c->Close();
        } catch (const adodb::ComError&) {
        }
    }
};

void failIf(bool bad, const std::string& what) {
    if (bad) throw adodb::ComError(adodb::hr::E_FAIL_, "helm::MoveOutProjects", what);
}

void setSetting(adodb::Connection& c, const std::string& name, const std::string& value) {
    if (c.Execute("UPDATE setupdesk SET zusys_value = ? WHERE zusys_name = ?", {value, name}) == 0)
        c.Execute("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES (?, ?)", {name, value});
}

bool hasSetting(adodb::Connection& c, const std::string& name) {
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT COUNT(*) FROM setupdesk WHERE zusys_name = ?", c.shared_from_this(), adodb::adOpenForwardOnly,
             adodb::adLockReadOnly, adodb::adCmdText, {name});
    const bool there = !rs->adoEOF() && rs->Fields(0L).Value().AsI4() > 0;
    rs->Close();
    return there;
}

std::vector<int> readIds(adodb::Connection& c, const std::string& sql, const adodb::Params& params = {}) {
    auto rs = adodb::Recordset::Create();
    rs->Open(sql, c.shared_from_this(), adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText,
             params);
    std::vector<int> ids;
    for (; !rs->adoEOF(); rs->MoveNext()) {
        const adodb::Variant v = rs->Fields(0L).Value();
        if (!v.IsNull()) ids.push_back(v.AsI4());
    }
    rs->Close();
    return ids;
}

// The rows of the source that an import may take: those of the projects
// that were moved out into it, whose live row still says so (md_status 1 and
// md_sn the source). Empty when there are none, or when the source gives
// anything else that is live (a project, a drawing, a catalogue or a
// message of another project) to one of its projects: such a file was not
// made by a move-out of these projects, and nothing is taken from it.
std::vector<int> importable(adodb::Connection& src, adodb::Connection& cur, const std::string& source) {
    const std::vector<int> all = readIds(src, "SELECT id FROM projects");
    if (all.empty()) return {};
    RowPick live = pick("id IN %s", all);
    const std::vector<int> present = readIds(cur, "SELECT id FROM projects WHERE " + live.where, live.params);
    live.params.insert(live.params.begin(), {1, source});
    std::vector<int> ids = readIds(cur, "SELECT id FROM projects WHERE md_status = ? AND md_sn = ? AND " + live.where,
                                   live.params);
    if (ids.size() != present.size()) return {};
    if (ids.empty()) return ids;

    // What the source gives to these projects is theirs in the live catalog
    // too, or nobody's.
    const std::pair<const char*, const char*> keys[] = {
        {"drfiles", "fid"}, {"drfiles", "srcfid"}, {"doccatalogs", "cid"}, {"intermsg", "id"}};
    const RowPick theirs = pick("pid IN %s", ids);
    const RowPick others = pick("pid IS NULL OR pid NOT IN %s", ids);
    for (const auto& [table, key] : keys) {
        const std::string select = std::string("SELECT ") + key + " FROM " + table + " WHERE ";
        std::vector<int> claimed = readIds(src, select + theirs.where, theirs.params);
        std::vector<int> elsewhere = readIds(cur, select + "(" + others.where + ")", others.params);
        std::sort(claimed.begin(), claimed.end());
        std::sort(elsewhere.begin(), elsewhere.end());
        std::vector<int> both;
        std::set_intersection(claimed.begin(), claimed.end(), elsewhere.begin(), elsewhere.end(),
                              std::back_inserter(both));
        both.erase(std::remove(both.begin(), both.end(), 0), both.end());  // 0: none
        if (!both.empty()) return {};
    }
    return ids;
}

// One state of the working catalog: read without keeping any writer
// waiting (on the embedded engine a read transaction under WAL, deferred, so
// it takes no lock), or, for a short write, under the write lock. On a
// server the transaction is repeatable-read either way: a write then sees
// nothing that others commit after its first read, and a row that another
// changes meanwhile fails it rather than being overwritten. A short write on
// a server also holds the tables it checks against every other writer (as
// the embedded engine's one write lock does), taken before its first read:
// no row is added between its check and its write.
class Snapshot {
public:
    explicit Snapshot(adodb::Connection& c, bool write = false, const std::vector<std::string>& held = {})
        : c_(c), server_(c.GetEngine() != adodb::Engine::Sqlite) {
        if (server_) {
            // The level is the session's until reset: a transaction's own
            // statement is refused under the savepoint each statement gets.
            c_.Execute("SET default_transaction_isolation = 'repeatable read'");
            try {
                c_.BeginTrans();
            } catch (const adodb::ComError&) {
                c_.Execute("RESET default_transaction_isolation");
                throw;
            }
        } else if (write) {
            c_.BeginTrans();
        } else {
            c_.Execute("BEGIN");
        }
        open_ = true;
        if (server_ && write && !held.empty()) {
            // projects first, as every guarded writer holds it first (its
            // check of md_status) and the rest after: all wait in one order.
            std::vector<std::string> ordered = held;
            std::stable_partition(ordered.begin(), ordered.end(),
                                  [](const std::string& t) { return t == "projects"; });
            std::string list;
            for (const std::string& t : ordered) {
                failIf(!IsTableName(t), "bad table name");
                list += (list.empty() ? "" : ", ") + QuoteIdent(t);
            }
            // Readers go on; writers of these tables wait for the commit.
            c_.Execute("LOCK TABLE " + list + " IN EXCLUSIVE MODE");
        }
        // The first read fixes what the transaction sees.
        c_.Execute("SELECT COUNT(*) FROM projects");
    }
    ~Snapshot() {
        try {
            end();
        } catch (const adodb::ComError&) {
        }
    }
    void commit() {
        c_.CommitTrans();
        end();
    }
    void end() {
        if (!open_) return;
        open_ = false;
        if (c_.InTransaction()) c_.RollbackTrans();
        if (server_) c_.Execute("RESET default_transaction_isolation");
    }

private:
    adodb::Connection& c_;
    bool server_;
    bool open_ = false;
};

// What a print of rows holds besides their plain columns.
enum class PrintOf {
    kLengths,   // each content's length, and on a server each row's version (any write changes it)
    kNoContents,  // nothing of the contents: the rows as two catalogs hold them alike
};

// What the rows that p picks hold, all but the bytes of their contents: read
// in a moment under the write lock, and changed by any row added, removed or
// changed in a column (skip left out) or a content's length. A server's row
// version also changes with a content rewritten byte for byte; on the
// embedded engine a ContentWatch sees those.
std::vector<std::string> rowLines(adodb::Connection& c, const std::string& table, const RowPick& p, PrintOf of,
                                  const std::vector<std::string>& skip) {
    std::vector<std::string> blobs, others;
    SplitColumns(c, table, blobs, others);
    std::string select;
    for (const std::string& o : others)
        if (std::find(skip.begin(), skip.end(), o) == skip.end())
            select += (select.empty() ? "" : ", ") + QuoteIdent(o);
    if (of == PrintOf::kLengths) {
        for (const std::string& b : blobs) select += (select.empty() ? "" : ", ") + ("length(" + QuoteIdent(b) + ")");
        if (c.GetEngine() != adodb::Engine::Sqlite) select += (select.empty() ? "" : ", ") + std::string("CAST(xmin AS TEXT)");
    }
    if (select.empty()) select = "1";
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT " + select + " FROM " + QuoteIdent(table) + " WHERE " + p.where, c.shared_from_this(),
             adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, p.params);
    std::vector<std::string> rows;
    for (; !rs->adoEOF(); rs->MoveNext()) {
        std::string row;
        for (long i = 0; i < rs->FieldCount(); ++i) {
            const adodb::Variant v = rs->Fields(i).Value();
            row += (v.IsNull() ? std::string("\x1e") : dataaccess::VariantToText(v)) + "\x1f";
        }
        rows.push_back(std::move(row));
    }
    rs->Close();
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::string rowsPrint(adodb::Connection& c, const std::string& table, const RowPick& p, PrintOf of) {
    const std::vector<std::string> rows = rowLines(c, table, p, of, {});
    Digest hash;
    for (const std::string& r : rows) hash.add(r.data(), r.size());
    return std::to_string(rows.size()) + ":" + hash.hex();
}

// The rows of the moved projects that an import replaces, with the rows
// that decide which those are: what must not change between the copy and
// the write, or the copy would not hold what the working catalog then gives
// up (a drawing version checked in meanwhile, a content rewritten).
std::vector<std::pair<std::string, RowPick>> guardedRows(const std::vector<std::string>& tables,
                                                         const std::vector<int>& ids) {
    std::vector<std::pair<std::string, RowPick>> out;
    for (const std::string& t : tables) {
        if (auto p = ProjectRows(t, ids, true)) {
            out.emplace_back(t, std::move(*p));
        } else if (t == "drfiles" || t == "doccatalogs") {
            out.emplace_back(t, pick("pid IN %s", ids));
        }
    }
    return out;
}

// Frees the emptied contents' pages without overwriting them first (the
// platform's library zeroes freed pages by default): the write lock is then
// held for the rows, not for the bytes of a whole project. Embedded only.
class QuickFree {
public:
    explicit QuickFree(adodb::Connection& c) : c_(c), on_(c.GetEngine() == adodb::Engine::Sqlite) {
        if (!on_) return;
        auto rs = adodb::Recordset::Create();
        rs->Open("PRAGMA secure_delete", c_.shared_from_this());
        was_ = rs->adoEOF() ? 1 : rs->Fields(0L).Value().AsI4();
        rs->Close();
        c_.Execute("PRAGMA secure_delete = FAST");
    }
    ~QuickFree() {
        try {
            if (on_) c_.Execute("PRAGMA secure_delete = " + std::to_string(was_));
        } catch (const adodb::ComError&) {
        }
    }

private:
    adodb::Connection& c_;
    bool on_;
    int was_ = 1;
};

// The drawing contents rewritten by anyone while a move-out copies, on the
// embedded engine, whose rows carry no version: a rewrite of the same length
// leaves every column as it was. Triggers of the run's own name note the row
// of every content written or added into a table of the run's own, in the
// writer's transaction; the run drops them when it ends, and a run killed on
// its way leaves them to the next (removeUnfinished).
constexpr const char* kWatchPrefix = "zunro_moving_";

class ContentWatch {
public:
    // tag: the run's time, as its copy's name ends.
    ContentWatch(adodb::Connection& c, const std::string& tag, const std::vector<std::string>& tables)
        : c_(c), table_(kWatchPrefix + tag) {
        if (c.GetEngine() != adodb::Engine::Sqlite) return;
        failIf(!IsTableName(table_), "bad run name");
        c_.BeginTrans();
        c_.Execute("CREATE TABLE " + table_ + " (tname VARCHAR(40), rid INTEGER)");
        for (const ContentColumn& content : kContents) {
            if (!std::binary_search(tables.begin(), tables.end(), content.table)) continue;
            const std::string note = " BEGIN INSERT INTO " + table_ + " (tname, rid) VALUES ('" + content.table +
                                     "', NEW.rowid); END";
            c_.Execute("CREATE TRIGGER " + table_ + "_" + content.table + "_u AFTER UPDATE OF " + content.column +
                       " ON " + content.table + note);
            c_.Execute("CREATE TRIGGER " + table_ + "_" + content.table + "_i AFTER INSERT ON " + content.table + note);
        }
        c_.CommitTrans();
        on_ = true;
    }
    ~ContentWatch() {
        try {
            end();
        } catch (const adodb::ComError&) {
        }
    }
    // Whether a content of the rows that p picks was written since the watch began.
    bool touched(const std::string& table, const RowPick& p) {
        if (!on_) return false;
        adodb::Params params = {table};
        params.insert(params.end(), p.params.begin(), p.params.end());
        auto rs = adodb::Recordset::Create();
        rs->Open("SELECT COUNT(*) FROM " + table_ + " WHERE tname = ? AND rid IN (SELECT rowid FROM " +
                     QuoteIdent(table) + " WHERE " + p.where + ")",
                 c_.shared_from_this(), adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, params);
        const bool any = !rs->adoEOF() && rs->Fields(0L).Value().AsI4() > 0;
        rs->Close();
        return any;
    }
    void end() {
        if (!on_) return;
        on_ = false;
        Drop(c_, table_);
    }
    // Drops the triggers and the table of the watch named table. Another
    // workstation's lock leaves them to the next run, and the rest of the
    // user's action goes on as if the drop had not been tried.
    static void Drop(adodb::Connection& c, const std::string& table) {
        adodb::BusyChore chore;
        const std::vector<std::string> triggers = [&] {
            std::vector<std::string> names;
            auto rs = adodb::Recordset::Create();
            rs->Open("SELECT name FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, ?) = ?",
                     c.shared_from_this(), adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText,
                     {static_cast<int>(table.size() + 1), table + "_"});
            for (; !rs->adoEOF(); rs->MoveNext()) names.push_back(rs->Fields(0L).Value().AsStr());
            rs->Close();
            return names;
        }();
        c.BeginTrans();
        try {
            for (const std::string& t : triggers)
                if (IsTableName(t)) c.Execute("DROP TRIGGER IF EXISTS " + t);
            c.Execute("DROP TABLE IF EXISTS " + table);
            c.CommitTrans();
        } catch (const adodb::ComError&) {
            if (c.InTransaction()) c.RollbackTrans();
            throw;
        }
    }

private:
    adodb::Connection& c_;
    std::string table_;
    bool on_ = false;
};

// The catalogs named in md_sn of the working catalog's projects.
std::vector<std::string> namedCopies(adodb::Connection& cur) {
    std::vector<std::string> names;
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT DISTINCT md_sn FROM projects WHERE md_sn IS NOT NULL", cur.shared_from_this());
    for (; !rs->adoEOF(); rs->MoveNext()) names.push_back(rs->Fields(0L).Value().AsStr());
    rs->Close();
    return names;
}

bool GiveBackPages(adodb::Connection& c);

// The pages a move-out emptied and has not yet given back all, noted in the
// very commit that emptied them: a run killed or stopped at any step after
// it leaves the note, and the next settling gives them back.
constexpr const char* kPagesNote = "zunro_pages_to_free";

// The noted pages given back; the note goes once none is left to give.
// Another workstation's lock leaves them to the next settling, and the rest
// of the user's action goes on as if the give-back had not been tried.
void givePagesBack(adodb::Connection& c) {
    adodb::BusyChore chore;
    try {
        if (GiveBackPages(c)) c.Execute("DELETE FROM setupdesk WHERE zusys_name = ?", {kPagesNote});
    } catch (const adodb::ComError&) {
    }
}

// What runs killed or failed on their way left, when nobody has it open (a
// run of another workstation that is still filling its copy keeps it): a
// copy still named "<catalog>_<time>_part" that the working catalog names
// (the run committed and was killed before the rename) takes its name; any
// other is removed, with its list and its watch. A list is written before
// its run commits, so a list is kept while either file is there. The pages
// that a committed run emptied and did not give back all are given back as
// a finished run gives them.
// What was settled goes to settled, as the user is told it.
void removeUnfinished(const MainServer& server, std::vector<std::string>* settled = nullptr) {
    const std::string prefix = server.catalog + "_";
    auto ours = [&](const std::string& n, const std::string& suffix) {
        if (n.size() <= prefix.size() + suffix.size() || n.rfind(prefix, 0) != 0 ||
            n.compare(n.size() - suffix.size(), suffix.size(), suffix) != 0)
            return false;
        const std::string time = n.substr(prefix.size(), n.size() - prefix.size() - suffix.size());
        return time.find_first_not_of("0123456789_") == std::string::npos;
    };
    std::vector<std::string> names;
    if (!ListCatalogs(server, names, true)) return;
    std::vector<std::string> named, watches;
    try {
        auto cur = OpenCatalog(server, server.catalog);
        named = namedCopies(*cur);
        if (server.sqlite())
            for (const std::string& t : ListTables(*cur))
                if (t.rfind(kWatchPrefix, 0) == 0) watches.push_back(t);
        cur->Close();
    } catch (const adodb::ComError&) {
        return;
    }
    auto say = [&](const std::string& text) {
        if (settled) settled->push_back(text);
    };
    for (const std::string& n : names) {
        if (!ours(n, "_part") || CatalogInUse(server, n)) continue;
        const std::string whole = n.substr(0, n.size() - 5);
        if (std::find(named.begin(), named.end(), whole) != named.end()) {
            if (RenameCatalog(server, n, whole))
                say("上次未完成的项目移出(数据库" + whole + ")已完成。");
        } else if (DropCatalog(server, n)) {
            say("上次未完成的项目移出(数据库" + whole + ")已撤回。");
        }
    }
    if (!server.sqlite()) return;
    try {
        auto cur = OpenCatalog(server, server.catalog);
        cur->SetCommandTimeout(0);
        if (hasSetting(*cur, kPagesNote)) givePagesBack(*cur);
        cur->Close();
    } catch (const adodb::ComError&) {
    }
    // A watch whose run's copy is gone (or was named) belongs to no run.
    for (const std::string& w : watches) {
        const std::string part = server.catalog + "_" + w.substr(std::string(kWatchPrefix).size()) + "_part";
        if (dataaccess::ValidCatalogName(part) && std::filesystem::exists(server.folder() + "/" + part + ".sqlite") &&
            CatalogInUse(server, part))
            continue;
        try {
            auto cur = OpenCatalog(server, server.catalog);
            ContentWatch::Drop(*cur, w);
            cur->Close();
        } catch (const adodb::ComError&) {
        }
    }
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(server.folder(), ec)) {
        const std::string stem = e.path().stem().string();
        const std::string base = server.folder() + "/" + stem;
        if (e.path().extension() == ".list" && ours(stem, "") && dataaccess::ValidCatalogName(stem) &&
            !std::filesystem::exists(base + ".sqlite") && !std::filesystem::exists(base + "_part.sqlite"))
            ::unlink(e.path().c_str());
    }
}

// The list that a move-out left with source, checked against what source
// holds now; altered gets the names of what differs.
ContentCheck checkContents(const MainServer& server, adodb::Connection& src, const std::string& source,
                           const std::vector<std::string>& srcTables, std::vector<std::string>& altered) {
    constexpr const char* kDamagedList = "移出时的文件清单(已损坏)";
    std::optional<std::string> text;
    if (server.sqlite()) {
        const std::string file = ContentListFile(server, source);
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 && errno == ENOENT) return ContentCheck::kUnchecked;
        text = win::ReadRegularFile(file);
    } else {
        if (!std::binary_search(srcTables.begin(), srcTables.end(), kContentListTable))
            return ContentCheck::kUnchecked;
        auto rs = adodb::Recordset::Create();
        rs->Open(std::string("SELECT body FROM ") + kContentListTable, src.shared_from_this());
        if (!rs->adoEOF()) {
            const adodb::Variant body = rs->Fields(0L).Value();
            if (body.vt() == adodb::VT_ARRAY_UI1) text = std::string(body.AsBytes().begin(), body.AsBytes().end());
        }
        rs->Close();
    }
    const std::optional<ContentList> list = text ? ContentList::Parse(*text) : std::nullopt;
    if (!list) {
        altered = {kDamagedList};
        return ContentCheck::kAltered;
    }
    ContentList now;
    now.AddCatalog(src, kContentListTable);
    altered = list->Altered(now);
    return altered.empty() ? ContentCheck::kIntact : ContentCheck::kAltered;
}

// True while every project of ids is still marked moved out into source.
bool stillMovedOut(adodb::Connection& c, const std::vector<int>& ids, const std::string& source) {
    RowPick p = pick("id IN %s", ids);
    p.params.insert(p.params.begin(), {1, source});
    return readIds(c, "SELECT id FROM projects WHERE md_status = ? AND md_sn = ? AND " + p.where, p.params).size() ==
           ids.size();
}

// Why the projects of ids cannot be moved out whole, "" when they can: one
// that keeps its contents on a storage server (all of them, or its source
// drawings') would leave them there, writable and out of the copy.
std::string onStorageServer(adodb::Connection& c, const std::vector<int>& ids) {
    const RowPick p = pick("id IN %s", ids);
    auto rs = adodb::Recordset::Create();
    const std::string sourceServer = "(SELECT MIN(s.dbsvr_ip) FROM drfiles d JOIN drsrcfiles s ON s.id = d.srcfid "
                                     "WHERE d.pid = projects.id AND COALESCE(s.dbsvr_ip, '') <> '')";
    rs->Open("SELECT name, CASE WHEN db_status = 1 THEN db_sn ELSE " + sourceServer + " END FROM projects WHERE " +
                 p.where + " AND (db_status = 1 OR " + sourceServer + " IS NOT NULL) ORDER BY id",
             c.shared_from_this(), adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, p.params);
    std::string why;
    for (; !rs->adoEOF(); rs->MoveNext()) {
        const adodb::Variant server = rs->Fields(1L).Value();
        why += "项目'" + dataaccess::VariantToText(rs->Fields(0L).Value()) + "'的图档存放在分布式服务器" +
               (server.IsNull() ? std::string() : dataaccess::VariantToText(server)) + "上,";
    }
    rs->Close();
    return why.empty() ? why : why + "移出只能复制本数据库中的图档,没有移出任何项目。";
}

// The projects of ids that are moved out (or being imported back).
std::vector<int> movedOutAmong(adodb::Connection& c, const std::vector<int>& ids) {
    RowPick p = pick("id IN %s", ids);
    p.params.insert(p.params.begin(), 1);
    return readIds(c, "SELECT id FROM projects WHERE md_status = ? AND " + p.where, p.params);
}

// "k1 = ? AND k2 = ?" for the key columns.
std::string keyWhere(const std::vector<std::string>& key) {
    std::string w;
    for (const std::string& k : key) w += (w.empty() ? "" : " AND ") + QuoteIdent(k) + " = ?";
    return w;
}

std::string columnList(const std::vector<std::string>& columns) {
    std::string list;
    for (const std::string& c : columns) list += (list.empty() ? "" : ", ") + QuoteIdent(c);
    return list;
}

// An import under way is noted in the working catalog's settings, so that a
// run that was killed is seen by the next start of the dialogs, and a run
// of another workstation on the same source is not disturbed. The note names
// the machine, the process, the run's start and its last step (renewed at
// each step of the contents, in that step's transaction).
constexpr const char* kImportNote = "zunro_import ";
// A run of another machine whose note this machine has seen unchanged for
// this long is gone: its steps come every few seconds while it works.
constexpr long long kStaleNoteSeconds = 15 * 60;

long long g_runStarted = 0;

std::function<std::chrono::system_clock::time_point()> g_clock;

std::chrono::system_clock::time_point clockNow() {
    return g_clock ? g_clock() : std::chrono::system_clock::now();
}

long long nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(clockNow().time_since_epoch()).count();
}

// Each note of another machine by its source: its text when this program
// first saw it so, and when that was by this machine's clock. Another
// machine's clock may be minutes off this one's; only the note's own
// renewals, seen here, tell its age.
std::map<std::string, std::pair<std::string, long long>> g_notesSeen;

std::string thisRun() {
    return HostName() + "\t" + std::to_string(::getpid()) + "\t" + std::to_string(g_runStarted) + "\t" +
           std::to_string(nowSeconds());
}

// What a note says of its run: the machine and process, its start and last
// step (0: not said, as an older program's notes), and whether it may still
// be working: one of this machine whose process is gone is not (nor one of
// this process, which runs one at a time), nor one of another machine whose
// note went stale.
struct ImportNote {
    std::string source, value, host;
    long long started = 0, renewed = 0;
    bool mine = false, alive = false;
};

ImportNote readNote(const std::string& source, const std::string& value) {
    ImportNote n;
    n.source = source;
    n.value = value;
    std::vector<std::string> f;
    for (size_t at = 0;;) {
        const size_t tab = value.find('\t', at);
        f.push_back(value.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    if (f.size() < 2) return n;
    n.host = f[0];
    auto number = [](const std::string& t) -> long long {
        if (t.empty() || t.size() > 18 || t.find_first_not_of("0123456789") != std::string::npos) return -1;
        return std::stoll(t);
    };
    if (f.size() >= 4) {
        n.started = std::max(0LL, number(f[2]));
        n.renewed = std::max(0LL, number(f[3]));
    }
    n.mine = n.host == HostName();
    if (!n.mine) {
        // Alive until it has stood still here long enough: a note first
        // seen is alive whatever time it carries.
        auto seen = g_notesSeen.find(source);
        if (seen == g_notesSeen.end() || seen->second.first != value)
            seen = g_notesSeen.insert_or_assign(source, std::make_pair(value, nowSeconds())).first;
        n.alive = nowSeconds() - seen->second.second < kStaleNoteSeconds;
        return n;
    }
    const long long pid = number(f[1]);
    if (pid <= 0 || pid > 999999999) return n;
    const pid_t p = static_cast<pid_t>(pid);
    n.alive = p != ::getpid() && (::kill(p, 0) == 0 || errno == EPERM);
    return n;
}

std::string timeText(long long t) {
    if (t <= 0) return "时间不详";
    const time_t tt = static_cast<time_t>(t);
    std::tm tm{};
    ::localtime_r(&tt, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// "计算机<host>上于<time>开始的" for a run of another machine, else "上次未完成的".
std::string whoseRun(const ImportNote& n) {
    return n.mine ? "上次未完成的" : "计算机" + n.host + "上于" + timeText(n.started) + "开始的";
}

// The imports noted in the working catalog.
std::vector<ImportNote> importNotes(adodb::Connection& cur, const std::string& source = {}) {
    auto rs = adodb::Recordset::Create();
    const std::string prefix = kImportNote;
    rs->Open("SELECT zusys_name, zusys_value FROM setupdesk WHERE substr(zusys_name, 1, ?) = ?", cur.shared_from_this(),
             adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText,
             {static_cast<int>(prefix.size()), prefix});
    std::vector<ImportNote> out;
    for (; !rs->adoEOF(); rs->MoveNext()) {
        const adodb::Variant v = rs->Fields(1L).Value();
        const std::string name = rs->Fields(0L).Value().AsStr().substr(prefix.size());
        if (source.empty() || name == source) out.push_back(readNote(name, v.IsNull() ? "" : v.AsStr()));
    }
    rs->Close();
    // A note gone is forgotten: one of that name later is another run's.
    if (source.empty())
        std::erase_if(g_notesSeen, [&](const auto& seen) {
            return std::none_of(out.begin(), out.end(), [&](const ImportNote& n) { return n.source == seen.first; });
        });
    return out;
}

// Notes this run's import of source; false while a live run has it (held
// then names it).
bool noteImport(adodb::Connection& cur, const std::string& source, ImportNote* held) {
    g_runStarted = nowSeconds();
    cur.BeginTrans();
    const std::vector<ImportNote> notes = importNotes(cur, source);
    if (!notes.empty() && notes[0].alive) {
        if (held) *held = notes[0];
        cur.RollbackTrans();
        return false;
    }
    if (!notes.empty())
        cur.Execute("UPDATE setupdesk SET zusys_value = ? WHERE zusys_name = ?", {thisRun(), kImportNote + source});
    else
        cur.Execute("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES (?, ?)", {kImportNote + source, thisRun()});
    cur.CommitTrans();
    return true;
}

// Makes the run a note names this one's, unless it changed since it was read
// (the run renewed it, or another took it over): false then.
bool takeOverNote(adodb::Connection& cur, const ImportNote& note) {
    g_runStarted = nowSeconds();
    return cur.Execute("UPDATE setupdesk SET zusys_value = ? WHERE zusys_name = ? AND zusys_value = ?",
                       {thisRun(), kImportNote + note.source, note.value}) == 1;
}

// Renews this run's note of source, when it has one, in the caller's transaction.
void renewNote(adodb::Connection& cur, const std::string& source) {
    cur.Execute("UPDATE setupdesk SET zusys_value = ? WHERE zusys_name = ?", {thisRun(), kImportNote + source});
}

void dropImportNote(adodb::Connection& cur, const std::string& source) {
    cur.Execute("DELETE FROM setupdesk WHERE zusys_name = ?", {kImportNote + source});
}

// The bytes an import's step writes before it lets other writers in.
constexpr size_t kStepBytes = 4u << 20;
constexpr std::chrono::milliseconds kStepPause{25};

// Gives the pages that a move-out freed back to the file system, a few
// megabytes to each short write of their own, when the embedded catalog
// keeps its free pages for that (auto_vacuum incremental; the README says how
// to set it once). Whatever cannot be given back now stays free for reuse.
// False when a step failed (others held the catalog): pages are left that
// can be given back later.
bool GiveBackPages(adodb::Connection& c) {
    if (c.GetEngine() != adodb::Engine::Sqlite) return true;
    auto pragma = [&](const char* sql) {
        auto rs = adodb::Recordset::Create();
        rs->Open(sql, c.shared_from_this());
        const long v = rs->adoEOF() ? 0 : rs->Fields(0L).Value().AsI4();
        rs->Close();
        return v;
    };
    try {
        if (pragma("PRAGMA auto_vacuum") != 2) return true;
        const long pageSize = std::max(512L, pragma("PRAGMA page_size"));
        const long step = std::max(1L, static_cast<long>(kStepBytes) / pageSize);
        for (long left = pragma("PRAGMA freelist_count"); left > 0;) {
            c.Execute("PRAGMA incremental_vacuum(" + std::to_string(step) + ")");
            const long now = pragma("PRAGMA freelist_count");
            if (now >= left) break;
            left = now;
            if (left > 0) std::this_thread::sleep_for(kStepPause);
        }
        return true;
    } catch (const adodb::ComError&) {
        return false;
    }
}

// The contents that an import filled into the rows the working catalog kept
// of its projects, row by row (the text of each row's key).
struct Filled {
    const ContentColumn* content;
    std::set<std::string> keys;
    // The rows whose content was written since the move-out over the
    // moved-out one: not filled, and the import does not end while any is.
    std::set<std::string> conflicts;
};

std::string keyText(const adodb::Params& key) {
    std::string k;
    for (const adodb::Variant& v : key) k += (v.IsNull() ? std::string("\x1e") : dataaccess::VariantToText(v)) + "\x1f";
    return k;
}

// Walks the source's contents of the projects' rows, a few megabytes to each
// step: write gets the step's rows (the content first, then the key's
// values), each read before any lock is taken, and runs in a short
// transaction of its own while the projects stay marked moved out. step is
// called after each transaction.
void eachStep(adodb::Connection& src, adodb::Connection& cur, const std::vector<int>& ids, const std::string& source,
              const ContentColumn& content, const std::function<void(std::vector<adodb::Params>&)>& write,
              const std::function<void()>& step) {
    const RowPick p = *ProjectRows(content.table, ids, true);
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT " + columnList(content.key) + ", " + QuoteIdent(content.column) + " FROM " +
                 QuoteIdent(content.table) + " WHERE " + p.where,
             src.shared_from_this(), adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, p.params);
    const long n = static_cast<long>(content.key.size());
    while (!rs->adoEOF()) {
        std::vector<adodb::Params> rows;
        for (size_t bytes = 0; !rs->adoEOF() && bytes < kStepBytes; rs->MoveNext()) {
            adodb::Params row;
            row.push_back(rs->Fields(n).TakeValue());
            if (row[0].IsNull()) continue;
            bytes += row[0].AsBytes().size();
            for (long i = 0; i < n; ++i) row.push_back(rs->Fields(i).Value());
            rows.push_back(std::move(row));
        }
        cur.BeginTrans();
        failIf(!stillMovedOut(cur, ids, source), "the projects are no longer moved out");
        renewNote(cur, source);
        {
            // The import writes into projects the catalog keeps frozen.
            dataaccess::FreezePass pass(cur);
            write(rows);
        }
        cur.CommitTrans();
        if (step) step();
        // A writer that waits for the lock looks again every few ms: it
        // gets its turn before the next step takes the lock again.
        if (!rs->adoEOF()) std::this_thread::sleep_for(kStepPause);
    }
    rs->Close();
}

// Fills the content column of the rows that the projects kept in the working
// catalog with the source's bytes, while the projects stay marked moved out.
// Only a cell that is empty, or already holds those very bytes (a killed
// run filled it), is written: a content that another user wrote meanwhile
// is never overwritten, and the last write then finds the difference.
void refill(adodb::Connection& src, adodb::Connection& cur, const std::vector<int>& ids, const std::string& source,
            const ContentColumn& content, Filled& filled, const std::function<void()>& step) {
    const RowPick p = *ProjectRows(content.table, ids, true);
    const std::string col = QuoteIdent(content.column);
    const std::string update = "UPDATE " + QuoteIdent(content.table) + " SET " + col + " = ? WHERE " +
                               keyWhere(content.key) + " AND (" + p.where + ") AND (" + col + " IS NULL OR " + col +
                               " = ?)";
    const std::string written = "SELECT COUNT(*) FROM " + QuoteIdent(content.table) + " WHERE " +
                                keyWhere(content.key) + " AND (" + p.where + ") AND " + col + " IS NOT NULL";
    eachStep(
        src, cur, ids, source, content,
        [&](std::vector<adodb::Params>& rows) {
            std::vector<std::string> keys, conflicts;
            for (adodb::Params& row : rows) {
                const adodb::Params key(row.begin() + 1, row.end());
                adodb::Params params = row;
                params.insert(params.end(), p.params.begin(), p.params.end());
                params.push_back(row[0]);
                if (cur.Execute(update, params) == 1) {
                    keys.push_back(keyText(key));
                    continue;
                }
                // Not filled: the row is gone, or holds a content of its own.
                adodb::Params probe = key;
                probe.insert(probe.end(), p.params.begin(), p.params.end());
                if (readIds(cur, written, probe).at(0) > 0) conflicts.push_back(keyText(key));
            }
            filled.keys.insert(keys.begin(), keys.end());
            filled.conflicts.insert(conflicts.begin(), conflicts.end());
        },
        step);
}

// Takes back what an import filled (every row of the projects when keys is
// null: a killed run's), a few megabytes to each short transaction, while
// its projects are still marked moved out (a run of another workstation may
// have brought them back meanwhile). Only a cell that still holds the
// source's bytes is emptied: what another user wrote stays. What cannot be
// emptied now stays filled until the next import writes it again. False
// when a step failed.
bool unfill(adodb::Connection& src, adodb::Connection& cur, const std::vector<int>& ids, const std::string& source,
            const ContentColumn& content, const std::set<std::string>* keys) {
    if (keys && keys->empty()) return true;
    QuickFree quick(cur);
    const std::string col = QuoteIdent(content.column);
    const std::string empty = "UPDATE " + QuoteIdent(content.table) + " SET " + col + " = NULL WHERE " +
                              keyWhere(content.key) + " AND " + col + " = ?";
    try {
        eachStep(
            src, cur, ids, source, content,
            [&](std::vector<adodb::Params>& rows) {
                for (adodb::Params& row : rows) {
                    adodb::Params params(row.begin() + 1, row.end());
                    if (keys && !keys->count(keyText(params))) continue;
                    params.push_back(row[0]);
                    cur.Execute(empty, params);
                }
            },
            {});
        return true;
    } catch (const adodb::ComError&) {
        try {
            if (cur.InTransaction()) cur.RollbackTrans();
        } catch (const adodb::ComError&) {
        }
        return false;
    }
}

// Each row that p picks, by the text of its key: the text of its other
// columns and of its contents' lengths.
std::map<std::string, std::string> rowTexts(adodb::Connection& c, const std::string& table,
                                            const std::vector<std::string>& key,
                                            const std::vector<std::string>& others,
                                            const std::vector<std::string>& blobs, const RowPick& p) {
    std::string select = columnList(key) + (others.empty() ? "" : ", " + columnList(others));
    for (const std::string& b : blobs) select += ", length(" + QuoteIdent(b) + ")";
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT " + select + " FROM " + QuoteIdent(table) + " WHERE " + p.where, c.shared_from_this(),
             adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, p.params);
    auto text = [](const adodb::Variant& v) { return (v.IsNull() ? std::string("\x1e") : dataaccess::VariantToText(v)) + "\x1f"; };
    std::map<std::string, std::string> rows;
    const long n = static_cast<long>(key.size());
    for (; !rs->adoEOF(); rs->MoveNext()) {
        std::string k, row;
        for (long i = 0; i < n; ++i) k += text(rs->Fields(i).Value());
        for (long i = n; i < rs->FieldCount(); ++i) row += text(rs->Fields(i).Value());
        rows[k] = std::move(row);
    }
    rs->Close();
    return rows;
}

// "table(k1=v1, k2=v2)" for a content's row, from its key's text.
std::string rowName(const ContentColumn& content, const std::string& key) {
    std::string out = content.table + "(";
    size_t at = 0;
    for (size_t i = 0; i < content.key.size(); ++i) {
        const size_t end = key.find('\x1f', at);
        std::string v = key.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (v == "\x1e") v = "NULL";
        out += (i ? ", " : "") + content.key[i] + "=" + v;
        at = end == std::string::npos ? key.size() : end + 1;
    }
    return out + ")";
}

// The rows of a content table that p picks whose content in the working
// catalog is not the source's: written since the move-out over the moved-out
// one (found by the refill, or of another length now), by name. A row gone
// since has nothing to bring back. A content that the refill wrote holds the
// source's bytes (it was written only where empty or equal), and one
// rewritten since then to the same length stays as its writer left it.
// Lengths and NULLs are read from the rows' headers, not their bytes: this
// check keeps the lock for the rows, not for a project's contents. unfilled
// gets the rows still empty where the source has a content (emptied again
// while the import ran).
std::vector<std::string> contentConflicts(adodb::Connection& src, adodb::Connection& cur, const Filled& filled,
                                          const RowPick& p, bool& unfilled) {
    const ContentColumn& content = *filled.content;
    const std::vector<std::string> blob = {content.column};
    const auto there = rowTexts(src, content.table, content.key, {}, blob, p);
    const auto here = rowTexts(cur, content.table, content.key, {}, blob, p);
    const std::string none = "\x1e\x1f";
    std::vector<std::string> out;
    for (const auto& [key, length] : there) {
        const auto now = here.find(key);
        if (length == none || now == here.end()) continue;
        if (now->second == none) unfilled = true;
        else if (now->second != length || filled.conflicts.count(key)) out.push_back(rowName(content, key));
    }
    return out;
}

// The rows of the projects that the working catalog holds otherwise than the
// source (added or changed since the move-out: kept) and how many fewer it
// holds than the source (removed since), as "<table> <n>" for each table.
// The marks the move-out set and the contents it emptied are no change, nor
// is a column only one of the two has.
void writtenSince(adodb::Connection& src, adodb::Connection& cur, const std::vector<std::string>& tables,
                  const std::vector<std::string>& srcTables, const std::vector<int>& ids, ImportCheck& check) {
    for (const auto& [t, p] : guardedRows(tables, ids)) {
        if (!std::binary_search(srcTables.begin(), srcTables.end(), t)) continue;
        std::vector<std::string> blobs, others, srcBlobs, srcOthers, skipHere, skipThere;
        SplitColumns(cur, t, blobs, others);
        SplitColumns(src, t, srcBlobs, srcOthers);
        for (const std::string& o : others)
            if (std::find(srcOthers.begin(), srcOthers.end(), o) == srcOthers.end()) skipHere.push_back(o);
        for (const std::string& o : srcOthers)
            if (std::find(others.begin(), others.end(), o) == others.end()) skipThere.push_back(o);
        if (t == "projects")
            for (auto* skip : {&skipHere, &skipThere}) skip->insert(skip->end(), {"md_status", "md_sn"});
        const std::vector<std::string> here = rowLines(cur, t, p, PrintOf::kNoContents, skipHere);
        const std::vector<std::string> there = rowLines(src, t, p, PrintOf::kNoContents, skipThere);
        std::vector<std::string> added;
        std::set_difference(here.begin(), here.end(), there.begin(), there.end(), std::back_inserter(added));
        if (!added.empty()) check.kept.push_back(t + " " + std::to_string(added.size()));
        // A row changed since is one of the source's gone and one added: what
        // the table holds fewer than the source was removed.
        if (there.size() > here.size()) check.removed.push_back(t + " " + std::to_string(there.size() - here.size()));
    }
}

std::string joined(const std::vector<std::string>& parts, const char* sep) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : sep) + p;
    return out;
}

std::string conflictText(const std::vector<std::string>& rows) {
    return "工作数据库中以下图档内容在移出后被改写,与移出时的内容不同,没有导入任何项目:\n" + joined(rows, "\n") +
           "\n请先决定保留哪一份:导入时可选择保留这些行现在的内容、导入其余内容;要换回移出时的内容,"
           "则先把这些行的内容置空(NULL),再导入,移出时的内容就会回到这些行中。";
}

// The import itself, for a caller that holds the run's guard. Every refusal
// and failure says why in found.reason. copy: the catalog that holds the
// projects when it is not (yet) under the name source that the working
// catalog gives it (a move-out's own copy, taken back).
int importProjects(const MoveProgress& progress, const std::string& source, ImportCheck& found,
                   const std::function<bool()>& confirmUnchecked, bool keepRewritten,
                   const std::string& copy = {}) {
    found = ImportCheck();
    auto refuse = [&](const std::string& why) {
        found.reason = why;
        return 0;
    };
    MainServer server;
    if (!ReadMainServer(server)) return refuse("读不到数据库的连接设置。");
    if (!dataaccess::ValidCatalogName(source)) return refuse("数据库名称" + source + "无效。");
    if (IsUnfinishedCatalog(source)) return refuse("数据库" + source + "是一次未完成的移出留下的,不能导入。");
    const std::string& from = copy.empty() ? source : copy;
    std::vector<std::string> catalogs;
    if (!ListCatalogs(server, catalogs, !copy.empty())) return refuse("无法列出服务器上的数据库。");
    auto same = [](std::string a, std::string b) {
        std::transform(a.begin(), a.end(), a.begin(), ::tolower);
        std::transform(b.begin(), b.end(), b.begin(), ::tolower);
        return a == b;
    };
    if (same(source, server.catalog)) return refuse("不能从本数据库导入。");
    if (std::find(catalogs.begin(), catalogs.end(), from) == catalogs.end())
        return refuse("服务器上没有数据库" + from + "。");

    Tx cur, src;
    std::vector<int> planned;
    std::vector<Filled> filled;
    bool noted = false;
    try {
        src.c = OpenCatalog(server, from);
        cur.c = OpenCatalog(server, server.catalog);
        src.c->SetCommandTimeout(0);
        cur.c->SetCommandTimeout(0);

        // Only a catalog that a move-out made: no notification server, and
        // named by a project of the working catalog.
        auto rs = adodb::Recordset::Create();
        rs->Open("SELECT zusys_value FROM setupdesk WHERE zusys_name = ?", src.c, adodb::adOpenForwardOnly,
                 adodb::adLockReadOnly, adodb::adCmdText, {"ServerIP"});
        const bool quiet = !rs->adoEOF() && (rs->Fields(0L).Value().IsNull() ||
                                             rs->Fields(0L).Value().AsStr().find_first_not_of(' ') ==
                                                 std::string::npos);
        rs->Close();
        if (!quiet) return refuse("数据库" + source + "不是项目移出时建立的数据库(它的通知服务器已设置)。");
        const std::vector<std::string> tables = ListTables(*cur.c);
        const std::vector<std::string> srcTables = ListTables(*src.c);
        // The contents are checked against the move-out's list before
        // anything is taken; the source is a frozen copy, read outside the
        // working catalog's transaction.
        found.check = checkContents(server, *src.c, source, srcTables, found.altered);
        if (found.check == ContentCheck::kAltered)
            return refuse("数据库" + source + "中的图档已损坏或被改动。");
        planned = importable(*src.c, *cur.c, source);
        if (planned.empty())
            return refuse("本数据库中没有移出至" + source + "的项目,或" + source +
                          "中的记录属于本数据库中的其他项目。");
        // Nothing tells whether its drawings are whole: the user decides,
        // before anything is changed and with no lock held.
        if (found.check == ContentCheck::kUnchecked && (!confirmUnchecked || !confirmUnchecked())) {
            found.declined = true;
            return refuse("没有确认导入未经校验的图档。");
        }
        ImportNote held;
        if (!noteImport(*cur.c, source, &held))
            return refuse("数据库" + source + "的项目导入正在" + (held.mine ? "本机" : "计算机" + held.host + "上") +
                          "进行(" + timeText(held.started) + "开始);如果它已不在运行,重新打开本对话框即可处理。");
        noted = true;
        // The contents come back first, in short steps of their own, into
        // the rows the projects kept, the projects still marked moved out;
        // the write lock is then taken once, to check the contents' rows and
        // set the marks.
        std::vector<const ContentColumn*> refilled;
        for (const ContentColumn& content : kContents)
            if (std::binary_search(tables.begin(), tables.end(), content.table) &&
                std::binary_search(srcTables.begin(), srcTables.end(), content.table))
                refilled.push_back(&content);
        const int total = static_cast<int>(tables.size() + refilled.size());
        int done = 0;
        for (const ContentColumn* content : refilled) {
            filled.push_back({content, {}, {}});
            refill(*src.c, *cur.c, planned, source, *content, filled.back(), [&] {
                if (progress) progress(done, total);
            });
            if (progress) progress(++done, total);
        }

        // The rows of the working catalog stay as they are, whoever wrote
        // them since the move-out: only the contents come back and the marks
        // go. The contents' rows are checked under the lock (every other
        // writer of the projects' tables waits), so none is left holding a
        // moved-out content's place empty or another's content unnamed.
        const auto guarded = guardedRows(tables, planned);
        std::vector<std::string> lockedTables;
        for (const auto& g : guarded) lockedTables.push_back(g.first);
        Snapshot lock(*cur.c, true, lockedTables);
        const std::vector<int> ids = importable(*src.c, *cur.c, source);
        if (ids.empty() || ids != planned) {
            found.reason = "导入期间这些项目的移出标记被改动(也许另一台计算机已导入了它们),没有导入。";
            failIf(true, "the projects changed");
        }
        bool unfilled = false;
        for (const Filled& f : filled)
            for (std::string& row : contentConflicts(*src.c, *cur.c, f, *ProjectRows(f.content->table, ids, true),
                                                     unfilled))
                found.conflicts.push_back(std::move(row));
        // Refill never wrote over those contents: kept, they stay as written.
        if (!found.conflicts.empty() && !keepRewritten) {
            found.reason = conflictText(found.conflicts);
            failIf(true, "contents were written since the move-out");
        }
        if (unfilled) {
            found.reason = "导入期间有人清空了这些项目的图档内容,没有导入;请再导入一次。";
            failIf(true, "contents were emptied during the import");
        }
        // The marks of before the move-out, as the source holds them.
        const RowPick p = pick("id IN %s", ids);
        auto marks = adodb::Recordset::Create();
        marks->Open("SELECT id, md_status, md_sn FROM projects WHERE " + p.where, src.c, adodb::adOpenForwardOnly,
                    adodb::adLockReadOnly, adodb::adCmdText, p.params);
        int marked = 0;
        dataaccess::FreezePass pass(*cur.c);
        for (; !marks->adoEOF(); marks->MoveNext()) {
            const long n = cur.c->Execute("UPDATE projects SET md_status = ?, md_sn = ? WHERE id = ?",
                                          {marks->Fields(1L).Value(), marks->Fields(2L).Value(),
                                           marks->Fields(0L).Value()});
            failIf(n != 1, "a project is gone");
            ++marked;
        }
        marks->Close();
        failIf(marked != static_cast<int>(ids.size()), "a project is missing in the source");
        if (progress) progress(total, total);
        pass.end();
        dropImportNote(*cur.c, source);
        lock.commit();
        // What the user is told was kept, read once the lock is let go.
        try {
            writtenSince(*src.c, *cur.c, tables, srcTables, ids, found);
        } catch (const adodb::ComError&) {
        }
        return 1;
    } catch (const adodb::ComError& e) {
        if (found.reason.empty()) found.reason = "读写数据库时出错:" + e.Description();
        try {
            if (cur.c && cur.c->InTransaction()) cur.c->RollbackTrans();
            if (cur.c && src.c) {
                for (const Filled& f : filled) unfill(*src.c, *cur.c, planned, source, *f.content, &f.keys);
                if (noted) dropImportNote(*cur.c, source);
            }
        } catch (const adodb::ComError&) {
        }
        return 0;
    }
}

// Whether nothing has the name of a move-out's copy: no catalog (nor, with
// part, a copy still being filled under it), no list and no project of the
// working catalog naming it.
bool copyNameFree(const MainServer& server, adodb::Connection& cur, const std::string& name, bool part) {
    std::vector<std::string> names;
    failIf(!ListCatalogs(server, names, true), "the catalogs cannot be listed");
    for (const std::string& n : names)
        if (n == name || (part && n == name + "_part")) return false;
    struct stat st {};
    if (server.sqlite() && ::lstat(ContentListFile(server, name).c_str(), &st) == 0) return false;
    const std::vector<std::string> named = namedCopies(cur);
    return std::find(named.begin(), named.end(), name) == named.end();
}

// The name of the run's copy, claimed by making the copy "<name>_part": the
// run's time, or that time with "_2", "_3"... after it while other runs of
// the same second have those. The making fails when the copy exists, so of
// two runs that look at once only one gets a name; the other looks again.
// "" with why when no name was had.
std::string claimCopyName(const MainServer& server, adodb::Connection& cur, const std::string& base,
                          std::string& why) {
    constexpr int kNames = 100;
    for (int n = 1; n <= kNames; ++n) {
        const std::string name = n == 1 ? base : base + "_" + std::to_string(n);
        const std::string part = name + "_part";
        if (!dataaccess::ValidCatalogName(part)) {
            why = "数据库名称" + part + "无效。";
            return {};
        }
        if (!copyNameFree(server, cur, name, true)) continue;
        // A catalog is made outside any transaction, by the one creation code.
        if (const std::string error = CreateEmptyCatalog(server, part); !error.empty()) {
            std::vector<std::string> names;
            if (ListCatalogs(server, names, true) && std::find(names.begin(), names.end(), part) != names.end())
                continue;  // another run's, made since the look
            why = "无法建立数据库" + part + ":" + error;
            return {};
        }
        // A run that finished under the name between the look and the making.
        if (!copyNameFree(server, cur, name, false)) {
            DropCatalog(server, part);
            continue;
        }
        return name;
    }
    why = "同一时刻开始的项目移出太多,没有可用的数据库名称,请稍后再试。";
    return {};
}

// A committed run whose copy cannot take the name the working catalog gives
// it: the projects are brought back from the copy (an import of it, or for a
// backup the marks of before), and the copy goes. Why the run moved nothing
// out, in words.
std::string takeBack(const MainServer& server, const std::string& name, const std::string& part,
                     bool backupOnly) {
    const std::string why = "新数据库" + part + "无法改名为" + name + "(同名的数据库已经存在,或有人正在使用它)";
    ImportCheck back;
    bool undone = false;
    if (backupOnly) {
        try {
            Tx cur, src;
            cur.c = OpenCatalog(server, server.catalog);
            src.c = OpenCatalog(server, part);
            auto marks = adodb::Recordset::Create();
            marks->Open("SELECT id, md_status, md_sn FROM projects", src.c);
            cur.c->BeginTrans();
            for (; !marks->adoEOF(); marks->MoveNext())
                cur.c->Execute("UPDATE projects SET md_status = ?, md_sn = ? WHERE id = ? AND md_status = ? AND md_sn = ?",
                               {marks->Fields(1L).Value(), marks->Fields(2L).Value(), marks->Fields(0L).Value(), 2,
                                name});
            marks->Close();
            cur.c->CommitTrans();
            undone = true;
        } catch (const adodb::ComError& e) {
            back.reason = "读写数据库时出错:" + e.Description();
        }
    } else {
        undone = importProjects({}, name, back, {}, false, part) == 1;
    }
    if (!undone) return why + ",也没能撤回(" + back.reason + "),下次打开本对话框时再处理。";
    if (!backupOnly && server.sqlite()) {
        try {
            auto cur = OpenCatalog(server, server.catalog);
            givePagesBack(*cur);
            cur->Close();
        } catch (const adodb::ComError&) {
        }
    }
    DropCatalog(server, part);
    if (server.sqlite()) ::unlink(ContentListFile(server, name).c_str());
    return why + ",已撤回,没有移出任何项目。";
}

}  // namespace

std::string MovedOutCatalogName(const std::string& catalog, const win::DateTime& t) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "_%d_%d_%d_%d_%d_%d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return catalog + buf;
}

std::optional<RowPick> ProjectRows(const std::string& table, const std::vector<int>& ids, bool forImport) {
    static const std::map<std::string, std::string> byPid = {
        {"assign", "pid"},         {"drattributes", "pid"},        {"drtempfiles", "pid"},
        {"intermsg", "pid"},       {"project_account", "pid"},     {"project_departments", "pid"},
        {"project_rights", "pid"}, {"projects", "id"},             {"plan_summary", "id"},
        {"plan_details", "id"},    {"project_levels", "ccode"},
    };
    // The rows whose contents an import brings back: the project's by any key.
    if (const dataaccess::ProjectTable* t = dataaccess::FindProjectTable(table); forImport && t && !t->content.empty())
        return pick(dataaccess::OwnedBy(*t, t->table, "p.id IN %s"), ids);
    if (auto it = byPid.find(table); it != byPid.end()) return pick(it->second + " IN %s", ids);
    if (table == "drsrcfiles") return pick(in("id", kSources), ids);
    if (table == "drfilehistory") return pick(in("fid", kDrawings), ids);
    if (table == "drfilexref")
        return pick("(flag = 0 AND " + in("fid", kDrawings) + ") OR (flag = 1 AND " + in("fid", kSources) + ")",
                    ids);
    if (table == "docfiles") return pick("cid IN (SELECT cid FROM doccatalogs WHERE pid = 0 OR pid IN %s)", ids);
    if (table == "intermsg_files") return pick(in("msgid", kMessages), ids);
    if (forImport) return std::nullopt;
    if (table == "drfiles") return pick("pid IN %s", ids);
    if (table == "doccatalogs") return pick("pid IN %s OR pid = 0", ids);
    if (table == "intermsg_dests") return pick(in("msgid", kMessages), ids);
    const std::string templates = "pid IN %s OR (tag = 0 AND " + in("sfid", kTemplateFiles) + ")";
    if (table == "stemplates") return pick(templates, ids);
    if (table == "stattribute") return pick("sid IN (SELECT sid FROM stemplates WHERE " + templates + ")", ids);
    if (table == "stfiles") return pick(in("id", kTemplateFiles), ids);
    if (table == "stconfig") return pick(in("sfid", kTemplateFiles), ids);
    if (table == "zunro_log") return pick("projname IN (SELECT name FROM projects WHERE id IN %s)", ids);
    // The rights rows of the moved drawings, keyed by file id.
    if (table == "lenddwgfiles" || table == "security") return pick(in("fid", kDrawings), ids);
    return std::nullopt;
}

bool ProjectMoveRunning() { return g_running; }

void SetRunClock(std::function<std::chrono::system_clock::time_point()> clock) { g_clock = std::move(clock); }

int MoveOutProjects(const MoveProgress& progress, std::string& newCatalog, const std::vector<int>& projectIds,
                    bool backupOnly, std::string* reason) {
    std::string why;
    auto refuse = [&](const std::string& text) {
        if (reason) *reason = text;
        return 0;
    };
    RunGuard guard;
    if (!guard.ok()) return refuse("另一次项目移出或导入正在进行。");
    if (projectIds.empty()) return refuse("没有选择项目。");
    MainServer server;
    if (!ReadMainServer(server)) return refuse("读不到数据库的连接设置。");
    const std::string base = MovedOutCatalogName(
        server.catalog, win::DateTime::FromTimeT(std::chrono::system_clock::to_time_t(clockNow())));
    removeUnfinished(server);

    Tx cur;
    try {
        cur.c = OpenCatalog(server, server.catalog);
        cur.c->SetCommandTimeout(0);
        // Refused before anything is copied, and again under the lock.
        if (!movedOutAmong(*cur.c, projectIds).empty()) return refuse("所选项目中有已经移出的项目。");
        if (std::string why = onStorageServer(*cur.c, projectIds); !why.empty()) return refuse(why);
    } catch (const adodb::ComError& e) {
        return refuse("读写数据库时出错:" + e.Description());
    }
    // Filled under a name of its own and renamed only once the working
    // catalog names it: a run that is killed before leaves no catalog that
    // looks like a moved-out copy, one killed after is named by the next.
    std::string name;
    try {
        name = claimCopyName(server, *cur.c, base, why);
    } catch (const adodb::ComError& e) {
        why = "读写数据库时出错:" + e.Description();
    }
    if (name.empty()) return refuse(why);
    const std::string part = name + "_part";
    bool committed = false;
    int total = 0;
    std::optional<ContentWatch> watch;
    Tx hold;
    try {
        Tx dst;
        dst.c = OpenCatalog(server, part);
        dst.c->SetCommandTimeout(0);
        if (server.sqlite()) {
            // The copy is a file of its own, dropped unless whole: its rows
            // go in as they come, and its pages reach the disk at each
            // checkpoint, never as one flood that other writers' syncs wait
            // behind. It is made durable when it is closed, before its rename.
            dst.c->Execute("PRAGMA synchronous = NORMAL");
        } else {
            dst.c->BeginTrans();
        }
        // Every content written from here on is seen at the short write.
        watch.emplace(*cur.c, name.substr(server.catalog.size() + 1), ListTables(*cur.c));
        // The copy reads one state of the working catalog and keeps nobody
        // waiting; the write lock is taken afterwards, for the writes alone.
        Snapshot snapshot(*cur.c);
        std::vector<std::string> tables = ListTables(*cur.c);
        tables.erase(std::remove_if(tables.begin(), tables.end(),
                                    [](const std::string& t) { return t.rfind(kWatchPrefix, 0) == 0; }),
                     tables.end());
        total = static_cast<int>(tables.size());
        int done = 0;
        // The contents as the working catalog holds them, for the import to
        // check the copy against.
        ContentList list;
        for (const std::string& t : tables) {
            failIf(!IsTableName(t), "bad table name");
            const auto rows = ProjectRows(t, projectIds, false);
            const RowPick all;
            const RowPick& p = rows ? *rows : all;
            const CopyCount copied = CopyRows(*cur.c, *dst.c, t, p.where, p.params);
            const CopyCount source = CountRows(*cur.c, t, p.where, p.params);
            const CopyCount target = CountRows(*dst.c, t);
            if (copied.rows != source.rows || copied.blobs != source.blobs || target.rows != source.rows ||
                target.blobs != source.blobs) {
                why = "表" + t + "复制到新数据库后,行数或图档数与原表不同,没有移出任何项目。";
                failIf(true, "the copy of " + t + " differs");
            }
            list.AddRows(*cur.c, t, p.where, p.params);
            if (progress) progress(++done, total);
        }
        const auto guarded = guardedRows(tables, projectIds);
        std::vector<std::string> copiedPrints;
        for (const auto& [t, p] : guarded) copiedPrints.push_back(rowsPrint(*cur.c, t, p, PrintOf::kLengths));
        snapshot.end();

        setSetting(*dst.c, "ServerIP", "");
        const std::string listText = list.Text();
        if (!server.sqlite()) {
            // A server's catalog has no folder beside it: the list is a table of its own.
            dst.c->Execute(std::string("CREATE TABLE ") + kContentListTable + " (body BLOB)");
            dst.c->Execute(std::string("INSERT INTO ") + kContentListTable + " (body) VALUES (?)",
                           {adodb::Variant::Blob(adodb::Bytes(listText.begin(), listText.end()))});
            dst.c->CommitTrans();
        }
        dst.c->Close();
        dst.c.reset();
        adodb::DrainPool();  // the copy's last session checkpoints it, outside the lock below
        // A session stays on the copy until it takes its name: another
        // workstation's start sees it in use and leaves it alone until the
        // working catalog names it.
        hold.c = OpenCatalog(server, part);
        hold.c->Execute("SELECT COUNT(*) FROM projects");
        // The list lies beside the copy before the working catalog names it;
        // it says where the drawings are, so only its owner reads it.
        if (server.sqlite() && !win::ReplaceFile(ContentListFile(server, name), listText, 0600)) {
            why = "无法写入移出的文件清单" + ContentListFile(server, name) + "。";
            failIf(true, "cannot write the list of " + name);
        }

        // The short write: nothing of the moved projects may have changed
        // since the copy read them, not a content's bytes either, nor may
        // another run have taken them meanwhile; then their contents go and
        // their state is set, all or nothing.
        QuickFree quick(*cur.c);
        std::vector<std::string> lockedTables;
        for (const auto& g : guarded) lockedTables.push_back(g.first);
        Snapshot lock(*cur.c, true, lockedTables);
        if (!movedOutAmong(*cur.c, projectIds).empty()) {
            why = "复制期间所选项目中有项目已被移出(也许在另一台计算机上)。";
            failIf(true, "a project is moved out already");
        }
        why = onStorageServer(*cur.c, projectIds);
        failIf(!why.empty(), "a project keeps its contents on a storage server");
        for (size_t i = 0; i < guarded.size(); ++i) {
            const auto& [t, p] = guarded[i];
            if (rowsPrint(*cur.c, t, p, PrintOf::kLengths) != copiedPrints[i] || watch->touched(t, p)) {
                why = "复制期间有人改动了所选项目的记录(表" + t + "),没有移出任何项目;请稍后再试。";
                failIf(true, "the rows of " + t + " changed during the copy");
            }
        }
        if (!backupOnly) {
            for (const ContentColumn& content : kContents) {
                if (!std::binary_search(tables.begin(), tables.end(), content.table)) continue;
                // The import's rows: the document files of the projects' own catalogues.
                const RowPick emptied = *ProjectRows(content.table, projectIds, true);
                cur.c->Execute("UPDATE " + QuoteIdent(content.table) + " SET " + QuoteIdent(content.column) +
                                   " = NULL WHERE " + emptied.where,
                               emptied.params);
            }
        }
        for (int id : projectIds) {
            const long n = cur.c->Execute("UPDATE projects SET md_status = ?, md_sn = ? WHERE id = ?",
                                          {backupOnly ? 2 : 1, name, id});
            failIf(n != 1, "project " + std::to_string(id) + " is gone");
        }
        if (!backupOnly && server.sqlite()) setSetting(*cur.c, kPagesNote, name);
        lock.commit();
        committed = true;
    } catch (const adodb::ComError& e) {
        if (why.empty()) why = "读写数据库时出错:" + e.Description();
    }
    try {
        if (cur.c->InTransaction()) cur.c->RollbackTrans();
        if (watch) watch->end();
    } catch (const adodb::ComError&) {
        // A watch left behind is dropped by the next run.
    }
    if (hold.c) {
        try {
            hold.c->Close();
        } catch (const adodb::ComError&) {
        }
        hold.c.reset();
    }
    if (!committed) {
        DropCatalog(server, part);
        if (server.sqlite()) ::unlink(ContentListFile(server, name).c_str());
        return refuse(why);
    }
    if (progress) progress(total, total);
    // The working catalog names the copy: it takes that name now, or the run
    // is no move-out.
    if (!RenameCatalog(server, part, name)) return refuse(takeBack(server, name, part, backupOnly));
    if (progress) progress(total, total);  // named: what is left is the pages
    if (!backupOnly) givePagesBack(*cur.c);
    newCatalog = name;
    return 1;
}

int ImportProjects(const MoveProgress& progress, const std::string& source, ImportCheck* check,
                   const std::function<bool()>& confirmUnchecked, bool keepRewritten) {
    RunGuard guard;
    ImportCheck found;
    if (!guard.ok()) found.reason = "另一次项目移出或导入正在进行。";
    const int r = guard.ok() ? importProjects(progress, source, found, confirmUnchecked, keepRewritten) : 0;
    if (check) *check = std::move(found);
    return r;
}

std::string ImportKeptText(const ImportCheck& check) {
    auto rows = [](const std::vector<std::string>& tables) {
        std::string out;
        for (const std::string& t : tables) out += (out.empty() ? "" : "、") + t + "行";
        return out;
    };
    std::string out;
    if (!check.kept.empty()) out += "\n这些项目移出后新写入或改动的记录已原样保留(" + rows(check.kept) + ")。";
    if (!check.removed.empty()) out += "\n这些项目移出后删除的记录没有恢复(" + rows(check.removed) + ")。";
    return out;
}

std::vector<std::string> SettleUnfinishedRuns(const std::function<bool(const std::string&)>& confirm) {
    RunGuard guard;
    std::vector<std::string> settled;
    MainServer server;
    if (!guard.ok() || !ReadMainServer(server)) return settled;
    removeUnfinished(server, &settled);
    std::vector<ImportNote> notes;
    try {
        auto cur = OpenCatalog(server, server.catalog);
        notes = importNotes(*cur);
        cur->Close();
    } catch (const adodb::ComError&) {
        return settled;
    }
    for (const ImportNote& note : notes) {
        const std::string& source = note.source;
        if (note.alive) {
            // Another machine's run that may still be working: the user, who
            // can look at that machine, says whether it is gone.
            if (note.mine || !confirm) continue;
            const std::string question =
                "计算机" + note.host + "上于" + timeText(note.started) + "开始的项目导入(数据库" + source +
                ")还没有结束" + (note.renewed > 0 ? ",最后一次进展在" + timeText(note.renewed) : std::string()) +
                "。\n如果那台计算机上的导入已经不在运行(程序被关闭或被终止、计算机已重启),现在可以把它完成或撤回。"
                "\n是否现在处理?";
            if (!confirm(question)) continue;
            try {
                auto cur = OpenCatalog(server, server.catalog);
                const bool taken = takeOverNote(*cur, note);
                cur->Close();
                if (!taken) {
                    settled.push_back("计算机" + note.host + "上的项目导入(数据库" + source +
                                      ")刚刚又有进展,它仍在运行,没有处理。");
                    continue;
                }
            } catch (const adodb::ComError&) {
                continue;
            }
        }
        const std::string run = whoseRun(note) + "项目导入(数据库" + source + ")";
        // Finished when it still can be; else what it filled is taken back.
        ImportCheck found;
        if (importProjects({}, source, found, {}, false) == 1) {
            settled.push_back(run + "已完成。" + ImportKeptText(found));
            continue;
        }
        try {
            auto cur = OpenCatalog(server, server.catalog);
            cur->SetCommandTimeout(0);
            bool back = false;
            if (dataaccess::ValidCatalogName(source) && !IsUnfinishedCatalog(source)) {
                try {
                    auto src = OpenCatalog(server, source);
                    src->SetCommandTimeout(0);
                    const std::vector<std::string> tables = ListTables(*cur), srcTables = ListTables(*src);
                    const std::vector<int> ids =
                        readIds(*cur, "SELECT id FROM projects WHERE md_status = ? AND md_sn = ?", {1, source});
                    back = true;
                    for (const ContentColumn& content : kContents)
                        if (!ids.empty() && std::binary_search(tables.begin(), tables.end(), content.table) &&
                            std::binary_search(srcTables.begin(), srcTables.end(), content.table))
                            back = unfill(*src, *cur, ids, source, content, nullptr) && back;
                    src->Close();
                } catch (const adodb::ComError&) {
                    back = false;
                }
            }
            if (back) {
                dropImportNote(*cur, source);
                settled.push_back(run + "没能完成,已撤回:" + found.reason);
            } else {
                // The note stays: the next start tries again.
                settled.push_back(run + "没能完成,也没能撤回,下次打开时再试:" + found.reason);
            }
            cur->Close();
        } catch (const adodb::ComError&) {
        }
    }
    return settled;
}

}  // namespace helm
