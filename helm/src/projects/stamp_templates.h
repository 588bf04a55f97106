#pragma once
// The administration side of the title-block templates: deleting a library
// template (tag 0) or a project's template sets with those of its
// sub-projects, renaming, and the frame parameters of a template set per
// paper size (stConfig). Each call opens a connection of its own and runs
// its writes in one transaction.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dbops/sql/row_guard.h"

namespace helm {

// Deletes the library template sid: its attributes and row, and its files and
// frame parameters when no other template carries its sfid. 0 deleted; 1
// refused while a stored drawing uses it (inUse its name); -2 when the
// template is not there; -1 on failure.
int DeleteSystemTemplate(int sid, std::string& inUse);

// Deletes the template sets of the project and of every project below it,
// and the files of each sfid no other template carries. 0 deleted; 1 refused
// while a stored drawing uses one of them (inUse their names); -1 on failure.
int DeleteProjectTemplateSets(int projectId, std::vector<std::string>& inUse);

// Renames template sid: 0; -2 when another template of the same tag has the
// name (trimmed, as the database compares); -1 on failure or an empty name.
// The template must still be named shownName (as the tree shows it): -3,
// nothing written, when another workstation renamed it since.
int RenameTemplate(int sid, const std::string& name, const std::string& shownName);

// The frame parameters of one paper size: left, right, top, bottom, inner and
// outer line width, and the position of the title block (0, 1, 2); a value
// never set is empty.
using FrameParams = std::array<std::optional<int>, 7>;
// The parameters of sfid per paper size 0..4 (A0..A4), each at its dwgFlag;
// a size without a row stays empty. false when they cannot be read.
bool ReadFrameParams(int sfid, std::array<std::optional<FrameParams>, 5>& sizes);
// The name of library template sid; false when there is none.
bool ReadSystemTemplateName(int sid, std::string& name);

// The parameters of sfid and the name of library template sid as a record
// the parameter dialog shows (read before the dialog reads them); empty when
// they cannot be read.
dbops::LoadedRecord FrameParamsAsLoaded(int sid, int sfid);

// Why a parameter save was refused, before anything was written; Changed:
// another workstation changed the parameters or the name since loaded.
enum class FrameSaveResult { Saved, NameTooLong, NameTaken, Failed, Changed };
// Writes the name of library template sid and the parameters of its set sfid
// for the paper sizes given (a row per dwgFlag, added where missing; a size
// left empty keeps what it has, a row or none), all in one transaction, when
// loaded (FrameParamsAsLoaded's) still holds. Of a stored row only the values
// that differ from shown (what the dialog showed of it) are written.
FrameSaveResult SaveFrameParams(int sid, int sfid, const std::string& name,
                                const std::array<std::optional<FrameParams>, 5>& sizes,
                                const dbops::LoadedRecord& loaded = {},
                                const std::array<std::optional<FrameParams>, 5>& shown = {});

}  // namespace helm
