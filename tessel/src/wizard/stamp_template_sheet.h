#pragma once
// The three-step wizard "创建图签模板" of a new title-block template: the
// title-block and countersign drawings per paper size, the frame style per
// paper size, and the template's name and attributes. It only collects what
// is typed: nothing is stored or created.
#include <array>
#include <string>

#include "wizard/tab_sheet_dlg.h"

namespace tessel {

class CStampFilesPage : public CTabPageDlg {
public:
    // Rows A0 .. A4: the title-block drawing's box, the countersign's box,
    // and the "..." buttons of each column.
    static constexpr int kTitleBoxes[5] = {1023, 1007, 1011, 1015, 1019};
    static constexpr int kSealBoxes[5] = {1005, 1009, 1013, 1017, 1021};
    static constexpr int kTitleButtons[5] = {1004, 1008, 1012, 1016, 1020};
    static constexpr int kSealButtons[5] = {1024, 1010, 1014, 1018, 1022};
    CStampFilesPage();
    std::array<std::string, 5> titleFiles, sealFiles;

protected:
    void CreateControls() override;
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    void chooseFirst();
};

class CStampStylePage : public CTabPageDlg {
public:
    CStampStylePage();

protected:
    void CreateControls() override;
};

class CStampAttrPage : public CTabPageDlg {
public:
    enum : int { IDC_NAME = 1003, IDC_REMARK = 1004, IDC_SCALE = 1005, IDC_LEFT = 1010, IDC_RIGHT = 1011,
                 IDC_TO_LEFT = 1006, IDC_TO_RIGHT = 1007 };
    CStampAttrPage();

protected:
    void CreateControls() override;
};

class CStampTemplateSheet : public CTabSheetDlg {
public:
    enum : int { IDC_PLACEHOLDER = 1001 };
    explicit CStampTemplateSheet(ui::Wnd* parent = nullptr);

protected:
    void CreateControls() override;
};

// c:Cstamp: the wizard, needing neither a login nor the library.
int RunStampTemplateWizard();

}  // namespace tessel
