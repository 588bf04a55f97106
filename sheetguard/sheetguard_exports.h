#pragma once
// Every export of Sheetguard.so with its function-pointer type, and the records
// that cross its boundary. The library and every caller compile against this
// header; a caller binds the library with dlopen/dlsym from its own folder.
// Callers own the records and containers; the library fills them in place.
// No export throws.
#include <cstdint>
#include <string>
#include <vector>

#define SHEETGUARD_EXPORT extern "C" __attribute__((visibility("default")))

// Declares the export NAME with the function type and the pointer type NAME_t.
#define SHEETGUARD_DECLARE(ret, name, params) \
    using name##_t = ret(*) params;           \
    SHEETGUARD_EXPORT ret name params;

namespace sheetguard {

// The access rights of one drawing.
struct FileRightsRecord {
    int32_t fid = -1;  // DrFiles.fid; -1 (or the caller's own key) while not stored
    std::string drawingType;
    std::string drawingName;
    std::string drawingNumber;
    int32_t security = 1;  // 1 secret, 0 public, -1 read for a drawing without versions
    int32_t projectId = -1;
    std::vector<uint32_t> userIds;
    std::vector<uint32_t> flags;           // per user: 0 read-only, 1 read-write
    std::vector<std::string> timeLimits;   // empty, or per user ("" = no limit)
};

// Drawings for the stored-drawings form of the security dialog; element i of
// every array describes drawing i.
struct DrawingListBlock {
    std::vector<uint32_t> fids;
    std::vector<uint32_t> projectIds;
    std::vector<uint32_t> securities;  // 1 secret, 0 public
    std::vector<std::string> types;
    std::vector<std::string> names;
    std::vector<std::string> numbers;
};

}  // namespace sheetguard

// Rights of drawings.
SHEETGUARD_DECLARE(int, setExistFidDwgRights, (sheetguard::DrawingListBlock* drawings))
SHEETGUARD_DECLARE(int, setUnExistFidDwgRights, (std::vector<sheetguard::FileRightsRecord*>* records))
SHEETGUARD_DECLARE(int, getExistFidRight, (sheetguard::FileRightsRecord* record))
SHEETGUARD_DECLARE(int, writeOneFidRightToDB, (sheetguard::FileRightsRecord* record))
SHEETGUARD_DECLARE(int, writeMultiFidRightToDB, (std::vector<sheetguard::FileRightsRecord>* records))
SHEETGUARD_DECLARE(int, getWriteDwgRight, (int fid, int userId))

// Error report: the report dialog, its zip and its upload to the report server.
SHEETGUARD_DECLARE(void, ShowErrorRptDlg, ())

// Title-block special characters: text receives the composed text after OK (at
// most 511 bytes) and is left untouched otherwise.
SHEETGUARD_DECLARE(void, GetCADString, (std::string& text, const std::string& templateName))
// a, b and result: four integers each, left, right, bottom, top.
SHEETGUARD_DECLARE(void, GetIntersectionRect, (const int32_t* a, const int32_t* b, int32_t* result))

// Mail-account check (server: a dotted IPv4 address; port: decimal text): 1
// accepted, 0 no connection or greeting, -1 refused, or a name or password
// that would not fit one command line (then nothing is sent).
SHEETGUARD_DECLARE(int, setExistusers,
                   (std::string userName, std::string password, std::string server, std::string port))
