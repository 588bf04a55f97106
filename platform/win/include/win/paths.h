#pragma once
// Where modules, config.ini and the temp folder are.
#include <string>

namespace win {

// Full path of the executable (/proc/self/exe).
std::string ExecutablePath();
// Full path of the shared object (or executable) that contains the address.
std::string ModulePathOf(const void* addressInModule);
// Full path of a loaded module whose file name is fileName (compared without
// case, the folder ignored); "" when no module of that name is loaded.
std::string FindLoadedModule(const std::string& fileName);
// The folder of a path, with its trailing '/'; "" when the path has no '/'.
std::string FolderOf(const std::string& path);
// The file name of a path, split on '/' and '\'.
std::string BaseName(const std::string& path);

// The folder that holds config.ini for a module in moduleFolder: ZUNRO_CONFIG_DIR
// when set (it moves only config.ini), else moduleFolder. Ends with '/'.
std::string ConfigDirFor(const std::string& moduleFolder);

// The user's private temp folder (the platform's temp path): ZUNRO_TEMP_DIR when
// set, else a folder of this OS user's own under XDG_RUNTIME_DIR or /tmp, with
// one folder in it per installation or build tree (by the folder config.ini is
// read from: ConfigDirFor the program's folder), each created with mode 0700
// and refused when another user owns it. Ends with '/'.
// "" when it cannot be made.
std::string GetTempPath();
// The installation or build tree as a file-name part ("tree-" and 16 hex
// digits of the folder config.ini is read from): the name of its folder in
// the temp path.
std::string TreeKey();
// GetTempPath() + "tolvar/", created (0700) when missing. "" on failure.
std::string GetTolvarTempDir();

// A file or folder name that came from the database, a drawing or the network,
// reduced to its base name; "" when it is unsafe to join to a folder (empty,
// ".", "..", control characters).
std::string SafeFileName(const std::string& name);

}  // namespace win
