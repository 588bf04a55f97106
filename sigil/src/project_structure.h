#pragma once
// The project sets the template list is made from, and the settings-driven
// parts of a template's label. The tree walks themselves are dbops's.
#include <string>
#include <vector>

#include "dbops/projects/tree.h"
#include "dbops/sql/conn.h"

namespace sigil {

// 0 the user's open projects with their ancestors, 1 all the user's projects
// with their ancestors, any other value every project of the tree. Appended
// to out; the size of out.
int CollectProjectSet(dbops::Conn& c, int projectSet, int userId, std::vector<int>& out);
// The same over the level table read once.
int CollectProjectSet(dbops::Conn& c, const dbops::ProjectLevels& levels, int projectSet, int userId,
                      std::vector<int>& out);

// ShowPrjNumber "01": "label  [number]"; "10": "[number]  label".
void ApplyShowPrjNumber(int templateId, std::string& label);
bool IsProjectNameHidden(int templateId);
void ReadTemplateProjectChildNumber(int templateId, std::string& text);
int GetParentProjectCode(int projectId);
bool ReadAllProjectNames(std::vector<std::string>& names);
bool ReadUserOpenTreeProjects(int userId, std::vector<std::string>& names, std::vector<int>& ids);

}  // namespace sigil
