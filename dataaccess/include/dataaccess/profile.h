#pragma once
// What differs between the deliverables' copies of the data-access layer: one
// implementation, and one profile per deliverable holding only the differences
// a caller can observe.
//
// Every deliverable that links dataaccess defines, in its own code:
//
//     const dataaccess::Profile& dataaccess::DeliverableProfile() { return dataaccess::profiles::Sigil; }
//
// The declaration is hidden, so a deliverable that forgets it fails to link,
// and each deliverable's layer finds its own definition even when several
// deliverables live in one process.

namespace dataaccess {

// Where config.ini is looked for.
enum class ConfigLookup {
    NamedModule,    // beside the loaded module of that file name, else beside the executable
    OwnModule,      // beside the module that contains this layer (the deliverable itself)
    InstallFolder,  // <install folder>/bin/, the folder being given to Open
};

enum class MainTemplate {
    OleDb,      // Provider=SQLOLEDB.1;...;User ID=;Password=;Initial Catalog=;Data Source=
    SqlOleDb,   // PROVIDER=SQLOLEDB;SERVER=;UID=;PWD=;DATABASE=
};

// How CAdoDatabase::Open() without a string reuses a connection string.
enum class ConnectCache {
    None,           // built afresh at every open
    FillWhenEmpty,  // built when the cache is empty or a rebuild is asked; kept after a failed open
    KeepFirstOpen,  // built until one open succeeds, then kept while the module stays loaded
};

struct Profile {
    const char* name;
    ConfigLookup configLookup;
    const char* moduleFileName;  // NamedModule: the module asked for (".arx"/".dll" map to ".so")
    const char* defaultCatalog;  // used for an empty dbname; nullptr: server and dbname both required
    MainTemplate mainTemplate;
    bool openTestsIsOpen;        // Open() returns true at once on an open connection
    ConnectCache cache;
    bool chineseDateText;        // the text getter by name writes a date as "%d年%d月%d日"
    bool recordReadSizeKB;       // CAdoStream::Read records the stream size in whole KB
};

namespace profiles {
extern const Profile Helmdesk;
extern const Profile Vaultdb;
extern const Profile Sheetguard;
extern const Profile Sigil;  // Sigil, Sigil2000 and Sigil2004
extern const Profile FolioArx;
extern const Profile FolioArx2000;
extern const Profile FolioArx2004;
extern const Profile Setupdesk;
}  // namespace profiles

// Defined by the deliverable (see above).
__attribute__((visibility("hidden"))) const Profile& DeliverableProfile();

// The profile in effect: the deliverable's, unless a test switched it.
const Profile& CurrentProfile();

namespace test_hooks {
// Switches the profile of this module (nullptr: back to the deliverable's) and
// forgets the module-wide values (cached strings, last server and catalog).
void UseProfile(const Profile* profile);
void ResetModuleState();
}  // namespace test_hooks

}  // namespace dataaccess
