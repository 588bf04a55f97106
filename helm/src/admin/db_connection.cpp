/*
 * Runs the administration program's queries, statements, BLOB transfers and transactions over one
 * connection and one reused recordset. Create must succeed first; after that each operation calls
 * EnsureOpen, which connects when needed. Queries that return lists go through walk, which leaves
 * the recordset closed for the next one. A failed connection attempt there shows a message and
 * asks the program to quit. The static Open and Close serve connections the caller holds and leave
 * the shared one alone.
 */
#include "admin/db_connection.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "dataaccess/blob_transfer.h"
#include "dataaccess/connection_settings.h"
#include "dataaccess/variant_text.h"
#include "dbops/drawings/stored_files.h"
#include "dbops/sql/caller_transaction.h"
#include "dbops/sql/statements.h"
#include "dbops/text/trims.h"
#include "ui/message_box.h"
#include "win/gbk.h"
#include "win/paths.h"

namespace helm {

// The free GetAFieldValue and ExecuteSQL below work on this object; until Create is called on it
// they return false.
CDBConnection g_dbConnection;

namespace {

// Stays set until ClearQuitRequest, so the request can still be seen after the failed call has
// returned.
bool g_quitRequested = false;

// The flag is set even when there is no application object to end.
void postQuit() {
    g_quitRequested = true;
    // Queued, so the exit waits for the event loop and EnsureOpen can first return false to its
    // caller.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

}  // namespace

bool QuitRequested() { return g_quitRequested; }
void ClearQuitRequest() { g_quitRequested = false; }

int GetAppDir(std::string& folder, size_t size) {
    const std::string dir = win::FolderOf(win::ExecutablePath());
    // size counts a closing zero as a C buffer would: with 260, a folder of 259 bytes fits and one
    // of 260 does not. On failure folder is left unchanged.
    if (dir.empty() || dir.size() + 1 > size) return 0;
    folder = dir;
    return static_cast<int>(dir.size());
}

CDBConnection::~CDBConnection() {
    // The recordset goes first because it is opened on the connection.
    m_pRecordset.reset();
    m_pConnection.reset();
}

// Makes the two objects without connecting; a second call changes nothing and gives true. On
// failure both pointers are emptied, so they agree with m_bCreated.
bool CDBConnection::Create() {
    if (m_bCreated) return true;
    try {
        m_pConnection = std::make_unique<dataaccess::CAdoDatabase>();
        m_pRecordset = adodb::Recordset::Create();
    } catch (const std::exception&) {
        m_pRecordset.reset();
        m_pConnection.reset();
        return false;
    }
    m_bCreated = true;
    return true;
}

bool CDBConnection::EnsureOpen() {
    if (!m_bCreated) return false;
    try {
        // An error while asking for the state counts as not open, and a new open is tried.
        if (m_pConnection->IsOpen()) return true;
    } catch (const adodb::ComError&) {
    }
    std::string cs;
    // A connection string that cannot be built gives false without a message or a request to quit.
    if (BuildConnectString(cs) == 0) return false;
    if (m_pConnection->Open(cs)) return true;
    ui::MessageBox(nullptr, "数据库连接失败！", "管理工具", ui::MB_ICONINFORMATION);
    postQuit();
    // Reported as a failure, so no caller goes on with statements on a closed connection.
    return false;
}

// Errors on closing are ignored, as both objects are dropped in any case. Afterwards Create may be
// called again, and until then Database and Use have no connection to give.
void CDBConnection::Destroy() {
    if (!m_bCreated) return;
    try {
        CloseRecordset();
        if (m_pConnection->IsOpen()) m_pConnection->Close();
    } catch (const adodb::ComError&) {
    }
    m_pRecordset.reset();
    m_pConnection.reset();
    m_bCreated = false;
}

int CDBConnection::BuildConnectString(std::string& out) {
    // Any result but 1 becomes 0, the one value the callers test for.
    return dataaccess::BuildConnectString(out) == 1 ? 1 : 0;
}

int CDBConnection::GetServerName(const std::string& iniPath, std::string& server, size_t size) {
    return dataaccess::ReadConfigServer(iniPath, server, size);
}

// Needs no Create, as it does not touch the members. After a failure connection may still hold an
// object that is not open, so callers must go by the result.
int CDBConnection::Open(adodb::ConnectionPtr& connection) {
    std::string cs;
    if (BuildConnectString(cs) == 0) return -1;
    try {
        connection = adodb::Connection::Create();
        connection->Open(cs, "", "", adodb::adConnectUnspecified);
        return 0;
    } catch (const adodb::ComError&) {
        return -1;
    }
}

// A null or already closed connection counts as success.
int CDBConnection::Close(const adodb::ConnectionPtr& connection) {
    try {
        if (connection && connection->State() == adodb::adStateOpen) connection->Close();
        return 0;
    } catch (const adodb::ComError&) {
        return -1;
    }
}

// Called from error handlers and from Destroy, so it throws no ComError of its own. The state is
// checked first because ADO reports closing a closed recordset as an error.
void CDBConnection::CloseRecordset() {
    if (!m_pRecordset) return;
    try {
        if (m_pRecordset->State() == adodb::adStateOpen) m_pRecordset->Close();
    } catch (const adodb::ComError&) {
    }
}

std::string CDBConnection::VariantToText(const adodb::Variant& v) {
    return dataaccess::VariantToText(v);
}

long CDBConnection::GetRecordsetState() const {
    return m_pRecordset ? m_pRecordset->State() : adodb::adStateClosed;
}

// FirstColumn gives column 0 of every row, FirstRow all the columns of the first row, and Columns
// every row laid end to end. With 3 columns, row 1 column 2 (from 0) is value 1 * 3 + 2 = 5. An
// empty result is a success without values. Values taken before an error stay with the caller,
// although the result is false.
template <class Take>
bool CDBConnection::walk(Shape shape, int columns, const std::string& sql, const adodb::Params& params,
                         Take take) {
    if (!EnsureOpen()) return false;
    // Only Columns refuses an empty statement here; the other shapes pass it on to Open.
    if (shape == Shape::Columns && sql.empty()) return false;
    try {
        m_pRecordset->SetCursorLocation(adodb::adUseServer);
        m_pRecordset->Open(sql, m_pConnection->GetConnection(), adodb::adOpenDynamic,
                           adodb::adLockOptimistic, adodb::adCmdText, params);
        auto value = [this](long i) { return m_pRecordset->Fields(i).Value(); };
        switch (shape) {
        case Shape::FirstColumn:
            for (; !m_pRecordset->adoEOF(); m_pRecordset->MoveNext()) take(value(0));
            break;
        case Shape::FirstRow:
            if (!m_pRecordset->adoEOF())
                for (long i = 0, n = m_pRecordset->FieldCount(); i < n; ++i) take(value(i));
            break;
        case Shape::Columns:
            for (; !m_pRecordset->adoEOF(); m_pRecordset->MoveNext()) {
                // Another column count ends the loop before the row is taken, yet walk still
                // returns true. A caller that depends on the rows has to check how many values
                // came.
                if (m_pRecordset->FieldCount() != columns) break;
                for (long i = 0; i < columns; ++i) take(value(i));
            }
            break;
        }
        m_pRecordset->Close();
        return true;
    } catch (const adodb::ComError& e) {
        // Only FirstColumn, the shape behind GetAFieldValue, tells the user; the others report an
        // error by the result alone.
        if (shape == Shape::FirstColumn) ui::AfxMessageBox(dataaccess::ComErrorMeaning(e), ui::MB_OK);
        // A recordset left open would make the next Open on it fail.
        CloseRecordset();
        return false;
    }
}

// values is cleared before the connection is tried, so no results of an earlier query remain when
// that fails. columns matters to Shape::Columns only; the other shapes pass 0.
bool CDBConnection::Query(Shape shape, int columns, const std::string& sql,
                          std::vector<std::string>& values, const adodb::Params& params) {
    values.clear();
    return walk(shape, columns, sql, params,
                [&values](const adodb::Variant& v) { values.push_back(dbops::stmt::Text(v)); });
}

bool CDBConnection::GetAFieldValue(const std::string& sql, std::vector<std::string>& values,
                                   const adodb::Params& params) {
    return Query(Shape::FirstColumn, 0, sql, values, params);
}

bool CDBConnection::GetAllFieldsValue(const std::string& sql, std::vector<std::string>& values,
                                      const adodb::Params& params) {
    return Query(Shape::FirstRow, 0, sql, values, params);
}

bool CDBConnection::GetFieldsValues(int columns, const std::string& sql,
                                    std::vector<std::string>& values, const adodb::Params& params) {
    return Query(Shape::Columns, columns, sql, values, params);
}

// Goes to walk directly, without Query's change to text, so each value keeps its type.
bool CDBConnection::GetFieldsVariants(int columns, const std::string& sql,
                                      std::vector<adodb::Variant>& values, const adodb::Params& params) {
    values.clear();
    return walk(Shape::Columns, columns, sql, params,
                [&values](adodb::Variant v) { values.push_back(std::move(v)); });
}

// Runs on the connection itself and leaves the shared recordset alone.
bool CDBConnection::ExecuteSQL(const std::string& sql, const adodb::Params& params) {
    if (!EnsureOpen()) return false;
    return m_pConnection->Execute(sql, params);
}

// False stands for an unknown user as well as for an error, and in both cases firstName keeps its
// old value unless it was already assigned when closing failed.
bool CDBConnection::GetUserFirstName(long userId, std::string& firstName) {
    if (!EnsureOpen()) return false;
    try {
        m_pRecordset->SetCursorLocation(adodb::adUseServer);
        m_pRecordset->Open("SELECT FirstName FROM Users WHERE UserId = ?",
                           m_pConnection->GetConnection(), adodb::adOpenDynamic,
                           adodb::adLockOptimistic, adodb::adCmdText, {static_cast<int>(userId)});
        if (m_pRecordset->adoEOF()) {
            // The early return needs its own Close, as the recordset is shared with the other
            // queries.
            m_pRecordset->Close();
            return false;
        }
        firstName = dbops::TrimWhiteSpace(VariantToText(m_pRecordset->Fields("FirstName").Value()));
        m_pRecordset->Close();
        return true;
    } catch (const adodb::ComError&) {
        CloseRecordset();
        return false;
    }
}

bool CDBConnection::ReadBlobToFile(const std::string& table, const std::string& keyColumn,
                                   const std::string& blobColumn, int key, const std::string& path) {
    if (!EnsureOpen()) return false;
    return dataaccess::ReadBlobToFile(*m_pConnection, table, keyColumn, blobColumn, key, path);
}

// For tables whose rows are told apart by two key columns together; the rest goes as in
// ReadBlobToFile.
bool CDBConnection::ReadBlobToFile2(const std::string& table, const std::string& keyColumn1,
                                    const std::string& keyColumn2, const std::string& blobColumn,
                                    int key1, int key2, const std::string& path) {
    if (!EnsureOpen()) return false;
    return dataaccess::ReadBlobToFile2(*m_pConnection, table, keyColumn1, keyColumn2, blobColumn,
                                       key1, key2, path);
}

// The shared connection is used, so a transaction begun with BeginTrans is open on it during the
// write.
bool CDBConnection::WriteFileToBlob(const std::string& table, const std::string& keyColumn,
                                    const std::string& blobColumn, int key,
                                    const std::string& path) {
    if (!EnsureOpen()) return false;
    return dataaccess::WriteFileToBlob(*m_pConnection, table, keyColumn, blobColumn, key, path);
}

bool CDBConnection::WriteFileToBlob2(const std::string& table, const std::string& keyColumn1,
                                     const std::string& keyColumn2, const std::string& blobColumn,
                                     int key1, int key2, const std::string& path) {
    if (!EnsureOpen()) return false;
    return dataaccess::WriteFileToBlob2(*m_pConnection, table, keyColumn1, keyColumn2, blobColumn,
                                        key1, key2, path);
}

long CDBConnection::GetBlobSize(const std::string& table, const std::string& keyColumn,
                                const std::string& blobColumn, int key) {
    if (!EnsureOpen()) return 0;
    const long size = dbops::GetBlobSize(*m_pConnection, table, keyColumn, blobColumn, key);
    // A negative size becomes 0, so callers cannot tell a failure from an empty BLOB by the
    // result.
    return size < 0 ? 0 : size;
}

long CDBConnection::GetBlobSize2(const std::string& table, const std::string& keyColumn1,
                                 const std::string& keyColumn2, const std::string& blobColumn,
                                 int key1, int key2) {
    if (!EnsureOpen()) return 0;
    const long size =
        dbops::GetBlobSize2(*m_pConnection, table, keyColumn1, keyColumn2, blobColumn, key1, key2);
    return size < 0 ? 0 : size;
}

// Gives the level the connection reports, so success is a positive number here but 0 in
// CommitTrans and RollbackTrans. Callers should compare with -1.
long CDBConnection::BeginTrans() {
    if (!EnsureOpen()) return -1;
    try {
        return m_pConnection->GetConnection()->BeginTrans();
    } catch (const adodb::ComError&) {
        return -1;
    }
}

// The caller's transaction on the program's connection ends as any caller's does.
long CDBConnection::CommitTrans() {
    if (!EnsureOpen()) return -1;
    // The shared helper reports success as 1, which is turned into this class's 0; RollbackTrans
    // does the same.
    return dbops::EndDBTransaction(*m_pConnection) == 1 ? 0 : -1;
}

long CDBConnection::RollbackTrans() {
    if (!EnsureOpen()) return -1;
    return dbops::ReturnDBTransaction(*m_pConnection) == 1 ? 0 : -1;
}

bool GetAFieldValue(const std::string& sql, std::vector<std::string>& values,
                    const adodb::Params& params) {
    return g_dbConnection.GetAFieldValue(sql, values, params);
}

bool ExecuteSQL(const std::string& sql, const adodb::Params& params) {
    return g_dbConnection.ExecuteSQL(sql, params);
}

}  // namespace helm
