// Attribute definitions and the values drawings keep.
#include "dbops/drawings/attributes.h"
#include "dbops/drawings/rows.h"
#include "dbops/text/trims.h"
#include "library.h"

using vaultdb::Guard;
using vaultdb::GuardVoid;
using vaultdb::Shared;

// Answers questions about attribute definitions and the values kept with drawings, turning dbops
// results into vectors, strings and plain return codes. Bodies run inside Guard or GuardVoid, and
// the value given to Guard is the one the body returns when the connection is not ok. Some calls
// use the shared connection, others one of their own. ReadAttrs and ReadAttrsValues empty the
// caller's list first, while getDefaultAttrs and GetAttsFromDrAttributes append to it.
VAULTDB_EXPORT int ReadAttrs(std::vector<vaultdb::AttrDefItem>& list) {
    return Guard(0, [&] {
        list.clear();
        auto c = Shared();
        std::vector<dbops::AttributeDef> defs;
        if (!c.ok() || !dbops::ReadAttributeDefs(c, defs)) return 0;
        for (const auto& d : defs) list.push_back({d.name, "", d.id, -1});
        return static_cast<int>(list.size());
    });
}

VAULTDB_EXPORT int getDefaultAttrs(std::vector<std::string>& names) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        std::vector<dbops::AttributeDef> defs;
        if (!c.ok() || !dbops::ReadAttributeDefs(c, defs)) return -1;
        // Appends without clearing: with three definitions, a second call on the same vector
        // leaves six names.
        for (const auto& d : defs) names.push_back(d.name);
        return 0;
    });
}

VAULTDB_EXPORT int GetAttIDbyRequired(int code) {
    return Guard(-1, [&] {
        auto c = Shared();
        int id = -1;
        // Only a result of exactly 1 makes id count; any other outcome gives -1.
        return c.ok() && dbops::FindAttributeByRequired(c, code, id) == 1 ? id : -1;
    });
}

VAULTDB_EXPORT int GetRequiredIDbyAttID(int attributeId) {
    return Guard(-1, [&] {
        auto c = dbops::Conn::PerCall();
        return c.ok() ? dbops::ReadAttributeRequired(c, attributeId) : -1;
    });
}

VAULTDB_EXPORT bool GetAttsFromDrAttributes(std::vector<unsigned>& fids, std::vector<std::string>& values) {
    return Guard(false, [&] {
        auto c = Shared();
        if (!c.ok()) return false;
        // Read into local vectors so that a failed read leaves the caller's two lists as they
        // were.
        std::vector<unsigned> f;
        std::vector<std::string> v;
        if (!dbops::ReadAllDrawingAttributes(c, f, v)) return false;
        fids.insert(fids.end(), f.begin(), f.end());
        values.insert(values.end(), v.begin(), v.end());
        return true;
    });
}

VAULTDB_EXPORT void GetDrAttributesByFid(int fid, const char* column, std::string& value) {
    GuardVoid([&] {
        if (!column) return;
        auto c = Shared();
        if (c.ok()) dbops::ReadDrawingAttribute(c, fid, column, value, true);
    });
}

VAULTDB_EXPORT void GetFidAttStr(int fid, int attributeId, std::string& value) {
    GuardVoid([&] {
        auto c = Shared();
        std::string read;
        // Title-block attributes come as negative codes; the column is the same.
        const int column = attributeId < 0 ? -attributeId : attributeId;
        // Code -7 and code 7 read the same column. The caller's value is replaced, trimmed, only
        // when the read returns 1; otherwise it keeps its old text.
        if (c.ok() && dbops::ReadDrawingAttribute(c, fid, dbops::AttributeColumn(column), read, false) == 1)
            value = dbops::TrimWhiteSpace(read);
    });
}

VAULTDB_EXPORT int ReadAttrsValues(int shelfType, int attributeId, std::vector<std::string>& values,
                                   bool byUser, int userId) {
    return Guard(0, [&] {
        // Cleared before the connection is checked, so a 0 for a closed connection comes with an
        // empty list.
        values.clear();
        auto c = Shared();
        return c.ok() ? dbops::ReadShelfAttributeValues(c, shelfType, attributeId, values, byUser, userId)
                      : 0;
    });
}
