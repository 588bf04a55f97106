#pragma once
// Every export of Setupdesk.so with its function-pointer type. The outside
// installer binds them by name with dlopen/dlsym. Texts are UTF-8; folders are
// the installation folder (its programs and libraries lie in its "bin"
// folder). No export throws; those that show a dialog or a message need a
// running QApplication (or an active ui::TestDriver).

#define SETUPDESK_EXPORT extern "C" __attribute__((visibility("default")))

// Declares the export NAME with the function type and the pointer type NAME_t.
#define SETUPDESK_DECLARE(ret, name, params) \
    using name##_t = ret(*) params;          \
    SETUPDESK_EXPORT ret name params;

// Registration of the catalogue and stamp modules with their menus and
// toolbars in the CAD host's release of that code (14, 15, 16, 161, 162):
// 1 done, 0 failed or the host is running.
SETUPDESK_DECLARE(int, ConfigAutoCAD, (const char* installFolder, int releaseCode))
// Removes them from every release; 1 done, 0 the host is running.
SETUPDESK_DECLARE(int, UnConfigAutoCAD, (const char* installFolder))
// 1 when a process runs whose executable file name contains name
// (case-sensitive), 0 when none, -1 when the process list cannot be read.
SETUPDESK_DECLARE(int, IsExeRun, (const char* name))

// Database settings and set-up.
SETUPDESK_DECLARE(int, setConfig, (const char* installFolder, const char* server, const char* dbname))
SETUPDESK_DECLARE(int, ExecuteDBSQL, (const char* sql, const char* installFolder))
SETUPDESK_DECLARE(int, CreateAccessDSN, (const char* dsn, const char* description, const char* databaseFile))
SETUPDESK_DECLARE(int, UpdatePathtab, (const char* workingPath))
SETUPDESK_DECLARE(void, ShowDBConfigDlg, (const char* installFolder))
SETUPDESK_DECLARE(void, ShowAttributeDlg, (const char* installFolder, const char* templateFile))

// Small services.
// buffer: at least 16 bytes.
SETUPDESK_DECLARE(int, GetHostName, (char* buffer))
SETUPDESK_DECLARE(int, hasInstall, (const char* installFolder))
SETUPDESK_DECLARE(int, RemoveToUpdataFile, (const char* installFolder))
SETUPDESK_DECLARE(int, WriteInstallMsgToReg, (const char* valueName, const char* text))
