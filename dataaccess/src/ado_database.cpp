#include "dataaccess/ado_wrapper.h"
#include "dataaccess/connection_settings.h"
#include "dataaccess/profile.h"
#include "module_state.h"
#include "win/gbk.h"

namespace dataaccess {

using adodb::ComError;

CAdoDatabase::CAdoDatabase() : m_pConnection(adodb::Connection::Create()) {}

CAdoDatabase::~CAdoDatabase() {
    try {
        if (IsOpen()) m_pConnection->Close();
    } catch (const ComError&) {
        // A connection that cannot be closed is released all the same.
    }
}

bool CAdoDatabase::IsOpen() const {
    return m_pConnection && m_pConnection->State() != adodb::adStateClosed;
}

void CAdoDatabase::DumpComError(const ComError& e) { detail::DumpComErrorOf("CAdoDatabase", e); }

bool CAdoDatabase::OpenWith(const std::string& connectionString) {
    try {
        m_pConnection->Open(connectionString, "", "", adodb::adConnectUnspecified);
        return true;
    } catch (const ComError& e) {
        DumpComError(e);
        return false;
    }
}

bool CAdoDatabase::OpenDefault(const InstallFolder* folder, bool rebuild) {
    const Profile& profile = CurrentProfile();
    if (profile.openTestsIsOpen && IsOpen()) return true;
    auto& st = detail::State();
    auto build = [&](std::string& out) {
        return folder ? BuildConnectString(out, *folder) : BuildConnectString(out);
    };
    switch (profile.cache) {
    case ConnectCache::None:
        // A failed build leaves an empty string, and the open then fails on it.
        build(st.connectString);
        return OpenWith(st.connectString);
    case ConnectCache::FillWhenEmpty:
        if (st.cachedMain.empty() || rebuild) build(st.cachedMain);
        st.connectString = st.cachedMain;
        return OpenWith(st.cachedMain);
    case ConnectCache::KeepFirstOpen: {
        if (!st.cachedMain.empty()) {
            st.connectString = st.cachedMain;
            return OpenWith(st.cachedMain);
        }
        build(st.connectString);
        bool ok = OpenWith(st.connectString);
        if (ok) st.cachedMain = st.connectString;
        return ok;
    }
    }
    return false;
}

bool CAdoDatabase::Open(bool rebuild) { return OpenDefault(nullptr, rebuild); }

bool CAdoDatabase::Open(const InstallFolder& folder) { return OpenDefault(&folder, false); }

bool CAdoDatabase::Open(const std::string& connectionString) { return OpenWith(connectionString); }

bool CAdoDatabase::OpenDistributedCatalog(const std::string& server) {
    auto& st = detail::State();
    if (!detail::BuildDistributedCatalogString(st.connectString, server)) return false;
    return OpenWith(st.connectString);
}

bool CAdoDatabase::OpenDistributedServer(const std::string& server) {
    // An open connection is kept, whatever server is named.
    if (IsOpen()) return true;
    auto& st = detail::State();
    if (!BuildDistributedConnectString(st.connectString, server)) return false;
    return OpenWith(st.connectString);
}

adodb::ConnectionPtr CAdoDatabase::GetConnection() const { return m_pConnection; }

void CAdoDatabase::Close() {
    if (IsOpen()) m_pConnection->Close();
}

bool CAdoDatabase::Execute(const std::string& sql, const adodb::Params& params) {
    return Execute(sql, nullptr, params);
}

bool CAdoDatabase::Execute(const std::string& sql, std::string* errorText,
                           const adodb::Params& params) {
    try {
        m_pConnection->Execute(sql, params, adodb::adExecuteNoRecords);
        return true;
    } catch (const ComError& e) {
        if (errorText) *errorText = win::gbkTruncate(e.Description(), 511);
        DumpComError(e);
        return false;
    }
}

adodb::Engine CAdoDatabase::GetEngine() const { return m_pConnection->GetEngine(); }

}  // namespace dataaccess
