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
// import fills again), with the columns that name a row of each table.
struct ContentColumn {
    std::string table, column;
    std::vector<std::string> key;
};
const std::vector<ContentColumn> kContents = {
    {"drtempfiles", "srcfblob", {"id"}},     {"drsrcfiles", "srcfblob", {"id"}},
    {"drfilehistory", "fblob", {"fid", "version"}}, {"drfilexref", "fblob", {"id"}},
    {"docfiles", "fblob", {"fid"}},          {"intermsg_files", "fblob", {"id"}},
};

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

void setServerIpEmpty(adodb::Connection& c) {
    if (c.Execute("UPDATE setupdesk SET zusys_value = ? WHERE zusys_name = ?", {"", "ServerIP"}) == 0)
        c.Execute("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES (?, ?)", {"ServerIP", ""});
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
// changes meanwhile fails it rather than being overwritten.
class Snapshot {
public:
    explicit Snapshot(adodb::Connection& c, bool write = false)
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
std::string rowsPrint(adodb::Connection& c, const std::string& table, const RowPick& p, PrintOf of,
                      const std::vector<std::string>& skip = {}) {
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
    // Drops the triggers and the table of the watch named table.
    static void Drop(adodb::Connection& c, const std::string& table) {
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

// What runs killed or failed on their way left, when nobody has it open (a
// run of another workstation that is still filling its copy keeps it): a
// copy still named "<catalog>_<time>_part" that the working catalog names
// (the run committed and was killed before the rename) takes its name; any
// other is removed, with its list and its watch. A list is written before
// its run commits, so a list is kept while either file is there. What was
// settled goes to settled, as the user is told it.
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
    // A watch whose run's copy is gone (or was named) belongs to no run.
    for (const std::string& w : watches) {
        const std::string part = server.catalog + "_" + w.substr(std::string(kWatchPrefix).size()) + "_part";
        if (IsCatalogName(part) && std::filesystem::exists(server.folder() + "/" + part + ".sqlite") &&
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
        if (e.path().extension() == ".list" && ours(stem, "") && IsCatalogName(stem) &&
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

// The bytes an import's step writes before it lets other writers in.
constexpr size_t kStepBytes = 4u << 20;
constexpr std::chrono::milliseconds kStepPause{25};

// Gives the pages that a move-out freed back to the file system, a few
// megabytes to each short write of their own, when the embedded catalog
// keeps its free pages for that (auto_vacuum incremental; the README says how
// to set it once). Whatever cannot be given back now stays free for reuse.
void GiveBackPages(adodb::Connection& c) {
    if (c.GetEngine() != adodb::Engine::Sqlite) return;
    auto pragma = [&](const char* sql) {
        auto rs = adodb::Recordset::Create();
        rs->Open(sql, c.shared_from_this());
        const long v = rs->adoEOF() ? 0 : rs->Fields(0L).Value().AsI4();
        rs->Close();
        return v;
    };
    try {
        if (pragma("PRAGMA auto_vacuum") != 2) return;
        const long pageSize = std::max(512L, pragma("PRAGMA page_size"));
        const long step = std::max(1L, static_cast<long>(kStepBytes) / pageSize);
        for (long left = pragma("PRAGMA freelist_count"); left > 0;) {
            c.Execute("PRAGMA incremental_vacuum(" + std::to_string(step) + ")");
            const long now = pragma("PRAGMA freelist_count");
            if (now >= left) break;
            left = now;
            if (left > 0) std::this_thread::sleep_for(kStepPause);
        }
    } catch (const adodb::ComError&) {
    }
}

// The contents that an import filled into the rows the working catalog kept
// of its projects, row by row (the text of each row's key).
struct Filled {
    const ContentColumn* content;
    std::set<std::string> keys;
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
        write(rows);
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
    eachStep(
        src, cur, ids, source, content,
        [&](std::vector<adodb::Params>& rows) {
            std::vector<std::string> keys;
            for (adodb::Params& row : rows) {
                const adodb::Params key(row.begin() + 1, row.end());
                adodb::Params params = row;
                params.insert(params.end(), p.params.begin(), p.params.end());
                params.push_back(row[0]);
                if (cur.Execute(update, params) == 1) keys.push_back(keyText(key));
            }
            filled.keys.insert(keys.begin(), keys.end());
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

// Whether the rows of a content table that p picks in the working catalog
// are those of the source, every column and content as the refill left
// them: a row that another user added, changed or gave a content of another
// length meanwhile is not overwritten, the import fails. A content that the
// refill wrote holds the source's bytes (it was written only where empty or
// equal), and a content rewritten since then to the same length stays as its
// writer left it. False too when the two tables' columns differ.
bool refilledAsSource(adodb::Connection& src, adodb::Connection& cur, const ContentColumn& content,
                      const RowPick& p) {
    std::vector<std::string> blobs, others, curBlobs, curOthers;
    SplitColumns(src, content.table, blobs, others);
    SplitColumns(cur, content.table, curBlobs, curOthers);
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    if (sorted(blobs) != sorted(curBlobs) || sorted(others) != sorted(curOthers)) return false;
    // Lengths and NULLs are read from the rows' headers, not their bytes:
    // this check keeps the lock for the rows, not for a project's contents.
    return rowTexts(cur, content.table, content.key, others, blobs, p) ==
           rowTexts(src, content.table, content.key, others, blobs, p);
}

// Whether the working catalog still holds the projects' rows as the
// move-out left them in the source: nothing added, removed or changed since
// by anyone (a message, a version, an assignment), but the marks the
// move-out set and the contents it emptied. An import replaces those rows
// only then; otherwise it would delete what others wrote.
bool sameAsMovedOut(adodb::Connection& src, adodb::Connection& cur, const std::vector<std::string>& tables,
                    const std::vector<std::string>& srcTables, const std::vector<int>& ids) {
    for (const auto& [t, p] : guardedRows(tables, ids)) {
        if (!std::binary_search(srcTables.begin(), srcTables.end(), t)) continue;
        std::vector<std::string> blobs, others, srcBlobs, srcOthers;
        SplitColumns(cur, t, blobs, others);
        SplitColumns(src, t, srcBlobs, srcOthers);
        // An attribute column added since holds nothing of these rows yet.
        std::vector<std::string> skip;
        for (const std::string& o : others)
            if (std::find(srcOthers.begin(), srcOthers.end(), o) == srcOthers.end()) skip.push_back(o);
        for (const std::string& o : srcOthers)
            if (std::find(others.begin(), others.end(), o) == others.end()) return false;
        if (t == "projects") skip.insert(skip.end(), {"md_status", "md_sn"});
        if (rowsPrint(cur, t, p, PrintOf::kNoContents, skip) != rowsPrint(src, t, p, PrintOf::kNoContents, skip))
            return false;
    }
    return true;
}

// An import under way is noted in the working catalog's settings, so that a
// run that was killed is seen by the next start of the dialogs, and a run
// of another workstation on the same source is not disturbed.
constexpr const char* kImportNote = "zunro_import ";

std::string thisRun() {
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    return std::string(host) + "\t" + std::to_string(::getpid());
}

// Whether the run a note names may still be working: one of this machine
// whose process is gone is not; another machine's cannot be told.
bool runAlive(const std::string& note) {
    const size_t tab = note.find('\t');
    if (tab == std::string::npos) return false;
    const std::string mine = thisRun();
    if (note.substr(0, tab) != mine.substr(0, mine.find('\t'))) return true;
    const std::string pid = note.substr(tab + 1);
    if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) return false;
    const pid_t p = static_cast<pid_t>(std::stol(pid));
    return p == ::getpid() || ::kill(p, 0) == 0 || errno == EPERM;
}

// The imports whose notes name runs that are gone: their sources.
std::vector<std::string> abandonedImports(adodb::Connection& cur) {
    auto rs = adodb::Recordset::Create();
    const std::string prefix = kImportNote;
    rs->Open("SELECT zusys_name, zusys_value FROM setupdesk WHERE substr(zusys_name, 1, ?) = ?", cur.shared_from_this(),
             adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText,
             {static_cast<int>(prefix.size()), prefix});
    std::vector<std::string> out;
    for (; !rs->adoEOF(); rs->MoveNext()) {
        const adodb::Variant v = rs->Fields(1L).Value();
        if (!runAlive(v.IsNull() ? "" : v.AsStr())) out.push_back(rs->Fields(0L).Value().AsStr().substr(prefix.size()));
    }
    rs->Close();
    return out;
}

// Notes this run's import of source; false while a live run has it.
bool noteImport(adodb::Connection& cur, const std::string& source) {
    cur.BeginTrans();
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT zusys_value FROM setupdesk WHERE zusys_name = ?", cur.shared_from_this(), adodb::adOpenForwardOnly,
             adodb::adLockReadOnly, adodb::adCmdText, {kImportNote + source});
    const bool held = !rs->adoEOF() && runAlive(rs->Fields(0L).Value().IsNull() ? "" : rs->Fields(0L).Value().AsStr());
    const bool there = !rs->adoEOF();
    rs->Close();
    if (held) {
        cur.RollbackTrans();
        return false;
    }
    if (there)
        cur.Execute("UPDATE setupdesk SET zusys_value = ? WHERE zusys_name = ?", {thisRun(), kImportNote + source});
    else
        cur.Execute("INSERT INTO setupdesk (zusys_name, zusys_value) VALUES (?, ?)", {kImportNote + source, thisRun()});
    cur.CommitTrans();
    return true;
}

void dropImportNote(adodb::Connection& cur, const std::string& source) {
    cur.Execute("DELETE FROM setupdesk WHERE zusys_name = ?", {kImportNote + source});
}

// The import itself, for a caller that holds the run's guard.
int importProjects(const MoveProgress& progress, const std::string& source, ImportCheck* check,
                   const std::function<bool()>& confirmUnchecked) {
    MainServer server;
    if (!ReadMainServer(server) || !IsCatalogName(source) || IsUnfinishedCatalog(source)) return 0;
    std::vector<std::string> catalogs;
    if (!ListCatalogs(server, catalogs)) return 0;
    auto same = [](std::string a, std::string b) {
        std::transform(a.begin(), a.end(), a.begin(), ::tolower);
        std::transform(b.begin(), b.end(), b.begin(), ::tolower);
        return a == b;
    };
    if (same(source, server.catalog)) return 0;
    if (std::find(catalogs.begin(), catalogs.end(), source) == catalogs.end()) return 0;

    Tx cur, src;
    std::vector<int> planned;
    std::vector<Filled> filled;
    bool noted = false;
    try {
        src.c = OpenCatalog(server, source);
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
        if (!quiet) return 0;
        const std::vector<std::string> tables = ListTables(*cur.c);
        const std::vector<std::string> srcTables = ListTables(*src.c);
        // The contents are checked against the move-out's list before
        // anything is taken; the source is a frozen copy, read outside the
        // working catalog's transaction.
        ImportCheck found;
        found.check = checkContents(server, *src.c, source, srcTables, found.altered);
        if (check) *check = found;
        if (found.check == ContentCheck::kAltered) return 0;
        planned = importable(*src.c, *cur.c, source);
        if (planned.empty()) return 0;
        // Rows written to the projects since they were moved out would be
        // deleted by the import: it does not start.
        if (!sameAsMovedOut(*src.c, *cur.c, tables, srcTables, planned)) {
            if (check) check->changed = true;
            return 0;
        }
        // Nothing tells whether its drawings are whole: the user decides,
        // before anything is changed and with no lock held.
        if (found.check == ContentCheck::kUnchecked && (!confirmUnchecked || !confirmUnchecked())) {
            if (check) check->declined = true;
            return 0;
        }
        if (!noteImport(*cur.c, source)) return 0;
        noted = true;
        // The contents come back first, in short steps of their own, into
        // the rows the projects kept, the projects still marked moved out;
        // the write lock is then taken once, for the rows and the marks.
        std::vector<const ContentColumn*> refilled;
        for (const ContentColumn& content : kContents)
            if (std::binary_search(tables.begin(), tables.end(), content.table) &&
                std::binary_search(srcTables.begin(), srcTables.end(), content.table))
                refilled.push_back(&content);
        const int total = static_cast<int>(tables.size() + refilled.size());
        int done = 0;
        for (const ContentColumn* content : refilled) {
            filled.push_back({content, {}});
            refill(*src.c, *cur.c, planned, source, *content, filled.back(), [&] {
                if (progress) progress(done, total);
            });
            if (progress) progress(++done, total);
        }

        // The live rows that decide what is taken stay as read until the
        // end, and nobody wrote to the projects meanwhile: the rows taken
        // from the source replace rows equal to them, never another's.
        Snapshot lock(*cur.c, true);
        const std::vector<int> ids = importable(*src.c, *cur.c, source);
        failIf(ids.empty() || ids != planned, "the projects changed");
        if (!sameAsMovedOut(*src.c, *cur.c, tables, srcTables, ids)) {
            if (check) check->changed = true;
            failIf(true, "the projects were written to during the import");
        }
        for (const std::string& t : tables) {
            failIf(!IsTableName(t), "bad table name");
            if (const auto p = ProjectRows(t, ids, true);
                p && std::binary_search(srcTables.begin(), srcTables.end(), t)) {
                const auto content = std::find_if(refilled.begin(), refilled.end(),
                                                  [&](const ContentColumn* c) { return c->table == t; });
                if (content != refilled.end()) {
                    if (!refilledAsSource(*src.c, *cur.c, **content, *p)) {
                        if (check) check->changed = true;
                        failIf(true, "the contents of " + t + " were written to during the import");
                    }
                } else {
                    cur.c->Execute("DELETE FROM " + QuoteIdent(t) + " WHERE " + p->where, p->params);
                    const CopyCount copied = CopyRows(*src.c, *cur.c, t, p->where, p->params);
                    const CopyCount from = CountRows(*src.c, t, p->where, p->params);
                    const CopyCount now = CountRows(*cur.c, t, p->where, p->params);
                    failIf(copied.rows != from.rows || copied.blobs != from.blobs || now.rows != from.rows ||
                               now.blobs != from.blobs,
                           "the import of " + t + " differs");
                }
            }
            if (progress) progress(++done, total);
        }
        dropImportNote(*cur.c, source);
        lock.commit();
        return 1;
    } catch (const adodb::ComError&) {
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
    if (auto it = byPid.find(table); it != byPid.end()) return pick(it->second + " IN %s", ids);
    if (table == "drsrcfiles") return pick(in("id", kSources), ids);
    if (table == "drfilehistory") return pick(in("fid", kDrawings), ids);
    if (table == "drfilexref")
        return pick("(flag = 0 AND " + in("fid", kDrawings) + ") OR (flag = 1 AND " + in("fid", kSources) + ")",
                    ids);
    if (table == "docfiles")
        return forImport ? pick("cid IN (SELECT cid FROM doccatalogs WHERE pid IN %s)", ids)
                         : pick("cid IN (SELECT cid FROM doccatalogs WHERE pid = 0 OR pid IN %s)", ids);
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

int MoveOutProjects(const MoveProgress& progress, std::string& newCatalog, const std::vector<int>& projectIds,
                    bool backupOnly) {
    RunGuard guard;
    if (!guard.ok() || projectIds.empty()) return 0;
    MainServer server;
    if (!ReadMainServer(server)) return 0;
    const std::string name = MovedOutCatalogName(server.catalog, win::DateTime::Now());
    // Filled under a name of its own and renamed only once the working
    // catalog names it: a run that is killed before leaves no catalog that
    // looks like a moved-out copy, one killed after is named by the next.
    const std::string part = name + "_part";
    if (!IsCatalogName(part)) return 0;
    removeUnfinished(server);

    Tx cur;
    try {
        cur.c = OpenCatalog(server, server.catalog);
        cur.c->SetCommandTimeout(0);
        // Refused before anything is copied, and again under the lock.
        if (!movedOutAmong(*cur.c, projectIds).empty()) return 0;
    } catch (const adodb::ComError&) {
        return 0;
    }
    // A catalog is made outside any transaction, by the one creation code.
    if (!CreateEmptyCatalog(server, part).empty()) return 0;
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
            failIf(copied.rows != source.rows || copied.blobs != source.blobs || target.rows != source.rows ||
                       target.blobs != source.blobs,
                   "the copy of " + t + " differs");
            list.AddRows(*cur.c, t, p.where, p.params);
            if (progress) progress(++done, total);
        }
        const auto guarded = guardedRows(tables, projectIds);
        std::vector<std::string> copiedPrints;
        for (const auto& [t, p] : guarded) copiedPrints.push_back(rowsPrint(*cur.c, t, p, PrintOf::kLengths));
        snapshot.end();

        setServerIpEmpty(*dst.c);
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
        failIf(server.sqlite() && !win::ReplaceFile(ContentListFile(server, name), listText, 0600),
               "cannot write the list of " + name);

        // The short write: nothing of the moved projects may have changed
        // since the copy read them, not a content's bytes either, nor may
        // another run have taken them meanwhile; then their contents go and
        // their state is set, all or nothing.
        QuickFree quick(*cur.c);
        Snapshot lock(*cur.c, true);
        failIf(!movedOutAmong(*cur.c, projectIds).empty(), "a project is moved out already");
        for (size_t i = 0; i < guarded.size(); ++i) {
            const auto& [t, p] = guarded[i];
            failIf(rowsPrint(*cur.c, t, p, PrintOf::kLengths) != copiedPrints[i] || watch->touched(t, p),
                   "the rows of " + t + " changed during the copy");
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
        lock.commit();
        committed = true;
    } catch (const adodb::ComError&) {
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
        return 0;
    }
    if (progress) progress(total, total);
    // The working catalog names the copy: it takes that name now, or, when
    // that fails (a session still on it), at the next run of either dialog.
    RenameCatalog(server, part, name);
    if (!backupOnly) GiveBackPages(*cur.c);
    newCatalog = name;
    return 1;
}

int ImportProjects(const MoveProgress& progress, const std::string& source, ImportCheck* check,
                   const std::function<bool()>& confirmUnchecked) {
    RunGuard guard;
    if (check) *check = ImportCheck();
    if (!guard.ok()) return 0;
    return importProjects(progress, source, check, confirmUnchecked);
}

std::vector<std::string> SettleUnfinishedRuns() {
    RunGuard guard;
    std::vector<std::string> settled;
    MainServer server;
    if (!guard.ok() || !ReadMainServer(server)) return settled;
    removeUnfinished(server, &settled);
    std::vector<std::string> sources;
    try {
        auto cur = OpenCatalog(server, server.catalog);
        sources = abandonedImports(*cur);
        cur->Close();
    } catch (const adodb::ComError&) {
        return settled;
    }
    for (const std::string& source : sources) {
        // Finished when it still can be; else what it filled is taken back.
        if (importProjects({}, source, nullptr, {}) == 1) {
            settled.push_back("上次未完成的项目导入(数据库" + source + ")已完成。");
            continue;
        }
        try {
            auto cur = OpenCatalog(server, server.catalog);
            cur->SetCommandTimeout(0);
            bool back = false;
            if (IsCatalogName(source) && !IsUnfinishedCatalog(source)) {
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
                settled.push_back("上次未完成的项目导入(数据库" + source + ")已撤回。");
            } else {
                // The note stays: the next start tries again.
                settled.push_back("上次未完成的项目导入(数据库" + source + ")没能完成,也没能撤回,下次打开时再试。");
            }
            cur->Close();
        } catch (const adodb::ComError&) {
        }
    }
    return settled;
}

}  // namespace helm
