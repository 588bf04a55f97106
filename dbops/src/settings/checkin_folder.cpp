// A file of its own: Tessel, which reaches the catalog only through
// Vaultdb.so, takes this text without the rest of the workstation's code.
#include "dbops/settings/workstation.h"
#include "win/paths.h"

namespace dbops {

std::string NoCheckinFolderText() {
    // The folder GetZTempPath makes, also when it could not be made.
    return std::string("无法取得临时文件夹,不能入库!") + "\n" + win::GetTempPath() + "tolvar/";
}

}  // namespace dbops
