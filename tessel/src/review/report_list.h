#pragma once
// The report list of the review dialogs and the sort-arrow header of the
// standard-layer lists: the colour list of the UI layer with the module's
// drawn pictures, and the header that marks the sorted column.
#include <QPixmap>

#include "ui/color_list_ctrl.h"

namespace tessel {

// Picture resources of the module, drawn: 168 the bulbs of the review lists
// (1 lit, 2 dark), 176/177 the six leader shapes (plain, chosen), 178 to 182
// the project tree, 185 to 196 the layer colour swatches.
enum : int {
    IDB_BULBS = 168,
    IDB_SHAPES = 176,
    IDB_SHAPES_CHOSEN = 177,
    IDI_TREE_FIRST = 178,
    IDB_SWATCHES_FIRST = 185,
};

class CColorListCtrl : public ui::CColorListCtrl {
public:
    // The small images cut from the picture resource, 16 pixels each.
    void SetImageList(int bitmapId, ui::COLORREF mask);
    int GetImageCount() const { return m_images.GetImageCount(); }

private:
    ui::ImageList m_images;
};

class CSortHeaderCtrl {
public:
    void SubclassList(ui::ListCtrl& list) { m_list = &list; }
    // Stores the column and direction and draws the arrow there.
    void SetSortImage(int column, bool ascending);
    int SortColumn() const { return m_sortColumn; }
    bool Ascending() const { return m_ascending; }

private:
    ui::ListCtrl* m_list = nullptr;
    int m_sortColumn = -1;
    bool m_ascending = true;
};

// The pictures of a resource into images; false for an id the module has
// no picture of.
bool AddResourceImages(int bitmapId, ui::ImageList& images);
// The picture of a leader shape on its 61 x 61 button, plain or chosen.
QPixmap ShapePicture(int type, bool chosen);

}  // namespace tessel
