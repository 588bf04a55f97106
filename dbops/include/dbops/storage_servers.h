#pragma once
// The list of distributed storage servers (dbconfig), the feature switch and
// the server a project keeps its drawing contents on.
#include <string>
#include <vector>

#include "dataaccess/ado_wrapper.h"
#include "dbops/conn.h"

namespace dbops {

// The display name of the main database server.
inline constexpr const char* kMainServerName = "主服务器";

// 1 when the setting dbLink reads as a non-zero number; 0 when it is 0, missing
// or on failure.
int hasLinkDataBase(Conn& c);

// Appends one text per server ordered by id: "%d^%s^%s^%s" (id, address, name,
// remark) in the long form, "%d^%s(%s)" in the short one. 1, 0 on failure.
int getDbconfig(Conn& c, std::vector<std::string>& rows, bool longForm);

// Adds a server row, or changes row id and moves every project that named its
// old address to the new one; all or nothing. 1 stored, 0 failed.
int updatedbconfigTable(Conn& c, bool isNew, int id, const std::string& address,
                        const std::string& name, const std::string& remark);

// 1 when no project names the address in db_sn; 0 when one does or on failure.
int hasUseInPrj(Conn& c, const std::string& address);
// 1 when dbconfig lists the address, 0 when not, -1 on failure.
int checkRecordExist(Conn& c, const std::string& address);

// 1 when the open distributed catalog holds readable DrFileHistory and
// DrSrcFiles tables; else 0.
int checkDistributedTables(dataaccess::CAdoDatabase& db);

// How getDbLinkName answers where the deliverables differ.
struct DbLinkNameRules {
    // An address that dbconfig does not list: kept as the name (true) or the
    // empty text (false).
    bool keepUnlistedAddress = false;
    // On failure: name keeps what was read so far (true; it is emptied at the
    // start) or is left as the caller had it (false).
    bool partialOnFailure = false;
};

// The display name of the project's server: kMainServerName for the main
// database, else "address(name)" of its dbconfig row. 1, 0 on failure.
int getDbLinkName(Conn& c, int projectId, std::string& name, const DbLinkNameRules& rules);

}  // namespace dbops
