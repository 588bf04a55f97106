/*
 * Owns one ADO connection and turns the errors of opening and executing into false. The forms of
 * Open and the distributed opens differ only in where the connection string comes from; they all
 * connect through OpenWith. The default forms follow the profile's cache policy, which decides
 * whether the string is built from config.ini or taken from the module's state. That state is
 * shared by the objects of the module, and the default and distributed opens also note there the
 * string they are about to use.
 */
#include "dataaccess/ado_wrapper.h"
#include "dataaccess/connection_settings.h"
#include "dataaccess/profile.h"
#include "module_state.h"
#include "win/gbk.h"

namespace dataaccess {

using adodb::ComError;

CAdoDatabase::CAdoDatabase() : m_pConnection(adodb::Connection::Create()) {}

CAdoDatabase::~CAdoDatabase() {
    // The test stands inside the try as well, because IsOpen can throw and an exception leaving a
    // destructor ends the program.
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
        // User and password are passed empty because the login travels in the connection string.
        m_pConnection->Open(connectionString, "", "", adodb::adConnectUnspecified);
        return true;
    } catch (const ComError& e) {
        DumpComError(e);
        return false;
    }
}

bool CAdoDatabase::OpenDefault(const InstallFolder* folder, bool rebuild) {
    const Profile& profile = CurrentProfile();
    // This comes before the cache is looked at, so on an open connection even a rebuild request
    // changes nothing.
    if (profile.openTestsIsOpen && IsOpen()) return true;
    // Built and opened on copies: another thread may change the module's
    // strings while this one opens.
    auto build = [&] {
        std::string out;
        if (folder)
            BuildConnectString(out, *folder);
        else
            BuildConnectString(out);
        return out;
    };
    auto noteOpened = [](const std::string& s) {
        detail::WithState([&](detail::ModuleState& st) { st.connectString = s; });
    };
    auto kept = [] { return detail::WithState([](detail::ModuleState& st) { return st.cachedMain; }); };
    auto keep = [](const std::string& s) {
        detail::WithState([&](detail::ModuleState& st) { st.cachedMain = s; });
    };
    switch (profile.cache) {
    case ConnectCache::None: {
        // A failed build leaves an empty string, and the open then fails on it.
        const std::string s = build();
        // Noted before the open, so after a failure the state still holds the string that was
        // tried.
        noteOpened(s);
        return OpenWith(s);
    }
    case ConnectCache::FillWhenEmpty: {
        std::string s = kept();
        // A string whose open failed is kept and tried again next time, unless rebuild is set. A
        // failed build keeps an empty string, so the next open builds anew.
        if (s.empty() || rebuild) {
            s = build();
            keep(s);
        }
        noteOpened(s);
        return OpenWith(s);
    }
    case ConnectCache::KeepFirstOpen: {
        std::string s = kept();
        // Once a string is kept, rebuild has no effect here and later edits of config.ini go
        // unread.
        if (!s.empty()) {
            noteOpened(s);
            return OpenWith(s);
        }
        s = build();
        noteOpened(s);
        const bool ok = OpenWith(s);
        // Kept only on success: after a failed first open the next call reads config.ini again.
        if (ok) keep(s);
        return ok;
    }
    }
    return false;
}

bool CAdoDatabase::Open(bool rebuild) { return OpenDefault(nullptr, rebuild); }

bool CAdoDatabase::Open(const InstallFolder& folder) { return OpenDefault(&folder, false); }

// A caller's own string is neither noted in the module's state nor cached.
bool CAdoDatabase::Open(const std::string& connectionString) { return OpenWith(connectionString); }

bool CAdoDatabase::OpenDistributedCatalog(const std::string& server) {
    std::string s;
    const bool built = detail::BuildDistributedCatalogString(s, server);
    detail::WithState([&](detail::ModuleState& st) { st.connectString = s; });
    // A failed build never reaches the connection, though its string has already replaced the
    // noted one.
    return built && OpenWith(s);
}

bool CAdoDatabase::OpenDistributedServer(const std::string& server) {
    // An open connection is kept, whatever server is named.
    if (IsOpen()) return true;
    std::string s;
    const bool built = BuildDistributedConnectString(s, server);
    detail::WithState([&](detail::ModuleState& st) { st.connectString = s; });
    return built && OpenWith(s);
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
        // No rows come back from here; a query whose rows are wanted goes through CAdoRecordset.
        m_pConnection->Execute(sql, params, adodb::adExecuteNoRecords);
        return true;
    } catch (const ComError& e) {
        // Written only on failure, so after a success the caller's string still holds its earlier
        // text.
        if (errorText) *errorText = win::gbkTruncate(e.Description(), 511);
        DumpComError(e);
        return false;
    }
}

adodb::Engine CAdoDatabase::GetEngine() const { return m_pConnection->GetEngine(); }

}  // namespace dataaccess
