#pragma once
// The administration program's connections moved to a benchmark's catalog,
// and closed at its end, as the program opens and closes them.
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "admin/db_connection.h"
#include "admin/system_settings.h"
#include "adodb/adodb.h"
#include "people/rights.h"
#include "testing/system_catalog.h"

namespace helmbench {

// Closes what the program has open, so that its next statement goes to the catalog.
inline void CloseHelmConnections() {
    helm::g_dbConnection.Destroy();
    if (helm::RightsDatabase().IsOpen()) helm::RightsDatabase().Close();
}

// The program's connections on the catalog, user 1 logged in as "bench".
inline void UseHelmCatalog(const zt::SystemCatalog& catalog) {
    CloseHelmConnections();
    adodb::DrainPool();
    catalog.isolate();
    helm::g_dbConnection.Create();
    helm::g_sysSettings.m_nUserId = 1;
    helm::g_sysSettings.m_strUserName = "bench";
}

// A benchmark's end: the program's connections closed, then what the
// benchmark made (its catalogs) removed. The program's globals (application
// object, Qt) are left to the system: their order at exit is the program's,
// not the benchmark's.
[[noreturn]] inline void Exit(int status, const std::function<void()>& removeMade = {}) {
    std::fflush(stdout);
    CloseHelmConnections();
    if (removeMade) removeMade();
    std::_Exit(status);
}

}  // namespace helmbench
