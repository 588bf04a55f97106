/*
 * Deletes a project by handing the library's cascade extra statements and callbacks.
 * HelmProjectCascade supplies the statements; one DeleteProject adds the ask and confirm steps,
 * which share a flag, and translates the cascade's result; the other opens the connection and
 * serves the hooks with message boxes and a log entry.
 */
#include "projects/project_deletion.h"

#include <optional>

#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "dbops/drawings/blob_loaders.h"
#include "dbops/projects/deletion.h"
#include "dbops/projects/moved_out.h"
#include "dbops/projects/tree.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/statements.h"
#include "ui/message_box.h"

namespace helm {

namespace {

// Whether any project of the set has archived drawings (attribute rows).
std::optional<bool> hasArchived(dbops::Conn& c, const dbops::ProjectConditions& set) {
    auto rows = dbops::stmt::Rows(c, "SELECT count(*) FROM drattributes WHERE (" + set.pid + ")",
                                  {}, 1);
    // A count gives exactly one row, so anything else is a failure. It stays apart from "none", so
    // that callers stop instead of taking an unreadable answer for an empty archive.
    if (!rows || rows->size() != 1) return std::nullopt;
    return dbops::stmt::IntOf((*rows)[0][0]) > 0;
}

}  // namespace

dbops::ProjectCascade HelmProjectCascade() {
    dbops::ProjectCascade k = dbops::LibraryProjectCascade(-1);
    // The drawings of the set.
    const std::string drawings = "SELECT fid FROM drfiles WHERE {drfiles}";
    // Review records of every drawing of the set, while the drawing rows that
    // name them are still there.
    const std::string reviews = "SELECT id FROM auditxref WHERE fid IN (" + drawings + ")";
    // Put ahead of the library's own statements, and ordered from the inside out: the first two
    // find their rows through auditxref, so auditxref itself is emptied last.
    k.first.insert(k.first.begin(),
                   {{"DELETE FROM relationxrefuser WHERE fileflag = 0 AND fileid IN (" + reviews + ")"},
                    {"DELETE FROM auditrecord WHERE auditxrefid IN (" + reviews + ")"},
                    {"DELETE FROM auditxref WHERE fid IN (" + drawings + ")"}});
    // These also go in front, because they pick their rows through drfiles. Rows with flag 1 are
    // matched by the source drawing's id, those with flag 0 by the drawing's own.
    k.files.insert(
        k.files.begin(),
        {{"DELETE FROM drxrefoptimize WHERE flag = 1 AND fid IN "
          "(SELECT srcfid FROM drfiles WHERE {drfiles})"},
         {"DELETE FROM drxrefoptimize WHERE flag = 0 AND fid IN (" + drawings + ")"},
         {"DELETE FROM BatchPrnStat WHERE fid IN (" + drawings + ")"}});
    return k;
}

int DeleteProject(dbops::Conn& c, int projectId, const ProjectDeletionHooks& hooks) {
    dbops::ProjectCascade k = HelmProjectCascade();
    bool archivedAsked = false;
    k.ask = [&](dbops::Conn& conn, const dbops::ProjectConditions& set) {
        const auto archived = hasArchived(conn, set);
        if (!archived) return kProjectDeleteFailed;
        // Without a warn hook nobody can agree, so the deletion counts as declined.
        if (!hooks.warn || !hooks.warn(kAllFilesWarning)) return kProjectDeleteDeclined;
        archivedAsked = *archived;
        if (*archived && !hooks.warn(kArchivedWarning)) return kProjectArchiveKept;
        return 0;
    };
    // The user answers while nothing is locked; drawings archived meanwhile
    // were not part of the answer.
    k.confirm = [&](dbops::Conn& conn, const dbops::ProjectConditions& set) {
        // If the user already agreed to lose archived drawings, no new count is needed. If there
        // were none when asked and two are found now, the answer is kProjectArchiveKept.
        if (archivedAsked) return 0;
        const auto archived = hasArchived(conn, set);
        if (!archived) return kProjectDeleteFailed;
        return *archived ? kProjectArchiveKept : 0;
    };
    k.serverUnreachable = hooks.serverUnreachable;
    k.orphaned = hooks.orphaned;
    const int result = dbops::DeleteProjectCascade(c, projectId, k);
    // The -1 alone does not tell why the cascade stopped; a refusal for a moved-out project gets
    // its own code, and other results except 1 pass through unchanged.
    if (result == -1 && dbops::RefusedAsMovedOut()) return kProjectMovedOut;
    return result == 1 ? kProjectDeleted : result;
}

int DeleteProject(int projectId, const ui::Wnd* parent) {
    if (!g_dbConnection.EnsureOpen()) return kProjectDeleteFailed;
    dbops::Conn c = g_dbConnection.Use();
    ProjectDeletionHooks hooks;
    hooks.warn = [parent](const std::string& text) {
        return ui::MessageBox(parent, text, "警告", ui::MB_YESNO | ui::MB_ICONEXCLAMATION) ==
               ui::IDYES;
    };
    hooks.serverUnreachable = [parent](const std::string&) {
        ui::MessageBox(parent, dbops::kServerUnreachableText, dbops::kServerUnreachableCaption,
                       ui::MB_OK);
    };
    hooks.orphaned = [](const std::string& server, const std::vector<unsigned>& fids) {
        g_sysSettings.WriteSysLog(g_sysSettings.m_strUserName,
                                  dbops::OrphanedContentsNote(server, fids), "警告");
    };
    return DeleteProject(c, projectId, hooks);
}

}  // namespace helm
