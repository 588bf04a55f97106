#pragma once
// Whether a user may run a function or overwrite a document: the right held
// through a role (or as a system manager), then whether the user created the
// document or archived drawing; and the project-function form of the same
// question, as the catalogue module asks them. Helmdesk's exports of the
// same names (doc_catalogs.h) ask them through the same checks but also
// refuse function 85; each keeps its own namespace, so a program that links
// both gets each where it asks for it.
#include "dbops/sql/conn.h"

namespace dbops::catalogue {

// 1 the user is a system manager (nothing else tested), or holds the right
// and no document is asked about (isDocument false); with a document: 2 the
// user created it, 3 someone else did. 0 the right is not held; -1 no
// connection or a failed query. Folder id not 0 asks about the DocFiles row
// of that folder, folder id 0 about the archived drawing (DrFiles, type 1).
int checkPermission(Conn& c, int userId, int rightId, int fileId, int folderId, bool isDocument);

// 1 the user is a system manager or the project's organizer, or holds the
// project function; else without a document -1; with one -1 for a user who
// is no member of the project, 3 with folder id -1 (no file tested), and
// otherwise 2 or 3 as checkPermission has them (the archived drawing of this
// project for folder id 0). -1 also for no connection or a failed query.
int checkProjPermission(Conn& c, int projectId, int userId, int functionId, int fileId, int folderId,
                        bool isDocument);

}  // namespace dbops::catalogue
