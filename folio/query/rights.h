#pragma once
// Right checks and the storage decision of a drawing's stored files, each on
// a connection of its own; none shows a message.
#include <string>

#include "dataaccess/ado_wrapper.h"

namespace folio {

// TRUE for a system manager (priority 1); FALSE otherwise and on failure.
int IsSysManager(int userId);
// 1 granted (a system manager, or the right held without a document), 2 held
// and the user created the document, 3 held and someone else did, 0 not
// held, -1 database failure.
int checkPermission(int userId, int rightId, int fileId, int folderId, unsigned char isDocument);
// 1 organiser, system manager or holder of the project function; 2 or 3 for
// a project member and a document; -1 otherwise and on failure.
int checkProjPermission(int projectId, int userId, int functionId, int fileId, int folderId,
                        unsigned char isDocument);
// 1 when the drawing's stored files live on a distributed server other than
// this workstation's own (server receives the project's db_sn whenever the
// project is read); 0 otherwise and on any failure.
int isdbLinkServer(int fileId, std::string& server);
// A history row holding only the file id on the distributed catalog of the
// server, opened on db unless it is open already (only a server dbconfig
// lists is opened). The object stays open for the caller.
bool InsertLinkedFileHistory(dataaccess::CAdoDatabase& db, const std::string& server, int fileId);

}  // namespace folio
