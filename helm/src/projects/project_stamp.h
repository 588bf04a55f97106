#pragma once
// A project's title block: its template set (one STemplates row of tag 1 for
// the project, made from a library template, with one STAttribute row per
// attribute holding the project's value), created or written again. Each call
// opens a connection of its own.
#include <map>
#include <string>
#include <vector>

#include "dbops/sql/row_guard.h"

namespace helm {

// The attribute ids of the Required codes a project fills (1 name, 2 number,
// 3 leader, 4 builder unit, 14 top-level name, 7 sub-item number); a code
// without an attribute is missing from the map. false on failure.
bool ReadRequiredAttributeIds(std::map<int, int>& idsByRequired);
// The value template sid stores for attribute aid; empty without one.
std::string ReadTemplateValue(int sid, int aid);
// The sid of the project's own set, 0 without one, -1 on failure.
int ReadProjectSetSid(int projectId);
// The largest sid of the library templates, 0 without one, -1 on failure.
int ReadNewestSystemTemplateSid();

struct ProjectStampValue {
    int aid = 0;
    std::string value;
};

struct ProjectStampSave {
    bool editMode = false;
    int projectId = 0;
    // Creation: the library template chosen. Edit: the project's set, whose
    // sid the rewritten set keeps.
    int sid = 0;
    // Edit: the sfid of the set being rewritten.
    int sfid = 0;
    std::string projectName;
    std::vector<ProjectStampValue> values;
    bool writeChildNumber = false;  // the setting ProjChildNumber is 1
    std::string childNumber;
    // Edit: the project's set as the dialog loaded it (ProjectStampAsLoaded).
    // A creation is checked against no set at all.
    dbops::LoadedRecord loaded;
};

enum class ProjectStampResult {
    Saved,
    SetMissing,     // edit mode without a set: nothing written
    RemoveFailed,   // "修改项目图签失败!": nothing written
    CreateFailed,   // "创建项目图签失败!": nothing written
    Changed,        // another workstation changed the set since it was loaded, or a creation found
                    // one stored: nothing written
};
// The project's set and its values as the dialog shows them, read before the
// dialog reads them; empty (nothing to compare) when they cannot be read.
dbops::LoadedRecord ProjectStampAsLoaded(int projectId);
// Writes the project's set in one transaction: the set of the project being rewritten goes
// with its values, the set row and a value row per attribute (with the handle
// the template or the old set had for it) come in, and with writeChildNumber
// the project's sub-item number.
ProjectStampResult SaveProjectStamp(const ProjectStampSave& save);

}  // namespace helm
