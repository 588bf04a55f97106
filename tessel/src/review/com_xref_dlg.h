#pragma once
// Dialog 162 "设校审关联图档管理": the design drawing and the review files of
// the open drawing, each fetched and defined as an external reference, and
// attached or detached by a click on its bulb.
#include <string>
#include <vector>

#include "app.h"
#include "review/report_list.h"
#include "ui/dialog.h"

namespace tessel {

class CComXrefDlg : public ui::Dialog {
public:
    enum : int { IDC_FILES = 1091, IDC_DETACH = 1106 };
    explicit CComXrefDlg(ui::Wnd* parent = nullptr);

    // What a row stands for: the whole file id (no 16-bit packing), its
    // version (999 the design drawing) and the reference item it came from.
    struct RowFile {
        long id = 0;
        int version = 0;
        size_t item = 0;
    };

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void click(int row, int column);
    // The frame a clicked row shows highlighted while the dialog is open.
    EntityName m_lit;
    CColorListCtrl* m_list = nullptr;
    std::vector<ReferenceItem> m_items;
    std::vector<RowFile> m_rows;
    std::string m_folder;
};

}  // namespace tessel
