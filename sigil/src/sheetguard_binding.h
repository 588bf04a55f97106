#pragma once
// The rights and error-report library, loaded from the module's own folder
// when a command needs it. Every export is looked up by name just before it
// is called; a missing library or export is never called through.
#include <string>
#include <vector>

#include "cad/geom.h"
#include "sheetguard_exports.h"

namespace sigil {

inline constexpr const char* kSheetguardFile = "Sheetguard.so";

// The library's handle (the same while it stays loaded), or null when it
// cannot be loaded beside the module; no message.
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

}  // namespace sigil
