#pragma once
// The library's further questions about distributed storage servers, beside
// the list and its maintenance in storage_servers.h.
#include <string>

#include "dbops/conn.h"
#include "dbops/storage_servers.h"

namespace dbops {

// The id of the dbconfig row whose address the project names in db_sn; 0 when
// there is none (a project in the main database) or on failure.
int getParentdbLinkId(Conn& c, int projectId);

// The administrator's test of a server before it is listed: 1 when the
// catalog of the connection string opens and holds readable DrFileHistory and
// DrSrcFiles, else 0. The one connection made to a server that dbconfig does
// not list; it is closed before the call returns.
int checkDBExist(const std::string& connectionString);

}  // namespace dbops
