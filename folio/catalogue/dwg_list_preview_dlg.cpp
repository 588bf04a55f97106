/*
 * Shows a single template drawing, fitted to a view on a white background. The caller supplies
 * drawingPaths before the dialog opens, since the drawing is read during initialisation. The
 * dialog keeps the drawing in m_drawing and hands the view only a pointer to it.
 */
#include "catalogue/dwg_list_preview_dlg.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <exception>

#include "cad/database.h"
#include "cad/dxf.h"
#include "cad/view.h"
#include "ui/controls.h"

namespace folio {

CDwgListPreviewDlg::CDwgListPreviewDlg(ui::Wnd* parent) : ui::Dialog("CDwgListPreviewDlg", "图纸目录预览", parent) {}
CDwgListPreviewDlg::~CDwgListPreviewDlg() = default;

void CDwgListPreviewDlg::CreateControls() {
    auto* lay = new QVBoxLayout(widget());
    auto& holder = Add<ui::Static>(IDC_VIEW);
    auto* inner = new QVBoxLayout(holder.widget());
    inner->setContentsMargins(0, 0, 0, 0);
    m_view = new cad::DrawingView(holder.widget());
    m_view->setBackground(cad::Background::White);
    inner->addWidget(m_view);
    holder.widget()->setMinimumSize(640, 480);
    lay->addWidget(holder.widget(), 1);
    // Paging through several drawings is not offered: one template at a time.
    auto* buttons = new QHBoxLayout;
    for (auto [id, text] : {std::pair{int(IDC_PREVIOUS), "上四张"}, std::pair{int(IDC_NEXT), "下四张"}}) {
        auto& b = Add<ui::Button>(id, text);
        // The buttons are still created, because OnInitDialog addresses them by id.
        b.ShowWindow(ui::SW_HIDE);
        buttons->addWidget(b.widget());
    }
    lay->addLayout(buttons);
}

bool CDwgListPreviewDlg::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // A null drawingPaths counts as no drawings. Of several paths only the first is read.
    drawingCount = drawingPaths ? static_cast<int>(drawingPaths->size()) : 0;
    EnableDlgItem(IDC_PREVIOUS, false);
    EnableDlgItem(IDC_NEXT, false);
    // A drawing that cannot be read leaves the view empty.
    if (drawingCount > 0) {
        try {
            m_drawing = cad::readDxfFile(drawingPaths->front());
        } catch (const std::exception&) {
            m_drawing.reset();
        }
    }
    // The pointer is null when nothing was read. The drawing has to be set before zoomExtents,
    // which fits the view to its contents.
    m_view->setDatabase(m_drawing.get());
    m_view->zoomExtents();
    return true;
}

}  // namespace folio
