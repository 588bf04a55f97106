#pragma once
// The review commands' dialogs, run once the command's own checks passed.
#include "cad/sds.h"

namespace tessel {

// A drawing without a review reference: dialog 163.
void PickDrawingForReview();
// A review drawing: the leader of the style's shape, then dialog 164.
void DrawAnnotation();
// Dialog 164 on an annotation's MTEXT and its data list.
void ModifyAnnotation(cad::sds::EntityName text, const cad::sds::ResBuf& data);

}  // namespace tessel

namespace tessel {

// The commands that only run their dialog once the prologue passed.
int AuStyleCommand();
int ShAuditCommand();
int AuStampCommand();
int ComXrefCommand();
int MkLayersCommand();

}  // namespace tessel
