#pragma once
// Batch print statistics: the print records of a period summed by sheet size
// for ticked projects, specialties, departments or persons and priced by the
// sheet costs; the single records behind a summary; the sheet prices.
#include <array>
#include <string>

#include "statistics/statistics.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"
#include "ui/tree_ctrl.h"

namespace helmapp {

class CPlotStatDlg : public ui::Dialog {
public:
    enum : int {
        IDC_SELECT_ALL = 1425,
        IDC_INVERT = 1426,
        IDC_TREE = 1428,
        IDC_KIND = 1431,
        IDC_SUMMARIZE = 1094,
        IDC_GRID = 1002,
        IDC_DETAILS = 1435,
        IDC_PRINT = 1436,
        IDC_PAPER_COST = 1441,
        IDC_FROM = 1448,
        IDC_TO = 1028,
    };
    static constexpr ui::COLORREF kTotalColour = 0x0080FF;  // RGB(255, 128, 0)
    explicit CPlotStatDlg(ui::Wnd* parent = nullptr);
    ui::CheckTreeCtrl conditionTree;
    ui::GridCtrl grid;
    void OnKindChanged();
    void ResetSummary();
    void OnSummarize();
    void OnShowDetails();
    helm::PlotQuery Query() const;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;

private:
    std::vector<int> TickedIds() const;
};

class CPrintDetailDlg : public ui::Dialog {
public:
    enum : int { IDC_PRINT = 1437, IDC_FILTER = 1438, IDC_GRID = 1002, IDC_NAME = 1171, IDC_PROJECT = 1172,
                 IDC_SPECIALTY = 1439, IDC_TOTAL = 1443 };
    CPrintDetailDlg(helm::PlotQuery query, ui::Wnd* parent = nullptr);
    ui::GridCtrl grid;
    helm::PlotQuery baseQuery;
    helm::PlotFilter filter;
    void FillDetails();
    void OnFilter();

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
};

class CPaperCostDlg : public ui::Dialog {
public:
    enum : int { IDC_GRID = 1002 };
    explicit CPaperCostDlg(ui::Wnd* parent = nullptr);
    ui::GridCtrl grid;
    // 1 when every price cell reads as a number above 0.
    int ReadPrices(std::array<double, 5>& prices) const;
    int SavePrices(bool ask);

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    // Saves, and true when the save was refused and the dialog stays.
    bool SaveAndStay(bool ask);
    // The prices as stored now, shown and kept as what a save starts from.
    void ShowStoredPrices();
    // The prices as the dialog loaded them: a save writes what differs from
    // these, and only while they are still stored so.
    std::optional<helm::PaperCostsAsLoaded> m_loaded;
    // The last save was refused over another workstation's prices: the
    // dialog stays open on what is stored.
    bool m_bRefused = false;
};

}  // namespace helmapp
