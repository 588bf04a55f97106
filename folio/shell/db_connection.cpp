/*
 * Runs the module's statements on one connection object that outlives the commands. A query goes
 * through EnsureOpen, which has Open make the object and then connects it if needed; the dbops
 * helpers borrow it through Conn::Use. A failed statement leads to dropAfterFailure, so the next
 * call connects again instead of reusing a broken link.
 */
#include "shell/db_connection.h"

#include <cstdio>

#include "dataaccess/connection_settings.h"
#include "dbops/sql/conn.h"
#include "dbops/sql/generic.h"
#include "ui/message_box.h"

namespace folio {

bool CDBConnection::Open() {
    if (m_created) return true;
    m_db = std::make_unique<dataaccess::CAdoDatabase>();
    m_created = true;
    return true;
}

bool CDBConnection::EnsureOpen() {
    Open();
    try {
        if (m_db->IsOpen()) return true;
    } catch (const adodb::ComError&) {
        // A connection in an unknown state is opened afresh below.
    }
    std::string text;
    // Leaves m_failureShown alone, so a later failure to connect can still be told in the same
    // command.
    if (dataaccess::BuildConnectString(text) == 0) return false;
    try {
        m_db->GetConnection()->Open(text);
        return true;
    } catch (const adodb::ComError& e) {
        if (!m_failureShown) {
            m_failureShown = true;
            char code[16];
            std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(e.Error()));
            // The stand-in's descriptions never carry the login's password.
            const std::string message = std::string("建立数据库连接失败！\nCode = ") + code +
                                     "\nMeaning = " + dataaccess::ComErrorMeaning(e) +
                                     "\nSource = " + e.Source() + "\nDescription = " + e.Description() + "\n";
            ui::AfxMessageBox(message, ui::MB_OKCANCEL | ui::MB_ICONERROR);
        }
    }
    return false;
}

// m_created and m_db must be cleared together: Open trusts the flag alone, and EnsureOpen then
// dereferences m_db without a check.
void CDBConnection::Release() {
    dropAfterFailure();
    m_db.reset();
    m_created = false;
}

// Closes but keeps the object, so Database() stays non-null. Closing a broken connection can throw
// as well; that ComError is swallowed and the caller still returns its plain false.
void CDBConnection::dropAfterFailure() {
    try {
        if (m_db && m_db->IsOpen()) m_db->Close();
    } catch (const adodb::ComError&) {
    }
}

bool CDBConnection::GetAFieldValue(const std::string& sql, std::vector<std::string>& values,
                                   const adodb::Params& params) {
    values.clear();
    if (!EnsureOpen()) return false;
    auto conn = dbops::Conn::Use(*m_db);
    if (dbops::GetAFieldValue(conn, sql, values, params)) return true;
    dropAfterFailure();
    return false;
}

bool CDBConnection::GetRecordsetValue(int n, const std::string& sql, std::vector<std::string>& values,
                                      const adodb::Params& params) {
    values.clear();
    if (!EnsureOpen()) return false;
    auto conn = dbops::Conn::Use(*m_db);
    if (dbops::GetRecordsetValue(conn, n, sql, values, params)) return true;
    dropAfterFailure();
    return false;
}

bool CDBConnection::ExecuteSQL(const std::string& sql, const adodb::Params& params) {
    if (!EnsureOpen()) return false;
    try {
        // Zero changed rows also give false, but without closing the connection: an UPDATE that
        // matches no row returns false and the link stays open.
        return m_db->GetConnection()->Execute(sql, params) != 0;
    } catch (const adodb::ComError&) {
        dropAfterFailure();
        return false;
    }
}

CDBConnection& ModuleConnection() {
    static CDBConnection connection;
    return connection;
}

}  // namespace folio
