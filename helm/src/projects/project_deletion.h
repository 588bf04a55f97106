#pragma once
// The administration program's deletion of a project with every project below
// it and everything that hangs on them: the shared library's cascade with the
// tables only this program cleans (review records, reference optimisation
// rows, batch print statistics) and its two warnings.
#include <functional>
#include <string>
#include <vector>

#include "dbops/projects/deletion.h"
#include "dbops/sql/conn.h"

namespace ui {
class Wnd;
}

namespace helm {

// Results of DeleteProject.
inline constexpr int kProjectDeleted = 0;
inline constexpr int kProjectDeleteFailed = -1;
// The first warning was declined: nothing changed, nothing to report.
inline constexpr int kProjectDeleteDeclined = -100;
// The warning about archived drawings was declined: nothing changed.
inline constexpr int kProjectArchiveKept = -101;
// A project of the set is moved out: nothing changed.
inline constexpr int kProjectMovedOut = -102;

inline constexpr const char* kAllFilesWarning = "该工程/项目的所有文件将被删除，确定要删除吗？";
inline constexpr const char* kArchivedWarning = "这个项目已有文件归档，您确实要删除吗？";

struct ProjectDeletionHooks {
    // A warning with Yes and No: true for Yes.
    std::function<bool(const std::string& text)> warn;
    // The storage server of the project's drawing contents cannot be reached.
    std::function<void(const std::string& server)> serverUnreachable;
    // The deletion stands but these drawings' contents stay on the server.
    std::function<void(const std::string& server, const std::vector<unsigned>& fids)> orphaned;
};

// The library's cascade (drawing rows included) with this program's tables.
dbops::ProjectCascade HelmProjectCascade();

// Both warnings are asked before the transaction begins; a project of the set
// that gets archived drawings after the user was asked keeps everything.
int DeleteProject(dbops::Conn& c, int projectId, const ProjectDeletionHooks& hooks);
// On the program's shared connection: the warnings and the storage server's
// message as message boxes over parent, left-behind contents in the system log.
int DeleteProject(int projectId, const ui::Wnd* parent);

}  // namespace helm
