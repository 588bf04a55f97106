#pragma once
// The function rights of a project: the functions of project_functions and
// the users who hold each one in a project. Each call opens a connection of
// its own.
#include <vector>

#include "dbops/org/lists.h"

namespace helm {

// Every function (id, name) in the database's order; false on failure.
bool ReadProjectFunctions(std::vector<dbops::IdNameItem>& functions);
// The distinct users (id, first name) holding the function in the project;
// false on failure.
bool ReadFunctionHolders(int projectId, int functionId, std::vector<dbops::IdNameItem>& users);
// Replaces the holders of the function with users, in their order, all or
// nothing: on failure the earlier holders stay.
bool ReplaceFunctionHolders(int projectId, int functionId, const std::vector<dbops::IdNameItem>& users);

}  // namespace helm
