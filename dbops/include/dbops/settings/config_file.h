#pragma once
// config.ini beside the deliverable, read and written entry by entry.
#include <string>

namespace dbops {

// The entry's value (cut as a 260-byte buffer), or defaultValue: its length in
// bytes; 0 when the file's folder cannot be found.
int GetConfigInfo(const std::string& section, const std::string& key,
                  const std::string& defaultValue, std::string& value);
// 1 written, 0 not.
int SetConfigInfo(const std::string& section, const std::string& key, const std::string& value);

}  // namespace dbops
