#pragma once
// The value lists of the title-block attributes (Specialty_details): one list
// per attribute and speciality (0: every speciality), each with at most one
// default, and a default either in the list of every speciality or in lists
// of real specialities, never both. Each call opens a connection of its own.
#include <string>
#include <vector>

#include "dbops/sql/row_guard.h"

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
// The list as the dialog shows it, read before the dialog reads it; empty
// (nothing to compare) when it cannot be read.
dbops::LoadedRecord AttrValuesAsLoaded(int specialty, int aid);
inline constexpr int kAttrValuesChanged = -2;
// Replaces the list by values in one transaction: 1 when every row was
// written, 0 on a failure (the old list stays). With loaded, the stored list
// must still be as loaded (else kAttrValuesChanged, nothing written), and a
// list stored is what loaded holds then.
int SaveAttrValues(int specialty, int aid, const std::vector<AttrValue>& values,
                   dbops::LoadedRecord* loaded = nullptr);

}  // namespace helm
