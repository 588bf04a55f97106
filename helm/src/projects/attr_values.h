#pragma once
// The value lists of the title-block attributes (Specialty_details): one list
// per attribute and speciality (0: every speciality), each with at most one
// default, and a default either in the list of every speciality or in lists
// of real specialities, never both. Each call opens a connection of its own.
#include <string>
#include <vector>

namespace helm {

struct AttrValue {
    std::string name;
    bool isDefault = false;  // flag 1; any other flag is no default
};

// The list of (specialty, aid) in id order; false when it cannot be read.
bool ReadAttrValues(int specialty, int aid, std::vector<AttrValue>& values);
// 1 when the other side of the default rule already has a default for the
// attribute (for speciality 0: any real speciality; for a real one: the list
// of every speciality), 0 not, -1 on failure.
int OtherSideHasDefault(int specialty, int aid);
// Replaces the list by values in one transaction: true when every row was
// written; on false the old list stays.
bool SaveAttrValues(int specialty, int aid, const std::vector<AttrValue>& values);

}  // namespace helm
