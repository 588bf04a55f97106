#pragma once
// The workstation's values in the registry store (HKLM
// "SOFTWARE\Tolvar\Zunro\..."): the logged-in user's id and the speciality.
#include <string>

namespace dbops {

inline constexpr const char* kUidKey = "SOFTWARE\\Tolvar\\Zunro\\UID";
inline constexpr const char* kSpecialtyKey = "SOFTWARE\\Tolvar\\Zunro\\specialty";
// 1 marks the next save of a drawing as a module's own; the stamp module's
// save watcher sets it back to 0.
inline constexpr const char* kSaveAsKey = "SOFTWARE\\Tolvar\\Zunro\\SaveAs";

// Win32-style error codes of the registry helpers.
constexpr long kRegOk = 0;
constexpr long kRegNotFound = 2;
constexpr long kRegAccessDenied = 5;

// The default value of HKLM "SOFTWARE\Tolvar\Zunro\<name>".
long WriteRegString(const std::string& name, const std::string& text);
// The default value of the HKLM key at keyPath (at most 255 bytes); text is
// empty when the key is missing.
long ReadRegString(const std::string& keyPath, std::string& text);

// The value of the key read as a number; -1 when it is missing or empty.
int ReadRegId(const std::string& keyPath);
// The workstation's speciality: ReadRegId of kSpecialtyKey.
int ReadSpecialtyId();

// The SaveAs marker written as "%d", its key made when missing; every
// registry failure is ignored.
void SetSaveAsFlag(int flag);

}  // namespace dbops
