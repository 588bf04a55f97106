// A stand-in deliverable: its own copy of the data-access layer with its own
// profile, and a few exports through which a test looks at that copy.
#include <cstring>
#include <string>

#include "dataaccess/connection_settings.h"
#include "dataaccess/profile.h"

#define DA_STR2(x) #x
#define DA_STR(x) DA_STR2(x)

namespace {
const dataaccess::Profile& chosen() {
    using namespace dataaccess::profiles;
    const std::string which = DA_STR(DA_PROBE_PROFILE);
    if (which == "sigil") return Sigil;
    if (which == "folioarx2000") return FolioArx2000;
    return Vaultdb;
}

int copyOut(const std::string& s, char* out, size_t size) {
    if (!out || size == 0) return -1;
    std::strncpy(out, s.c_str(), size - 1);
    out[size - 1] = '\0';
    return static_cast<int>(s.size());
}
}  // namespace

const dataaccess::Profile& dataaccess::DeliverableProfile() { return chosen(); }

#define DA_EXPORT extern "C" __attribute__((visibility("default")))

DA_EXPORT const char* da_probe_profile() { return dataaccess::CurrentProfile().name; }

// Opens and closes the default catalog; 1 opened, 0 failed.
DA_EXPORT int da_probe_open() {
    dataaccess::CAdoDatabase db;
    return db.Open() ? 1 : 0;
}

DA_EXPORT int da_probe_config_dir(char* out, size_t size) {
    std::string dir;
    dataaccess::GetConfigDir(dir);
    return copyOut(dir, out, size);
}

DA_EXPORT int da_probe_server(char* out, size_t size) {
    std::string s;
    dataaccess::GetDbServerName(s);
    return copyOut(s, out, size);
}

DA_EXPORT int da_probe_catalog(char* out, size_t size) {
    std::string s;
    dataaccess::GetDbCatalogName(s);
    return copyOut(s, out, size);
}
