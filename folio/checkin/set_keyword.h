#pragma once
// The keyword page of the check-in wizard: every title-block attribute with
// the fixed text that labels it on the drawing's title blocks; attributes are
// added and removed here with their DrAttributes columns.
#include <string>
#include <vector>

#include "ui/property_sheet.h"

namespace ui {
class GridCtrl;
}

namespace folio {

inline constexpr const char* kInUseMessage = "对不起,这些属性正在使用中,不能删除!";
inline constexpr const char* kFstampHelpTopic = "HID_DIR_FSTAMP";

class CSetKeyword : public ui::PropertyPage {
public:
    enum { IDD = 109, IDC_GRID = 1025, IDC_NEW_ATTR = 1026, IDC_ADD = 1014, IDC_DELETE = 1015 };
    explicit CSetKeyword(int wizardKind);

    int OnWizardNext() override;
    void OnAddAttribute();
    void OnDeleteAttribute();
    bool OnCommandHelp();

    void FillAttributeRows();
    bool AddAttributeToDb();
    bool DeleteAttributeFromDb(const std::string& name);

    // The attribute ids of the grid's rows (row i is element i-1).
    const std::vector<int>& RowIds() const { return m_rowIds; }
    // Where the copy of the table goes: the module's temporary folder.
    const std::string& KeywordFile() const { return m_strKeywordFile; }

    std::string m_strNewAttr;
    ui::GridCtrl* m_grid = nullptr;
    std::string m_strKeywordFile;
    int m_nWizardKind = 2;

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnHelpInfo() override { return OnCommandHelp(); }

private:
    void warn(const std::string& text);
    void writeKeywordFile();
    std::vector<int> m_rowIds;
};

// The help file under the setting "Server Dir".
std::string FstampHelpFile();

}  // namespace folio
