#pragma once
// The system's menu group, pull-down menu and toolbar in a release of the
// CAD host: the menu files copied into its support folders and entered in the
// user's profile (or, for the customisation-file release, in acad.CUI).
#include <string>
#include <vector>

namespace setupdesk {

// The 24 toolbar bitmaps, small and large per button.
const std::vector<std::string>& ToolbarBitmaps();

// The current profile's name (the default value of "Profiles" below the
// version key); false when it cannot be read.
bool CurrentProfileName(const std::string& versionKey, std::string& name);

// The first slot n = 1, 2, ... of the values prefix%d under the key that is
// missing, empty after trimming or "0".
int FreeSlot(const std::string& key, const std::string& prefix);

// The entries go into the user's profile and into the machine's profile that
// every user's host reads. 0 when a menu file cannot be written into a
// support folder or the machine's profile cannot be written (failedFolder
// then says what, as the warning shows it; the files this call made there are
// gone again).
int InstallMenus(const std::string& installFolder, const std::string& versionKey, const std::string& acadFolder,
                 std::string* failedFolder = nullptr);
int RemoveMenus(const std::string& installFolder, const std::string& versionKey, const std::string& acadFolder);
// 0 when an acad.CUI cannot be opened, or a menu file cannot be written.
int InstallMenusCui(const std::string& installFolder, const std::string& versionKey, const std::string& acadFolder,
                    std::string* failedFolder = nullptr);
int RemoveMenusCui(const std::string& installFolder, const std::string& versionKey, const std::string& acadFolder);
// 0 when the current profile cannot be read or the value cannot be written.
int AddAcadPop16(const std::string& versionKey);

// The user's own support folder of the customisation-file release, below the
// user's data folder (XDG_DATA_HOME).
std::string GetUserSupportFolder2006();
// Rewrites acad.CUI of the folder without the system's partial-menu line, and
// with it after the "<CommonItems>" line when add is set; replaced atomically.
// false when the file cannot be opened.
bool RewriteAcadCui(const std::string& folder, bool add);

}  // namespace setupdesk
