#pragma once
// Distributed storage servers: the list (dbconfig) and its maintenance, the
// feature switch, the server a project keeps its drawing contents on, and the
// one way a connection to such a server is opened.
#include <string>
#include <vector>

#include "dataaccess/ado_wrapper.h"
#include "dbops/sql/conn.h"

namespace dbops {

// The display name of the main database server.
inline constexpr const char* kMainServerName = "主服务器";

// 1 when the setting dbLink reads as a non-zero number; 0 when it is 0, missing
// or on failure.
int hasLinkDataBase(Conn& c);

// Appends one text per server ordered by id: "%d^%s^%s^%s" (id, address, name,
// remark) in the long form, "%d^%s(%s)" in the short one. 1, 0 on failure.
int getDbconfig(Conn& c, std::vector<std::string>& rows, bool longForm);

// The address (serverip, trimmed) of the dbconfig row: 1 with address set, 0
// without the row, -1 on failure.
int ReadServerAddress(Conn& c, int id, std::string& address);

// Inside the transaction open on c, until it ends: the server list held
// against the other writers of its addresses and the projects that take a
// server, so that a server's change or deletion and a project naming it are
// served one after the other. False when the hold cannot be had.
bool HoldServerList(Conn& c);

// A server row as the list showed it (getDbconfig's trimmed fields).
struct ShownServer {
    std::string address, name, remark;
};

// What a change of the list refused: another row lists the address (trimmed,
// without case), the row was changed or deleted since the list showed it, or
// (a deletion) a project names its address.
inline constexpr int kServerAddressListed = -2;
inline constexpr int kServerRowChanged = -3;
inline constexpr int kServerInUse = -4;

// Adds a server row, or changes row id and moves every project that named its
// old address to the new one; all or nothing. 1 stored, 0 failed,
// kServerAddressListed when another row lists the address; with shown, an
// existing row that is no longer as shown is kServerRowChanged. A new row
// with an id below 1 takes its id in the insert's transaction, so another
// workstation's row added meanwhile is no collision; storedId then gets the
// id of the row stored.
int updatedbconfigTable(Conn& c, bool isNew, int id, const std::string& address,
                        const std::string& name, const std::string& remark, int* storedId = nullptr,
                        const ShownServer* shown = nullptr);
// Deletes the dbconfig row of id: 1 gone (also when there was none), 0 on
// failure. With shown, the row must still be as shown (kServerRowChanged) and
// no project may name its address (kServerInUse), both read in the
// deletion's transaction.
int deletedbconfigTable(Conn& c, int id, const ShownServer* shown = nullptr);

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

// The id of the dbconfig row whose address the project names in db_sn; 0 when
// there is none (a project in the main database) or on failure.
int getParentdbLinkId(Conn& c, int projectId);

// The administrator's test of a server before it is listed: 1 when the
// catalog of the connection string opens and holds readable DrFileHistory and
// DrSrcFiles, else 0. The one connection made to a server that dbconfig does
// not list; it is closed before the call returns.
int checkDBExist(const std::string& connectionString);

// 1 when the drawing files of the project (byProject) or of the drawing's
// project are stored on a distributed server, else 0. server receives the
// project's db_sn as soon as it is read, whatever the answer.
int isdbLinkServer(Conn& conn, int id, std::string& server, bool byProject);
// The same question with the workstation's own server counted as the main
// database (ownServerIsMain) or not, whichever the id is.
int isdbLinkServer(Conn& conn, int id, std::string& server, bool byProject, bool ownServerIsMain);

// True when dbconfig lists the server (by serverip or servername, trimmed,
// without case). Drawing contents are read from and written to no other server.
bool IsListedStorageServer(Conn& main, const std::string& server);
// Opens the distributed catalog of a listed server on dist; false when the
// server is not listed or cannot be reached.
bool OpenStorageServer(Conn& main, dataaccess::CAdoDatabase& dist, const std::string& server);

}  // namespace dbops
