#pragma once
// Title-block templates: library templates (tag 0) and the projects' copies of
// them (tag 1), which keep the sfid of the template they were made from.
#include <string>
#include <vector>

#include "dbops/conn.h"
#include "dbops/records.h"

namespace dbops {

// Appends the library templates, newest first, then the copies by project.
// 1; 0 on failure.
int getStamplateAtt(Conn& c, std::vector<StampTemplateItem>& items);

// The name of the library template behind the project's copy, leading blanks
// removed; empty without one. false on failure, name untouched.
bool getStampName(Conn& c, int projectId, std::string& name);

// The sfid of the parent project's copy, which a sub-project uses; -1 for a
// top-level project, a parent without a copy, or on failure.
int GetPrjSfid(Conn& c, int projectId);

}  // namespace dbops
