#pragma once
// The trees of the review and reference dialogs: the user's projects with
// their parent levels, a project's regions, its specialities, and the review
// work stages.
#include <string>
#include <vector>

#include "controls/node_arrays.h"

namespace folio {

// The user's projects, each with its parent levels (the array is not emptied
// first). One connection serves the whole walk. false when the connection or
// the project statement fails.
bool GetUserProjectTree(int userId, CProjectNodeArray* projects);
// Adds the node and its parent levels (see dbops::WalkProjectAncestors); the
// walk ends at a code the array holds already.
void AddProjectAncestors(int userId, ProjectNode* node, CProjectNodeArray* projects);
// The project's regions ordered by parent id (not emptied first): false when
// the connection or the statement fails.
bool GetRegionTree(int projectId, CRegionNodeArray* regions);
// The project's specialities (all users', or only the user's), distinct;
// appended. false on failure.
bool GetProjectSpecialities(int userId, int projectId, std::vector<std::string>& names, std::vector<unsigned>& ids,
                            bool allUsers);
// The review work stages: names trimmed, levels 9, 10, 11; appended.
bool GetRequiredAndName(std::vector<std::string>& names, std::vector<unsigned>& levels);

}  // namespace folio
