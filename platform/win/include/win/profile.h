#pragma once
// Private-profile (INI) files with the semantics of the Win32 profile calls:
// section and key names compare without case, blanks around names and values
// are trimmed, a missing file, section or key gives the default, a write creates
// what is missing. Files may be UTF-8 or GBK (an older installation's); written
// files are UTF-8 with LF line ends.
#include <string>
#include <utility>
#include <vector>

namespace win {

// size is the caller's buffer size in the original's terms (GBK bytes with the
// terminating zero): the value is cut to size-1 GBK bytes on a character
// boundary. size 0 means no cut.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path,
                                    size_t size = 0);
// The leading decimal digits of the value (with an optional sign); the default
// when the key is missing; 0 when the value does not start with a number.
int GetPrivateProfileInt(const std::string& section, const std::string& key, int defaultValue,
                         const std::string& path);
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::string& path);
// Several keys of one section in one replace of the file: every entry is
// checked first, and one that cannot be written leaves the file as it was.
bool WritePrivateProfileStrings(const std::string& section,
                                const std::vector<std::pair<std::string, std::string>>& entries,
                                const std::string& path);
bool DeletePrivateProfileKey(const std::string& section, const std::string& key,
                             const std::string& path);
bool DeletePrivateProfileSection(const std::string& section, const std::string& path);
std::vector<std::string> GetPrivateProfileSectionNames(const std::string& path);
// Keys and values of one section in file order.
std::vector<std::pair<std::string, std::string>> GetPrivateProfileSection(
    const std::string& section, const std::string& path);

}  // namespace win
