#pragma once
// The speciality table (Specialities) as its management dialog edits it, and
// the references that keep a speciality from being deleted. Each call opens a
// connection of its own.
#include <string>

namespace helm {

// Stores a speciality: id < 0 inserts it under a new id, otherwise renames
// that row. The name is trimmed at both ends. The new or stored id; -2
// (nothing written) when another speciality has the name, as the database
// compares it; -1 on failure. A rename must find the row still named
// shownName (as the list shows it): -3, nothing written, when another
// workstation renamed it since.
int StoreSpeciality(int id, const std::string& name, const std::string& shownName);
// 1 while a user holds the speciality, a project assigns in it, a title
// block value list belongs to it or a stored drawing is of it; 0 not; -1 on
// failure. The users' staff
// flag (users.specialty) is no reference.
int IsSpecialityUsed(int id);
// Deletes the speciality unless it is in use, in one transaction: 0 deleted,
// 1 in use, -1 on failure or when the row is not there.
int DeleteSpeciality(int id);

}  // namespace helm
