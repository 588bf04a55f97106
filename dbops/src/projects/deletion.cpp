/*
 * Deletes a project with everything below it, following lists of SQL steps held in a
 * ProjectCascade. LibraryProjectCascade fills such a set of steps; DeleteProjectCascade turns the
 * subtree into conditions, refuses moved-out projects, puts the caller's questions and runs the
 * steps in one transaction. When the drawings' contents lie on a storage server, its transaction
 * is opened before the main one and finished after it. A failure before the main commit deletes
 * nothing, while a later one is only reported.
 */
#include "dbops/projects/deletion.h"

#include <optional>

#include "dataaccess/ado_wrapper.h"
#include "dbops/projects/moved_out.h"
#include "dbops/servers/storage_servers.h"
#include "dbops/sql/statements.h"

namespace dbops {

namespace {

using stmt::IntOf;

// The step text with the set's conditions in place of its tokens.
std::string expand(std::string sql, const ProjectConditions& set) {
    const std::pair<const char*, const std::string*> tokens[] = {
        {"{pid}", &set.pid}, {"{id}", &set.id}, {"{ccode}", &set.ccode}, {"{drfiles}", &set.drfiles}};
    for (auto& [token, condition] : tokens) {
        // The conditions are "or" chains, so without parentheses a following AND would bind to the
        // last term alone. For projects 3 and 7, "WHERE {pid}" becomes "WHERE (pid = 3 or pid =
        // 7)".
        const std::string term = "(" + *condition + ")";
        // The search goes on behind the inserted term, so replaced text is not scanned again.
        for (size_t at = sql.find(token); at != std::string::npos; at = sql.find(token, at + term.size()))
            sql.replace(at, std::string(token).size(), term);
    }
    return sql;
}

// A failing step ends the run only if it is marked required. The same params are bound to every
// step, so the steps of one list must take the same markers.
bool runSteps(Conn& c, const std::vector<CascadeStep>& steps, const ProjectConditions& set,
              const adodb::Params& params = {}) {
    for (const auto& step : steps)
        if (!stmt::Run(c, expand(step.sql, set), params) && step.required) return false;
    return true;
}

// No value means that the read failed, an empty list that nothing matched; callers depend on the
// difference. NULL ids are left out.
std::optional<std::vector<unsigned>> ids(Conn& c, const std::string& sql) {
    auto rows = stmt::Rows(c, sql, {}, 1);
    if (!rows) return std::nullopt;
    std::vector<unsigned> out;
    for (auto& r : *rows)
        if (!r[0].IsNull()) out.push_back(static_cast<unsigned>(IntOf(r[0])));
    return out;
}

// Stops at the first failure and leaves the rollback to the caller, who owns the transaction.
bool runOnServer(dataaccess::CAdoDatabase& dist, const std::vector<std::string>& statements,
                 const std::vector<unsigned>& keys) {
    for (unsigned key : keys)
        for (const auto& sql : statements)
            if (!dist.Execute(sql, {static_cast<int>(key)})) return false;
    return true;
}

}  // namespace

ProjectCascade LibraryProjectCascade(int fileMode) {
    ProjectCascade k;
    k.first = {{"DELETE FROM assign WHERE {pid}"}};
    // These rows are found through STemplates and DocCatalogs, so they have to go before the rows
    // of those two tables, which is why the latter wait in perProjectAfter.
    k.perProject = {
        {"DELETE FROM STAttribute WHERE sid IN (SELECT sid FROM STemplates WHERE pid = ?)"},
        {"DELETE FROM DocFiles WHERE cid IN (SELECT cid FROM DocCatalogs WHERE pid = ?)"}};
    k.perProjectAfter = {{"DELETE FROM STemplates WHERE pid = ?"},
                         {"DELETE FROM DocCatalogs WHERE pid = ?"}};
    k.projects = {{"DELETE FROM projects WHERE {id}"},
                  {"DELETE FROM DrTempFiles WHERE {pid}"},
                  {"DELETE FROM project_account WHERE {pid}"},
                  {"DELETE FROM project_levels WHERE {ccode}"}};
    // Order matters here: the cross references, the history and the source files are looked up
    // through drfiles, so that table is emptied after them.
    k.files = {
        {"DELETE FROM DrFilexref WHERE flag = 0 AND fid IN (SELECT fid FROM drfiles WHERE {drfiles})"},
        {"DELETE FROM DrFilexref WHERE flag = 1 AND fid IN "
         "(SELECT srcfid FROM drfiles WHERE {drfiles})"},
        {"DELETE FROM DrFileHistory WHERE fid IN (SELECT fid FROM drfiles WHERE {drfiles})"},
        {"DELETE FROM DrSrcFiles WHERE id IN (SELECT srcfid FROM drfiles WHERE {drfiles})"},
        {"DELETE FROM DrFiles WHERE {pid}"},
        {"DELETE FROM DrAttributes WHERE {pid}"}};
    // The message files and destinations are found through intermsg and must precede it.
    k.last = {
        {"DELETE FROM intermsg_files WHERE msgid IN (SELECT id FROM intermsg WHERE {pid})"},
        {"DELETE FROM intermsg_dests WHERE msgid IN (SELECT id FROM intermsg WHERE {pid})"},
        {"DELETE FROM intermsg WHERE {pid}"},
        {"DELETE FROM project_rights WHERE {pid}"},
        {"DELETE FROM plan_summary WHERE {id}"},
        {"DELETE FROM PLAN_DETAILS WHERE {id}"}};
    k.drawingIdsQuery = "SELECT fid FROM drfiles WHERE {drfiles}";
    k.sourceIdsQuery = "SELECT srcfid FROM drfiles WHERE {drfiles} AND srcfid IS NOT NULL";
    k.perDrawingOnServer = {"DELETE FROM DrFileHistory WHERE fid = ?"};
    k.perSourceOnServer = {"DELETE FROM DrSrcFiles WHERE id = ?"};
    // Only a negative mode deletes drawings. With 0 or more, the files steps are skipped and the
    // storage server is not contacted.
    k.deleteFiles = fileMode < 0;
    return k;
}

// Returns 1 once the main catalog is committed, -1 on failure or for a moved-out project, and
// otherwise the nonzero code with which ask or confirm refused.
int DeleteProjectCascade(Conn& c, int projectId, const ProjectCascade& k) {
    if (!c.ok()) return -1;
    std::string server;
    const bool onServer = k.deleteFiles && isdbLinkServer(c, projectId, server, true) == 1;

    ProjectConditions set;
    getChildPrj(c, projectId, set);
    // A moved-out project's drawings are in another catalog: deleting it
    // here would leave them nowhere to come back to. Told before any
    // question; the catalog refuses it too, should a move-out come between.
    ClearMovedOutRefusal();
    auto movedOut = ids(c, expand("SELECT id FROM projects WHERE ({id}) AND md_status = 1", set));
    if (!movedOut) return -1;
    if (!movedOut->empty()) {
        NoteMovedOutRefusal(kMovedOutRefusal);
        return -1;
    }
    // Asked before any transaction is open, so a user who takes long to answer blocks nobody.
    if (k.ask)
        if (int refused = k.ask(c, set); refused != 0) return refused;

    // Read before anything goes: the storage server is cleaned after the main
    // commit, when the rows that name its contents are gone.
    std::vector<unsigned> drawings, sources;
    if (onServer) {
        auto d = ids(c, expand(k.drawingIdsQuery, set));
        auto s = ids(c, expand(k.sourceIdsQuery, set));
        if (!d || !s) return -1;
        drawings = std::move(*d);
        sources = std::move(*s);
    }

    // The storage server is reached, and its transaction begun, before the
    // main catalog is locked: a server slow to answer holds up no other
    // workstation, and a server that is down changes nothing.
    struct ServerTransaction {
        // Cleans up on every early return: a transaction still open is rolled back, then the
        // connection is closed. Errors are swallowed because an exception leaving a destructor
        // would end the program.
        dataaccess::CAdoDatabase db;
        bool begun = false;
        ~ServerTransaction() {
            if (begun) {
                try {
                    db.GetConnection()->RollbackTrans();
                } catch (const adodb::ComError&) {
                }
            }
            db.Close();
        }
    } dist;
    if (onServer) {
        if (OpenStorageServer(c, dist.db, server)) {
            try {
                dist.db.GetConnection()->BeginTrans();
                dist.begun = true;
            } catch (const adodb::ComError&) {
            }
        }
        // Covers both a server that could not be opened and one that refused to begin a
        // transaction.
        if (!dist.begun) {
            dist.db.Close();
            if (k.serverUnreachable) k.serverUnreachable(server);
            return -1;
        }
    }

    stmt::Transaction t(c);
    if (!t.begun()) return -1;
    // The second question runs inside the transaction, and a nonzero answer undoes it.
    if (k.confirm)
        if (int refused = k.confirm(c, set); refused != 0) return refused;
    if (!runSteps(c, k.first, set)) return -1;

    // Read before the projects steps remove these rows, since the per-project steps bind one id at
    // a time.
    auto projects = ids(c, expand("SELECT id FROM projects WHERE {id}", set));
    if (!projects) return -1;
    // The first list runs for all projects before the second begins: with 3 and 7 the order is
    // perProject for 3 and 7, then perProjectAfter for 3 and 7.
    for (const auto* steps : {&k.perProject, &k.perProjectAfter})
        for (unsigned id : *projects)
            if (!runSteps(c, *steps, set, {static_cast<int>(id)})) return -1;
    if (!runSteps(c, k.projects, set)) return -1;
    if (k.deleteFiles && !runSteps(c, k.files, set)) return -1;
    if (!runSteps(c, k.last, set)) return -1;
    if (!t.commit()) return -1;
    if (!onServer) return 1;

    // The deletion stands from here on; what fails on the server is left there.
    bool done = runOnServer(dist.db, k.perDrawingOnServer, drawings) &&
                runOnServer(dist.db, k.perSourceOnServer, sources);
    try {
        // Cleared before the call, so that the destructor does not roll back a second time if the
        // commit or rollback throws.
        dist.begun = false;
        if (done)
            dist.db.GetConnection()->CommitTrans();
        else
            dist.db.GetConnection()->RollbackTrans();
    } catch (const adodb::ComError&) {
        done = false;
    }
    // The main rows are gone by now, so the caller gets the server and the drawing ids to record
    // what was left behind, and the result stays 1.
    if (!done && k.orphaned) k.orphaned(server, drawings);
    return 1;
}

// Builds the note for contents left on the server, with the ids joined by commas: 12 and 15 appear
// as "(12,15)".
std::string OrphanedContentsNote(const std::string& server, const std::vector<unsigned>& fids) {
    std::string drawings;
    for (unsigned fid : fids) drawings += (drawings.empty() ? "" : ",") + std::to_string(fid);
    return "删除项目: 分布式服务器 " + server + " 上的图档内容未能删除 (" + drawings + ")";
}

}  // namespace dbops
