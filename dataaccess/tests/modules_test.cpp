// Two deliverables in one process, each with its own copy of the layer: each
// keeps its profile, its config.ini folder and its module-wide values.
#include <dlfcn.h>

#include <filesystem>

#include "dataaccess/connection_settings.h"
#include "support.h"
#include "win/paths.h"
#include "testing/fixtures.h"
#include "testing/runtime_library.h"

namespace {

namespace fs = std::filesystem;

// Loads three probe modules, each copied into a folder of its own beside its own config.ini, and
// checks that their data-access state stays apart from one another and from this program. The
// constructor copies a module, loads it and looks up its exports; text() calls the exports that
// fill a buffer. The configuration files and catalogs must exist before open() runs, since opening
// is what fills a module's server and catalog names.
struct Probe {
    zt::RuntimeLibrary module;
    void* handle = nullptr;
    const char* (*profile)() = nullptr;
    int (*open)() = nullptr;
    int (*configDir)(char*, size_t) = nullptr;
    int (*server)(char*, size_t) = nullptr;
    int (*catalog)(char*, size_t) = nullptr;

    // Loads a copy of the probe module under the given file name in folder.
    Probe(const std::string& probe, const std::string& folder, const std::string& fileName)
        : module(copyOf(probe, folder + "/" + fileName)) {
        // Checked before any lookup; throwing makes the test fail with the loader's own message.
        if (!module.loaded()) throw std::runtime_error(module.error());
        handle = module.handle();
        profile = module.find<const char* (*)()>("da_probe_profile");
        open = module.find<int (*)()>("da_probe_open");
        configDir = module.find<int (*)(char*, size_t)>("da_probe_config_dir");
        server = module.find<int (*)(char*, size_t)>("da_probe_server");
        catalog = module.find<int (*)(char*, size_t)>("da_probe_catalog");
    }
    static std::string copyOf(const std::string& probe, const std::string& path) {
        // The copy must lie in the test's folder, because the module looks for config.ini beside
        // itself.
        fs::copy_file(zt::BuildDir() + "test-modules/" + probe + ".so", path,
                      fs::copy_options::overwrite_existing);
        return path;
    }

    // The buffer starts zeroed, so an export that writes nothing reads as empty. The probe cuts
    // longer text at 1023 characters and ends it with a zero.
    static std::string text(int (*f)(char*, size_t)) {
        char buf[1024] = {};
        f(buf, sizeof buf);
        return buf;
    }
};

TEST(Deliverables, EachKeepsItsOwnProfileAndValues) {
    dt::Isolated env;
    unsetenv("ZUNRO_CONFIG_DIR");  // each module reads config.ini beside itself
    zt::TempDir stampDir("zunro-stamp"), folioDir("zunro-folio"), libDir("zunro-lib");
    zt::TempDir servers("zunro-srv");
    // Folder a holds only Zunro1.6 and folder b only Zunro21. A module that took another's server
    // or default catalog would therefore fail to open.
    zt::CreateSqliteCatalog(servers.path() + "/a", "Zunro1.6");
    zt::CreateSqliteCatalog(servers.path() + "/b", "Zunro21");
    zt::WriteFile(stampDir.file("config.ini"), "[DATABASE]\nserver=sqlite:" + servers.path() + "/a\n");
    zt::WriteFile(folioDir.file("config.ini"), "[DATABASE]\nserver=sqlite:" + servers.path() + "/b\n");
    zt::WriteFile(libDir.file("config.ini"), "[DATABASE]\nserver=sqlite:" + servers.path() + "/b\n");

    Probe stamp("da_probe_sigil", stampDir.path(), "Sigil2000.so");
    Probe folio("da_probe_folioarx2000", folioDir.path(), "FolioArx2000.so");
    Probe lib("da_probe_vaultdb", libDir.path(), "Vaultdb.so");
    ASSERT_TRUE(stamp.profile && stamp.open && folio.open && lib.open);
    EXPECT_STREQ(stamp.profile(), "Sigil");
    EXPECT_STREQ(folio.profile(), "FolioArx2000");
    EXPECT_STREQ(lib.profile(), "Vaultdb");
    // Loading the modules must not change the profile of the test program itself.
    EXPECT_STREQ(dataaccess::CurrentProfile().name, "Helmdesk");

    // The layer stays inside each module.
    EXPECT_EQ(dlsym(stamp.handle, "_ZN10dataaccess19DeliverableProfileEv"), nullptr);
    // The mangled name of dataaccess::CurrentProfile(). A null result means the module does not
    // export it, so no other module can bind to this copy.
    EXPECT_EQ(dlsym(stamp.handle, "_ZN10dataaccess14CurrentProfileEv"), nullptr);

    EXPECT_EQ(Probe::text(stamp.configDir), stampDir.path() + "/");
    EXPECT_EQ(Probe::text(folio.configDir), folioDir.path() + "/");
    EXPECT_EQ(Probe::text(lib.configDir), libDir.path() + "/");

    EXPECT_EQ(stamp.open(), 1);
    EXPECT_EQ(Probe::text(stamp.catalog), "Zunro1.6");
    // The first module has already opened its catalog by now, so an empty name here shows that the
    // value is not shared.
    EXPECT_EQ(Probe::text(folio.server), "");  // nothing built in that module yet
    EXPECT_EQ(folio.open(), 1);
    EXPECT_EQ(Probe::text(folio.catalog), "Zunro21");
    EXPECT_EQ(lib.open(), 0);  // the library has no default catalog
    // Read again after the other modules have opened, to show that they did not overwrite it.
    EXPECT_EQ(Probe::text(stamp.server), "sqlite:" + servers.path() + "/a");
    EXPECT_EQ(Probe::text(folio.server), "sqlite:" + servers.path() + "/b");

    std::string own;
    dataaccess::GetDbServerName(own);
    EXPECT_EQ(own, "");  // this program's own copy built nothing
}

}  // namespace
