#pragma once
// arxErrorLog.txt in the temporary folder: the CAD modules rewrite it at the
// start of every command, so it tells only of the last command started.
#include <string>

namespace dbops {

// The module's temporary folder + "arxErrorLog.txt"; "" without the folder.
std::string ArxErrorLogPath();
// Rewrites the log with the server's time (empty when it could not be read),
// the command's title and the drawing's path; nothing when it cannot be made.
void WriteArxErrorLog(const std::string& serverTime, const std::string& command, const std::string& drawing);

}  // namespace dbops
