#pragma once
// The archive of old drawings without a system frame: a modeless window,
// one more for every FOSTAMP, with the host's main window as its parent. The
// user chooses project and template, types the title-block values and picks
// the part of the drawing to archive; each OK stores one drawing, as a new
// version of an archived drawing with the same key values or as a new one.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cad/object.h"
#include "ui/dialog.h"

namespace ui {
class GridCtrl;
}

namespace folio {

class CNoFrameArchiveDlg : public ui::Dialog {
public:
    enum { IDD = 150, IDC_PROJECT = 1000, IDC_TEMPLATE = 1001, IDC_GRID = 1095, IDC_COORDS = 1088, IDC_PICK = 1090 };
    explicit CNoFrameArchiveDlg(ui::Wnd* parent = nullptr);
    ~CNoFrameArchiveDlg() override;

    void FillAttributeGrid();
    void OnSelchangeProject();
    void OnSelchangeTemplate();
    void OnPickRange();
    bool ArchiveDrawing();
    bool FindArchivedDrawing(int& fid, int& version);
    // The picked entities block-written at the origin into the module's
    // temporary folder; the path, or "" when it could not be written.
    std::string WriteSelectionToFile(int fid, int version);

    int m_templateId = -1;
    int m_projectId = -1;
    std::string m_coords;
    std::vector<cad::ObjectId> m_picked;
    std::vector<unsigned> m_attrIds;
    std::vector<std::pair<unsigned, int>> m_projKeys;   // attribute id, grid row
    std::vector<std::pair<unsigned, int>> m_stampKeys;  // attribute id, grid row
    std::vector<std::string> m_values;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;

private:
    void fillProjectKeys();
    void tell(const std::string& text);
    ui::GridCtrl* m_grid = nullptr;
};

// FOSTAMP: a new archive window over the host's main window; the command
// ends while it stays open.
void OpenNoFrameArchive();
// Closes this module's template editors and archive windows (the module is
// about to go).
void CloseHistoryWindows();

}  // namespace folio
