// The deletion of stored drawings on the shared connection, the storage
// servers reached per call.
#include <set>
#include <vector>

#include "dbops/drawings/deletion.h"
#include "dbops/users/login.h"
#include "library.h"

using vaultdb::Guard;
using vaultdb::Shared;

namespace {
constexpr int kEntries = 256;
}

VAULTDB_EXPORT bool DeleteDBfile(long fid, int* versions, bool wholeDrawing, long newLastVersion) {
    return Guard(false, [&] {
        std::set<int> chosen;
        if (!wholeDrawing && versions)
            for (int i = 0; i < kEntries; ++i)
                if (versions[i] > 0) chosen.insert(versions[i] - 1);
        auto c = Shared();
        return dbops::DeleteStoredDrawing(c, static_cast<int>(fid), wholeDrawing, chosen,
                                          static_cast<int>(newLastVersion));
    });
}

VAULTDB_EXPORT bool DeleteSomeSrcfile(int* fids, bool withSource) {
    return Guard(false, [&] {
        if (!fids) return false;
        auto c = Shared();
        if (!c.ok()) return false;
        if (withSource && fids[0] <= 0) return true;
        std::vector<int> list;
        for (int i = 0; i < kEntries; ++i)
            if (fids[i] > 0) list.push_back(fids[i]);
        return dbops::DeleteStoredDrawings(c, list, withSource);
    });
}

VAULTDB_EXPORT bool dropUnusedDrSrcFile(int id) {
    return Guard(false, [&] {
        // Only a row this library made for the user logged in now: a row of
        // another workstation's run may be waiting for its first drawing.
        auto& made = vaultdb::MadeSourceRows();
        const auto it = made.find(id);
        auto c = dbops::Conn::PerCall();
        if (it == made.end() || !c.ok() || it->second <= 0 || it->second != dbops::ReadUID(c)) return false;
        if (!dbops::DeleteUnusedSourceRow(c, id)) return false;
        made.erase(it);
        return true;
    });
}
