#pragma once
// Dialog 128 "图纸目录模板设置": one of the built-in layouts and the scale,
// with a sample page of the chosen layout drawn by the layout engine.
#include <memory>

#include "ui/dialog.h"

namespace cad {
class Database;
class DrawingView;
}  // namespace cad

namespace folio {

class CDwgListStyleDlg : public ui::Dialog {
public:
    enum { IDC_SCALE = 1070, IDC_PREVIEW = 1069 };
    // The radio buttons of layouts 0 to 17, in order.
    static const int kLayoutIds[18];
    CDwgListStyleDlg();
    ~CDwgListStyleDlg() override;

    int layoutNo = 0;
    double scale = 100.0;

    // The sample page now shown (null before the dialog opens).
    const cad::Database* previewDrawing() const { return m_preview.get(); }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;

private:
    void showPreview();
    std::unique_ptr<cad::Database> m_preview;
    cad::DrawingView* m_view = nullptr;
};

// A sample page of the layout drawn into a new drawing; null for a layout
// without a table.
std::unique_ptr<cad::Database> DrawSamplePage(int layoutNo);

}  // namespace folio
