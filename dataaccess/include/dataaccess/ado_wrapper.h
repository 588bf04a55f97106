#pragma once
// The thin layer over the ADO stand-in that every data function of the system
// uses: one connection, one result set with typed field getters, one binary
// stream for BLOB contents. Members that talk to the database catch the error,
// format it for diagnosis (shown nowhere) and report false; the few listed as
// "lets errors pass" throw adodb::ComError to the caller.
#include <string>

#include "adodb/adodb.h"
#include "adodb/error.h"
#include "adodb/variant.h"
#include "win/datetime.h"

namespace dataaccess {

// The installation folder handed to the installer's form of CAdoDatabase::Open.
struct InstallFolder {
    std::string path;
};

class CAdoDatabase {
public:
    CAdoDatabase();
    ~CAdoDatabase();
    CAdoDatabase(const CAdoDatabase&) = delete;
    CAdoDatabase& operator=(const CAdoDatabase&) = delete;

    bool IsOpen() const;  // lets errors pass
    // The default catalog from config.ini. rebuild forces a new string where
    // the deliverable caches it; ignored elsewhere.
    bool Open(bool rebuild = false);
    // With the caller's own connection string; does not test IsOpen first.
    bool Open(const std::string& connectionString);
    // The installer's form: config.ini under <folder>/bin/.
    bool Open(const InstallFolder& folder);
    bool OpenDistributedCatalog(const std::string& server);
    bool OpenDistributedServer(const std::string& server);
    adodb::ConnectionPtr GetConnection() const;
    void Close();  // lets errors pass
    bool Execute(const std::string& sql, const adodb::Params& params = {});
    // As Execute; on failure the error's description (at most 511 bytes) goes to *errorText.
    bool Execute(const std::string& sql, std::string* errorText, const adodb::Params& params = {});
    // The engine of the open connection (lets errors pass on a closed one).
    adodb::Engine GetEngine() const;

private:
    bool OpenWith(const std::string& connectionString);
    bool OpenDefault(const InstallFolder* folder, bool rebuild);
    static void DumpComError(const adodb::ComError& e);
    adodb::ConnectionPtr m_pConnection;
};

// The recordset's field collection.
class CAdoFields {
public:
    explicit CAdoFields(adodb::RecordsetPtr rs) : rs_(std::move(rs)) {}
    long GetCount() const { return rs_->FieldCount(); }
    adodb::Field GetItem(const std::string& name) const { return rs_->Fields(name); }
    adodb::Field GetItem(long index) const { return rs_->Fields(index); }

private:
    adodb::RecordsetPtr rs_;
};

class CAdoRecordset {
public:
    CAdoRecordset();
    ~CAdoRecordset();
    CAdoRecordset(const CAdoRecordset&) = delete;
    CAdoRecordset& operator=(const CAdoRecordset&) = delete;

    // Dynamic cursor, batch-optimistic lock, at the current cursor location.
    bool Open(const adodb::ConnectionPtr& connection, const std::string& sql,
              const adodb::Params& params = {});
    bool Open(const adodb::ConnectionPtr& connection, const std::string& sql, long cursorType,
              long lockType, long cursorLocation, const adodb::Params& params = {});
    bool IsOpen() const;  // lets errors pass
    void Close();
    adodb::RecordsetPtr GetRecordset() const { return m_pRecordset; }
    CAdoFields GetFields() const { return CAdoFields(m_pRecordset); }
    long GetFieldCount() const;   // lets errors pass
    long GetRecordCount();        // lets errors pass

    bool GetFieldValue(const std::string& name, double& value);
    bool GetFieldValue(const std::string& name, long& value);
    bool GetFieldValue(short index, long& value);
    bool GetFieldValue(const std::string& name, int& value);
    bool GetFieldValue(short index, int& value);
    bool GetFieldValue(const std::string& name, std::string& value);
    bool GetFieldValue(short index, std::string& value);
    bool GetFieldValue(const std::string& name, win::DateTime& value);

    bool IsFieldNull(const std::string& name);  // lets errors pass
    bool IsFieldNull(short index);              // lets errors pass
    bool Update();

    // The ADO recordset; callers step rows (adoEOF, MoveNext, MoveFirst) on it.
    adodb::RecordsetPtr m_pRecordset;

private:
    static void DumpComError(const adodb::ComError& e);
};

class CAdoStream {
public:
    CAdoStream();
    ~CAdoStream();
    CAdoStream(const CAdoStream&) = delete;
    CAdoStream& operator=(const CAdoStream&) = delete;

    bool Open();
    bool IsOpen() const;  // lets errors pass
    void Close();         // lets errors pass
    bool LoadFromFile(const std::string& path);
    bool SaveToFile(const std::string& path);  // replaces an existing file
    adodb::Variant Read(long count = adodb::adReadAll);  // lets errors pass
    bool Write(const adodb::Variant& bytes);
    bool Write(adodb::Variant&& bytes);  // the same, taking over the bytes of a temporary

private:
    static void DumpComError(const adodb::ComError& e);
    adodb::StreamPtr m_pStream;
};

// The size in whole kilobytes of the stream last read, in the deliverables that record it.
long LastReadSizeKB();

// The error on standard output, as the BLOB helpers and the import report it.
void PrintComError(const adodb::ComError& e);

// The system's message for the error's code, or the stand-in text for a code without one.
std::string ComErrorMeaning(const adodb::ComError& e);

}  // namespace dataaccess
