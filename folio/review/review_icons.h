#pragma once
// The small pictures of the review dialogs' trees and lists.
#include "ui/list_ctrl.h"

namespace folio {

// Project status 0 to 3 and the tree root (images 0-4).
void AddProjectTreeIcons(ui::ImageList& images);
// Image 0 unused, 1 a reference shown, 2 a reference switched off.
void AddReferenceStateIcons(ui::ImageList& images);

}  // namespace folio
