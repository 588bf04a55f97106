#pragma once
// Dialog 146 "图纸目录模板管理": the catalogue templates of the database to
// choose one from, with the scale; system managers also add, change and
// delete templates. Any user previews a template's drawing.
#include <string>

#include "ui/dialog.h"
#include "ui/list_ctrl.h"

namespace folio {

class CDwgListStampDlg : public ui::Dialog {
public:
    enum {
        IDC_LIST = 1079, IDC_SCALE = 1070, IDC_NAME = 1071,
        IDC_ADD = 1082, IDC_MODIFY = 3, IDC_DELETE = 1044, IDC_PREVIEW = 1069,
    };
    explicit CDwgListStampDlg(ui::Wnd* parent = nullptr);

    double scale = 100.0;
    std::string templateName;
    int templateId = 0;

    ui::ListCtrl& list() { return *m_list; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;

private:
    void fillList();
    void onSelected(int row);
    void onAdd();
    void onModify();
    void onDelete();
    void onPreview();
    void onScaleChanged();
    void selectRow(int row);

    ui::ListCtrl* m_list = nullptr;
    bool m_filling = false;
};

}  // namespace folio
