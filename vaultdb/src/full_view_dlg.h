#pragma once
// The library's full view of one drawing file: the file shown in the host's
// drawing view (pan with a drag, zoom with the wheel), closed with Enter,
// Escape or the close box. CStampFullViewDlg is the same dialog under the
// name the stamp preview knows it by.
#include <memory>
#include <string>

#include "ui/dialog.h"

namespace cad {
class Database;
class DrawingView;
}  // namespace cad

namespace vaultdb {

inline constexpr int IDD_FULL_VIEW = 3000;
inline constexpr int IDC_FULL_VIEWER = 3000;

class CFullViewDlg : public ui::Dialog {
public:
    explicit CFullViewDlg(ui::Wnd* parent = nullptr);
    ~CFullViewDlg() override;

    std::string m_filePath;

    // The drawing read from m_filePath; null when it could not be read.
    const cad::Database* drawing() const { return m_drawing.get(); }
    cad::DrawingView* viewer() const;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    std::unique_ptr<cad::Database> m_drawing;
    std::unique_ptr<ui::Wnd> m_viewer;
};

using CStampFullViewDlg = CFullViewDlg;

}  // namespace vaultdb
