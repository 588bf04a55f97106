#include "dataaccess/profile.h"

#include "module_state.h"

namespace dataaccess {

namespace profiles {
// name, config lookup, module asked for, default catalog, main template,
// Open tests IsOpen, string cache, date text, read size in KB
const Profile Helmdesk{"Helmdesk", ConfigLookup::NamedModule, "folioarx2000.arx", "Zunro21",
                       MainTemplate::OleDb, true, ConnectCache::None, true, false};
const Profile Vaultdb{"Vaultdb", ConfigLookup::NamedModule, "Vaultdb.dll", nullptr,
                      MainTemplate::OleDb, false, ConnectCache::FillWhenEmpty, false, false};
const Profile Sheetguard{"Sheetguard", ConfigLookup::NamedModule, "Sheetguard.dll", nullptr,
                         MainTemplate::OleDb, true, ConnectCache::KeepFirstOpen, false, false};
const Profile Sigil{"Sigil", ConfigLookup::OwnModule, nullptr, "Zunro1.6",
                    MainTemplate::SqlOleDb, true, ConnectCache::None, false, true};
const Profile FolioArx{"FolioArx", ConfigLookup::NamedModule, "folioarx.arx", "Zunro21",
                       MainTemplate::OleDb, false, ConnectCache::None, false, true};
const Profile FolioArx2000{"FolioArx2000", ConfigLookup::NamedModule, "folioarx2000.arx",
                           "Zunro21", MainTemplate::OleDb, false, ConnectCache::None, false, true};
const Profile FolioArx2004{"FolioArx2004", ConfigLookup::NamedModule, "folioarx2004.arx",
                           "Zunro21", MainTemplate::OleDb, false, ConnectCache::None, false, true};
// The installer names the folder at every call, so the string is built from
// that folder each time: one kept from an earlier folder would reach the
// wrong database.
const Profile Setupdesk{"Setupdesk", ConfigLookup::InstallFolder, nullptr, "Zunro21",
                        MainTemplate::OleDb, true, ConnectCache::None, false, false};
}  // namespace profiles

namespace {
const Profile* g_override = nullptr;
}

const Profile& CurrentProfile() { return g_override ? *g_override : DeliverableProfile(); }

namespace detail {
ModuleState& StateUnlocked() {
    static ModuleState state;
    return state;
}

std::mutex& StateMutex() {
    static std::mutex mutex;
    return mutex;
}
}  // namespace detail

namespace test_hooks {
void UseProfile(const Profile* profile) {
    g_override = profile;
    ResetModuleState();
}
void ResetModuleState() {
    detail::WithState([](detail::ModuleState& st) { st = detail::ModuleState{}; });
    detail::ForgetReadSize();
}
}  // namespace test_hooks

}  // namespace dataaccess
