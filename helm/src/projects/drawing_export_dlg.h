#pragma once
// Exporting the latest drawings and documents of chosen projects, or of the
// projects of chosen organizers, into folder trees on disk, behind the
// progress window, with a report at the end. The dialog stays open for the
// next export.
#include <string>
#include <vector>

#include "projects/drawing_export.h"
#include "ui/dialog.h"
#include "ui/list_ctrl.h"
#include "win/datetime.h"

namespace ui {
class CheckTreeCtrl;
class ListCtrl;
}  // namespace ui

namespace helmapp {

class CDrawingExportDlg : public ui::Dialog {
public:
    explicit CDrawingExportDlg(ui::Wnd* parent = nullptr);
    ~CDrawingExportDlg() override;

    std::string m_folder;
    bool m_useDate = false;
    bool m_allSpecialties = false;
    // The counters and failed files of the last export.
    helm::ExportCounters m_counters;
    std::vector<std::string> m_failedFiles;
    std::string m_statusText;
    std::vector<std::string> m_relationWords;
    std::vector<std::string> m_rootNames;
    win::DateTime m_dateFrom, m_dateTo;
    // The report text of the last export.
    std::string m_report;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    void OnOK() override;

private:
    void FillTree();
    void FillSpecialties();
    void OnBrowse();
    void OnRelationChange();
    void OnUseDate();
    void OnAllSpecialties();
    void enableDateControls();
    void clearTreeChecks();
    helm::ExportFilter readFilter();
    // The report of a run; true when the dialog was reset after it.
    void report(const helm::DrawingExport& run);

    ui::CheckTreeCtrl* m_tree = nullptr;
    ui::ListCtrl* m_specialties = nullptr;
    ui::ImageList m_imageList;
};

}  // namespace helmapp
