#pragma once
// The review references of the open drawing: attaching one from the library,
// counting the design references before an annotation, and reloading those
// that others stored again.
#include <string>

#include "cad/editor.h"

namespace folio {

// Fetches review reference (id, level) afresh and shows it under its block
// name: an existing definition is loaded again from the fetched file with its
// references as they were; a new one is attached, its new reference kept when
// onWhenNew, else erased (loaded but off). false when the fetch or the attach
// failed: the drawing is then as it was.
bool AttachReviewReference(cad::Editor& ed, long id, int level, bool onWhenNew);

// The design references of the drawing ("_Strakvel_<fid>_999"), in selection
// order; -2 at once at a system frame; 0 when nothing can be selected. fid
// gets the last file id read.
int CountReviewReferences(long& fid, bool flag);

// updateDwg: every design reference, review record or frame of the drawing
// whose files others stored again is fetched and reloaded. A reference whose
// fetch or reload fails stays as it was and is named on the command line.
// 0 when no block reference can be selected, else 1.
int RefreshReviewReferences();

}  // namespace folio
