#pragma once
// The module's long-lived connection: made ready at the first command, opened
// by the first query that finds it closed, kept open across commands, and
// closed after a failed statement so that the next query opens it afresh (a
// connection the server dropped comes back that way).
#include <memory>
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "dataaccess/ado_wrapper.h"

namespace folio {

class CDBConnection {
public:
    // Makes the connection object; connects nothing. true at once when made.
    bool Open();
    // Opens the connection when it is closed. false without a server in
    // config.ini (no message) or when the server cannot be reached: then
    // "建立数据库连接失败！" with the error is shown once per command. The host
    // is never asked to quit.
    bool EnsureOpen();
    // Texts of the first column of every row (trailing blanks removed);
    // values emptied first. false without a connection or on a failed query.
    bool GetAFieldValue(const std::string& sql, std::vector<std::string>& values,
                        const adodb::Params& params = {});
    // The first n columns of every row while the result has exactly n columns.
    bool GetRecordsetValue(int n, const std::string& sql, std::vector<std::string>& values,
                           const adodb::Params& params = {});
    // true when the statement ran and changed at least one row.
    bool ExecuteSQL(const std::string& sql, const adodb::Params& params = {});

    // Closes and forgets the connection (the module is unloaded).
    void Release();
    // A new command may show the connection failure once again.
    void BeginCommand() { m_failureShown = false; }
    bool IsCreated() const { return m_created; }
    // The connection object, for the callers that run on it (null until made).
    dataaccess::CAdoDatabase* Database() { return m_db.get(); }

private:
    void dropAfterFailure();
    bool m_created = false;
    bool m_failureShown = false;
    std::unique_ptr<dataaccess::CAdoDatabase> m_db;
};

// The one instance of the module.
CDBConnection& ModuleConnection();

}  // namespace folio
