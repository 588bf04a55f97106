/*
 * Puts fixture rows for drawings, versions, source files and references into a test catalog, so
 * that the stored-file operations meet known data. Statements for the main catalog go through
 * exec, which turns a failed one into an exception, so a broken fixture stops the test at once
 * instead of giving a wrong result later. Rows on a distributed server go through onServer, which
 * opens a connection of its own for each call. Such a server is made first with addStorageServer,
 * and the name that returns is the one to hand to storedVersion and storedSource.
 */
#include "files_support.h"

#include <stdexcept>

#include "win/paths.h"

namespace ft {

adodb::Variant BlobOf(const std::string& content) {
    // Built from the string's whole range, so a zero byte inside the content does not cut it
    // short.
    return adodb::Variant::Blob(adodb::Bytes(content.begin(), content.end()));
}

// The catalog is held by reference and must outlive this object. A failed open throws, so a
// constructed FilesCatalog has had its db opened.
FilesCatalog::FilesCatalog(zt::SystemCatalog& catalog) : catalog(catalog) {
    if (!db.Open()) throw std::runtime_error("cannot open the test catalog");
}

void FilesCatalog::exec(const std::string& sql, const adodb::Params& params) {
    std::string error;
    if (!db.Execute(sql, &error, params)) throw std::runtime_error(error + " in " + sql);
}

void FilesCatalog::drawing(int fid, int pid, const std::string& name, const std::string& ext,
                           int srcfid) {
    // The values follow the column list, not the parameter order: pid comes second in the call but
    // fourth here.
    exec("insert into DrFiles (FID, Name, FileExt, pid, srcfid) values (?, ?, ?, ?, ?)",
         {fid, name, ext, pid, srcfid});
}

void FilesCatalog::version(int fid, int version, const win::DateTime& actDate,
                           const std::string& content) {
    exec("insert into DrFileHistory (FID, Version, ActDate, fblob) values (?, ?, ?, ?)",
         {fid, version, actDate, BlobOf(content)});
}

void FilesCatalog::source(int id, const std::string& content) {
    exec("insert into DrSrcFiles (id, srcfblob) values (?, ?)", {id, BlobOf(content)});
}

void FilesCatalog::xref(int id, int fid, int version, const std::string& type,
                        const std::string& filepath, int flag, const std::string& content) {
    exec("insert into DrFilexref (id, fid, version, type, filepath, flag, fblob) "
         "values (?, ?, ?, ?, ?, ?, ?)",
         {id, fid, version, type, filepath, flag, BlobOf(content)});
}

void FilesCatalog::project(int id, int dbStatus, const std::string& dbSn) {
    // The name is derived from the id: project 7 is called "p7".
    exec("insert into projects (id, name, db_status, db_sn) values (?, ?, ?, ?)",
         {id, "p" + std::to_string(id), dbStatus, dbSn});
}

void FilesCatalog::dbLink(bool on) {
    // Deleting first keeps a single dbLink row when a test switches the setting more than once.
    exec("delete from Setupdesk where zusys_name = 'dbLink'");
    exec("insert into Setupdesk (zusys_name, zusys_value) values ('dbLink', ?)",
         {std::string(on ? "1" : "0")});
}

void FilesCatalog::listServer(int id, const std::string& serverip, const std::string& servername) {
    exec("insert into dbconfig (id, serverip, servername) values (?, ?, ?)",
         {id, serverip, servername});
}

std::string FilesCatalog::addStorageServer(const std::string& name) {
    if (!catalog.addDistributedServer(name)) throw std::runtime_error("no distributed catalog");
    return catalog.distributedServerName(name);
}

namespace {
void onServer(const std::string& server, const std::string& sql, const adodb::Params& params) {
    dataaccess::CAdoDatabase dist;
    if (!dist.OpenDistributedServer(server)) throw std::runtime_error("cannot open " + server);
    std::string error;
    if (!dist.Execute(sql, &error, params)) throw std::runtime_error(error + " in " + sql);
    dist.Close();
}
}  // namespace

void FilesCatalog::storedVersion(const std::string& server, int fid, int version,
                                 const std::string& content) {
    onServer(server, "insert into DrFileHistory (fid, version, fblob) values (?, ?, ?)",
             {fid, version, BlobOf(content)});
}

void FilesCatalog::storedSource(const std::string& server, int id, const std::string& content) {
    onServer(server, "insert into DrSrcFiles (id, srcfblob) values (?, ?)", {id, BlobOf(content)});
}

std::string FilesCatalog::tempDir() const { return win::GetTolvarTempDir(); }

}  // namespace ft
