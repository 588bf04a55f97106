#pragma once
// The administration program's long-lived connection for its utility queries,
// statements, BLOB columns and transactions, with one recordset that every
// query reuses (so one query runs at a time and leaves it closed).
#include <memory>
#include <string>
#include <vector>

#include "adodb/adodb.h"
#include "dataaccess/ado_wrapper.h"
#include "dbops/sql/conn.h"

namespace helm {

class CDBConnection {
public:
    CDBConnection() = default;
    ~CDBConnection();
    CDBConnection(const CDBConnection&) = delete;
    CDBConnection& operator=(const CDBConnection&) = delete;

    bool Create();
    // Opens the connection when it is not open. A failed open tells the user,
    // asks the program to end, and reports false.
    bool EnsureOpen();
    void Destroy();
    bool IsCreated() const { return m_bCreated; }

    // The main connection string from config.ini: 1 built, 0 failed.
    static int BuildConnectString(std::string& out);
    // DATABASE/server of that config.ini, at most size-1 bytes; the length read.
    static int GetServerName(const std::string& iniPath, std::string& server, size_t size = 256);
    // Opens a new connection into connection: 0, -1 on failure.
    static int Open(adodb::ConnectionPtr& connection);
    // Closes the connection when it is open: 0, -1 on an error.
    static int Close(const adodb::ConnectionPtr& connection);

    bool GetAFieldValue(const std::string& sql, std::vector<std::string>& values,
                        const adodb::Params& params = {});
    bool GetAllFieldsValue(const std::string& sql, std::vector<std::string>& values,
                           const adodb::Params& params = {});
    bool GetFieldsValues(int columns, const std::string& sql, std::vector<std::string>& values,
                         const adodb::Params& params = {});
    // The same rows as values, for a reader that takes numbers as numbers.
    bool GetFieldsVariants(int columns, const std::string& sql, std::vector<adodb::Variant>& values,
                           const adodb::Params& params = {});
    bool ExecuteSQL(const std::string& sql, const adodb::Params& params = {});
    bool GetUserFirstName(long userId, std::string& firstName);
    static std::string VariantToText(const adodb::Variant& v);
    long GetRecordsetState() const;

    bool ReadBlobToFile(const std::string& table, const std::string& keyColumn,
                        const std::string& blobColumn, int key, const std::string& path);
    bool ReadBlobToFile2(const std::string& table, const std::string& keyColumn1,
                         const std::string& keyColumn2, const std::string& blobColumn, int key1,
                         int key2, const std::string& path);
    bool WriteFileToBlob(const std::string& table, const std::string& keyColumn,
                         const std::string& blobColumn, int key, const std::string& path);
    bool WriteFileToBlob2(const std::string& table, const std::string& keyColumn1,
                          const std::string& keyColumn2, const std::string& blobColumn, int key1,
                          int key2, const std::string& path);
    // Bytes of the BLOB; 0 for NULL and on every failure.
    long GetBlobSize(const std::string& table, const std::string& keyColumn,
                     const std::string& blobColumn, int key);
    long GetBlobSize2(const std::string& table, const std::string& keyColumn1,
                      const std::string& keyColumn2, const std::string& blobColumn, int key1,
                      int key2);

    // The nesting level (1) after BeginTrans; 0 after a commit or roll-back.
    // -1 when the connection cannot be opened or the server refuses.
    long BeginTrans();
    long CommitTrans();
    long RollbackTrans();

    // The connection for the shared operations; only after EnsureOpen gave true.
    dataaccess::CAdoDatabase& Database() { return *m_pConnection; }
    dbops::Conn Use() { return dbops::Conn::Use(*m_pConnection); }

private:
    enum class Shape { FirstColumn, FirstRow, Columns };
    bool Query(Shape shape, int columns, const std::string& sql, std::vector<std::string>& values,
               const adodb::Params& params);
    // Hands each value read to take, in the order Query lists them.
    template <class Take>
    bool walk(Shape shape, int columns, const std::string& sql, const adodb::Params& params, Take take);
    void CloseRecordset();

    bool m_bCreated = false;
    std::unique_ptr<dataaccess::CAdoDatabase> m_pConnection;
    adodb::RecordsetPtr m_pRecordset;
};

extern CDBConnection g_dbConnection;

// The folder of the executable with its trailing '/': its length, 0 on failure.
int GetAppDir(std::string& folder, size_t size = 260);

// Set when a failed connection asked the program to end (the message loop
// ends at its next turn).
bool QuitRequested();
void ClearQuitRequest();

// The utility query and statement on g_dbConnection.
bool GetAFieldValue(const std::string& sql, std::vector<std::string>& values,
                    const adodb::Params& params = {});
bool ExecuteSQL(const std::string& sql, const adodb::Params& params = {});

}  // namespace helm
