#pragma once
// The project roles (work stages, table WStage) and the title-block
// attributes a role may name its holder in. Each call opens a connection of
// its own.
#include <string>
#include <vector>

#include "dbops/org/lists.h"

namespace helm {

struct WorkStageRow {
    int id = 0;
    std::string name;
    int attrId = 0;
    int specsMapping = 1;  // 1: held per speciality; a null reads as 1
    // The stored row's name, attrid and isspecsmapping as read (as stmt::Text
    // gives them), which a change must still find; empty for a new role.
    std::vector<std::string> shown;
};

// Every role in id order; false when they cannot be read.
bool ReadWorkStages(std::vector<WorkStageRow>& rows);
// The title-block attributes (id, name) in id order; false on failure.
bool ReadAttributeNames(std::vector<dbops::IdNameItem>& items);

// How a role's row is written: A without its attribute, B with the attribute
// named (only a new role takes it) and the name checked, C with the attribute
// (or 0 for an empty name) always written.
enum class RoleVariant { A, B, C };
// Stores the role: id < 0 inserts it under a new id, otherwise updates that
// row. The new or stored id; -2 (nothing written) when variant B finds
// another role of the name; -1 on failure, also when the attribute named is
// not there. A change must find the row as shown holds it: -3, nothing
// written, when another workstation changed it since; a change stored leaves
// in shown what it stored.
int StoreWorkStage(RoleVariant variant, int id, const std::string& name, const std::string& attrName,
                   int specsMapping, std::vector<std::string>* shown = nullptr);
// 1 while a project assignment or a stored drawing's stage names the role, 0
// not, -1 on failure.
int IsWorkStageUsed(int id);
// Deletes the role unless it is in use, in one transaction: 0 deleted, 1 in
// use, -1 on failure.
int DeleteWorkStage(int id);

}  // namespace helm
