#pragma once
// Copying system frames: each copy becomes a frame block of its own under
// the next serial.
#include <string>

#include "extents_box.h"

namespace cad {
class Database;
}

namespace sigil {

// The copy's block name: the source name with its serial (the second
// number) replaced by the next serial, which is then raised by one. false
// (names untouched, serial kept) when the source is no frame block name.
bool MakeCopyFrameName(const std::string& sourceBlockName, std::string& sourceName, std::string& newName);


// Whether a copy is turned a quarter turn clockwise, from the source frame's
// box: when it stands taller than wide, but an A4-0 sheet built upright
// ("vertical" 1) when it is as wide as tall or wider.
bool CopyNeedsTurn(const ExtentsBox& box, int sizeCode, int vertical);

// Copies the frame of the list at index as a frame of its own: its block
// written to the copy file "CopyBlock.dxf" of the temporary folder, read back
// and inserted under the copy's name, a reference at the source position
// moved by (dx, dy) with the source's scale, turned as CopyNeedsTurn says, and a record carrying the
// source's values with File 0. The new frame's index in the list, -1 when
// the frame could not be copied (the block, once inserted, stays), or
// kCopyEndsCommand when the copy's block could not be inserted.
constexpr int kCopyEndsCommand = -2;
int CopyFrame(int index, double dx, double dy);

// The command body: frames and other objects chosen, base and insertion
// point asked, each frame copied as a frame of its own and the rest by the
// host's COPY; one frame copied goes on to its attribute editing.
void CopyFramesAndObjects();

// Takes the review's reference-link blocks out before a drawing is stored:
// every block reference, in every space, whose block name starts with
// "_Strakvel_", and then the block named exactly "_Strakvel_". How many
// references went.
int RemoveReviewReferenceBlocks(cad::Database& db);

}  // namespace sigil
