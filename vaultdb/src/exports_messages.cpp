// Messages and the people lists users pick receivers from, on the shared
// connection: thin wrappers over dbops.
#include <cstring>

#include "dbops/messages/messages.h"
#include "dbops/people/coworkers.h"
#include "dbops/rights/roles.h"
#include "dbops/settings/registry.h"
#include "dbops/users/login.h"
#include "library.h"
#include "win/gbk.h"

using vaultdb::Guard;
using vaultdb::Shared;

namespace {

// What the caller's 512-byte buffers hold.
constexpr size_t kBufferText = 511;

// Positional initialisation: the six values must stay in the field order of
// dbops::OutgoingMessage. The result is a copy, so changes dbops makes to it don't reach the
// caller's record by themselves.
dbops::OutgoingMessage outgoing(const vaultdb::MessageRecord& m) {
    return {m.senderId, m.subject, m.kind, m.hasAttachment, m.text, m.attachmentPath};
}

// The buffer must hold 512 bytes: at most 511 of text and the terminator, which the + 1 copies
// along. GBK characters can take two bytes, so the cut is left to gbkTruncate instead of being
// made at a fixed byte.
void copyInto(char* buffer, const std::string& text) {
    const std::string cut = win::gbkTruncate(text, kBufferText);
    std::memcpy(buffer, cut.c_str(), cut.size() + 1);
}

}  // namespace

VAULTDB_EXPORT int SendZmsg(vaultdb::MessageRecord message, std::vector<unsigned>& receivers) {
    return Guard(0, [&] {
        auto c = Shared();
        // The connection is checked first because ReadUID below already uses it to find the
        // logged-in user.
        if (!c.ok()) return 0;
        // The logged-in user's id goes in beside the record, which carries a senderId of its own.
        return dbops::SendZmsg(c, outgoing(message), dbops::ReadUID(c), receivers);
    });
}

VAULTDB_EXPORT int InsertMessageToDB(std::vector<vaultdb::MessageFileItem>& files, std::vector<std::string>& xrefPaths,
                                     vaultdb::MessageRecord message, std::vector<unsigned>& receivers,
                                     std::string remark, int pid, int setBackflag) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        std::vector<dbops::ExchangeFile> items;
        // The export's file records are turned into the dbops type field by field, in the order
        // name, path, type, kind.
        for (const auto& f : files) items.push_back({f.fileName, f.filePath, f.fileType, f.kind});
        // Any non-zero setBackflag counts as true.
        return dbops::InsertMessageToDB(c, items, xrefPaths, outgoing(message), receivers, remark, pid,
                                        setBackflag != 0, dbops::ReadUID(c));
    });
}

VAULTDB_EXPORT int WriteMessage(vaultdb::MessageRecord& message, std::vector<unsigned>& receivers,
                                std::vector<unsigned>& fids) {
    return Guard(-1, [&] {
        auto c = Shared();
        auto m = outgoing(message);
        // The request is the logged-in user's, whatever the record says.
        const int r = dbops::WriteMessage(c, m, c.ok() ? dbops::ReadUID(c) : -1, receivers, fids);
        // The operation worked on a copy, so the subject is carried back by hand. This happens
        // whatever the result is; the other fields of the caller's record stay as they were.
        message.subject = m.subject;
        return r;
    });
}

VAULTDB_EXPORT int CreateztMsg(const char* subject, const char* text, int* msgid) {
    return Guard(-1, [&] {
        auto c = Shared();
        // Starting at -1 means that a caller who asks for the id gets -1 when the connection is
        // dead and CreateztMsg doesn't run.
        int id = -1;
        // Null texts are sent as empty ones, since a std::string must not be built from a null
        // pointer.
        const int r = c.ok() ? dbops::CreateztMsg(c, subject ? subject : "", text ? text : "", dbops::ReadUID(c), id)
                             : -1;
        if (msgid) *msgid = id;
        return r;
    });
}

VAULTDB_EXPORT int Creategroupmsgtab(int msgid, int uid) {
    return Guard(-1, [&] {
        auto c = Shared();
        // Checked before ReadUID is evaluated as an argument of the call below.
        if (!c.ok()) return -1;
        return dbops::Creategroupmsgtab(c, msgid, uid, dbops::ReadUID(c));
    });
}

VAULTDB_EXPORT bool getMessageContent(int fid, int wid, char* stageName, char* text) {
    return Guard(false, [&] {
        // Both buffers are read as well as written, so neither may be null and both must hold
        // terminated text on entry.
        if (!stageName || !text) return false;
        // Uses a connection of its own for this call, not the shared one.
        auto c = dbops::Conn::PerCall();
        std::string stage = stageName, line;
        // On failure both buffers keep their old contents, because the operation works on the
        // local strings.
        if (!dbops::getMessageContent(c, fid, wid, stage, line)) return false;
        copyInto(stageName, stage);
        // The line is appended to what the buffer already holds: "A" and a line "B" give "AB". The
        // joined text is built in a separate string before the buffer is overwritten, and the
        // 511-byte limit applies to the whole, so earlier text uses up room.
        copyInto(text, std::string(text) + line);
        return true;
    });
}

VAULTDB_EXPORT int GetAllUserIDFromAssign(int pid, int wid, std::vector<unsigned>& userIds) {
    // A failed run returns 1 here, unlike the 0 or -1 of the neighbouring entries.
    return Guard(1, [&] {
        auto c = Shared();
        // The speciality isn't the caller's choice: it comes from ReadSpecialtyId.
        return dbops::GetAllUserIDFromAssign(c, pid, wid, dbops::ReadSpecialtyId(), userIds);
    });
}

VAULTDB_EXPORT int getCurPrjUsers(int pid, std::vector<int>& userIds, std::vector<int>& flags, int uid) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::getCurPrjUsers(c, pid, userIds, flags, uid);
    });
}

// --- users, assignments, co-workers -------------------------------------------

VAULTDB_EXPORT int GetFirstUserName(int uid, char* name) {
    return Guard(0, [&] {
        if (!name) return 0;
        auto c = Shared();
        // The buffer's present text is the starting value of the lookup, so it must be terminated
        // on entry. Any result other than 1 leaves the buffer as it was.
        std::string n = name;
        if (dbops::ReadUserFirstName(c, uid, n) != 1) return 0;
        std::memcpy(name, n.c_str(), n.size() + 1);
        return 1;
    });
}

// Folds the result to a bool: 1 is true, everything else is false.
VAULTDB_EXPORT bool getUserName(int uid, char* name) { return GetFirstUserName(uid, name) == 1; }

VAULTDB_EXPORT int getUserFirstname(int uid, std::string& name) {
    return Guard(-1, [&] {
        auto c = Shared();
        if (!c.ok()) return -1;
        // Emptied after the connection check, so a dead connection returns -1 with the old name
        // still in place, while a later failure doesn't keep it.
        name.clear();
        return dbops::ReadUserFirstName(c, uid, name);
    });
}

VAULTDB_EXPORT int GetAssignToUserPrjid(int uid, std::vector<unsigned>& pids) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::GetAssignToUserPrjid(c, uid, pids);
    });
}

VAULTDB_EXPORT int GetAssignUsername(int pid, std::vector<std::string>& names, std::vector<unsigned>& ids) {
    return Guard(0, [&] {
        auto c = Shared();
        // ReadUID below needs a working connection, hence the check before it.
        if (!c.ok()) return 0;
        return dbops::GetAssignUsername(c, pid, dbops::ReadUID(c), names, ids);
    });
}

VAULTDB_EXPORT int myGetProjAtt(std::vector<unsigned>& ids, std::vector<std::string>& names, int uid) {
    return Guard(0, [&] {
        auto c = Shared();
        return dbops::myGetProjAtt(c, ids, names, uid);
    });
}

VAULTDB_EXPORT bool isClosedProj(int pid) {
    return Guard(false, [&] {
        auto c = Shared();
        return dbops::isClosedProj(c, pid);
    });
}

namespace {

// Shared body of the entries that return 0 for success. The operation is a plain function pointer,
// so the lambdas passed in must not capture anything.
int entries(std::vector<vaultdb::IdNameEntry>& list, int (*op)(dbops::Conn&, std::vector<dbops::IdNameItem>&)) {
    return Guard(0, [&] {
        auto c = Shared();
        if (!c.ok()) return 0;
        std::vector<dbops::IdNameItem> rows;
        const int r = op(c, rows);
        // A non-zero result goes back before the list is emptied, so the caller keeps the old
        // rows. Only a successful query replaces them.
        if (r != 0) return r;
        list.clear();
        for (const auto& row : rows) list.push_back({static_cast<unsigned>(row.id), row.name});
        return 0;
    });
}

// The filter is taken by value, so filling in its user below doesn't change the caller's copy.
int coworkers(std::vector<vaultdb::IdNameItem>& list, dbops::CoworkerFilter filter) {
    return Guard(-1, [&] {
        auto c = Shared();
        if (!c.ok()) return -1;
        // Whose co-workers are listed is always the logged-in user's matter; a value set by the
        // caller would be overwritten here.
        filter.of = dbops::ReadUID(c);
        std::vector<dbops::IdNameItem> rows;
        const int r = dbops::GetJoinUsers(c, filter, false, rows);
        // Unlike entries, this adds to the caller's list without emptying it and does so before
        // the result is returned, whatever it is.
        for (const auto& row : rows) list.push_back({row.id, row.name});
        return r;
    });
}

}  // namespace

VAULTDB_EXPORT int GetSpecials(std::vector<vaultdb::IdNameEntry>& list) {
    return entries(list, [](dbops::Conn& c, std::vector<dbops::IdNameItem>& rows) {
        return dbops::GetSpecials(c, rows);
    });
}

VAULTDB_EXPORT int GetAllJoinUsers(std::vector<vaultdb::IdNameEntry>& list) {
    // The filter is built inside the lambda because nothing may be captured. It names just the
    // user, with no speciality or department, and passes true where coworkers passes false.
    return entries(list, [](dbops::Conn& c, std::vector<dbops::IdNameItem>& rows) {
        dbops::CoworkerFilter f;
        f.of = dbops::ReadUID(c);
        return dbops::GetJoinUsers(c, f, true, rows);
    });
}

VAULTDB_EXPORT int GetSpecJoinUsers(std::vector<vaultdb::IdNameItem>& list, std::string specialityName) {
    dbops::CoworkerFilter f;
    // The flag and its value go together; coworkers adds the user and runs the query.
    f.bySpeciality = true;
    f.specialityName = specialityName;
    return coworkers(list, f);
}

VAULTDB_EXPORT int GetDepartmentJoinUsers(std::vector<vaultdb::IdNameItem>& list, int departmentId) {
    dbops::CoworkerFilter f;
    f.byDepartment = true;
    f.departmentId = departmentId;
    return coworkers(list, f);
}

VAULTDB_EXPORT int GetJoinUsersOfSpecAndDepartment(std::vector<vaultdb::IdNameItem>& list,
                                                   std::string specialityName, int departmentId) {
    dbops::CoworkerFilter f;
    // Both conditions are switched on in one filter, so a single query handles them together.
    f.bySpeciality = true;
    f.specialityName = specialityName;
    f.byDepartment = true;
    f.departmentId = departmentId;
    return coworkers(list, f);
}

// --- groups and roles -----------------------------------------------------------

VAULTDB_EXPORT int addGroup(const std::string& name, const std::string& remark) {
    return Guard(-1, [&] {
        auto c = Shared();
        const int id = dbops::addGroup(c, name, remark);
        // Anything below 1 isn't a new group's id and is reported as -1, the same value as a
        // failed run.
        return id < 1 ? -1 : id;
    });
}

VAULTDB_EXPORT int delGroupRoles(int groupId) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::delGroupRoles(c, groupId);
    });
}

VAULTDB_EXPORT int updateGroup(int groupId, const std::string& name, const std::string& remark) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::updateGroup(c, groupId, name, remark);
    });
}

VAULTDB_EXPORT int updateRole(int roleId, const std::string& name, const std::string& remark) {
    return Guard(-1, [&] {
        auto c = Shared();
        return dbops::updateRole(c, roleId, name, remark);
    });
}
