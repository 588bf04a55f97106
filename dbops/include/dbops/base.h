#pragma once
// Small base operations of the system: users and their specialities, settings,
// the login check, the logged-in user in the registry, project-function users,
// and the text and time helpers the library's writers share.
#include <optional>
#include <string>
#include <vector>

#include "adodb/variant.h"
#include "dbops/conn.h"
#include "win/datetime.h"

namespace dbops {

// Statement plumbing the base, log and department operations share.
namespace stmt {

// A transaction on the connection, rolled back when it goes uncommitted. On a
// connection that already holds the caller's transaction it joins that one and
// leaves commit and rollback to the caller.
class Transaction {
public:
    explicit Transaction(Conn& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool begun() const { return begun_; }
    bool commit();
    void rollback();

private:
    Conn& conn_;
    bool begun_ = false;
    bool own_ = false;
};

// Runs one statement with bound values; false on failure (error text, when asked).
bool Run(Conn& c, const std::string& sql, const adodb::Params& params = {},
         std::string* errorText = nullptr);

using Row = std::vector<adodb::Variant>;
// The first `columns` values of every row; nullopt when the query fails or
// gives fewer columns.
std::optional<std::vector<Row>> Rows(Conn& c, const std::string& sql,
                                     const adodb::Params& params, int columns);
// A field value as the generic readers give it: the system's text of the
// value, trailing white space removed.
std::string Text(const adodb::Variant& v);
// An integer value, or a text read the way atoi reads it; 0 for null.
int IntOf(const adodb::Variant& v);

}  // namespace stmt

// --- users, settings, login ----------------------------------------------

struct UserRecord {
    int userId = 0;
    std::string firstName, lastName, password, loginName, email, phone1, phone2, address;
    int department = 0;
    int priority = 0;
};

// Adds the user, its speciality rows and (priority 1) the system managers'
// role, all or nothing. The password is stored hashed.
bool AddUsers(Conn& c, const UserRecord& user, const std::vector<unsigned>& specialities);

bool WriteSetupdesk(Conn& c, const std::string& name, const std::string& value);
bool WriteSetupdeskLong(Conn& c, const std::string& name, long value);

// The stored form of a password: an Argon2id hash with salt and parameters
// inside. Empty on failure (out of memory).
std::string HashPassword(const std::string& password);
// Whether a typed password matches a stored value: by hash, or, for a value
// that is no hash (an older database), as the text stands.
bool PasswordMatches(const std::string& stored, const std::string& typed);
bool IsPasswordHash(const std::string& stored);

// The UserId of the first user of that login name whose password matches; -1
// otherwise. A plain-text password that matches is replaced by its hash.
int checkUserLoginPwd(Conn& c, const std::string& loginName, const std::string& password);

// --- registry --------------------------------------------------------------

// Win32-style error codes of the registry helpers.
constexpr long kRegOk = 0;
constexpr long kRegNotFound = 2;
constexpr long kRegAccessDenied = 5;

// The default value of HKLM "SOFTWARE\Tolvar\Zunro\<name>".
long WriteRegString(const std::string& name, const std::string& text);
// The default value of the HKLM key at keyPath (at most 255 bytes); text is
// empty when the key is missing.
long ReadRegString(const std::string& keyPath, std::string& text);

// The logged-in user's id as the login stores it: 1 stored, 0 failed. It is
// read back with ReadUID (environment.h).
int WriteUID(int userId);

// --- files, projects, statistics -----------------------------------------

// Whether a file or folder matches the path; '*' and '?' in the last part.
bool IsExistedFile(const std::string& path);

bool updateProjRights(Conn& c, int projectId, const std::vector<int>& userIds, int functionId);

// Appends the code and its ancestors up to the first code without a
// project_levels row (0 above a top project). 1, or 0 when a query fails.
int getPrjAncestors(Conn& c, int code, std::vector<unsigned>& codes);

// 1 when the drawing was created by the user, else 0.
int IsFileCreator(Conn& c, int userId, int fid);

// The names that a user statistics row shows. Outputs whose row is missing
// keep their content. 1, or 0 when a query fails.
int GetStatisticsNames(Conn& c, int userId, std::string& firstName, std::string& loginName,
                       int specialityId, std::string& specialityName, int stageId,
                       std::string& stageName, int projectId, std::string& projectName);

// The server's date as "yyyy-mm-dd"; empty when it cannot be read.
std::string GetServerDateText(Conn& c);

// "yyyy-mm-dd hh:mm:ss" of the local time (or of the given time).
std::string GetTimeStampText();
std::string GetTimeStampText(const win::DateTime& t);

// The text cut before each separator, each piece without its separator and
// trimmed of blanks and tabs.
std::vector<std::string> SplitText(const std::string& text, char separator);
// In-place trims of blanks and tabs. A text of blanks only is left as it is
// by the leading trim.
void TrimLeadingBlanks(std::string& text);
void TrimTrailingBlanks(std::string& text);

}  // namespace dbops
