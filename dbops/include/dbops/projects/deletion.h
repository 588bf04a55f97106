#pragma once
// The deletion of a project with everything that hangs on it, on the main
// catalog and on the storage server that keeps its drawing contents.
#include <functional>
#include <string>
#include <vector>

#include "dbops/projects/tree.h"
#include "dbops/sql/conn.h"

namespace dbops {

// The deletion as a list of steps, so that a caller that deletes more (or asks
// the user on the way) runs the same cascade with its own steps and hooks.
// Step texts name the project set with the tokens {pid}, {id}, {ccode} and
// {drfiles}, which become the conditions of getChildPrj (ids only).
struct CascadeStep {
    std::string sql;
    bool required = true;  // a failure rolls everything back
};

struct ProjectCascade {
    // Main catalog, in the transaction, before the project rows go.
    std::vector<CascadeStep> first;
    // Run once per project of the set with its id bound to every "?";
    // perProject before perProjectAfter, each over all projects.
    std::vector<CascadeStep> perProject;
    std::vector<CascadeStep> perProjectAfter;
    // The project rows, accounts, tree rows.
    std::vector<CascadeStep> projects;
    // The drawing rows of the main catalog; only when files are deleted.
    std::vector<CascadeStep> files;
    // Messages, rights, plans.
    std::vector<CascadeStep> last;

    // Storage server: the drawings whose contents are removed there and their
    // source drawings, read before anything is deleted.
    std::string drawingIdsQuery;
    std::string sourceIdsQuery;
    std::vector<std::string> perDrawingOnServer;  // "?" = fid
    std::vector<std::string> perSourceOnServer;   // "?" = source id

    bool deleteFiles = false;

    // Asked before the main transaction begins, so that no question is put to
    // the user while the catalog is locked: 0 goes on, anything else is the
    // result with nothing changed.
    std::function<int(Conn&, const ProjectConditions&)> ask;
    // Asked inside the main transaction before the first step: 0 goes on,
    // anything else rolls back and is the result.
    std::function<int(Conn&, const ProjectConditions&)> confirm;
    // The storage server cannot be reached (the deletion is rolled back).
    std::function<void(const std::string& server)> serverUnreachable;
    // The main deletion stands but the storage server's contents could not be
    // removed: they are orphaned there.
    std::function<void(const std::string& server, const std::vector<unsigned>& fids)> orphaned;
};

// The library's deletion: file mode >= 0 keeps the drawing rows.
ProjectCascade LibraryProjectCascade(int fileMode);

// 1 deleted; -1 failed with the main catalog unchanged (RefusedAsMovedOut()
// when a project of the set is moved out); or the confirm hook's refusal.
int DeleteProjectCascade(Conn& c, int projectId, const ProjectCascade& cascade);

// The system log's warning text for storage-server contents that a deletion
// left behind.
std::string OrphanedContentsNote(const std::string& server, const std::vector<unsigned>& fids);

}  // namespace dbops
