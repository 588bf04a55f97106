#pragma once
// What the review commands read of the project assignments: the stock remark
// kinds and texts, the review roles, the drawings waiting for a reviewer,
// the projects of a user with their parents, and whether the user designs or
// belongs to a drawing's speciality.
#include <functional>
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace dbops {

// The drawings waiting for a reviewer, one entry per drawing in each list.
struct ReviewDrawingLists {
    std::vector<unsigned> fids;
    std::vector<std::string> categories, names, numbers, dates, designers;
};

// A project in the user's project tree.
struct ReviewProjectNode {
    std::string name;
    int id = 0;
    int parentCode = 0;
    int status = 0;  // PStatus; 3 an ancestor the user is not assigned to
};

// Hands a node to the caller's array: false when the array held its id
// already, which ends the walk (its ancestors are there too).
using AddProjectNode = std::function<bool(const ReviewProjectNode&)>;

// Kinds of stock remarks (names and ids appended); their texts; the review
// stages (names trimmed, codes 9, 10, 11). false on failure.
bool GetAuditContentType(Conn& conn, std::vector<std::string>& names, std::vector<unsigned>& ids);
bool GetAuditContentStrArray(Conn& conn, int contentType, std::vector<std::string>& texts);
bool GetRequiredAndName(Conn& conn, std::vector<std::string>& names, std::vector<unsigned>& codes);

// Appends the drawings of project projectId in the specialities the user
// reviews there in role `required`, with their category, name, number,
// designer and creation date. false when a statement fails or a role has no
// attribute.
bool GetMyAuditDwgList(Conn& conn, int userId, int projectId, int required, ReviewDrawingLists& lists);

// The user's projects, each followed by its ancestors up to the top, handed to
// add one by one (the caller's node array places and deduplicates them). The
// whole walk runs on conn. false when the project statement fails.
bool GetMyChildProjects(Conn& conn, int userId, const AddProjectNode& add);
// The node, then its parent levels one by one: a level's status is its own
// project's PStatus at the top and that of the project its parent code names
// below, 3 when the user is not assigned to it. The walk ends at the top, at a
// level without a row (or without the project its status comes from), at a
// node the array holds already, and at a failed statement.
void WalkProjectAncestors(Conn& conn, int userId, ReviewProjectNode node, const AddProjectNode& add);

// 1 when uid may design new drawings of the project in the speciality, else 0.
int DesNewFileIsAssign(Conn& conn, int projectId, int uid, int speciality);
// 1 when uid is assigned to the project and speciality of the drawing (idIsFid)
// or of the markup's drawing, else 0.
int JudgeForDesProfCheck(Conn& conn, int id, bool idIsFid, int uid);

}  // namespace dbops
