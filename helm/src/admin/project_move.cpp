#include "admin/project_move.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include <QByteArrayView>
#include <QCryptographicHash>

#include "admin/catalogs.h"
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

// One state of the working catalog read without keeping any writer
// waiting: on the embedded engine a read transaction under WAL (deferred, so
// it takes no lock), on a server a repeatable-read transaction.
class Snapshot {
public:
    explicit Snapshot(adodb::Connection& c) : c_(c), server_(c.GetEngine() != adodb::Engine::Sqlite) {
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

// What the rows that p picks hold, all but the bytes of their contents
// (their lengths stand in): read in a moment under the write lock, and
// changed by any row added, removed or changed in a column or a content's
// length.
std::string rowsPrint(adodb::Connection& c, const std::string& table, const RowPick& p) {
    std::vector<std::string> blobs, others;
    SplitColumns(c, table, blobs, others);
    std::string select;
    for (const std::string& o : others) select += (select.empty() ? "" : ", ") + QuoteIdent(o);
    for (const std::string& b : blobs) select += (select.empty() ? "" : ", ") + ("length(" + QuoteIdent(b) + ")");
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
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const std::string& r : rows) hash.addData(QByteArrayView(r.data(), static_cast<qsizetype>(r.size())));
    return std::to_string(rows.size()) + ":" + hash.result().toHex().toStdString();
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

// Copies that runs killed on their way left unfinished ("<catalog>_<time>_part"),
// with the lists written beside them, when nobody has them open: a run of
// another workstation that is still filling its copy keeps it. A list is
// written before its copy is renamed from "_part", so a list is kept while
// either file is there.
void removeUnfinished(const MainServer& server) {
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
    for (const std::string& n : names)
        if (ours(n, "_part") && !CatalogInUse(server, n)) DropCatalog(server, n);
    if (!server.sqlite()) return;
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

// The contents that an import filled into the rows the working catalog kept
// of its projects, row by row (the values of each row's key).
struct Filled {
    const ContentColumn* content;
    std::vector<adodb::Params> keys;
};

// Fills the content column of the rows that the projects kept in the working
// catalog with the source's bytes, a few megabytes to each short transaction
// of its own, while the projects stay marked moved out: what a killed run
// filled is written again by the next one, never added twice. step is called
// after each transaction.
void refill(adodb::Connection& src, adodb::Connection& cur, const std::vector<int>& ids, const std::string& source,
            const ContentColumn& content, Filled& filled, const std::function<void()>& step) {
    const RowPick p = *ProjectRows(content.table, ids, true);
    const std::string update = "UPDATE " + QuoteIdent(content.table) + " SET " + QuoteIdent(content.column) +
                               " = ? WHERE " + keyWhere(content.key) + " AND (" + p.where + ")";
    auto rs = adodb::Recordset::Create();
    rs->Open("SELECT " + columnList(content.key) + ", " + QuoteIdent(content.column) + " FROM " +
                 QuoteIdent(content.table) + " WHERE " + p.where,
             src.shared_from_this(), adodb::adOpenForwardOnly, adodb::adLockReadOnly, adodb::adCmdText, p.params);
    const long n = static_cast<long>(content.key.size());
    while (!rs->adoEOF()) {
        // The step's rows are read before the lock is taken.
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
        std::vector<adodb::Params> keys;
        for (adodb::Params& row : rows) {
            adodb::Params key(row.begin() + 1, row.end());
            row.insert(row.end(), p.params.begin(), p.params.end());
            if (cur.Execute(update, row) == 1) keys.push_back(std::move(key));
        }
        cur.CommitTrans();
        filled.keys.insert(filled.keys.end(), keys.begin(), keys.end());
        if (step) step();
        // A writer that waits for the lock looks again every few ms: it
        // gets its turn before the next step takes the lock again.
        if (!rs->adoEOF()) std::this_thread::sleep_for(kStepPause);
    }
    rs->Close();
}

// Takes back what a failed import filled, a table to each short
// transaction, while its projects are still marked moved out (a run of
// another workstation may have brought them back meanwhile). What cannot be
// emptied now stays filled until the next import writes it again.
void unfill(adodb::Connection& cur, const std::vector<int>& ids, const std::string& source,
            const std::vector<Filled>& filled) {
    QuickFree quick(cur);
    for (const Filled& f : filled) {
        if (f.keys.empty()) continue;
        try {
            cur.BeginTrans();
            if (stillMovedOut(cur, ids, source)) {
                const std::string empty = "UPDATE " + QuoteIdent(f.content->table) + " SET " +
                                          QuoteIdent(f.content->column) + " = NULL WHERE " +
                                          keyWhere(f.content->key);
                for (const adodb::Params& key : f.keys) cur.Execute(empty, key);
            }
            cur.CommitTrans();
        } catch (const adodb::ComError&) {
            try {
                if (cur.InTransaction()) cur.RollbackTrans();
            } catch (const adodb::ComError&) {
            }
        }
    }
}

// Each row that p picks, by the text of its key: the text of its other
// columns and of its contents' lengths.
std::map<std::string, std::string> rowTexts(adodb::Connection& c, const std::string& table,
                                            const std::vector<std::string>& key,
                                            const std::vector<std::string>& others,
                                            const std::vector<std::string>& blobs, const RowPick& p,
                                            std::map<std::string, adodb::Params>* keys) {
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
        adodb::Params values;
        for (long i = 0; i < n; ++i) {
            values.push_back(rs->Fields(i).Value());
            k += text(values.back());
        }
        for (long i = n; i < rs->FieldCount(); ++i) row += text(rs->Fields(i).Value());
        rows[k] = std::move(row);
        if (keys) (*keys)[k] = std::move(values);
    }
    rs->Close();
    return rows;
}

// Makes the rows of a content table that p picks in the working catalog
// those of the source: a row that the refill made equal (every column, its
// contents' lengths) is kept, its bytes not written again; any other goes
// and comes anew from the source. False when the two tables' columns differ
// (nothing is changed then).
bool replaceRefilled(adodb::Connection& src, adodb::Connection& cur, const ContentColumn& content,
                     const RowPick& p) {
    std::vector<std::string> blobs, others, curBlobs, curOthers;
    SplitColumns(src, content.table, blobs, others);
    SplitColumns(cur, content.table, curBlobs, curOthers);
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    if (sorted(blobs) != sorted(curBlobs) || sorted(others) != sorted(curOthers)) return false;
    std::map<std::string, adodb::Params> keys, curKeys;
    const auto from = rowTexts(src, content.table, content.key, others, blobs, p, &keys);
    const auto now = rowTexts(cur, content.table, content.key, others, blobs, p, &curKeys);
    const std::string where = keyWhere(content.key);
    for (const auto& [k, row] : now) {
        const auto it = from.find(k);
        if (it != from.end() && it->second == row) continue;
        adodb::Params params = curKeys.at(k);
        params.insert(params.end(), p.params.begin(), p.params.end());
        cur.Execute("DELETE FROM " + QuoteIdent(content.table) + " WHERE " + where + " AND (" + p.where + ")",
                    params);
    }
    for (const auto& [k, row] : from) {
        const auto it = now.find(k);
        if (it != now.end() && it->second == row) continue;
        CopyRows(src, cur, content.table, where, keys.at(k));
    }
    // Lengths and NULLs are read from the rows' headers, not their bytes:
    // this check keeps the lock for the rows, not for a project's contents.
    failIf(rowTexts(cur, content.table, content.key, others, blobs, p, nullptr) != from,
           "the import of " + content.table + " differs");
    return true;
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
    // Filled under a name of its own and renamed only when complete: a run
    // that is killed leaves no catalog that looks like a moved-out copy.
    const std::string part = name + "_part";
    if (!IsCatalogName(part)) return 0;
    removeUnfinished(server);

    Tx cur;
    try {
        cur.c = OpenCatalog(server, server.catalog);
        cur.c->SetCommandTimeout(0);
    } catch (const adodb::ComError&) {
        return 0;
    }
    // A catalog is made outside any transaction, by the one creation code.
    if (!CreateEmptyCatalog(server, part).empty()) return 0;
    bool named = false, committed = false;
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
        // The copy reads one state of the working catalog and keeps nobody
        // waiting; the write lock is taken afterwards, for the writes alone.
        Snapshot snapshot(*cur.c);
        const std::vector<std::string> tables = ListTables(*cur.c);
        const int total = static_cast<int>(tables.size());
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
        for (const auto& [t, p] : guarded) copiedPrints.push_back(rowsPrint(*cur.c, t, p));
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
        // The list lies beside the copy before the copy takes its name.
        failIf(server.sqlite() && !win::ReplaceFile(ContentListFile(server, name), listText),
               "cannot write the list of " + name);

        // The short write: nothing of the moved projects may have changed
        // since the copy read them; then their contents go and their state
        // is set, and the copy takes its name, all or nothing.
        QuickFree quick(*cur.c);
        cur.c->BeginTrans();
        for (size_t i = 0; i < guarded.size(); ++i)
            failIf(rowsPrint(*cur.c, guarded[i].first, guarded[i].second) != copiedPrints[i],
                   "the rows of " + guarded[i].first + " changed during the copy");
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
        failIf(!RenameCatalog(server, part, name), "cannot name the copy " + name);
        named = true;
        cur.c->CommitTrans();
        committed = true;
    } catch (const adodb::ComError&) {
    }
    if (!committed) {
        try {
            if (cur.c->InTransaction()) cur.c->RollbackTrans();
        } catch (const adodb::ComError&) {
        }
        DropCatalog(server, named ? name : part);
        if (server.sqlite()) ::unlink(ContentListFile(server, name).c_str());
        return 0;
    }
    newCatalog = name;
    return 1;
}

int ImportProjects(const MoveProgress& progress, const std::string& source, ImportCheck* check,
                   const std::function<bool()>& confirmUnchecked) {
    RunGuard guard;
    if (check) *check = ImportCheck();
    if (!guard.ok()) return 0;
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
        // Nothing tells whether its drawings are whole: the user decides,
        // before anything is changed and with no lock held.
        if (found.check == ContentCheck::kUnchecked && (!confirmUnchecked || !confirmUnchecked())) {
            if (check) check->declined = true;
            return 0;
        }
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

        // The live rows that decide what is taken stay as read until the end.
        cur.c->BeginTrans();
        const std::vector<int> ids = importable(*src.c, *cur.c, source);
        failIf(ids.empty() || ids != planned, "the projects changed");
        for (const std::string& t : tables) {
            failIf(!IsTableName(t), "bad table name");
            if (const auto p = ProjectRows(t, ids, true);
                p && std::binary_search(srcTables.begin(), srcTables.end(), t)) {
                const auto content = std::find_if(refilled.begin(), refilled.end(),
                                                  [&](const ContentColumn* c) { return c->table == t; });
                if (content == refilled.end() || !replaceRefilled(*src.c, *cur.c, **content, *p)) {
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
        cur.c->CommitTrans();
        return 1;
    } catch (const adodb::ComError&) {
        try {
            if (cur.c && cur.c->InTransaction()) cur.c->RollbackTrans();
            if (cur.c) unfill(*cur.c, planned, source, filled);
        } catch (const adodb::ComError&) {
        }
        return 0;
    }
}

}  // namespace helm
