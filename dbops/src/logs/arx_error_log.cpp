/*
 * Writes the server time, command and drawing name to a text file in the folder that GetZTempPath
 * gives. Each write replaces the previous content, and without a folder or a writable file it
 * silently does nothing.
 */
#include "dbops/logs/arx_error_log.h"

#include <fstream>

#include "dbops/settings/workstation.h"

namespace dbops {

std::string ArxErrorLogPath() {
    std::string temp;
    if (GetZTempPath(260, temp) == 0) return {};
    return temp + "arxErrorLog.txt";
}

void WriteArxErrorLog(const std::string& serverTime, const std::string& command, const std::string& drawing) {
    const std::string path = ArxErrorLogPath();
    if (path.empty()) return;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return;
    out << "\n************ ARX错误日志 ************\n\n";
    out << "日期: " << serverTime << "\n\n";
    out << "命令: " << command << "\n\n";
    out << "图名: " << drawing << "\n\n";
}

}  // namespace dbops
