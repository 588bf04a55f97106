#pragma once
// The list of a drawing's redline annotations that dialogs 198 and 201 show
// over a colour list: number, on/off image, text and time stamp per row, a
// click on the on/off cell switching the annotation and one elsewhere
// making it blink.
#include <vector>

#include "review/annotations.h"
#include "ui/color_list_ctrl.h"

namespace folio {

class AnnotationList {
public:
    static constexpr int kShown = 1, kHidden = 2;
    static constexpr int kSwitchColumn = 1, kTimeColumn = 3;

    // Columns and images of the list: widths of the four columns, and
    // whether every column is centred (else the on/off one only).
    void Setup(ui::CColorListCtrl& list, const int widths[4], bool allCentred);
    // Fills the list from the drawing; the rows found.
    const std::vector<AnnotationRow>& Fill(cad::Editor& ed);
    // A click on the row: the on/off cell switches, anywhere else blinks.
    void Click(cad::Editor& ed, int row, int subItem);
    // Every annotation on or off, the images following.
    void ShowAll(cad::Editor& ed, bool hide);
    const std::vector<AnnotationRow>& rows() const { return m_rows; }

private:
    ui::CColorListCtrl* m_list = nullptr;
    ui::ImageList m_images;
    std::vector<AnnotationRow> m_rows;
};

}  // namespace folio
