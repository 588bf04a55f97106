#pragma once
// Dialog 149 "图纸目录预览": the first of the given drawing files, read into
// a drawing of its own and shown whole in the drawing view.
#include <memory>
#include <string>
#include <vector>

#include "ui/dialog.h"

namespace cad {
class Database;
class DrawingView;
}  // namespace cad

namespace folio {

class CDwgListPreviewDlg : public ui::Dialog {
public:
    enum { IDC_VIEW = 1103, IDC_PREVIOUS = 1082, IDC_NEXT = 1083 };
    explicit CDwgListPreviewDlg(ui::Wnd* parent = nullptr);
    ~CDwgListPreviewDlg() override;

    // Owned by the caller; the first is shown.
    const std::vector<std::string>* drawingPaths = nullptr;
    int drawingCount = 0;

    // The drawing shown; null when the file could not be read.
    const cad::Database* shownDrawing() const { return m_drawing.get(); }
    cad::DrawingView* view() const { return m_view; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    std::unique_ptr<cad::Database> m_drawing;
    cad::DrawingView* m_view = nullptr;
};

}  // namespace folio
