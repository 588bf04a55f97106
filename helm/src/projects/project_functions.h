#pragma once
// The function rights of a project: the functions of project_functions and
// the users who hold each one in a project. Each call opens a connection of
// its own.
#include <vector>

#include "dbops/org/lists.h"
#include "dbops/sql/row_guard.h"

namespace helm {

// Every function (id, name) in the database's order; false on failure.
bool ReadProjectFunctions(std::vector<dbops::IdNameItem>& functions);
// The distinct users (id, first name) holding the function in the project;
// false on failure.
bool ReadFunctionHolders(int projectId, int functionId, std::vector<dbops::IdNameItem>& users);
// Replaces the holders of the function with users, in their order, all or
// nothing: on failure the earlier holders stay.
bool ReplaceFunctionHolders(int projectId, int functionId, const std::vector<dbops::IdNameItem>& users);
// The function's rows in the project as a replacement chosen over them must
// find them; empty when they cannot be read.
dbops::LoadedRecord FunctionHoldersAsLoaded(int projectId, int functionId);
// ReplaceFunctionHolders over the rows as loaded: Unchanged when stored;
// Changed, nothing stored, when another workstation granted or revoked the
// function meanwhile; Failed, nothing stored, otherwise.
dbops::RowCheck ReplaceLoadedHolders(int projectId, int functionId, const std::vector<dbops::IdNameItem>& users,
                                     const dbops::LoadedRecord& loaded);

}  // namespace helm
