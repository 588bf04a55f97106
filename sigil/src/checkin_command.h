#pragma once
// FSTAMP: the drawing in AutoCAD checked into the work library, its frames as
// drawings of their projects and the whole drawing as their source, or, with
// no frame, the whole drawing as a temporary file of a chosen project.

namespace sigil {

// Erases every reference to a block whose name begins "_Strakvel_" and the
// block "_Strakvel_" itself.
void RemoveReviewReferenceBlocks();
// True when the drawing may be checked in; otherwise it has said why.
bool CheckDrawingWritable();
// The body the command frame runs for FSTAMP.
void CheckInCommand();

}  // namespace sigil
