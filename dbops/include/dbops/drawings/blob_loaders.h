#pragma once
// The binary content of one row of any table, or its size, read on the shared
// connection or on a connection of the call's own to a distributed storage
// server that the caller names.
#include <functional>
#include <string>

#include "dataaccess/ado_wrapper.h"

namespace dbops {

inline constexpr const char* kServerUnreachableText = "无法连接分布式服务器！请检查服务器是否启动！";
inline constexpr const char* kServerUnreachableCaption = "提示信息";

// How a loader tells that a distributed server cannot be reached (the shared
// library shows its message box; a caller without a user interface may pass none).
using ServerUnreachableNotice = std::function<void()>;

// Without distributed the content is read on shared (opened when closed and
// left open); with it, on a connection of the call's own to the server's
// distributed catalog, after notice when that cannot be opened.
// Sizes: 0 when no connection could be opened, -1 when the row or content
// cannot be read.
long LoadFileSizeFromDatabase1(dataaccess::CAdoDatabase& shared, const std::string& table,
                               const std::string& keyColumn, const std::string& blobColumn,
                               int key, bool distributed, const std::string& server,
                               const ServerUnreachableNotice& notice);
long LoadFileSizeFromDatabase2(dataaccess::CAdoDatabase& shared, const std::string& table,
                               const std::string& keyColumn1, const std::string& keyColumn2,
                               const std::string& blobColumn, int key1, int key2,
                               bool distributed, const std::string& server,
                               const ServerUnreachableNotice& notice);
bool LoadFileFromDatabase1(dataaccess::CAdoDatabase& shared, const std::string& table,
                           const std::string& keyColumn, const std::string& blobColumn, int key,
                           const std::string& path, bool distributed, const std::string& server,
                           const ServerUnreachableNotice& notice);
bool LoadFileFromDatabase2(dataaccess::CAdoDatabase& shared, const std::string& table,
                           const std::string& keyColumn1, const std::string& keyColumn2,
                           const std::string& blobColumn, int key1, int key2,
                           const std::string& path, bool distributed, const std::string& server,
                           const ServerUnreachableNotice& notice);

}  // namespace dbops
