#pragma once
// Distributed storage servers: the feature switch, the server list and its
// upkeep, and where a project's drawing contents live. Each call opens a
// connection of its own.
#include <string>
#include <vector>

#include "dbops/servers/storage_servers.h"

namespace helm {

int hasLinkDataBase();
// Appends "%d^%s^%s^%s" (long form) or "%d^%s(%s)" per server, by id. 1, 0 on failure.
int getDbconfig(std::vector<std::string>& rows, bool longForm);
// A new row with an id below 1 takes its id in the insert's transaction
// (into storedId). 1 stored, 0 failed, or dbops' refusal (kServerAddressListed;
// kServerRowChanged when the row is no longer as shown).
int updatedbconfigTable(bool isNew, int id, std::string address, std::string name,
                        std::string remark, int* storedId = nullptr, const dbops::ShownServer* shown = nullptr);
// 1 when the row is gone (also when there was none), 0 on failure; with
// shown, kServerRowChanged or kServerInUse as dbops refuses it.
int deletedbconfigTable(int id, const dbops::ShownServer* shown = nullptr);
int hasUseInPrj(const std::string& address);
int checkRecordExist(const std::string& address);
// 1 when the server's distributed catalog opens and holds DrFileHistory and DrSrcFiles.
int checkDBExist(const std::string& server);
// "主服务器", "address(name)" or the unlisted address itself; 1, 0 on failure.
int getDbLinkName(int projectId, std::string& name);
// 1 when the project's drawing contents lie on a distributed server (server
// then holds its address); 0 for the main database and on any failure.
int isPrjdbLinkServer(int projectId, std::string& server);

}  // namespace helm

namespace helm {

// A server address of the server list: an IPv4 address of up to four groups
// (empty is valid), and the port that may follow it after a comma.
bool IsValidIp(const std::string& text);
bool IsValidPort(const std::string& text);

}  // namespace helm
