#pragma once
// The rights and error-report library, loaded from the module's own folder
// when a command needs it. Every export is looked up by name just before it
// is called; a missing library or export is never called through.
#include <string>
#include <vector>

#include "cad/geom.h"
#include "dbops/sql/conn.h"
#include "frames.h"
#include "sheetguard_exports.h"

namespace sigil {

// The library of the error report in every build.
inline constexpr const char* kSheetguardFile = "Sheetguard.so";

// The rights library of the build (its table's file) beside the module: its
// handle (the same while it stays loaded), or null when it cannot be loaded;
// no message.
void* LoadSheetguard();
// Empties the rights list, frees its records and unloads the library.
void FreeSheetguard();
// The export of the loaded library, or null.
void* FindSheetguardExport(const char* name);

// The module's rights list: one record per frame of a check-in, owned here.
std::vector<sheetguard::FileRightsRecord*>& RightsList();

// The special-character picker of the template's title block: the composed
// text after OK, result untouched otherwise; nothing without the export.
void CallGetCADString(std::string& result, const std::string& templateName);
// Intersects the rectangles of two four-corner lists (corners 0 and 2) and
// writes the result into the second list; nothing without the export.
void CallGetIntersectionRect(const std::vector<cad::Point3d>& first, std::vector<cad::Point3d>& second);

// --- the rights list of a check-in -----------------------------------------

// The key a frame's record carries while no library call holds it: drawn from
// the frame's block reference, distinct for every frame and never a drawing
// id (always below -1).
int32_t FrameRightsKey(const FrameRecord& frame);
// Fills the rights list for the frames: records of frames no longer listed
// go, every frame gets one (the rights of its stored drawing, or the default
// rights of its project), records that exist keep their choices. Nothing
// without the library's getExistFidRight. A stored drawing of another
// speciality or designer turns the frame into a new drawing (fid 0).
void BuildFileRightsList(std::vector<FrameRecord>& frames);
// The index of the record holding that key; -1 when none.
int FindRightsIndexByFid(int32_t key);
// The library's rights dialog over the list, stored drawings under their
// real ids for the call. Records are matched to frames by key. 0 done; -1
// the export is missing or did not answer 1.
int CallSetUnExistFidDwgRights(const std::vector<FrameRecord>& frames);
// The frame's rights rows for the drawing fid, written on conn (inside the
// frame's transaction when it holds one) by the statements the library's
// writeOneFidRightToDB runs. 1 written; 0 the frame has no record; -1 the
// library is not loaded, fid is not in DrFiles as conn sees it, or the write
// failed.
int CallWriteOneFidRightToDB(dbops::Conn& conn, const FrameRecord& frame, int fid);
// The library's answer (above 0: may write); -1 when the export is missing or
// the drawing is not stored.
int CallGetWriteDwgRight(int fid, int userId);

}  // namespace sigil
