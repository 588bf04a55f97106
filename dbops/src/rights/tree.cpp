/*
 * Reads the tree of rights, in which each row of the rights table names its parent in pid and the
 * top level has pid 0. Nothing is written here.
 */
#include "dbops/rights/tree.h"

#include "dbops/sql/statements.h"

namespace dbops {

namespace {

// Rows of (id, name, remark) under one parent.
int childrenOf(Conn& c, int parent, std::vector<RightInfo>& rights) {
    rights.clear();
    auto rows = stmt::Rows(c, "SELECT id, name, remark FROM rights WHERE pid = ?", {parent}, 3);
    if (!rows) return -1;
    // The parent is filled in from the argument, since the WHERE clause already fixes it for each
    // row.
    for (const auto& r : *rows)
        rights.push_back({stmt::IntOf(r[0]), stmt::Text(r[1]), stmt::Text(r[2]), parent});
    return static_cast<int>(rows->size());
}

}  // namespace

// Leaves out the right kProjectRightsAssignment, which the other readers here do not filter.
int getAllRights(Conn& c, std::vector<RightInfo>& rights) {
    rights.clear();
    auto rows = stmt::Rows(c, "SELECT id, name, pid, remark FROM rights WHERE id <> ?",
                           {kProjectRightsAssignment}, 4);
    if (!rows) return -1;
    // The query yields pid before remark while RightInfo takes remark first, hence r[3] before
    // r[2].
    for (const auto& r : *rows)
        rights.push_back(
            {stmt::IntOf(r[0]), stmt::Text(r[1]), stmt::Text(r[3]), stmt::IntOf(r[2])});
    return static_cast<int>(rows->size());
}

int getRootRights(Conn& c, std::vector<RightInfo>& rights) { return childrenOf(c, 0, rights); }

int getChildRights(Conn& c, int parentRight, std::vector<RightInfo>& rights) {
    return childrenOf(c, parentRight, rights);
}

// The text is emptied first, so it is also empty after 0 for an unknown right and -1 for a
// failure.
int getRightDesc(Conn& c, int right, std::string& remark) {
    remark.clear();
    auto rows = stmt::Rows(c, "SELECT remark FROM rights WHERE id = ?", {right}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    remark = stmt::Text((*rows)[0][0]);
    return 1;
}

// A top-level right gives 1 with parent 0, while an unknown right gives 0 and leaves parent
// untouched; check the return value before using parent.
int getParentRights(Conn& c, int right, int& parent) {
    auto rows = stmt::Rows(c, "SELECT pid FROM rights WHERE id = ?", {right}, 1);
    if (!rows) return -1;
    if (rows->empty()) return 0;
    parent = stmt::IntOf((*rows)[0][0]);
    return static_cast<int>(rows->size());
}

int isExistRight(Conn& c, int right) {
    return stmt::AnyRow(c, "SELECT id FROM rights WHERE id = ?", {right});
}

}  // namespace dbops
