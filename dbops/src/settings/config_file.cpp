/*
 * Reads and writes single values of config.ini in the folder GetConfigDir reports; both directions
 * return 0 when there is no such folder.
 */
#include "dbops/settings/config_file.h"

#include "dataaccess/connection_settings.h"
#include "win/gbk.h"
#include "win/profile.h"

namespace dbops {

namespace {

constexpr size_t kConfigValueSize = 260;

std::string configPath() {
    std::string dir;
    if (dataaccess::GetConfigDir(dir) == 0) return {};
    return dir + "config.ini";
}

}  // namespace

int GetConfigInfo(const std::string& section, const std::string& key,
                  const std::string& defaultValue, std::string& value) {
    const std::string path = configPath();
    if (path.empty()) return 0;
    value = win::GetPrivateProfileString(section, key, defaultValue, path, kConfigValueSize);
    // A result of 0 has two meanings: no config folder, with value untouched, or a value that was
    // read and is empty.
    return static_cast<int>(win::gbkLength(value));
}

int SetConfigInfo(const std::string& section, const std::string& key, const std::string& value) {
    const std::string path = configPath();
    if (path.empty()) return 0;
    return win::WritePrivateProfileString(section, key, value, path) ? 1 : 0;
}

}  // namespace dbops
