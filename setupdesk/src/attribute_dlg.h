#pragma once
// Dialog 2000 of the installation wizard: the title-block attributes the
// system classifies drawings by, started from example templates or from the
// texts of a title-block drawing, saved as the Attributes rows and the
// attribute columns of DrAttributes.
#include <optional>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/grid_ctrl.h"

namespace setupdesk {

// The example templates of the template file: names in file order, each
// with its attribute names; nullopt when the file's count is out of range
// (below 0 or above 1000).
std::optional<std::vector<std::string>> ReadTemplateNames(const std::string& file);
std::optional<std::vector<std::string>> ReadTemplateFields(const std::string& file, const std::string& templateName);
// Appends the names as template "模板N"; false when the file cannot be
// written or its count is out of range (nothing written then).
bool AppendTemplate(const std::string& file, const std::vector<std::string>& names);
// The required code of attribute row r (1-based).
int RequiredCodeOfRow(int row);
// Rewrites Attributes and the A<id> columns of DrAttributes for the names, in
// one transaction: 1 saved, 0 nothing changed (a statement failed), -1 no
// connection.
int SaveAttributes(const std::vector<std::string>& names);
// The words of the drawing's texts through SigilFnd of the install's bin
// folder; empty when anything fails.
std::vector<std::string> DrawingWords(const std::string& installFolder, const std::string& drawing);

class CAttributeDlg : public ui::Dialog {
public:
    enum {
        IDD = 2000,
        IDC_DELETE = 2005,
        IDC_ADD = 2006,
        IDC_GRID = 2008,
        IDC_DEFAULT = 2009,
        IDC_PREV = 2012,
        IDC_TEMPLATES = 2013,
        IDC_BROWSE = 2014,
    };
    CAttributeDlg(std::string installFolder, const std::string& templateFile);

    bool drawingTextFlag() const { return m_fromDrawing; }
    const std::string& templateFile() const { return m_file; }

protected:
    void CreateControls() override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void FillFromTemplate();
    void FillRows(const std::vector<std::string>& names);
    void FitColumns();
    void OnBrowse();
    void OnAdd();
    void OnDelete();
    void OnDefault();

    std::string m_install;
    std::string m_file;
    bool m_fromDrawing = false;
    ui::GridCtrl m_grid;
    ui::ComboBox m_templates;
};

}  // namespace setupdesk
