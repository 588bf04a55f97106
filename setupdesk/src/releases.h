#pragma once
// The CAD host's releases as the installer knows them: their registry keys,
// names, menu kind and module registration scheme.
#include <string>

namespace setupdesk {

enum class MenuKind { Profile, Cui };
enum class Scheme { ApplicationFolder, DemandLoad };

struct AcadRelease {
    int code;                 // 14, 15, 16, 161, 162
    const char* releaseKey;   // below HKEY_LOCAL_MACHINE or HKEY_CURRENT_USER
    bool curVerInCurrentUser;
    const char* name;         // "AutoCAD R14"
    MenuKind menus;
    Scheme scheme;
    const char* folioModule;  // "FolioArx2000.so"
    const char* sigilModule;  // "Sigil2000.so"
};

// nullptr for a code outside the five.
const AcadRelease* ReleaseOfCode(int code);
extern const int kReleaseCodes[5];

// What FindAcadRelease finds of an installed release.
struct FoundRelease {
    std::string versionKey;   // release key + "\" + CurVer
    std::string acadFolder;   // AcadLocation
    std::string productName;  // ProductName, trimmed
};
// false when the release is not installed (no CurVer, no version key, no
// AcadLocation or no ProductName).
bool FindAcadRelease(const AcadRelease& release, FoundRelease& out);

// <install>/bin/<file>, without a doubled separator.
std::string BinPath(const std::string& installFolder, const std::string& file = {});
// The folder and a name joined by one '/'.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace setupdesk
