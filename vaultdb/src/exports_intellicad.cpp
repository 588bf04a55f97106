// The entries the IntelliCAD module binds under names no other export has:
// thin entries over the exports and dbops that take the module's argument
// lists (ids as decimal text, its own records). The names that differ from an
// export only in letter case are second names of that export (vaultdb_exports.h,
// linked as aliases).
#include <random>

#include "dbops/drawings/paper_sizes.h"
#include "dbops/drawings/store.h"
#include "dbops/settings/registry.h"
#include "dbops/users/login.h"
#include "dbops/users/users.h"
#include "library.h"

using vaultdb::Guard;
using vaultdb::GuardVoid;
using vaultdb::Shared;

// Reads the id through ReadUID and takes just values from 1 up: 42 becomes "42" with result 1. For
// 0 or a negative id the result is 0 and the caller's text stays as it was.
VAULTDB_EXPORT int readUID(std::string& uid) {
    return Guard(0, [&] {
        const int id = ReadUID();
        if (id < 1) return 0;
        uid = std::to_string(id);
        return 1;
    });
}

VAULTDB_EXPORT int readSpecial(std::string& speciality) {
    return Guard(0, [&] {
        // The registry value goes into a local first, so a failed read leaves the caller's text
        // untouched.
        std::string text;
        if (dbops::ReadRegString(dbops::kSpecialtyKey, text) != dbops::kRegOk) return 0;
        speciality = text;
        // A value that was read but is empty still overwrites the caller's text, yet counts as 0,
        // the same result as a failed read.
        return text.empty() ? 0 : 1;
    });
}

VAULTDB_EXPORT int getPidBySid(int sid, int* projectId) {
    return Guard(-1, [&] {
        const int pid = GetPidBySid(sid);
        // The out-parameter is optional. It gets the same number as the return value, whatever
        // that is, so callers must judge the number before using it as a project id.
        if (projectId) *projectId = pid;
        return pid;
    });
}

VAULTDB_EXPORT int getUserInformation(std::string& uid, std::string& second, std::string& name, int flag) {
    (void)flag;
    return Guard(0, [&] {
        // Nothing but one to nine digits passes: the largest, 999999999, fits a 32-bit int, so
        // std::stoi below can neither overflow nor stop at a stray character. Signs and blanks are
        // refused too.
        if (uid.empty() || uid.size() > 9 || uid.find_first_not_of("0123456789") != std::string::npos) return 0;
        std::string first, login;
        if (GetNameOfUser(std::stoi(uid), first, login) != 1) return 0;
        // The outputs are set after the lookup has succeeded, and crosswise: the third parameter
        // gets the first text of GetNameOfUser, the second parameter gets the login.
        name = first;
        second = login;
        return 1;
    });
}

VAULTDB_EXPORT int readRegistryStringValue(const std::string& keyPath, std::string& value) {
    return Guard(0, [&] {
        std::string text;
        // Unlike readSpecial, an empty value that could be read counts as success here.
        if (dbops::ReadRegString(keyPath, text) != dbops::kRegOk) return 0;
        value = text;
        return 1;
    });
}

VAULTDB_EXPORT int get16OR32bitRandID(int bits) {
    return Guard(0, [&] {
        std::random_device rd;
        // Both bounds are inclusive: 16 gives 0 to 65535, and any other argument gives 0 to
        // 2147483647, the largest int, so the result is never negative.
        std::uniform_int_distribution<int> pick(0, bits == 16 ? 0xFFFF : 0x7FFFFFFF);
        return pick(rd);
    });
}

VAULTDB_EXPORT int isThisFidExistIndrfiles(int fid) { return isExistFileID(fid); }

VAULTDB_EXPORT int getDwgSizeID(double shortSide, double longSide) {
    // The frame's sides come from its block name, hundredths of a millimetre
    // scaled back: whole millimetres after rounding.
    auto mm = [](double v) { return v > 0 && v < 1e6 ? static_cast<int>(v + 0.5) : -1; };
    // The order turns round here: this entry takes the short side first, PaperSizeNumber the long
    // one.
    return dbops::PaperSizeNumber(mm(longSide), mm(shortSide));
}

VAULTDB_EXPORT int getDwgPaperlist(std::vector<std::string>& codes) {
    int n = 0;
    for (int sheet = 0; sheet <= 4; ++sheet)
        for (int step = 0; step <= 4; ++step) {
            // The number is built from two digits, so sheet 2 with step 3 asks for 23. Of the 25
            // combinations, those that come back as "cust" are passed over, so that the custom
            // entry isn't listed again and again.
            const std::string code = dbops::PaperSizeCode(sheet * 10 + step);
            if (code == "cust") continue;
            codes.push_back(code);
            ++n;
        }
    // The custom size goes in once, after the others; the count returned includes it, hence n + 1.
    // The caller's list isn't emptied first.
    codes.push_back(dbops::PaperSizeCode(dbops::kCustomPaperSize));
    return n + 1;
}

VAULTDB_EXPORT int upDateOrInsertXrefRecord(int id, int version, int kind, std::vector<vaultdb::XrefFileItem>& items) {
    return InsertXrefToDatabase(id, version, kind, items);
}

VAULTDB_EXPORT int getAttributesIDByRequired(int code) { return GetAttIDbyRequired(code); }

VAULTDB_EXPORT int getRoleUserNameByPSR(int projectId, int specialityId, int stage, std::string& names) {
    return Guard(0, [&] {
        std::string s[6];
        // The array order is by stage, not by argument: stage 1 reads the first text GetNeedName
        // fills, stage 2 the last, stage 5 the second and stage 6 the fifth. Changing the argument
        // order here would hand out the wrong person's name.
        if (GetNeedName(projectId, specialityId, s[0], s[4], s[2], s[3], s[5], s[1]) == 0) return 0;
        if (stage < 1 || stage > 6) return 0;
        names = s[stage - 1];
        return 1;
    });
}

VAULTDB_EXPORT void getDrattributeDrvalue(int fid, const char* column, std::string& value) {
    GetDrAttributesByFid(fid, column, value);
}

VAULTDB_EXPORT int deleteDrawParamFromDBP(int stampId) { return deleteDrawParamFromDB(stampId); }

VAULTDB_EXPORT int getLayername(std::vector<vaultdb::LayerTypeItem>& types, bool ascending, bool unsorted) {
    return getlayname(types, ascending, unsorted);
}

VAULTDB_EXPORT int getAllSpecial(std::vector<vaultdb::TextPairItem>& list) {
    return Guard(0, [&] {
        std::vector<vaultdb::IdNameEntry> rows;
        // GetSpecials reports success as 0 while this entry reports it as 1, so the test is turned
        // round. Rows are added to what the list already holds.
        if (GetSpecials(rows) != 0) return 0;
        // The user lists select by the speciality's name.
        for (const auto& r : rows) list.push_back({r.name, r.name});
        return 1;
    });
}

VAULTDB_EXPORT int getAlldepartments(std::vector<vaultdb::TextPairItem>& list) {
    return Guard(0, [&] {
        std::vector<vaultdb::IdNameItem> rows;
        // Only a negative result is a failure here; zero departments still give 1 and add nothing
        // to the list.
        if (getDepartments(rows) < 0) return 0;
        for (const auto& r : rows) list.push_back({std::to_string(r.id), r.name});
        return 1;
    });
}
