/*
 * Walks the project tree in project_levels, where ccode is a project and pcode its parent, upwards
 * for names and ancestors and downwards for everything below a project. The same kind of climb
 * runs over DocCatalogs for catalogue names. A parent of 0 marks the top, and the loops remember
 * the codes they have met, so rows that point back at each other still let the walk end. Other
 * functions turn the collected codes into SQL conditions.
 */
#include "dbops/project_paths.h"

#include <algorithm>
#include <unordered_set>

#include "dataaccess/variant_text.h"
#include "dbops/base.h"
#include "win/gbk.h"

namespace dbops {

namespace {

using stmt::IntOf;

bool contains(const std::vector<unsigned>& v, unsigned x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// Appends "<prefix><code>" for every code, joined by sep.
void appendJoined(std::string& out, const std::vector<int>& codes, const char* prefix,
                  const char* sep) {
    // Codes 3 and 7 with "pid = " and " or " give "pid = 3 or pid = 7"; no codes add nothing.
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i) out += sep;
        out += prefix;
        out += std::to_string(codes[i]);
    }
}

// Goes depth first and lists a project before anything below it. The seen set is shared by the
// whole descent, so a project reachable by two ways is listed once.
int childCcode(Conn& c, int code, std::vector<int>& codes, std::unordered_set<int>& seen) {
    codes.push_back(code);
    seen.insert(code);
    auto rows = stmt::Rows(c, "SELECT ccode FROM project_levels WHERE pcode = ?", {code}, 1);
    if (!rows) return 0;
    std::vector<int> children;
    for (auto& r : *rows) children.push_back(IntOf(r[0]));
    for (int child : children)
        if (!seen.count(child)) childCcode(c, child, codes, seen);
    return 1;
}

}  // namespace

// Returns 0 both for a stored 0 and for a project without a level row, and -1 when the read fails.
int getParentProject(Conn& c, int projectId) {
    auto rows = stmt::Rows(c, "SELECT pcode FROM project_levels WHERE ccode = ?", {projectId}, 1);
    if (!rows) return -1;
    return rows->empty() ? 0 : IntOf((*rows)[0][0]);
}

int getProjNames(Conn& c, int projectId, std::string& path) {
    // Names are added behind what the path already holds, from the project up to the top: project
    // B under A turns an empty path into "B^A".
    std::string text = path;
    std::unordered_set<int> seen;
    bool first = true;
    for (int p = projectId;; first = false) {
        seen.insert(p);
        auto name = stmt::Rows(c, "SELECT name FROM projects WHERE id = ?", {p}, 1);
        // A failure at the project itself returns 0 with the path untouched. Further up it returns
        // 1, and the path keeps its part ending in "^".
        if (!name) return first ? 0 : 1;
        if (!name->empty()) text += win::gbkTruncate(stmt::Text((*name)[0][0]), 99);
        auto parent = stmt::Rows(c, "SELECT pcode FROM project_levels WHERE ccode = ?", {p}, 1);
        if (!parent) return first ? 0 : 1;
        const int up = parent->empty() ? 0 : IntOf((*parent)[0][0]);
        if (up == 0 || seen.count(up)) {
            path = text;
            return 1;
        }
        // What is written so far stays, also when an upper level then fails.
        text += "^";
        path = text;
        p = up;
    }
}

int getChildCcode(Conn& c, int projectId, std::vector<int>& codes) {
    std::unordered_set<int> seen;
    return childCcode(c, projectId, codes, seen);
}

// The list starts with the project itself, so no condition comes out empty. Project 4 with child 9
// gives "id = 4 or id = 9", while notPid is joined with "and" because every inequality must hold.
// The texts are appended, so out has to arrive empty, and they carry no parentheses of their own:
// wrap them before combining them with AND.
int getChildPrj(Conn& c, int projectId, ProjectConditions& out) {
    std::vector<int> codes;
    getChildCcode(c, projectId, codes);
    appendJoined(out.pid, codes, "pid = ", " or ");
    appendJoined(out.id, codes, "id = ", " or ");
    appendJoined(out.ccode, codes, "ccode = ", " or ");
    appendJoined(out.drfiles, codes, "drfiles.pid = ", " or ");
    appendJoined(out.notPid, codes, "pid != ", " and ");
    return 1;
}

int getMultiLevelPrjIDs(Conn& c, const std::vector<unsigned>& projects,
                        std::vector<unsigned>& out) {
    for (unsigned entry : projects) {
        const int p = static_cast<int>(entry);
        if (p <= 0) continue;
        std::unordered_set<int> seen{p};
        int code = p;
        for (;;) {
            code = getParentProject(c, code);
            if (code == -1) return 0;
            // A parent met again in this climb: the tree loops, so the climb
            // ends as if at the top.
            if (code == 0 || seen.count(code)) {
                // The entry follows its ancestors: project 5 under 2 under 1 yields 2, 1, 5.
                out.push_back(entry);
                break;
            }
            if (code < 0) break;
            seen.insert(code);
            if (!contains(out, static_cast<unsigned>(code))) out.push_back(static_cast<unsigned>(code));
        }
    }
    return 1;
}

int getNeedFids(Conn& c, int sourceId, std::vector<unsigned>& fids) {
    auto rows = stmt::Rows(c, "SELECT fid FROM drfiles WHERE srcfid = ?", {sourceId}, 1);
    if (!rows) return 0;
    for (auto& r : *rows) fids.push_back(static_cast<unsigned>(IntOf(r[0])));
    return 1;
}

// Each name goes in at the front, so the list reads from the top catalogue down to the requested
// one. A catalogue without a row ends the climb as a success, even when it is the first.
int getDocDiectory(Conn& c, std::vector<std::string>& names, long catalogueId) {
    std::unordered_set<long> seen;
    bool first = true;
    for (long cid = catalogueId;; first = false) {
        seen.insert(cid);
        auto rows = stmt::Rows(c, "SELECT name, pcid FROM DocCatalogs WHERE cid = ?",
                               {static_cast<int>(cid)}, 2);
        if (!rows) return first ? 0 : 1;
        if (rows->empty()) return 1;
        const auto& r = (*rows)[0];
        names.insert(names.begin(),
                     r[0].IsNull() ? std::string() : dataaccess::VariantToText(r[0]));
        const long up = IntOf(r[1]);
        if (up == 0 || seen.count(up)) return 1;
        cid = up;
    }
}

int getccodeTree(Conn& c, const std::string& query, std::string& clause) {
    // Emptied first, so a failed read leaves no old clause behind. It also stays empty, with
    // result 1, when no codes are found, so callers must test for that before placing it after
    // WHERE.
    clause.clear();
    auto rows = stmt::Rows(c, query, {}, 1);
    if (!rows) return 0;
    // Shared by all rows and not de-duplicated: a common ancestor is listed
    // once per row, each walk with its trailing 0.
    std::vector<unsigned> codes;
    // Only the first column of the caller's query is used, and it has to hold project ids.
    for (auto& r : *rows) getPrjAncestors(c, IntOf(r[0]), codes);
    std::string text;
    for (size_t i = 0; i < codes.size(); ++i) {
        if (i) text += " or ";
        text += "id = " + std::to_string(static_cast<int>(codes[i]));
    }
    clause = text;
    return 1;
}

}  // namespace dbops
