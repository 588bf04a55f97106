#pragma once
// Data functions of the 2004 build that no command calls: assignments,
// project lookups and creation, a template's level name, the name of a stored
// drawing and its copy, the check-out search, and the project log.
#include <string>
#include <vector>

#include "dbops/sql/conn.h"

namespace sigil {

// 1 done, -1 failed.
int AddAssign(int projectId, int userId, int workStageId);
// The id of the project of that name; -1 when none (or no name given).
int GetProjectIdByName(const std::string& name);
int FindProjectIdByName(const std::string& name);
// The user's priority; -1 when there is no such user.
int GetUserPriority(int userId);
// A new project managed by the logged-in user: its id; -1 when nobody is
// logged in or the insert failed.
int AddProject(const std::string& name, const std::string& number);
// The name of the nearest level of the template's project, upward, whose
// flag is 0 or 1; "" when there is none.
void GetTemplateLevelName(int templateId, std::string& name);
// The non-empty values of the drawing's key attributes (required codes 1, 5,
// 6, 7, 8, 14 in that order) joined by "_", then "_S<fid>_<version>.dxf";
// reduced to a safe file name.
void BuildStoredDrawingName(dbops::Conn& conn, int fid, int version, std::string& name);
// Writes the source drawing's work file of the module's temporary folder
// (dbops::SourceWorkFileName) into the srcfblob of its existing row and sets
// the row's filesize to the size written, in one transaction; false when the
// file or the row is missing or a write fails.
bool StoreSourceDrawing(dbops::Conn& conn, int sourceId);
// Saves the source drawing row's srcfblob as its work file of the module's
// temporary folder; false when there is nothing to save.
bool FetchSourceDrawing(dbops::Conn& conn, int sourceId);
// Copies "F<fid>.dxf" (version 0) or "F<fid>_<version>.dxf" of the module's
// temporary folder into the folder under the stored drawing's name; false
// when it cannot.
bool CopyStoredDrawingAs(dbops::Conn& conn, const std::string& folder, int fid, int version);

// A drawing the check-out search found.
struct StoredDrawingEntry {
    int fid = 0;
    std::string checkedOutBy;  // the schema keeps no check-outs: always empty
    int versions = 0;
    int chosenVersion = 0;
    std::vector<std::string> values;  // in the order of the attribute ids asked for
};
// The drawings of the template with file ids in [lower, upper] (a negative
// bound is none), whose values contain the condition given for their
// attribute (case ignored; an empty condition holds always), by file id.
// attributeIds name the template's attribute columns; an id whose column is
// not there is no match. false when the query fails.
bool FindStampFiles(int templateId, int lower, int upper, const std::vector<int>& attributeIds,
                    const std::vector<std::string>& conditions, std::vector<StoredDrawingEntry>& found);

// Appends "a\tb\t<server time>\tc\td\n" to zunroproj.log in the module's
// folder; a file that cannot be opened is passed over.
void WriteProjectLog(const std::string& a, const std::string& b, const std::string& c, const std::string& d);

}  // namespace sigil
