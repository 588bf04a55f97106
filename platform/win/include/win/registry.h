#pragma once
// The registry store. HKEY_LOCAL_MACHINE is a machine file written by the
// installation library and readable by every user; a per-user overlay (0600)
// holds HKEY_CURRENT_USER and the machine values written at run time. A read
// sees the overlay first, then the machine file. Every write locks the file and
// replaces it atomically; nothing is cached. ZUNRO_REGISTRY_DIR moves both
// files. Key names compare without case; "" names a key's default value.
//
// Where the files are:
//   machine file  /var/lib/zunro/registry/machine.reg (0644; a user without
//                 write access there cannot write Store::Machine values)
//   overlay       $XDG_CONFIG_HOME/zunro/user.reg, or ~/.config/zunro/user.reg
//                 when XDG_CONFIG_HOME is unset or relative (file 0600, folder 0700)
//   both          $ZUNRO_REGISTRY_DIR/machine.reg and user.reg when it is set
// Each write holds flock on "<file>.lock" beside its file (0600: only the
// file's owner can take it), waiting at most a few seconds for it. A deletion in the
// overlay cannot hide a value of the machine file: the machine value shows again.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace win::reg {

enum class Hive { LocalMachine, CurrentUser };
enum class Type { String, DWord };
// Where a LocalMachine write goes: the overlay (run-time values) or the machine
// file (installation). CurrentUser always goes to the overlay.
enum class Store { Overlay, Machine };

struct Value {
    Type type = Type::String;
    std::string str;     // Type::String
    uint32_t dword = 0;  // Type::DWord
};

bool KeyExists(Hive hive, const std::string& key);
std::optional<Value> QueryValue(Hive hive, const std::string& key, const std::string& name);
// Convenience: a REG_SZ value as text; nullopt when missing or not a string.
std::optional<std::string> QueryString(Hive hive, const std::string& key, const std::string& name);
std::optional<uint32_t> QueryDWord(Hive hive, const std::string& key, const std::string& name);

bool CreateKey(Hive hive, const std::string& key, Store store = Store::Overlay);
bool SetString(Hive hive, const std::string& key, const std::string& name,
               const std::string& value, Store store = Store::Overlay);
bool SetDWord(Hive hive, const std::string& key, const std::string& name, uint32_t value,
              Store store = Store::Overlay);
bool DeleteValue(Hive hive, const std::string& key, const std::string& name,
                 Store store = Store::Overlay);
// Deletes the key and everything below it.
bool DeleteKey(Hive hive, const std::string& key, Store store = Store::Overlay);
// Deletes the key with its values only when it has no subkey in that file, as
// the registry's own key deletion does; false when it is missing or has one.
bool DeleteEmptyKey(Hive hive, const std::string& key, Store store = Store::Overlay);
// Direct subkey names and value names (the default value as ""), merged over
// both files, in stored order.
std::vector<std::string> EnumSubKeys(Hive hive, const std::string& key);
std::vector<std::string> EnumValueNames(Hive hive, const std::string& key);

// The folder holding the machine file, and the overlay too when it is moved:
// ZUNRO_REGISTRY_DIR when set, else the folder "registry" beside the running
// program when the user owns one (a build tree's own store), else the machine's
// /var/lib/zunro/registry/. Ends with '/'.
std::string StoreDir();
// StoreDir() as another process sees it: that of user running program, with
// registryDir as its ZUNRO_REGISTRY_DIR ("" when unset).
std::string StoreDirOf(const std::string& registryDir, const std::string& program, unsigned user);
// The folder holding the user's overlay; "" when the user has no home. Ends with '/'.
std::string UserStoreDir();
std::string MachineFilePath();
std::string OverlayFilePath();
// Why this thread's last write that failed for its store failed: the lock
// held by another process (which, and whose), a file or folder that could not
// be made, read or replaced. Empty after a write that reached its store
// (whatever its result) and after a refusal of the call itself.
const std::string& LastWriteError();

}  // namespace win::reg
