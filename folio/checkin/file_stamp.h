#pragma once
// FILESTAMP: the drawing's title blocks found as text by their keywords,
// shown for correction with the project, the next work stage and the user to
// notify, and checked into the work library one title block at a time.
#include <memory>
#include <string>
#include <vector>

#include "checkin/keyword_sheet.h"
#include "query/query_pattern.h"
#include "ui/property_sheet.h"

namespace ui {
class GridCtrl;
class MenuHolder;
}  // namespace ui

namespace folio {

inline constexpr const char* kAutomaticUser = "<自动>";
inline constexpr const char* kDefaultProject = "Default Project";
inline constexpr const char* kProjectFailed = "获取项目失败";

class CFileStamp : public ui::PropertyPage {
public:
    enum {
        IDD = 112,
        IDC_GRID = 1025,
        IDC_NOTIFY = 1028,
        IDC_STAGE = 1031,
        IDC_PROJECT = 1030,
        IDR_MENU = 111,
        ID_SAME_VALUE = 57666
    };
    CFileStamp();
    ~CFileStamp() override;

    // Shown: the lists, the search and the grid, afresh each time.
    bool OnSetActive() override;
    int OnWizardBack() override;
    // The check-in, then the wizard closes whatever came of it.
    bool OnWizardFinish() override;

    void FillPage();
    void CheckIn();
    void OnSameValue();

    ui::GridCtrl* m_grid = nullptr;
    int m_curRow = -1, m_curCol = -1;
    std::vector<std::string> m_blockTexts;
    std::vector<NameIdItem> m_projects, m_stages, m_users;
    int m_requiredAttrId = 0;
    bool m_blocksFound = true;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void onSelChanging(int row, int col);
    void onRightClick(int row, int col, ui::Point at);
    void makePlainCell(int row, int col);
    void makeDropDownCell(int row, int col);
    std::unique_ptr<ui::MenuHolder> m_contextMenu;
};

class CFileStampWizard : public CMyPropSheet {
public:
    CFileStampWizard();
    void Run();
};

// The drawing's full path as the module follows it.
std::string FileStampDrawingPath();

}  // namespace folio
