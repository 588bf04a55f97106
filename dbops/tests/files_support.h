#pragma once
// Drawings, versions and reference files written into a system catalog through
// the system's own connection, for the stored-file operations.
#include <string>

#include "dataaccess/ado_wrapper.h"
#include "testing/system_catalog.h"

namespace ft {

class FilesCatalog {
public:
    // Opens db on the catalog this process is pointed into.
    explicit FilesCatalog(zt::SystemCatalog& catalog);

    // Rows of the main catalog.
    void exec(const std::string& sql, const adodb::Params& params = {});
    void drawing(int fid, int pid, const std::string& name, const std::string& ext, int srcfid = 0);
    void version(int fid, int version, const win::DateTime& actDate, const std::string& content);
    void source(int id, const std::string& content);
    void xref(int id, int fid, int version, const std::string& type, const std::string& filepath,
              int flag, const std::string& content);
    // A project with its storage setting, and the dbLink switch.
    void project(int id, int dbStatus, const std::string& dbSn);
    void dbLink(bool on);
    void listServer(int id, const std::string& serverip, const std::string& servername);

    // A distributed storage server of this catalog with its distributed
    // catalog; the returned name is what db_sn and dbconfig hold for it.
    std::string addStorageServer(const std::string& name);
    // Rows in the distributed catalog of a server made by addStorageServer.
    void storedVersion(const std::string& server, int fid, int version, const std::string& content);
    void storedSource(const std::string& server, int id, const std::string& content);

    // The temp folder fetched files go to, with its trailing '/'.
    std::string tempDir() const;

    zt::SystemCatalog& catalog;
    dataaccess::CAdoDatabase db;  // the connection the operations get
};

adodb::Variant BlobOf(const std::string& content);

}  // namespace ft
