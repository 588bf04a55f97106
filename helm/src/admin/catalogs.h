#pragma once
// Whole catalogs of the main server: opening one by name, listing catalogs and
// tables, creating an empty one (through zunro-initdb's creation), dropping
// one, copying rows between catalogs (of one engine or of two), and copying a
// live catalog into a file and back.
#include <functional>
#include <string>
#include <vector>

#include "adodb/adodb.h"

namespace helm {

// The main server as config.ini names it: the data source (an embedded
// folder made absolute), the working catalog and the login. false when
// config.ini gives none.
struct MainServer {
    std::string source;
    std::string catalog;
    std::string login;
    std::string password;
    bool sqlite() const { return source.rfind("sqlite:", 0) == 0; }
    // The folder of an embedded server, without its trailing '/'.
    std::string folder() const;
    std::string connectionString(const std::string& catalog) const;
};
bool ReadMainServer(MainServer& out);

// Where zunro-initdb's schema files lie: the program's own folder unless set.
void SetSchemaDir(const std::string& folder);

// A table name as the schema and the attribute columns spell them.
bool IsTableName(const std::string& name);
// An identifier in double quotes, for a name already checked.
std::string QuoteIdent(const std::string& name);

// Opens a catalog of the main server (never creates one); throws ComError.
adodb::ConnectionPtr OpenCatalog(const MainServer& server, const std::string& catalog);
// The catalogs of the main server by name: the embedded folder's catalog
// files, or the server's databases; false when they cannot be read. A
// catalog still being filled (named "..._part") is no catalog to take and
// is left out unless unfinished.
bool ListCatalogs(const MainServer& server, std::vector<std::string>& names, bool unfinished = false);
bool IsUnfinishedCatalog(const std::string& name);
// Whether a session other than this program's own has the catalog open.
bool CatalogInUse(const MainServer& server, const std::string& catalog);
// The contents list beside an embedded catalog.
std::string ContentListFile(const MainServer& server, const std::string& catalog);
// The user tables of a catalog, lower-case, in name order.
std::vector<std::string> ListTables(adodb::Connection& c);
// The BLOB columns of a table, and the others, lower-case, in table order;
// the names are checked. Throws ComError.
void SplitColumns(adodb::Connection& c, const std::string& table, std::vector<std::string>& blobs,
                  std::vector<std::string>& others);

// A new catalog with the main schema and nothing in it; "" or why it failed.
std::string CreateEmptyCatalog(const MainServer& server, const std::string& catalog);
// Drops a catalog of the main server (its file and its contents list, or its
// database); false when it is still there afterwards.
bool DropCatalog(const MainServer& server, const std::string& catalog);

// A walk over a table's rows reads them as it goes, so its statement lasts
// as long as the walk: while this lives, c's statements have the long
// timeout instead of the usual one.
class WalkTimeout {
public:
    explicit WalkTimeout(adodb::Connection& c) : c_(c), kept_(c.CommandTimeout()) { c.SetCommandTimeout(0); }
    ~WalkTimeout() { c_.SetCommandTimeout(kept_); }
    WalkTimeout(const WalkTimeout&) = delete;
    WalkTimeout& operator=(const WalkTimeout&) = delete;

private:
    adodb::Connection& c_;
    long kept_;
};

// What a row copy moved: rows and BLOB cells that are not NULL.
struct CopyCount {
    long rows = 0;
    long blobs = 0;
};

// The part of a BLOB that a copy moves at a time.
constexpr size_t kBlobCopyChunk = size_t(4) << 20;

// A walk that takes a BLOB with its row up to chunk bytes and reads a longer
// one in parts afterwards (the session takes no other statement while the
// rows come): the select items of the value (NULL when longer), of its length
// and of the row's locator on engine e; expr is the column as the statement
// names it, alias the table's name there ("t.") or none.
std::string ShortBlobItem(adodb::Engine e, const std::string& expr, size_t chunk);
std::string BlobLengthItem(adodb::Engine e, const std::string& expr);
std::string RowLocatorItem(adodb::Engine e, const std::string& alias = "");
// The length bytes of column in the row at locator, in parts of chunk bytes
// given to take with their offsets. A row gone or changed meanwhile throws
// ComError: a copy would be neither the old value nor the new.
void ReadBlobInParts(adodb::Connection& c, const std::string& table, const std::string& column,
                     const adodb::Variant& locator, size_t length, size_t chunk,
                     const std::function<void(adodb::Bytes, size_t)>& take);

// Copies the rows of table in src that where picks ("" every row) into the
// same table of dst, making the table or its missing columns first (the
// attribute columns are added at run time). A BLOB longer than chunk goes in
// parts of chunk bytes, never whole more than once in memory. Throws ComError.
CopyCount CopyRows(adodb::Connection& src, adodb::Connection& dst, const std::string& table,
                   const std::string& where = "", const adodb::Params& params = {},
                   size_t chunk = kBlobCopyChunk);
// The same count read back from a table: rows and non-NULL BLOB cells of the
// rows where picks.
CopyCount CountRows(adodb::Connection& c, const std::string& table, const std::string& where = "",
                    const adodb::Params& params = {});

// Copies every table of src into dst, checking the counts of each.
void CopyAllTables(adodb::Connection& src, adodb::Connection& dst);

// Copies an embedded catalog file through SQLite's backup API, also while it
// is in use. With exclusiveTarget the target is a live catalog, written only
// while no other connection has it open (*busy set when one has); "" or why
// it failed.
std::string CopySqliteCatalog(const std::string& from, const std::string& to, bool exclusiveTarget = false,
                              bool* busy = nullptr);

// Renames a catalog of the main server that nobody has open; false when
// the new name is taken or the rename failed (nothing changed then).
bool RenameCatalog(const MainServer& server, const std::string& from, const std::string& to);

// Why an embedded catalog file may not take the place of the live catalog,
// as the user is told it: it fails SQLite's integrity check, lacks a table of
// the schema, or holds no system manager (nobody could log in). "" when it
// may.
std::string BackupCatalogProblem(const std::string& file);

// A catalog of the main server copied into the embedded catalog file
// folder/<catalog>.sqlite (made anew); "" or why it failed. The copy is
// filled as folder/<catalog>_part.sqlite, noted while it is
// (NoteBackupCopy) so that a run killed meanwhile leaves nothing for good;
// a copy that another run is filling in that folder is left to it.
std::string SaveCatalogToFile(const MainServer& server, const std::string& folder);

// This machine, as the notes of its runs name it: its host name with the
// start of its machine id ("name#0123456789abcdef"; the name alone where the
// system keeps no id).
std::string HostName();
// Notes (or forgets, with an empty folder) the copy folder/<part>.sqlite as
// being filled by this process: named in the working catalog, with a lock
// file beside it that this process holds until it forgets it. False when
// another run holds that lock: its copy is not this run's to touch.
bool NoteBackupCopy(const std::string& folder, const std::string& part);
// Removes what backups killed on their way left, of any workstation and any
// user, named in the working catalog: the copy (when this machine sees its
// folder) with its journals, its lock file and its note; a copy whose lock
// is still held belongs to a run at work. The last copy removed, or "".
std::string RemoveKilledBackupCopy();

// The live catalog replaced by the copy in such a file. The file is checked
// first (BackupCatalogProblem) and refused without touching the live
// catalog; the copy is filled under another name and takes the catalog's
// name only while no other client session uses it.
struct CatalogRestore {
    enum Outcome { kRestored, kRefused, kBusy, kFailed };
    Outcome outcome = kFailed;
    std::string why;  // a refusal's reason for the user, or why it failed
    // kBusy on a server: the sessions that use the catalog, of every login,
    // each "pid N of <login>".
    std::vector<std::string> sessions;
};
CatalogRestore RestoreCatalogFromFile(const MainServer& server, const std::string& file);

}  // namespace helm
